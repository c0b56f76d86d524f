// Cost of the host configuration: the first load of a large host file, and a
// token write (what a token refresh costs) on a large and on a typical file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/configuration/repository.h"
#include "tests/support/files.h"

namespace {

using sdk::configuration::DiskPersistor;
using sdk::configuration::NewCoreConfigFromPersistor;

// Owns a fresh temporary directory for one benchmark. The name comes from mkdtemp and the whole
// tree is removed when the object is destroyed.
class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nv-conf-bench-XXXXXX").string();
    // mkdtemp rewrites the six trailing X's inside the buffer itself, which is why it gets
    // tmpl.data() and path_ is taken only after the call. Any failure ends the run.
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // error is simply dropped.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A host file of about targetBytes: the usual keys plus a large member that
// this record does not know (as a newer host might write).
std::string HostFile(std::size_t targetBytes) {
  nlohmann::json host = {
      {"APIEndpoint", "https://api.tamsor.example"},
      {"IAMEndpoint", "https://iam.tamsor.example"},
      {"IAMToken", "Bearer " + sdk::configuration::testing::MakeJWT(
                                 R"({"iam_id":"tamsor-id-1","email":"bench@example.com","sub":"bench","sub_type":"user",)"
                                 R"("account":{"bss":"0123456789abcdef","quorl":"q-1","valid":true},)"
                                 R"("iat":1700000000,"exp":1700003600,"scope":")" + std::string(600, 's') + "\"}")},
      {"IAMRefreshToken", std::string(800, 'r')},
      {"Account", {{"GUID", "0123456789abcdef"}, {"Name", "Bench"}, {"Owner", "bench"}}},
      {"Region", "tm-central"},
      {"RegionID", "tamsor:tm-central"},
      {"Locale", "en_US"},
      {"SDKVersion", "0.4.0"},
      {"LoginAt", "2024-03-01T10:00:00Z"},
      {"PluginRepos", {{{"Name", "Main"}, {"URL", "https://plugins.tamsor.example"}}}},
      {"UpdateCheckInterval", 86400000000000},
  };
  nlohmann::json history = nlohmann::json::array();
  // Both documents are dumped again on every pass, so the history grows one entry at a time until
  // their pretty-printed sizes together reach targetBytes. Once nested under host, every history
  // line gains indent, so the written file comes out somewhat larger than targetBytes.
  for (int i = 0; host.dump(2).size() + history.dump(2).size() < targetBytes; ++i) {
    history.push_back({{"command", "nv logging config list --cluster c" + std::to_string(i)},
                       {"at", "2024-03-01T10:00:00Z"},
                       {"ok", i % 3 != 0},
                       {"ms", i * 7}});
  }
  host["CommandHistory"] = std::move(history);
  return host.dump(2);
}

// Writes the host file as config.json at the root of a new directory. The temporary ofstream is
// flushed and closed at the end of that statement, so the file is complete before the directory is
// returned.
std::unique_ptr<BenchDir> Prepared(std::size_t bytes) {
  auto dir = std::make_unique<BenchDir>();
  std::ofstream(dir->path() + "/config.json") << HostFile(bytes);
  return dir;
}

std::shared_ptr<sdk::configuration::ReadWriter> Open(const BenchDir& dir) {
  // The first persistor names .cf/config.json, which Prepared never writes, so that path does not
  // exist here. The second names the host file. Any error the repository reports aborts the
  // benchmark.
  return NewCoreConfigFromPersistor(std::make_unique<DiskPersistor>(dir.path() + "/.cf/config.json"),
                                    std::make_unique<DiskPersistor>(dir.path() + "/config.json"),
                                    [](const sdk::Error&) { std::abort(); });
}

void BM_FirstLoad(benchmark::State& state) {
  auto dir = Prepared(static_cast<std::size_t>(state.range(0)));
  const auto size = std::filesystem::file_size(dir->path() + "/config.json");
  // A new repository is opened on every iteration and the token is read through it, so each
  // iteration times opening plus that first read.
  for (auto _ : state) {
    auto repo = Open(*dir);
    benchmark::DoNotOptimize(repo->IAMToken());
  }
  // The file size is measured once before the loop. Throughput is iterations × size, for example
  // 100 iterations of a 1 MiB file count 100 MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_bytes"] = static_cast<double>(size);
}
// 2 << 10 is 2048 bytes, the typical file; 1 << 20 is 1 MiB, the large one.
BENCHMARK(BM_FirstLoad)->Arg(2 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_TokenWrite(benchmark::State& state) {
  auto dir = Prepared(static_cast<std::size_t>(state.range(0)));
  auto repo = Open(*dir);
  // Opening and the first read happen before the timed loop, so the loop measures only the writes.
  repo->IAMToken();
  std::size_t i = 0;
  // The counter gives every write a different token, "Bearer token-0", "Bearer token-1" and so on,
  // so no write repeats the previous value.
  for (auto _ : state) repo->SetIAMToken("Bearer token-" + std::to_string(i++));
  // Read after the loop, this is the size of the file the writes leave behind.
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(dir->path() + "/config.json"));
}
BENCHMARK(BM_TokenWrite)->Arg(2 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Token-derived getters decode the JWT payload on every call.
void BM_UserEmail(benchmark::State& state) {
  auto dir = Prepared(2 << 10);
  auto repo = Open(*dir);
  for (auto _ : state) benchmark::DoNotOptimize(repo->UserEmail());
}
BENCHMARK(BM_UserEmail);

}  // namespace

BENCHMARK_MAIN();
