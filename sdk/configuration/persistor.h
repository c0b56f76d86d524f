// Loading and saving one configuration record from and to its file.
#pragma once

#include <functional>
#include <optional>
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
  // Brings data up to date with the file's current bytes before a save; an
  // error means they were not taken in.
  using Refresh = std::function<Error(std::string_view current)>;

  virtual ~Persistor() = default;
  virtual bool Exists() = 0;
  virtual Error Load(DataInterface& data) = 0;
  virtual Error Save(DataInterface& data) = 0;
  // A save of what the file holds now plus this process's change: when
  // another process has written the file since this one last read or wrote
  // it, refresh sees the file as it is at this moment; other processes
  // updating the same file wait until the save is done. Without a file to
  // read, a save.
  virtual Error Update(DataInterface& data, const Refresh& refresh) {
    (void)refresh;
    return Save(data);
  }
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
  // Under a FileLock.
  Error Update(DataInterface& data, const Refresh& refresh) override;

  const std::string& Path() const { return path_; }

 private:
  Error Write(DataInterface& data);

  std::string path_;
  Warn warn_;
  bool keepOld_ = false;  // the file on disk holds something we could not take in
  std::optional<std::string> known_;  // the file's bytes as last read or written here
};

}  // namespace sdk::configuration
