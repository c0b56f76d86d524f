// One stored field of a record: where it lives in the key-value store and how
// it is written there.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record_model/path_template.h"

namespace record_model {

class StoreField {
 public:
  // The resolved path template, complete when every variable had a value.
  ResolvedPath GetDeclaredPath() const;
  // The second path when reading from it is enabled, else the declared one.
  ResolvedPath GetReadPath() const;
  // The declared path, then the second path when there is one.
  ResolvedPaths GetWritePaths() const;

  bool IsEncrypted() const { return encrypt_; }
  bool IsMixedEncrypted() const { return mixed_; }
  bool IsInEmbeddedStruct() const { return inEmbeddedStruct_; }
  const std::string& GetTag() const { return tag_; }
  std::optional<std::chrono::seconds> GetMemcacheTTL() const { return memcacheTTL_; }

  // The record's field; none as well when only a *_for tag named this field
  // and no stored field of that name exists.
  std::optional<std::string> GetValue() const;
  // Writes through to the record's field (nothing to write to in the case above).
  void SetValue(std::optional<std::string> value) const;

  const std::vector<std::string>& GetServices() const { return services_; }
  const std::vector<std::string>& GetPreprocessors() const { return preprocessors_; }
  const std::string& GetValidator() const { return validator_; }
  bool IsCreateOnly() const { return createOnly_; }
  std::chrono::nanoseconds GetTTL() const { return ttl_; }
  std::optional<std::int64_t> GetRev() const { return rev_; }

 private:
  friend class StoreStructBuilder;

  std::optional<std::string>* value_ = nullptr;
  std::string path_;
  std::string recPath_;
  bool encrypt_ = false;
  bool mixed_ = false;
  bool recPathEnabled_ = false;
  bool inEmbeddedStruct_ = false;
  std::vector<std::string> services_;
  std::vector<std::string> preprocessors_;
  std::string tag_;
  std::string validator_;
  bool createOnly_ = false;
  std::chrono::nanoseconds ttl_{0};
  std::optional<std::int64_t> rev_;
  // Shared by all fields of one store struct.
  std::shared_ptr<const PathVars> pathVars_;
  std::optional<std::chrono::seconds> memcacheTTL_;
};

}  // namespace record_model
