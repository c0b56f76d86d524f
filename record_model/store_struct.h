// A record seen through its tags: the stored fields and the path variables
// that fill their key paths.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record_model/path_template.h"
#include "record_model/record.h"
#include "record_model/store_field.h"
#include "sdk/errors/error.h"

namespace record_model {

class StoreStruct {
 public:
  // In no fixed order.
  std::vector<std::string> FieldNames() const;
  // None when the record stores no field of that name.
  const StoreField* FieldByName(std::string_view name) const;
  const PathVars& GetPathVariables() const { return *pathVars_; }
  // Sets each top-level string field tagged path_var whose variable has a
  // non-empty value in vars; nested records are left alone.
  void SetPathVariables(const PathVars& vars) const;

 private:
  friend class StoreStructBuilder;

  std::shared_ptr<PathVars> pathVars_ = std::make_shared<PathVars>();
  std::map<std::string, StoreField, std::less<>> fields_;
  RecordRef record_;
};

// Fails with "value must be a pointer to a struct" unless record refers to a
// described record.
sdk::Result<StoreStruct> NewStoreStruct(RecordRef record);

}  // namespace record_model
