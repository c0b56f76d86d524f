// A configuration file held in memory, for the fuzz targets of the
// configuration records. Include only from *_fuzz.cpp files.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "sdk/configuration/persistor.h"

namespace nv::fuzz {

class MemoryPersistor final : public sdk::configuration::Persistor {
 public:
  // None: no file yet.
  explicit MemoryPersistor(std::optional<std::string> bytes, std::optional<std::string>* saved = nullptr)
      : bytes_(std::move(bytes)), saved_(saved) {}

  bool Exists() override { return bytes_.has_value(); }
  sdk::Error Load(sdk::configuration::DataInterface& data) override {
    if (!bytes_) return Save(data);
    return data.Unmarshal(*bytes_);
  }
  sdk::Error Save(sdk::configuration::DataInterface& data) override {
    sdk::Result<std::string> text = data.Marshal();
    if (!text.ok()) return text.error();
    bytes_ = std::move(text).value();
    if (saved_ != nullptr) *saved_ = bytes_;
    return {};
  }

 private:
  std::optional<std::string> bytes_;
  std::optional<std::string>* saved_;
};

}  // namespace nv::fuzz
