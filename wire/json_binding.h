// How the service's records become JSON and back: each lists its members
// once (a static Members, see sdk/json/fields.h) and names itself (kName, the
// type a decode error names); both directions walk that list.
#pragma once

#include <nlohmann/json.hpp>

#include "sdk/errors/error.h"
#include "sdk/json/fields.h"

namespace wire {

using sdk::json::Omit;

template <class R>
concept Record = requires { R::kName; };

template <Record R>
void to_json(nlohmann::ordered_json& out, const R& record) {
  sdk::json::EncodeMembers(out, record);
}

template <Record R>
sdk::Error FromJSON(const nlohmann::json& value, R& record) {
  return sdk::json::DecodeMembers(value, record, R::kName);
}

}  // namespace wire
