// Many commands at once against one stand-in: each client keeps its
// connection open between requests, as libcurl does within a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tools/standin-cloud/standin_cloud.h"

namespace tools::standin {
namespace {

using Clock = std::chrono::steady_clock;

// Sixteen clients connect, and each holds its connection open until every
// one of them has had its first answer; then each sends more requests on
// it. With a worker pool smaller than the clients, the later ones wait for
// a kept-alive connection to time out (seconds); here no request may take
// anywhere near that long.
TEST(StandinCloudConcurrency, SixteenKeptAliveClientsAreServedWithoutWaiting) {
  constexpr int kClients = 16;
  constexpr int kRequestsAfterAll = 10;
  // Far above a loaded machine's loopback round trip, far below a keep-alive.
  constexpr auto kStall = std::chrono::milliseconds(2500);

  StandinOptions options;
  options.seed = true;
  StandinCloud cloud(options);
  ASSERT_EQ(cloud.Bind(), "");
  std::thread server([&cloud] { cloud.Run(); });
  while (!cloud.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::barrier allConnected(kClients);
  std::vector<Clock::duration> slowest(kClients, Clock::duration::zero());
  std::vector<int> failures(kClients, 0);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", cloud.port());
      client.set_keep_alive(true);
      client.set_connection_timeout(std::chrono::seconds(30));
      client.set_read_timeout(std::chrono::seconds(30));
      auto timed = [&] {
        Clock::time_point start = Clock::now();
        httplib::Result res = client.Get("/vexa/list/norvane-service");
        slowest[i] = std::max(slowest[i], Clock::now() - start);
        if (!res || res->status != 200) ++failures[i];
      };
      timed();
      allConnected.arrive_and_wait();
      for (int k = 0; k < kRequestsAfterAll; ++k) timed();
    });
  }
  for (std::thread& client : clients) client.join();
  cloud.Stop();
  server.join();

  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(failures[i], 0) << "client " << i;
    EXPECT_LT(slowest[i], kStall) << "client " << i << " waited "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(slowest[i]).count()
                                  << " ms for one answer";
  }
  EXPECT_EQ(cloud.RequestsReceived(), std::size_t{kClients * (1 + kRequestsAfterAll)});
}

}  // namespace
}  // namespace tools::standin
