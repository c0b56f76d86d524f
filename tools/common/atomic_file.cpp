/*
 * Replaces a file's contents in one step: the new bytes go to a hidden temporary file in the same
 * directory, which is given the final mode, fully written, synced and closed, then renamed over
 * the target. A symlinked path is resolved first so the link's target is replaced rather than the
 * link. Every failure after the temporary file exists closes it if needed and removes it, and
 * returns a message naming the step and the errno text.
 */
#include "tools/common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tools::common {

std::string WriteFileAtomically(const std::string& path, const std::string& content, mode_t newFileMode) {
  std::string target = path;
  std::error_code ec;
  // When resolving the link fails, target stays as the given path, so the rename replaces the link
  // itself.
  if (std::filesystem::is_symlink(path, ec)) {
    auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  mode_t mode = newFileMode;
  struct stat existing {};
  // stat follows links, so an existing target's permission bits, including setuid, setgid and
  // sticky (07777), carry over; only a missing file gets newFileMode.
  if (stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string dir = std::filesystem::path(target).parent_path().string();
  if (dir.empty()) dir = ".";
  // The temporary name sits in the target's own directory, e.g. "dir/.name.XXXXXX", so the final
  // rename stays within one file system.
  std::string pattern = dir + "/." + std::filesystem::path(target).filename().string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return "cannot create a temporary file in " + dir + ": " + std::strerror(errno);

  auto fail = [&](const std::string& what) {
    std::string message = what + " " + name.data() + ": " + std::strerror(errno);
    close(fd);
    unlink(name.data());
    return message;
  };
  // mkstemp creates the file with its own restrictive mode, so the wanted mode is set explicitly
  // before any data is written.
  if (fchmod(fd, mode) != 0) return fail("cannot set the mode of");
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      // A write interrupted by a signal is retried; short writes advance data and loop until every
      // byte is written.
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    data += written;
    left -= std::size_t(written);
  }
  // Syncing before the rename means the new name never points at data that is not yet on disk.
  if (fsync(fd) != 0) return fail("cannot sync");
  if (close(fd) != 0) {
    std::string message = std::string("cannot close ") + name.data() + ": " + std::strerror(errno);
    unlink(name.data());
    return message;
  }
  // rename replaces the target in one step, so readers see either the old or the new contents.
  if (rename(name.data(), target.c_str()) != 0) {
    std::string message = "cannot replace " + target + ": " + std::strerror(errno);
    unlink(name.data());
    return message;
  }
  return "";
}

}  // namespace tools::common
