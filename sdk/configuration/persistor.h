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
  // Runs under an update's guard, after data has taken in the file as it is
  // now; changed tells whether that differs from what this process last read
  // or wrote. Answers whether to save.
  using Prepare = std::function<bool(bool changed)>;

  virtual ~Persistor() = default;
  virtual bool Exists() = 0;
  virtual Error Load(DataInterface& data) = 0;
  virtual Error Save(DataInterface& data) = 0;
  // A save of what the file holds now plus this process's change: when
  // another process has written the file since this one last read or wrote
  // it, data takes in the file as it is at this moment (an emptied or
  // removed file as an empty object) before prepare runs; other processes
  // updating the same file wait until the update is done.
  virtual Error Update(DataInterface& data, const Prepare& prepare) {
    if (!prepare(false)) return {};
    return Save(data);
  }
};

// Files bigger than this are not read; they are kept like undecodable ones.
inline constexpr std::size_t kMaxConfigFileBytes = 64u << 20;

// A file set aside because its content was not a JSON object: where it was
// and where it is now.
struct MovedAside {
  std::string path;
  std::string aside;
};

// The translated notice about a file set aside, a line of its own.
std::string MovedAsideNotice(const MovedAside& moved);

// One file on disk. A file that exists but whose content data does not take
// (not a JSON object) is left alone by Load and moved aside
// ("<name>.corrupt-<UTC time>") by the first Save, which tells notify; by
// default the notice goes to standard error at once.
class DiskPersistor final : public Persistor {
 public:
  using Notify = std::function<void(const MovedAside&)>;

  explicit DiskPersistor(std::string path, Notify notify = nullptr);

  bool Exists() override;
  // Creates the directory (0700); a missing file is written from data (0600).
  // Errors: directory creation, permission denied on reading, that first write.
  Error Load(DataInterface& data) override;
  Error Save(DataInterface& data) override;
  // Under a FileLock.
  Error Update(DataInterface& data, const Prepare& prepare) override;

  const std::string& Path() const { return path_; }

 private:
  Error Write(DataInterface& data);

  std::string path_;
  Notify notify_;
  bool keepOld_ = false;  // the file on disk holds something we could not take in
  std::optional<std::string> known_;  // the file's bytes as last read or written here
};

}  // namespace sdk::configuration
