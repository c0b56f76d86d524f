/*
 * Resolves a stored field's path templates against the variable map its store struct shares, and
 * reads or writes the record member behind the field through a pointer; without that pointer reads
 * give none and writes are dropped.
 */
#include "record_model/store_field.h"

namespace record_model {
namespace {

const PathVars& NoVars() {
  static const PathVars empty;
  return empty;
}

}  // namespace

ResolvedPath StoreField::GetDeclaredPath() const {
  return ResolvePath(path_, pathVars_ ? *pathVars_ : NoVars());
}

ResolvedPath StoreField::GetReadPath() const {
  if (recPathEnabled_) return ResolvePath(recPath_, pathVars_ ? *pathVars_ : NoVars());
  return GetDeclaredPath();
}

ResolvedPaths StoreField::GetWritePaths() const {
  ResolvedPaths result;
  ResolvedPath declared = GetDeclaredPath();
  result.paths.push_back(std::move(declared.path));
  result.complete = declared.complete;
  // A rec_path adds a second write target even when reading from it is not enabled; the result is
  // complete only if both templates resolved fully.
  if (!recPath_.empty()) {
    ResolvedPath second = ResolvePath(recPath_, pathVars_ ? *pathVars_ : NoVars());
    result.paths.push_back(std::move(second.path));
    result.complete = result.complete && second.complete;
  }
  return result;
}

std::optional<std::string> StoreField::GetValue() const {
  if (value_ == nullptr) return std::nullopt;
  return *value_;
}

void StoreField::SetValue(std::optional<std::string> value) const {
  if (value_ != nullptr) *value_ = std::move(value);
}

}  // namespace record_model
