// Loading and saving one configuration record from and to its file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::configuration {

class DataInterface {
 public:
  virtual ~DataInterface() = default;
  virtual Result<std::string> Marshal() = 0;
  // An error means the content was not accepted; the record then holds what
  // decoded before the failure.
  virtual Error Unmarshal(std::string_view bytes) = 0;
};

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual bool Exists() = 0;
  virtual Error Load(DataInterface& data) = 0;
  virtual Error Save(DataInterface& data) = 0;
};

// Files bigger than this are not read; they are kept like undecodable ones.
inline constexpr std::size_t kMaxConfigFileBytes = 64u << 20;

// One file on disk. A file that exists but cannot be read or decoded is left
// alone by Load and moved aside ("<name>.corrupt-<UTC time>") by the first
// Save, which says so once through warn (standard error by default).
class DiskPersistor final : public Persistor {
 public:
  using Warn = std::function<void(const std::string&)>;

  explicit DiskPersistor(std::string path, Warn warn = nullptr);

  bool Exists() override;
  // Creates the directory (0700); a missing file is written from data (0600).
  // Errors: directory creation, permission denied on reading, that first write.
  Error Load(DataInterface& data) override;
  Error Save(DataInterface& data) override;

  const std::string& Path() const { return path_; }

 private:
  Error Write(DataInterface& data);

  std::string path_;
  Warn warn_;
  bool keepOld_ = false;  // the file on disk holds something we could not take in
};

}  // namespace sdk::configuration
