// Keeps other processes out of a read-modify-write of a configuration file.
#pragma once

#include <string>

namespace sdk::configuration {

// An exclusive flock on "<path>.lock", held for the lifetime of the object.
// It sits beside the path rather than a symlink's target, so that a linked
// file kept elsewhere gets no stray file beside it. The lock file itself stays:
// removing it would let two processes lock two different files. When the
// lock file cannot be opened or locked, nothing is held and the caller goes
// on unguarded, as it would without this.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace sdk::configuration
