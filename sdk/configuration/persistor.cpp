#include "sdk/configuration/persistor.h"

#include <sys/stat.h>

#include <cstdio>

#include "sdk/configuration/file_io.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/paths.h"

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

void WarnOnStderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

DiskPersistor::DiskPersistor(std::string path, Warn warn)
    : path_(std::move(path)), warn_(warn ? std::move(warn) : Warn(WarnOnStderr)) {}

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
    warn_("Could not read " + path_ + "; kept it as " + aside.value() + " and wrote a new one.\n");
  }
  return Write(data);
}

Error DiskPersistor::Update(DataInterface& data, const Refresh& refresh) {
  FileLock lock(path_);
  ReadOutcome read = ReadWholeFile(path_, kMaxConfigFileBytes);
  if (read.status == ReadStatus::kOk && read.bytes != known_) {
    // A file that decodes now is no longer one to keep aside.
    if (!refresh(read.bytes)) keepOld_ = false;
  }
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
