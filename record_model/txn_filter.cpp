/*
 * Reads and extends the list of transaction filters stored under kTxnFilterKey; extending binds a
 * copied, longer list on a derived context, so the caller's context keeps its own list.
 */
#include "record_model/txn_filter.h"

namespace record_model {

std::vector<TxnFilter> TxnFilterValue(const Context& ctx) {
  const std::any* value = ctx.Value(kTxnFilterKey);
  if (value == nullptr) return {};
  if (const auto* filters = std::any_cast<std::vector<TxnFilter>>(value)) return *filters;
  return {};
}

Context WithTxnFilter(const Context& ctx, TxnFilter filter) {
  std::vector<TxnFilter> filters = TxnFilterValue(ctx);
  filters.push_back(std::move(filter));
  return ctx.WithValue(std::string(kTxnFilterKey), std::move(filters));
}

}  // namespace record_model
