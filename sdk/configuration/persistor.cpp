#include "sdk/configuration/persistor.h"

#include <sys/stat.h>

#include <thread>

#include "sdk/configuration/file_io.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/json_text.h"
#include "sdk/configuration/paths.h"
#include "sdk/format/text.h"

namespace sdk::configuration {
namespace {

std::string ParentDir(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// How often an update looks again at content that does not parse, and how
// often it starts over when the file keeps changing under it.
constexpr std::chrono::milliseconds kForeignWritePoll{20};
constexpr int kUpdateAttempts = 20;

}  // namespace

DiskPersistor::DiskPersistor(std::string path, Notify notify, Warn warn)
    : path_(std::move(path)), notify_(std::move(notify)), warn_(std::move(warn)) {}

bool DiskPersistor::Exists() { return FileExists(path_); }

Error DiskPersistor::Load(DataInterface& data) {
  if (Error err = MakeDirs(ParentDir(path_), 0700)) return err;
  ReadOutcome read = ReadWholeFile(path_, kMaxConfigFileBytes);
  switch (read.status) {
    case ReadStatus::kMissing:
      return Write(data);
    case ReadStatus::kPermissionDenied:
      return read.error;
    case ReadStatus::kFailed:
      keepOld_ = true;
      return {};
    case ReadStatus::kOk:
      break;
  }
  known_ = read.bytes;
  // An empty file holds nothing worth keeping.
  if (data.Unmarshal(read.bytes) && !sdk::IsBlank(read.bytes, " \t\r\n")) {
    keepOld_ = true;
    if (warn_) {
      if (std::optional<JSONProblem> problem = DiagnoseJSONObject(read.bytes)) {
        warn_(UnreadableFile{path_, problem->kind, problem->line, problem->column});
      }
    }
  }
  return {};
}

Error DiskPersistor::Save(DataInterface& data) {
  if (keepOld_ && IsRegularFile(ResolveSymlinks(path_))) {
    Result<std::string> aside = MoveAside(path_);
    if (!aside.ok()) return aside.error();
    keepOld_ = false;
    if (notify_) notify_(MovedAside{path_, aside.value()});
  }
  return Write(data);
}

DiskPersistor::Taken DiskPersistor::TakeIn(DataInterface& data) {
  const auto deadline = std::chrono::steady_clock::now() + foreignWriteWait_;
  for (;;) {
    ReadOutcome read = ReadWholeFile(path_, kMaxConfigFileBytes);
    if (read.status == ReadStatus::kMissing) {
      if (!known_) return Taken::kSame;
      // Removed since: nothing is stored any more.
      (void)data.Unmarshal("{}");
      keepOld_ = false;
      known_.reset();
      return Taken::kChanged;
    }
    if (read.status != ReadStatus::kOk) return Taken::kSame;  // unreadable as at the load: as known
    if (read.bytes == known_ && !keepOld_) return Taken::kSame;
    // Content that does not parse (an empty file too) may be a program's
    // write in progress, truncated and not yet written again.
    const bool blank = sdk::IsBlank(read.bytes, " \t\r\n");
    if (!blank && !data.Unmarshal(read.bytes)) {
      keepOld_ = false;
      known_ = std::move(read.bytes);
      return Taken::kChanged;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      if (!blank) return Taken::kUnreadable;
      // Emptied for good.
      (void)data.Unmarshal("{}");
      keepOld_ = false;
      known_ = std::move(read.bytes);
      return Taken::kChanged;
    }
    std::this_thread::sleep_for(kForeignWritePoll);
  }
}

bool DiskPersistor::StillAsKnown() const {
  ReadOutcome read = ReadWholeFile(path_, kMaxConfigFileBytes);
  if (read.status == ReadStatus::kMissing) return !known_;
  if (read.status != ReadStatus::kOk) return true;  // nothing to compare with
  return read.bytes == known_;
}

Result<UpdateOutcome> DiskPersistor::Update(DataInterface& data, const Prepare& prepare) {
  FileLock lock(path_);
  for (int attempt = 0; attempt < kUpdateAttempts; ++attempt) {
    const Taken taken = TakeIn(data);
    if (taken == Taken::kUnreadable) return UpdateOutcome::kLeftAlone;
    if (!prepare(taken == Taken::kChanged)) return UpdateOutcome::kDeclined;
    // A writer that does not take the lock may still have replaced the file
    // since it was read: that write is not ours to undo.
    Error err = keepOld_ ? Save(data) : Write(data, [this] { return StillAsKnown(); });
    if (!err) return UpdateOutcome::kSaved;
    if (!err.As<ChangedMeanwhile>()) return err;
  }
  return UpdateOutcome::kLeftAlone;
}

Error DiskPersistor::Write(DataInterface& data, const StillCurrent& stillCurrent) {
  Result<std::string> bytes = data.Marshal();
  if (!bytes.ok()) return bytes.error();
  Error err = WriteFileAtomically(path_, bytes.value(), 0600, stillCurrent);
  if (!err) known_ = std::move(bytes).value();
  return err;
}

}  // namespace sdk::configuration
