/*
 * Runs a helper executable in a child process, with input from /dev/null and both output streams
 * appended to one file. When the object is destroyed it stops the child with SIGTERM, then with
 * SIGKILL after five seconds. Output rereads the whole file on each call. WaitForOutput polls that
 * file every 10 ms and calls Running, which reaps the child and clears pid_ once it exits.
 * WaitForListener and FreePort probe loopback TCP ports.
 */
#include "tests/e2e/background_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace e2e {

BackgroundProcess::BackgroundProcess(const std::filesystem::path& executable,
                                     const std::vector<std::string>& args, const Environment& env,
                                     std::filesystem::path outputFile)
    : output_(std::move(outputFile)) {
  // Everything the child needs is made before fork.
  std::vector<std::string> argvText{executable.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<std::string> envText = env.Entries();
  std::vector<char*> argv, envp;
  // argv and envp point into argvText and envText, which stay alive in this frame through fork and
  // execve.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  // O_CLOEXEC closes these originals in the child at execve, while the dup2 copies on 0, 1 and 2
  // do not carry the flag.
  int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) throw std::runtime_error(std::string("open: ") + std::strerror(errno));
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // Exit status 126 marks a failed redirect and 127 a failed execve, which does not search PATH;
    // _exit skips the parent's atexit handlers in the child.
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(in);
}

BackgroundProcess::~BackgroundProcess() {
  // pid_ is -1 before start and after Running has reaped the child, so no signal is sent then.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs; any other result ends the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string BackgroundProcess::Output() const {
  std::ifstream in(output_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool BackgroundProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool BackgroundProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Output().find(text) != std::string::npos) return true;
    // Once the child has exited, the file is read once more so text written just before exit is
    // not missed.
    if (!Running()) return Output().find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

bool WaitForListener(int port, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    // Each try uses a fresh socket, closed right away, so a refused connect costs nothing between
    // tries.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 asks the kernel for any free port, and getsockname reads back the one chosen.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  // 0 means bind or getsockname failed; since the socket is closed, another process may take the
  // port before the caller binds it.
  return port;
}

}  // namespace e2e
