#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void CloseWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

// Everything the child needs, built before fork: after it the child may only
// make async-signal-safe calls (other threads may hold the allocator's lock).
struct ChildSetup {
  std::vector<std::string> argvText;
  std::vector<std::string> envText;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string executable;
  std::string workingDirectory;
  std::string stdoutFile;
  bool stdoutClosed;

  ChildSetup(const std::filesystem::path& exe, const std::vector<std::string>& args,
             const ProcessOptions& options)
      : envText(options.env.Entries()),
        executable(exe.string()),
        workingDirectory(options.workingDirectory.string()),
        stdoutFile(options.stdoutFile.string()),
        stdoutClosed(options.stdoutClosed) {
    argvText.push_back(executable);
    argvText.insert(argvText.end(), args.begin(), args.end());
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

[[noreturn]] void ExecChild(const ChildSetup& setup, const Pipe& in, const Pipe& out, const Pipe& err) {
  if (::dup2(in.fds[0], STDIN_FILENO) < 0 || ::dup2(out.fds[1], STDOUT_FILENO) < 0 ||
      ::dup2(err.fds[1], STDERR_FILENO) < 0) {
    ::_exit(126);
  }
  if (!setup.stdoutFile.empty()) {
    const int fd = ::open(setup.stdoutFile.c_str(), O_WRONLY);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
  }
  if (setup.stdoutClosed) ::signal(SIGPIPE, SIG_IGN);
  if (!setup.workingDirectory.empty() && ::chdir(setup.workingDirectory.c_str()) != 0) ::_exit(126);
  ::execve(setup.executable.c_str(), setup.argv.data(), setup.envp.data());
  ::_exit(127);
}

}  // namespace

Environment& Environment::Set(const std::string& name, const std::string& value) {
  values_[name] = value;
  return *this;
}

Environment& Environment::Unset(const std::string& name) {
  values_.erase(name);
  return *this;
}

std::vector<std::string> Environment::Entries() const {
  std::vector<std::string> entries;
  for (const auto& [name, value] : values_) entries.push_back(name + "=" + value);
  return entries;
}

Environment Environment::Minimal() {
  Environment env;
  env.Set("PATH", "/usr/local/bin:/usr/bin:/bin");
  env.Set("LANG", "en_US.UTF-8");
  env.Set("LC_ALL", "en_US.UTF-8");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.Set(name, value);
  }
  return env;
}

ProcessResult RunProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  ChildSetup setup(executable, args, options);
  Pipe in, out, err;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) ExecChild(setup, in, out, err);

  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  if (options.stdoutClosed) out.CloseRead();
  ::fcntl(in.fds[1], F_SETFL, O_NONBLOCK);
  // A child that exits without reading its input must not end this process.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  ProcessResult result;
  std::size_t written = 0;
  if (options.stdinText.empty()) in.CloseWrite();
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  char buffer[8192];
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}, {in.fds[1], POLLOUT, 0}};
    int n = ::poll(fds, 3, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        (k == 0 ? out : err).CloseRead();
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put =
          ::write(in.fds[1], options.stdinText.data() + written, options.stdinText.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put < 0 && errno != EAGAIN && errno != EINTR) written = options.stdinText.size();
      if (written >= options.stdinText.size()) in.CloseWrite();
    }
  }
  in.CloseWrite();
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nv-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
