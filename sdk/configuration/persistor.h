// Loading and saving one configuration record from and to its file.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/configuration/environment.h"
#include "sdk/configuration/file_io.h"
#include "sdk/configuration/json_text.h"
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

// What an update came to.
enum class UpdateOutcome {
  kSaved,
  kDeclined,  // prepare answered no
  // The file stayed in a state that is not ours to replace (another
  // program's write in progress that never completed, or one change after
  // another): nothing was written or moved.
  kLeftAlone,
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
  virtual Result<UpdateOutcome> Update(DataInterface& data, const Prepare& prepare) {
    if (!prepare(false)) return UpdateOutcome::kDeclined;
    if (Error err = Save(data)) return err;
    return UpdateOutcome::kSaved;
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

// A file whose content is not a JSON object: where, and what is wrong at
// which line and column (1-based).
struct UnreadableFile {
  std::string path;
  JSONProblem::Kind kind = JSONProblem::Kind::kSyntax;
  int line = 1;
  int column = 1;
};

// How long an update waits for content that does not parse to become JSON:
// another program may be writing the file in place.
inline constexpr std::chrono::milliseconds kForeignWriteWait{2000};

// One file on disk. A file that exists but whose content data does not take
// (not a JSON object) is left alone by Load (which tells warn, when set) and
// by Update, and moved aside ("<name>.corrupt-<UTC time>") by the first
// Save, which tells notify, when set. Wording and printing are the caller's.
class DiskPersistor final : public Persistor {
 public:
  using Notify = std::function<void(const MovedAside&)>;
  using Warn = std::function<void(const UnreadableFile&)>;

  explicit DiskPersistor(std::string path, Notify notify = nullptr, Warn warn = nullptr);

  bool Exists() override;
  // Creates the directory (0700); a missing file is written from data (0600).
  // Errors: directory creation, permission denied on reading, that first write.
  Error Load(DataInterface& data) override;
  Error Save(DataInterface& data) override;
  // Under a FileLock. Content that does not parse is waited for up to
  // kForeignWriteWait, and left alone when it never does. The file is
  // compared again right before the new content replaces it; a change
  // since starts the update over.
  Result<UpdateOutcome> Update(DataInterface& data, const Prepare& prepare) override;

  const std::string& Path() const { return path_; }
  void SetForeignWriteWait(std::chrono::milliseconds wait) { foreignWriteWait_ = wait; }

 private:
  enum class Taken { kSame, kChanged, kUnreadable };
  // Takes in the file as it is now, waiting for content that does not parse.
  Taken TakeIn(DataInterface& data);
  Error Write(DataInterface& data, const StillCurrent& stillCurrent = nullptr);
  bool StillAsKnown() const;

  std::string path_;
  Notify notify_;
  Warn warn_;
  std::chrono::milliseconds foreignWriteWait_ = kForeignWriteWait;
  bool keepOld_ = false;  // the file on disk holds something we could not take in
  std::optional<std::string> known_;  // the file's bytes as last read or written here
};

}  // namespace sdk::configuration
