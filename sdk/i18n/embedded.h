// Files compiled into the program gzip-compressed, looked up by asset name.
// The build generates one table per catalogue set from the JSON sources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::i18n {

struct AssetInfo {
  std::string_view name;
  std::size_t size;  // uncompressed
  std::uint32_t mode;
  std::int64_t modTime;  // seconds since the epoch
};

// Decompresses one asset.
using AssetLoader = Result<std::string> (*)();

struct AssetEntry {
  std::string_view name;
  AssetInfo info;
  AssetLoader load;
};

// Inflates gzip data of the named asset; a failure reads "Read %q: %v".
Result<std::string> Gunzip(std::string_view name, std::span<const unsigned char> data);

// The entry named name, "\" counting as "/"; nullptr when there is none.
const AssetEntry* LookupAsset(std::span<const AssetEntry> table, std::string_view name);

// The decompressed bytes of the named asset, or "Asset %s not found" /
// "Asset %s can't read by error: %v".
Result<std::string> FindAsset(std::span<const AssetEntry> table, std::string_view name);

}  // namespace sdk::i18n
