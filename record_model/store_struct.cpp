/*
 * Builds a StoreStruct by walking a described record, nested records included, and offering each
 * field with its parsed tags to a list of rules. String path_var fields feed a shared path
 * variable map, optional-string path fields become StoreFields pointing into the record, and bool,
 * duration and optional-int64 *_for fields set options on the StoreField they name. Afterwards
 * every StoreField gets the same variable map; callers then look fields up by name or push path
 * variables back into the record.
 */
#include "record_model/store_struct.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "record_model/tags.h"

namespace record_model {

// Walks a record and offers each field to the tag rules.
class StoreStructBuilder {
 public:
  // The StoreStruct keeps pointers into the record, so the record must outlive it.
  static StoreStruct Build(RecordRef record) {
    StoreStruct store;
    store.record_ = record;
    StoreStructBuilder builder(store);
    builder.Walk(record.fields(), record.object(), false);
    // Shared, not copied: variables gathered anywhere in the walk, including from fields after a
    // path field or from nested records, are seen by every field's path.
    for (auto& [name, field] : store.fields_) field.pathVars_ = store.pathVars_;
    return store;
  }

 private:
  explicit StoreStructBuilder(StoreStruct& store) : store_(store) {}

  void Walk(FieldList fields, void* object, bool embedded) {
    for (const FieldDesc& desc : fields) {
      void* field = desc.access(object);
      if (desc.kind == FieldKind::kStruct) {
        // A nested record's fields use the nested object as their base and are marked embedded;
        // the nested member itself is offered to no rule.
        Walk(desc.nested(), field, true);
        continue;
      }
      FieldTags tags = ParseFieldTags(desc.tag);
      // The first rule that accepts the field takes it.
      for (auto rule : kRules) {
        // Each rule needs a different field kind, so at most one can take a given field; a field
        // no rule takes, such as a path tag on a plain string or an int, is not stored.
        if ((this->*rule)(desc, field, tags, embedded)) break;
      }
    }
  }

  using Rule = bool (StoreStructBuilder::*)(const FieldDesc&, void*, const FieldTags&, bool);

  bool PathVar(const FieldDesc& desc, void* field, const FieldTags& tags, bool) {
    if (!tags.pathVar || desc.kind != FieldKind::kString) return false;
    const auto& value = *static_cast<std::string*>(field);
    // An empty value adds no variable, yet the field still counts as taken.
    if (!value.empty()) (*store_.pathVars_)[*tags.pathVar] = value;
    return true;
  }

  bool Path(const FieldDesc& desc, void* field, const FieldTags& tags, bool embedded) {
    if (!tags.path || desc.kind != FieldKind::kOptionalString) return false;
    // Fills in an entry a *_for tag may already have created, leaving its create-only, TTL and
    // revision settings as they are.
    StoreField& stored = FieldNamed(desc.name);
    stored.value_ = static_cast<std::optional<std::string>*>(field);
    stored.path_ = *tags.path;
    stored.encrypt_ = tags.encrypt;
    stored.mixed_ = tags.mixed;
    stored.recPath_ = tags.recPath;
    stored.recPathEnabled_ = tags.recPathEnabled;
    stored.inEmbeddedStruct_ = embedded;
    stored.services_ = tags.services;
    stored.preprocessors_ = tags.preprocessors;
    stored.tag_ = std::string(desc.tag);
    stored.validator_ = tags.validator;
    stored.memcacheTTL_ = tags.memcacheTTL;
    return true;
  }

  bool CreateOnlyFor(const FieldDesc& desc, void* field, const FieldTags& tags, bool) {
    if (!tags.createOnlyFor || desc.kind != FieldKind::kBool) return false;
    // Creates the named entry when no path field of that name has been seen yet, giving a field
    // with no value pointer and an empty path.
    FieldNamed(*tags.createOnlyFor).createOnly_ = *static_cast<bool*>(field);
    return true;
  }

  bool TTLFor(const FieldDesc& desc, void* field, const FieldTags& tags, bool) {
    if (!tags.ttlFor || desc.kind != FieldKind::kDuration) return false;
    FieldNamed(*tags.ttlFor).ttl_ = *static_cast<std::chrono::nanoseconds*>(field);
    return true;
  }

  bool RevFor(const FieldDesc& desc, void* field, const FieldTags& tags, bool) {
    if (!tags.revFor || desc.kind != FieldKind::kOptionalInt64) return false;
    StoreField& stored = FieldNamed(*tags.revFor);
    const auto& rev = *static_cast<std::optional<std::int64_t>*>(field);
    // An absent revision leaves rev_ as it was rather than clearing it.
    if (rev) stored.rev_ = *rev;
    return true;
  }

  StoreField& FieldNamed(std::string_view name) {
    auto it = store_.fields_.find(name);
    if (it == store_.fields_.end()) it = store_.fields_.emplace(std::string(name), StoreField()).first;
    return it->second;
  }

  static constexpr Rule kRules[] = {
      &StoreStructBuilder::PathVar, &StoreStructBuilder::Path,   &StoreStructBuilder::CreateOnlyFor,
      &StoreStructBuilder::TTLFor,  &StoreStructBuilder::RevFor,
  };

  StoreStruct& store_;
};

sdk::Result<StoreStruct> NewStoreStruct(RecordRef record) {
  if (!record.IsStructPointer()) return sdk::Error::New("value must be a pointer to a struct");
  return StoreStructBuilder::Build(record);
}

std::vector<std::string> StoreStruct::FieldNames() const {
  std::vector<std::string> names;
  names.reserve(fields_.size());
  for (const auto& [name, field] : fields_) names.push_back(name);
  return names;
}

const StoreField* StoreStruct::FieldByName(std::string_view name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : &it->second;
}

void StoreStruct::SetPathVariables(const PathVars& vars) const {
  for (const FieldDesc& desc : record_.fields()) {
    if (desc.kind != FieldKind::kString) continue;
    auto name = LookupTag(desc.tag, "path_var");
    if (!name) continue;
    auto value = vars.find(*name);
    if (value == vars.end() || value->second.empty()) continue;
    *static_cast<std::string*>(desc.access(record_.object())) = value->second;
  }
}

}  // namespace record_model
