// Named preprocessors that run before a record is written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "record_model/context.h"
#include "record_model/record.h"
#include "sdk/errors/error.h"

namespace record_model {

// Called with the write's context, the description of the record field the
// preprocessor serves and the record; returns the context, possibly extended.
using Preprocessor = std::function<sdk::Result<Context>(const Context&, const FieldDesc&, RecordRef)>;

// Adds preprocessor under name; false, keeping the earlier entry, when the
// name is taken. Safe to call from any thread.
bool RegisterPreprocessor(std::string name, const Preprocessor& preprocessor);
// A copy of the preprocessor registered under name, or none (empty function).
Preprocessor LookupPreprocessor(std::string_view name);

}  // namespace record_model
