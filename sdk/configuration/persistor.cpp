#include "sdk/configuration/persistor.h"

#include <sys/stat.h>

#include <cstdio>

#include "sdk/configuration/file_io.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/paths.h"
#include "sdk/i18n/i18n.h"
#include "sdk/terminal/printable.h"

namespace sdk::configuration {
namespace {

std::string ParentDir(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsBlank(std::string_view bytes) {
  return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void NotifyOnStderr(const MovedAside& moved) {
  const std::string text = MovedAsideNotice(moved);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string MovedAsideNotice(const MovedAside& moved) {
  return i18n::T("Could not read {{.Path}} as a JSON object; kept it as {{.Aside}} and wrote a new one.",
                 {{"Path", terminal::Printable(moved.path)}, {"Aside", terminal::Printable(moved.aside)}}) +
         "\n";
}

DiskPersistor::DiskPersistor(std::string path, Notify notify)
    : path_(std::move(path)), notify_(notify ? std::move(notify) : Notify(NotifyOnStderr)) {}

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
  if (data.Unmarshal(read.bytes) && !IsBlank(read.bytes)) keepOld_ = true;
  return {};
}

Error DiskPersistor::Save(DataInterface& data) {
  if (keepOld_ && IsRegularFile(ResolveSymlinks(path_))) {
    Result<std::string> aside = MoveAside(path_);
    if (!aside.ok()) return aside.error();
    keepOld_ = false;
    notify_(MovedAside{path_, aside.value()});
  }
  return Write(data);
}

Error DiskPersistor::Update(DataInterface& data, const Prepare& prepare) {
  FileLock lock(path_);
  ReadOutcome read = ReadWholeFile(path_, kMaxConfigFileBytes);
  bool changed = false;
  if (read.status == ReadStatus::kOk && read.bytes != known_) {
    changed = true;
    if (IsBlank(read.bytes)) {
      (void)data.Unmarshal("{}");
      keepOld_ = false;
    } else {
      // Content that is no record now is set aside by the save.
      keepOld_ = static_cast<bool>(data.Unmarshal(read.bytes));
    }
    known_ = std::move(read.bytes);
  } else if (read.status == ReadStatus::kMissing && known_) {
    // Removed since: nothing is stored any more.
    changed = true;
    (void)data.Unmarshal("{}");
    keepOld_ = false;
    known_.reset();
  }
  if (!prepare(changed)) return {};
  return Save(data);
}

Error DiskPersistor::Write(DataInterface& data) {
  Result<std::string> bytes = data.Marshal();
  if (!bytes.ok()) return bytes.error();
  Error err = WriteFileAtomically(path_, bytes.value());
  if (!err) known_ = std::move(bytes).value();
  return err;
}

}  // namespace sdk::configuration
