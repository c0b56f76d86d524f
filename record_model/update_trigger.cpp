/*
 * Builds the update_trigger preprocessor. When a record has at least one set, top-level field
 * tagged trigger_update whose write paths fully resolve, it writes the current UTC time into the
 * served field and appends a transaction filter to the context. That filter later drops the
 * stamp's paths from a write set that holds none of the triggers' paths. A record without such a
 * trigger gets back the context it passed in, and the record is left unchanged.
 */
#include "record_model/update_trigger.h"

#include <ctime>
#include <string>
#include <vector>

#include "record_model/store_struct.h"
#include "record_model/tags.h"
#include "record_model/txn_filter.h"

namespace record_model {
namespace {

// RFC 3339 in UTC with whole seconds: 2021-03-04T05:06:07Z.
std::string FormatUTC(std::chrono::system_clock::time_point t) {
  // Flooring drops sub-second parts, so 05:06:07.890 prints as 05:06:07.
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

}  // namespace

Preprocessor NewUpdateTrigger(Clock now) {
  return [now = std::move(now)](const Context& ctx, const FieldDesc& served,
                                RecordRef record) -> sdk::Result<Context> {
    sdk::Result<StoreStruct> store = NewStoreStruct(record);
    if (!store.ok()) return store.error();

    std::vector<std::string> triggers;
    for (const std::string& name : store->FieldNames()) {
      const StoreField* field = store->FieldByName(name);
      // Fields of embedded structs and unset fields never count as triggers.
      if (field->IsInEmbeddedStruct() || !field->GetValue()) continue;
      if (!LookupTag(field->GetTag(), "trigger_update")) continue;
      ResolvedPaths paths = field->GetWritePaths();
      // A trigger whose paths still hold an unfilled variable adds nothing.
      if (paths.complete) triggers.insert(triggers.end(), paths.paths.begin(), paths.paths.end());
    }
    if (triggers.empty()) return ctx;

    const StoreField* stamp = store->FieldByName(served.name);
    if (stamp == nullptr) return sdk::Errorf("%s is not a stored field", served.name);
    stamp->SetValue(FormatUTC(now()));

    // Resolved now: the filter may run after the record is gone.
    ResolvedPaths stampPaths = stamp->GetWritePaths();
    return WithTxnFilter(ctx,
                         [triggers = std::move(triggers), stampPaths = std::move(stampPaths)](WriteSet& ops) {
                           for (const std::string& path : triggers) {
                             // Any trigger path in the set keeps the whole set as it is.
                             if (ops.count(path) != 0) return;
                           }
                           if (!stampPaths.complete) return;
                           for (const std::string& path : stampPaths.paths) ops.erase(path);
                         });
  };
}

}  // namespace record_model
