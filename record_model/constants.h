// Constants the store and its callers share.
#pragma once

#include <string_view>

#include "sdk/errors/error.h"

namespace record_model {

// Shared error values; compare with SameError.
const sdk::Error& ErrEmptyItem();  // "empty item specified defaulting to false"
const sdk::Error& ErrReadOnly();   // "ETCD is read only"
inline bool SameError(const sdk::Error& a, const sdk::Error& b) { return a.value() == b.value(); }

// Transaction operation types.
inline constexpr std::string_view kOpSet = "Set";
inline constexpr std::string_view kOpGet = "Get";
inline constexpr std::string_view kOpDelete = "Delete";

// An encrypted stored value: the marker, then the key name, the key version
// and the cipher separated by ":", then "::" and the encrypted payload.
inline constexpr std::string_view kEncryptedValueMarker = "E@N@C@R@Y@P@T";
// Sprintf arguments: key name, key version, cipher, payload.
inline constexpr std::string_view kEncryptedValueFormat = "E@N@C@R@Y@P@T%s:%d:%s::%s";
inline constexpr std::string_view kEncryptedValuePattern =
    R"((?s)^E@N@C@R@Y@P@T([^:]*):([^:]*):([^:]*)::(.*)$)";

// Whether text has the form of an encrypted stored value.
bool IsEncryptedValue(std::string_view text);

}  // namespace record_model
