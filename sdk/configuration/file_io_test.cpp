#include "sdk/configuration/file_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <fstream>
#include <optional>

#include <chrono>
#include <filesystem>

#include "sdk/configuration/json_text.h"
#include "sdk/configuration/repository.h"
#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Owned by the user RunUnprivileged runs as, so that the file's and the
// directory's modes are what that user meets.
void OwnForTest(const std::string& path) {
  if (testing::RunningAsRoot() && ::chown(path.c_str(), 65534, 65534) != 0) std::abort();
}

void SetAge(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// A writer killed between creating its temporary file and renaming it
// leaves a token pair behind; the next write in the directory removes what
// no live writer can still own.
TEST(WriteFileAtomicallyTest, RemovesStaleTemporaryFilesOfDeadWriters) {
  TempDir tmp;
  const std::string file = tmp / "config.json";
  WriteFile(file, "{}");
  const auto old = kStaleTemporaryAge + std::chrono::minutes(1);
  const auto young = kStaleTemporaryAge - std::chrono::minutes(1);
  struct Entry {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  const Entry entries[] = {
      {".config.json.tmp-AbC123", old, true},
      {".config.json.tmp-young1", young, false},           // may belong to a live writer
      {".config.json.tmp-future", -std::chrono::hours(1), false},  // a clock set back
      {".other.json.tmp-AbC123", old, false},              // another file's
      {".config.json.tmp-AbC1234", old, false},            // not a name mkostemp makes
      {"config.json.tmp-AbC123", old, false},
  };
  for (const Entry& e : entries) {
    WriteFile(tmp / e.name, R"({"IAMToken": "Bearer secret"})");
    SetAge(tmp / e.name, e.age);
  }
  fs::create_directory(tmp / ".config.json.tmp-dir123");
  SetAge(tmp / ".config.json.tmp-dir123", old);
  fs::create_symlink(file, tmp / ".config.json.tmp-link12");

  ASSERT_FALSE(WriteFileAtomically(file, "{\"a\": 1}"));
  EXPECT_EQ(ReadFile(file), "{\"a\": 1}");
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(tmp / e.name), !e.removed) << e.name;
  EXPECT_TRUE(fs::is_directory(tmp / ".config.json.tmp-dir123"));
  EXPECT_TRUE(fs::is_symlink(tmp / ".config.json.tmp-link12"));
}

// A directory the user may not write (mode 0500) holding a host file they
// may: a refresh rewrites the file where it is.
TEST(WriteFileAtomicallyTest, UnwritableDirectoryRewritesTheFileInPlace) {
  TempDir tmp;
  const std::string dir = tmp / "cfg";
  const std::string file = dir + "/config.json";
  const std::string long_value(4096, 'x');  // longer than what replaces it: the rest must go
  WriteFile(file, json{{"Region", "tm-central"}, {"IAMRefreshToken", "old-r"}, {"Padding", long_value}}.dump());
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
  OwnForTest(dir);
  OwnForTest(file);
  ::chmod(file.c_str(), 0600);
  ::chmod(dir.c_str(), 0500);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int result = testing::RunUnprivileged([&] {
    std::vector<std::string> errors;
    auto repo = NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir + "/.cf/config.json"),
                                           std::make_unique<DiskPersistor>(file),
                                           [&](const Error& e) { errors.push_back(e.Message()); });
    if (repo->CurrentRegion().Name != "tm-central") return 1;
    if (!repo->ReplaceIAMTokens("old-r", "Bearer new", "new-r").written) return 2;
    repo->SetIAMToken("Bearer newer");
    const auto grown = fs::file_size(file);
    repo->SetIAMToken("Bearer n");  // shorter than what it replaces
    // Never cut: a kill before the cut would leave old bytes after the new end.
    if (fs::file_size(file) != grown) return 4;
    return errors.empty() ? 0 : 3;
  });
  ::chmod(dir.c_str(), 0700);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(json::parse(ReadFile(file)), (json{{"Region", "tm-central"},
                                                {"IAMToken", "Bearer n"},
                                                {"IAMRefreshToken", "new-r"},
                                                {"Padding", long_value}}));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place";
  const std::string text = ReadFile(file);
  EXPECT_EQ(text.substr(text.size() - 4), "    ") << "the shorter text is padded with blanks";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename(), "config.json") << "nothing else could have been made there";
  }
}

// From here on every fsync of this process fails with EIO, as a disk that
// loses what it was given would: a seccomp filter, which any user may set
// on a process of their own.
bool FailEverySync() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A host file of 4,000 bytes in a directory the user cannot write, and a
// refresh whose text needs more room than the file has: the space is claimed
// before a byte changes, so a write that cannot have it leaves the file as
// it was. limit: run under that file size limit (an injected write failure
// that works for any user).
class InPlaceRewrite {
 public:
  explicit InPlaceRewrite(const std::string& dir) : dir_(dir), file_(dir + "/config.json") {
    json host = {{"Region", "tm-central"},
                 {"RegionID", "tm-central"},
                 {"Account", {{"GUID", "acc-1"}, {"Name", "Demo"}, {"Owner", "demo@example.com"}}},
                 {"IAMToken", "Bearer old"},
                 {"IAMRefreshToken", "old-r"},
                 {"Padding", ""}};
    const std::size_t bare = host.dump().size();
    host["Padding"] = std::string(4000 - bare, 'p');
    original_ = host.dump();
    WriteFile(file_, original_);
    OwnForTest(dir_);
    OwnForTest(file_);
    ::chmod(file_.c_str(), 0600);
    ::chmod(dir_.c_str(), 0500);
  }
  ~InPlaceRewrite() { ::chmod(dir_.c_str(), 0700); }

  // The refresh, as an ordinary user in a child process; its errors come
  // back joined.
  std::string Refresh(std::optional<rlim_t> limit, bool failingSyncs = false) const {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeFds[0]);
      if (testing::RunningAsRoot() && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
      if (failingSyncs && !FailEverySync()) ::_exit(97);
      if (limit) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const rlimit rl{*limit, *limit};
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(98);
      }
      std::string errors;
      auto repo = NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir_ + "/.cf/config.json"),
                                             std::make_unique<DiskPersistor>(file_),
                                             [&](const Error& e) { errors += e.Message() + "\n"; });
      const std::string longer(1200, 't');
      if (repo->ReplaceIAMTokens("old-r", "Bearer " + longer, "r-" + longer).written) errors += "written\n";
      (void)!::write(pipeFds[1], errors.data(), errors.size());
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "child status " + std::to_string(status);
    return out;
  }

  const std::string& file() const { return file_; }
  const std::string& original() const { return original_; }

 private:
  std::string dir_;
  std::string file_;
  std::string original_;
};

// A write is done only once it is synced: a sync that fails, in place or
// on the temporary file, is the write's failure. By rename, the file stays
// as it was; in place, its bytes have changed, but are not known to be on disk.
TEST(WriteFileAtomicallyTest, AFailedSyncFailsTheWrite) {
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "by rename");
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    InPlaceRewrite host(tmp / "cfg");
    if (!inPlace) ::chmod((tmp / "cfg").c_str(), 0700);
    const std::string errors = host.Refresh(std::nullopt, true);
    if (inPlace) {
      EXPECT_EQ(errors, "sync " + host.file() + ": input/output error\n");
    } else {
      EXPECT_THAT(errors, ::testing::MatchesRegex("sync " + (tmp / "cfg") +
                                                  "/\\.config\\.json\\.tmp-[A-Za-z0-9]{6}: input/output error\n"));
      EXPECT_EQ(ReadFile(host.file()), host.original());
    }
  }
}

// A small file system of its own kind mounted on dir for the life of the
// object: tmpfs, or ext4 in an image on a loop device, whose blocks a failed
// claim keeps. Empty reason when it is mounted.
class SmallDisk {
 public:
  SmallDisk(const std::string& kind, const std::string& dir) : dir_(dir) {
    fs::create_directory(dir);
    if (kind == "tmpfs") {
      if (::mount("nv-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      }
      return;
    }
    // 1 MiB with 1 KiB blocks, as a nearly full disk meets a file that grows.
    const std::string image = dir + ".img";
    const std::string make = "truncate -s 1M '" + image + "' && mkfs.ext4 -q -F -b 1024 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) reason_ = "cannot make and mount an ext4 image here";
    ::chmod(dir.c_str(), 0755);
  }
  ~SmallDisk() {
    if (reason_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  const std::string& reason() const { return reason_; }

  // Takes every block that is left.
  void Fill() const {
    std::ofstream filler(dir_ + "/filler", std::ios::binary);
    const std::string block(1024, 'f');
    for (int i = 0; i < 2048 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
      filler.flush();
    }
  }

 private:
  std::string dir_;
  std::string reason_;
};

// A claim that cannot have all the space it asks for leaves the file byte for
// byte as it was, on a file system that gives back what it got as on one that
// keeps it.
TEST(WriteFileAtomicallyTest, InPlaceRewriteOnAFullDiskLeavesTheFile) {
  if (!testing::RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  for (const std::string kind : {"tmpfs", "ext4"}) {
    SCOPED_TRACE(kind);
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    const SmallDisk disk(kind, tmp / "disk");
    if (!disk.reason().empty()) {
      std::cerr << "skipped: " << disk.reason() << "\n";
      continue;
    }
    InPlaceRewrite host(tmp / "disk/cfg");
    disk.Fill();
    EXPECT_EQ(host.Refresh(std::nullopt), "allocate " + host.file() + ": no space left on device\n");
    EXPECT_EQ(ReadFile(host.file()), host.original());
  }
}

// The comparison right before the file changes, in place or by rename: a file
// the host changed meanwhile is left as the host wrote it and nothing of the
// write stays behind; an unchanged one is written at the first attempt, also
// when the new text is longer and its room is claimed first.
TEST(WriteFileAtomicallyTest, AFileChangedMeanwhileIsLeftAsItIs) {
  struct Case {
    const char* name;
    bool inPlace;
    bool changed;
  };
  const Case cases[] = {
      {"in place, unchanged", true, false},
      {"in place, changed", true, true},
      {"by rename, unchanged", false, false},
      {"by rename, changed", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string dir = tmp / "cfg";
    const std::string file = dir + "/config.json";
    const std::string original = json{{"IAMRefreshToken", "old-r"}}.dump();
    const std::string longer = json{{"IAMRefreshToken", "new-r"}, {"IAMToken", std::string(3000, 't')}}.dump();
    fs::create_directories(dir);
    WriteFile(file, original);
    OwnForTest(dir);
    OwnForTest(file);
    ::chmod(file.c_str(), 0600);
    if (c.inPlace) ::chmod(dir.c_str(), 0500);
    const int result = testing::RunUnprivileged([&] {
      int asked = 0;
      const Error err = WriteFileAtomically(file, longer, 0600, [&] {
        ++asked;
        if (ReadFile(file) != original) return false;
        if (c.changed) WriteFile(file, R"({"IAMRefreshToken":"host-r"})");
        return !c.changed;
      });
      if (asked != 1) return 10 + asked;
      if (c.changed) return err.As<ChangedMeanwhile>() != nullptr ? 0 : 2;
      return err ? 3 : 0;
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(file), c.changed ? R"({"IAMRefreshToken":"host-r"})" : longer);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "config.json");
  }
}

TEST(WriteFileAtomicallyTest, InPlaceRewriteThatCannotGrowLeavesTheFile) {
  TempDir tmp;
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
  InPlaceRewrite host(tmp / "cfg");
  EXPECT_EQ(host.Refresh(4096), "allocate " + host.file() + ": file too large\n");
  EXPECT_EQ(ReadFile(host.file()), host.original());
}

// An error names what refused: the directory (as its temporary files'
// pattern) when a new file cannot be made there and there is no file to
// rewrite, the file when it refuses too.
TEST(WriteFileAtomicallyTest, ErrorsNameThePathThatFailed) {
  struct Case {
    const char* name;
    bool fileExists;
    mode_t fileMode;
    std::string want;  // after the directory
  };
  const Case cases[] = {
      {"no file to rewrite", false, 0, "createtemp {dir}/.config.json.tmp-*: permission denied"},
      {"file read-only", true, 0400, "open {dir}/config.json: permission denied"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string dir = tmp / "cfg";
    const std::string file = dir + "/config.json";
    fs::create_directories(dir);
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    if (c.fileExists) {
      WriteFile(file, "{}");
      OwnForTest(file);
      ::chmod(file.c_str(), c.fileMode);
    }
    OwnForTest(dir);
    ::chmod(dir.c_str(), 0500);
    std::string got;
    const int result = testing::RunUnprivileged([&] {
      Error err = WriteFileAtomically(file, "{\"a\": 1}");
      return err ? (err.Message() == std::string(c.want).replace(c.want.find("{dir}"), 5, dir) ? 0 : 2) : 1;
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(result, 0) << c.name;
  }
}

}  // namespace
}  // namespace sdk::configuration
