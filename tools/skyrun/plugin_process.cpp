/*
 * Finds the plug-in binary and runs it in one of two ways, both through posix_spawn with an argv
 * and envp built by ProcessArgs. RunCaptured gives the child /dev/null as input and collects its
 * output and error streams through pipes, which are drained together with poll. RunAttached leaves
 * the terminal to the child and ignores SIGINT and SIGQUIT while it waits. Both reap the child
 * with Wait, which turns the wait status into a shell-style exit code.
 */
#include "tools/skyrun/plugin_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tools::skyrun {
namespace {

constexpr const char* kPluginName = "norvane-service";

// argv and envp for posix_spawn; the strings live as long as this object.
class ProcessArgs {
 public:
  // argv[0] is the program path itself. The environment map becomes NAME=value entries in name
  // order.
  ProcessArgs(const std::string& program, const std::vector<std::string>& args, const Environment& env) {
    args_.push_back(program);
    args_.insert(args_.end(), args.begin(), args.end());
    for (const auto& [name, value] : env) env_.push_back(name + "=" + value);
    // Pointers are taken only after both string vectors are complete, so no later growth can move
    // the characters they point at.
    for (auto& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    for (auto& entry : env_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
};

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal is reported as 128 plus its number; for example, signal 9 gives
  // 137. Any other status gives 1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int Wait(pid_t pid) {
  int status = 0;
  // Interrupted waits are retried; any other waitpid failure returns -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitStatus(status);
}

}  // namespace

std::string FindPlugin(const Environment& env, const std::string& selfExe) {
  auto it = env.find("SKYRUN_PLUGIN_PATH");
  if (it != env.end() && !it->second.empty()) {
    std::error_code ec;
    // A directory in SKYRUN_PLUGIN_PATH gets the plug-in's name appended; any other non-empty
    // value is used as the program path as it stands. Without the variable, the plug-in is looked
    // for beside the host binary.
    if (std::filesystem::is_directory(it->second, ec)) return it->second + "/" + kPluginName;
    return it->second;
  }
  return (std::filesystem::path(selfExe).parent_path() / kPluginName).string();
}

Captured RunCaptured(const std::string& program, const std::vector<std::string>& args,
                     const Environment& env) {
  Captured result;
  int out[2];
  int err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 actions give the child its
  // own descriptors 1 and 2, and those do not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  ProcessArgs process(program, args, env);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so the program must be a path. Its return value is an error
  // number, not -1 with errno.
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, process.argv(), process.envp());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so that a read returns 0 once the child and every copy of
  // those ends are gone. Otherwise the loop below would never end.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    result.error = std::strerror(spawned);
    return result;
  }
  // Both at once: a program that fills one pipe while we wait on the other
  // would never finish.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  char buffer[4096];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // A timeout of -1 blocks until one of the pipes has data or is closed.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // POLLHUP and POLLERR count as readable, so the read that follows returns 0 or fails, and
      // the pipe is closed.
      if (fds[k].fd < 0 || (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[k]->append(buffer, std::size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
  }
  // These descriptors are still open only if poll itself failed and the loop stopped early.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  result.status = Wait(pid);
  return result;
}

int RunAttached(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                std::string* error) {
  // An interrupt typed at the console reaches the plug-in, which is in the
  // same process group; the host only waits for it to finish.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The old dispositions are saved so they can be put back once the child has finished.
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  // POSIX_SPAWN_SETSIGDEF gives the child the default action for both signals. Without it, the
  // ignored dispositions set above would carry over into the plug-in.
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  ProcessArgs process(program, args, env);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), nullptr, &attributes, process.argv(), process.envp());
  posix_spawnattr_destroy(&attributes);
  // -1 marks a failed spawn, with the reason in *error, or a failed wait, which leaves *error
  // untouched. error is written only when the spawn fails.
  int status = -1;
  if (spawned != 0) {
    *error = std::strerror(spawned);
  } else {
    status = Wait(pid);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

}  // namespace tools::skyrun
