// standin-cloud: the provider's services on 127.0.0.1 for demos and tests.
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "tools/standin-cloud/options.h"
#include "tools/standin-cloud/standin_cloud.h"

int main(int argc, char** argv) {
  using namespace tools::standin;
  ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (std::holds_alternative<HelpRequested>(parsed)) {
    std::cout << kUsage;
    return 0;
  }
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "standin-cloud: " << *error << "\n\n" << kUsage;
    return 2;
  }
  StandinOptions options = std::get<StandinOptions>(parsed);
  if (const char* key = std::getenv("STANDIN_SIGNING_KEY"); key && *key) options.signingKey = key;

  // Signals are taken by a thread of their own so that stopping the server is
  // not done inside a signal handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  StandinCloud cloud(options);
  if (std::string failure = cloud.Bind(); !failure.empty()) {
    std::cerr << "standin-cloud: " << failure << "\n";
    return 1;
  }
  if (!options.certificateOut.empty()) {
    if (std::string failure = WriteCertificate(options.certificateOut, cloud.CertificatePem());
        !failure.empty()) {
      std::cerr << "standin-cloud: " << failure << "\n";
      return 1;
    }
  }
  std::cout << "listening on " << cloud.BaseURL() << std::endl;

  std::thread watcher([&] {
    int received = 0;
    sigwait(&signals, &received);
    cloud.Stop();
  });
  cloud.Run();
  // Run also ends when the server fails; wake the watcher so it can be joined.
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  return 0;
}
