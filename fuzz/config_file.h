// The decode-and-rewrite harness shared by the fuzz targets of the host and
// the Cloud Foundry configuration files. Include only from *_fuzz.cpp files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/memory_persistor.h"
#include "sdk/configuration/config_data.h"
#include "sdk/configuration/repository.h"

namespace nv::fuzz {

// Check, naming the file whose property broke.
inline void CheckFile(bool condition, const char* file, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz property violated: %s: %s\n", file, what);
  std::abort();
}

// A file that decodes encodes again, its raw members too, and that encoding
// decodes to the same encoding; the record can be prepared for a full write.
template <class Record>
void CheckRoundTrip(std::string_view bytes, const char* file) {
  Record record;
  const sdk::Error decoded = record.Unmarshal(bytes);
  // A partly decoded record is still a record the host may write.
  sdk::Result<std::string> text = record.Marshal();
  if (decoded) return;
  CheckFile(text.ok(), file, "a decoded file does not encode");
  CheckFile(record.raw.Marshal().ok(), file, "the raw members of a decoded file do not encode");
  Record again;
  CheckFile(!again.Unmarshal(text.value()), file, "an encoded file does not decode");
  sdk::Result<std::string> second = again.Marshal();
  CheckFile(second.ok() && second.value() == text.value(), file, "the encoding is not stable");
  CheckFile(!record.PrepareFullWrite(), file, "a decoded file cannot be prepared for a full write");
}

// What the last write left (none: nothing written) decodes: after a token
// write as members kept whole, after a full write (Record) as the record.
template <class Record = sdk::configuration::RawData>
void CheckWritten(const std::optional<std::string>& saved, const char* file, const char* write) {
  if (saved) CheckFile(!Record().Unmarshal(*saved), file, write);
}

enum class ConfigFile { kHost, kCloudFoundry };

// The repository over the bytes as one file, the other file absent; saved
// holds what each write leaves in that file.
inline std::shared_ptr<sdk::configuration::ReadWriter> RepositoryOver(ConfigFile file, std::string_view bytes,
                                                                       std::optional<std::string>* saved) {
  auto over = std::make_unique<MemoryPersistor>(std::string(bytes), saved);
  auto absent = std::make_unique<MemoryPersistor>(std::nullopt);
  const bool host = file == ConfigFile::kHost;
  return sdk::configuration::NewCoreConfigFromPersistor(host ? std::move(absent) : std::move(over),
                                                        host ? std::move(over) : std::move(absent),
                                                        [](const sdk::Error&) {});
}

}  // namespace nv::fuzz
