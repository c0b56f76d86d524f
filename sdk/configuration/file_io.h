// File-system steps of the configuration files: creating directories,
// reading a whole file, and replacing a file so that it is never seen
// half-written.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "sdk/errors/error.h"

namespace sdk::configuration {

// An operation on a path that failed with an errno value, worded as
// "<op> <path>: <reason>" (for example "open /x/config.json: permission denied").
class PathError final : public ErrorValue {
 public:
  PathError(std::string op, std::string path, int err) : op_(std::move(op)), path_(std::move(path)), errno_(err) {}
  std::string Message() const override;
  std::string TypeName() const override { return "*fs.PathError"; }
  int Errno() const { return errno_; }
  const std::string& Path() const { return path_; }

 private:
  std::string op_;
  std::string path_;
  int errno_;
};

Error MakePathError(const std::string& op, const std::string& path, int err);
bool IsPermissionError(const Error& error);

// Creates dir and every missing parent with the given mode.
Error MakeDirs(const std::string& dir, mode_t mode);

enum class ReadStatus { kOk, kMissing, kPermissionDenied, kFailed };

struct ReadOutcome {
  ReadStatus status = ReadStatus::kOk;
  std::string bytes;
  Error error;
};

// Anything but a regular file, and files larger than maxBytes, count as
// failed reads.
ReadOutcome ReadWholeFile(const std::string& path, std::size_t maxBytes);

// The path with every symbolic link along its last component followed; the
// result may not exist.
std::string ResolveSymlinks(const std::string& path);

// Temporary files of a writer that died are removed by a later write once
// they are this old (file_io.cpp says why).
inline constexpr std::chrono::minutes kStaleTemporaryAge{10};

// Asked under the caller's lock right before new bytes replace the old:
// whether the file still holds what they were made from.
using StillCurrent = std::function<bool()>;

// The error of a write that stillCurrent stopped; nothing was changed.
class ChangedMeanwhile final : public ErrorValue {
 public:
  explicit ChangedMeanwhile(std::string path) : path_(std::move(path)) {}
  std::string Message() const override { return path_ + " changed while it was being written"; }
  std::string TypeName() const override { return "*configuration.ChangedMeanwhile"; }

 private:
  std::string path_;
};

// Writes bytes to a temporary file beside the link target of path
// (".<name>.tmp-XXXXXX"), syncs it, gives it the old file's mode (newMode
// for a new file) and renames it over the target, then syncs the directory
// and removes stale temporary files of the same name there. When the
// directory refuses a new file but the target exists, the target is
// rewritten in place instead: its space is claimed first, so a full disk
// fails before a byte changes, and a shorter text is padded with blanks
// rather than cut. An error names the path that failed: the temporary file,
// the directory's pattern or the target. When stillCurrent answers false,
// the write stops with ChangedMeanwhile.
Error WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t newMode = 0600,
                          const StillCurrent& stillCurrent = nullptr);

// Renames the link target of path to "<target>.corrupt-<UTC time>" (with a
// counter when that name is taken) and returns the new name.
Result<std::string> MoveAside(const std::string& path);

}  // namespace sdk::configuration
