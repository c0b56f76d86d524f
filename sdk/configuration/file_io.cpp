#include "sdk/configuration/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "sdk/configuration/held_signals.h"

namespace sdk::configuration {
namespace {

std::string DirName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryPrefix(const std::string& base) { return "." + base + ".tmp-"; }

// The whole text from the file's first byte, whatever the descriptor's offset.
Error WriteAll(int fd, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return MakePathError("write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Without a temporary file the old content is at stake only while it is
// overwritten: the space is claimed before anything changes, and a shorter
// text is padded with blanks (still the same JSON) instead of cutting the
// file, which a kill before the cut would leave ending in old bytes. The
// claim keeps the file's size: one that fails half-way (ext4 keeps the blocks
// it got) or succeeds leaves the file as it was, so the comparison right
// before the write sees what the host wrote, not what the claim did.
Error RewriteInPlace(const std::string& target, const std::string& bytes, const StillCurrent& stillCurrent) {
  // Non-blocking so that a FIFO swapped in meanwhile cannot hang us.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return MakePathError("open", target, errno);
  auto fail = [&](Error err) {
    ::close(fd);
    return err;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(MakePathError("stat", target, errno));
  if (!S_ISREG(st.st_mode)) return fail(MakePathError("open", target, EINVAL));
  std::string text = bytes;
  if (static_cast<std::uint64_t>(st.st_size) > text.size()) {
    text.append(static_cast<std::size_t>(st.st_size) - text.size(), ' ');
  }
  const auto size = static_cast<off_t>(text.size());
  // A claim that keeps the size does not meet a file size limit (ulimit -f),
  // which would cut the write half-way.
  if (rlimit limit{}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                      static_cast<rlim_t>(size) > limit.rlim_cur) {
    return fail(MakePathError("allocate", target, EFBIG));
  }
  bool compared = false;
  int claim = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
  if (claim == EOPNOTSUPP) {
    // A file system that can only claim space by growing the file: it is
    // compared before it grows, and cut back to its size if the claim fails.
    if (stillCurrent && !stillCurrent()) return fail(Error::Make<ChangedMeanwhile>(target));
    compared = true;
    claim = ::posix_fallocate(fd, 0, size);
    // Best effort: the claim's error is what the caller hears of.
    if (claim != 0 && ::ftruncate(fd, st.st_size) != 0) {
    }
  }
  if (claim != 0) return fail(MakePathError("allocate", target, claim));
  if (!compared && stillCurrent && !stillCurrent()) return fail(Error::Make<ChangedMeanwhile>(target));
  if (Error err = WriteAll(fd, text, target)) return fail(err);
  if (::fsync(fd) != 0) return fail(MakePathError("sync", target, errno));
  if (::close(fd) != 0) return MakePathError("close", target, errno);
  return {};
}

// Removes the temporary files of base in dir that writers killed between
// creating and renaming them left behind (each may hold a token pair). A
// live writer holds its file for one small write and one sync; even a disk
// stalled as long as the kernel's hung-task warning (two minutes) lets that
// end well within kStaleTemporaryAge, so an older file has no writer left.
// One from the future (a clock set back) is left alone.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = TemporaryPrefix(base);
  const std::time_t oldest =
      std::time(nullptr) - static_cast<std::time_t>(std::chrono::seconds(kStaleTemporaryAge).count());
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    // mkostemp fills in exactly six characters.
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime >= oldest) continue;
    (void)::unlinkat(::dirfd(d), entry->d_name, 0);
  }
  ::closedir(d);
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // best effort: some file systems refuse directory syncs
  ::close(fd);
}

}  // namespace

std::string PathError::Message() const { return op_ + " " + path_ + ": " + ErrnoText(errno_); }

Error MakePathError(const std::string& op, const std::string& path, int err) {
  return Error::Make<PathError>(op, path, err);
}

bool IsPermissionError(const Error& error) {
  const auto* e = error.As<PathError>();
  return e != nullptr && (e->Errno() == EACCES || e->Errno() == EPERM);
}

Error MakeDirs(const std::string& dir, mode_t mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? Error() : MakePathError("mkdir", dir, ENOTDIR);
  }
  const std::string parent = DirName(dir);
  if (parent != dir && parent != "." && parent != "/") {
    if (Error err = MakeDirs(parent, mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0) {
    const int err = errno;
    // Someone else may have made it meanwhile.
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return MakePathError("mkdir", dir, err);
  }
  return {};
}

ReadOutcome ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  ReadOutcome out;
  // Non-blocking so that a FIFO in place of the file cannot hang us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    out.error = MakePathError("open", path, err);
    out.status = err == ENOENT ? ReadStatus::kMissing
                 : (err == EACCES || err == EPERM) ? ReadStatus::kPermissionDenied
                                                   : ReadStatus::kFailed;
    return out;
  }
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    const int err = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EFBIG : EINVAL;
    ::close(fd);
    out.error = MakePathError("read", path, err);
    out.status = ReadStatus::kFailed;
    return out;
  }
  out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      out.error = MakePathError("read", path, err);
      out.status = (err == EACCES || err == EPERM) ? ReadStatus::kPermissionDenied : ReadStatus::kFailed;
      break;
    }
    if (n == 0) break;
    if (out.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      out.error = MakePathError("read", path, EFBIG);
      out.status = ReadStatus::kFailed;
      break;
    }
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (out.status != ReadStatus::kOk) out.bytes.clear();
  return out;
}

std::string ResolveSymlinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(n));
    if (!target.empty() && target[0] == '/') {
      current = std::move(target);
    } else {
      std::string joined = DirName(current);
      joined += '/';
      joined += target;
      current = std::move(joined);
    }
  }
  return current;
}

Error WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t newMode,
                          const StillCurrent& stillCurrent) {
  // A signal waits for the commit: ended half-way, the write would leave a
  // temporary file with the new content and lose it from the file itself.
  HeldSignals held;
  const std::string target = ResolveSymlinks(path);
  const std::string dir = DirName(target);

  mode_t mode = newMode;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed) {
    if (S_ISDIR(old.st_mode)) return MakePathError("open", path, EISDIR);
    mode = old.st_mode & 07777;
  }

  const std::string prefix = dir + "/" + TemporaryPrefix(BaseName(target));
  std::string tmp = prefix + "XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A directory the user may not write can still hold a file they may:
    // then the file is rewritten where it is.
    if ((err == EACCES || err == EPERM) && existed && S_ISREG(old.st_mode)) return RewriteInPlace(target, bytes, stillCurrent);
    return MakePathError("createtemp", prefix + "*", err);
  }

  auto fail = [&](Error err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  if (::fchmod(fd, mode) != 0) return fail(MakePathError("chmod", tmp, errno));
  // Keep a user's file theirs; a file that cannot change owner is still written.
  if (existed && ::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
  if (Error err = WriteAll(fd, bytes, tmp)) return fail(err);
  if (::fsync(fd) != 0) return fail(MakePathError("sync", tmp, errno));
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return MakePathError("close", tmp, err);
  }
  if (stillCurrent && !stillCurrent()) {
    ::unlink(tmp.c_str());
    return Error::Make<ChangedMeanwhile>(target);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return MakePathError("rename", tmp + " " + target, err);
  }
  SyncDirectory(dir);
  RemoveStaleTemporaries(dir, BaseName(target));
  return {};
}

Result<std::string> MoveAside(const std::string& path) {
  const std::string target = ResolveSymlinks(path);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  const std::string base = target + ".corrupt-" + stamp;
  std::string aside = base;
  for (int n = 2; n < 1000; ++n) {
    struct stat st {};
    if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT) break;
    aside = base + "-" + std::to_string(n);
  }
  if (::rename(target.c_str(), aside.c_str()) != 0) return MakePathError("rename", path, errno);
  SyncDirectory(DirName(target));
  return aside;
}

}  // namespace sdk::configuration
