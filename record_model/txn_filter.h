// Transaction filters: functions a context carries that may drop entries
// from the pending write set of a store transaction.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record_model/context.h"

namespace record_model {

inline constexpr std::string_view kTxnFilterKey = "txnFilter";

// One pending operation; type is kOpSet, kOpGet or kOpDelete.
struct TxnOp {
  std::string type;
  std::optional<std::string> value;
};

// Pending operations by key path.
using WriteSet = std::map<std::string, TxnOp, std::less<>>;
using TxnFilter = std::function<void(WriteSet&)>;

// The filters ctx carries under "txnFilter", or none.
std::vector<TxnFilter> TxnFilterValue(const Context& ctx);

// ctx extended by one more filter.
Context WithTxnFilter(const Context& ctx, TxnFilter filter);

}  // namespace record_model
