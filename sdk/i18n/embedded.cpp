/*
 * Inflates gzip-compressed assets and finds them by name in a table of entries. FindAsset resolves
 * the name through LookupAsset and then runs that entry's own loader. A failure at either step is
 * reported with the name exactly as the caller passed it.
 */
#include "sdk/i18n/embedded.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

namespace sdk::i18n {

Result<std::string> Gunzip(std::string_view name, std::span<const unsigned char> data) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip wrapper, whose CRC and length zlib checks.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Errorf("Read %q: %v", name, "cannot start inflating");
  std::string out;
  // The first buffer is four times the compressed size, with a floor of 256 bytes; 100 input bytes
  // start with room for 400.
  out.resize(std::max<std::size_t>(data.size() * 4, 256));
  stream.next_in = const_cast<unsigned char*>(data.data());  // zlib's API is not const-correct
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    // The buffer doubles only once inflate has filled it, so every pass hands zlib some free
    // output space.
    if (stream.total_out == out.size()) out.resize(out.size() * 2);
    stream.next_out = reinterpret_cast<unsigned char*>(out.data()) + stream.total_out;
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - stream.total_out, UINT_MAX));
    status = inflate(&stream, Z_NO_FLUSH);
    // Input used up before the end of the stream: the data is cut short.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    // Input is left but output space ran out, which is not fatal here; the next pass doubles the
    // buffer and retries.
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  // zlib's own message is used first. Without one, a memory failure is named as such; anything
  // else, including a stream that stopped early, reads as unexpected EOF.
  std::string message = status == Z_STREAM_END ? ""
                        : stream.msg           ? stream.msg
                        : status == Z_MEM_ERROR ? "out of memory"
                                                : "unexpected EOF";
  // Cuts the spare room so only the inflated bytes remain.
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (!message.empty()) return Errorf("Read %q: %v", name, message);
  return out;
}

const AssetEntry* LookupAsset(std::span<const AssetEntry> table, std::string_view name) {
  std::string canonical(name);
  // Backslashes become slashes so that either separator matches the table. The search is otherwise
  // exact, case included, and linear.
  std::replace(canonical.begin(), canonical.end(), '\\', '/');
  auto it = std::find_if(table.begin(), table.end(), [&](const AssetEntry& e) { return e.name == canonical; });
  return it != table.end() ? &*it : nullptr;
}

Result<std::string> FindAsset(std::span<const AssetEntry> table, std::string_view name) {
  const AssetEntry* entry = LookupAsset(table, name);
  // Errors keep the name as it was passed, not its canonical form.
  if (!entry) return Errorf("Asset %s not found", name);
  Result<std::string> bytes = entry->load();
  if (!bytes.ok()) return Errorf("Asset %s can't read by error: %v", name, bytes.error());
  return bytes;
}

}  // namespace sdk::i18n
