// Cost of printing a configuration table: 10,000 rows of six columns, as the
// list command prints them, with and without colour, into a sink and into
// /dev/null through the unbuffered standard-output stream.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/streams.h"
#include "sdk/terminal/table.h"

namespace {

// Counts what it is given and keeps nothing.
class CountingSink final : public std::streambuf {
 public:
  // Total characters received through both overrides. It is public so the benchmark can read it
  // after printing.
  std::size_t bytes = 0;

 protected:
  // Called for single characters, since no put area is ever set up. not_eof reports success to the
  // stream even when c is eof.
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  // Bulk writes are counted and reported as fully written, so the stream never sees a short write.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

const std::vector<std::string> kHeaders = {"Instance name",   "Instance ID",      "CRN",
                                           "Agent Namespace", "Private Endpoint", "Discovered Agent"};

// Every field is derived from the row index. The ID pads the index with zeros to twelve digits.
// For i = 10, n = "10" gets ten zeros, the namespace is "nv-observe" (10 % 3 = 1), the endpoint is
// "true" (even) and the discovered flag is "true" (10 % 5 = 0).
std::vector<std::vector<std::string>> Rows(std::size_t count) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    std::string id = "3f2a9c1e-0b7d-4e5f-9a8b-" + std::string(12 - n.size(), '0') + n;
    rows.push_back({"logdna-instance-" + n, id, "crn:tamsor:logdna:tm-east:acct-1:" + id,
                    i % 3 == 0 ? "" : "nv-observe", i % 2 == 0 ? "true" : "false",
                    i % 5 == 0 ? "true" : "false"});
  }
  return rows;
}

void Render(benchmark::State& state, std::ostream& out) {
  // Rows and their string_view copies are built before timing. The views point into rows, which
  // lives until the function returns, so they stay valid for every iteration.
  const auto rows = Rows(static_cast<std::size_t>(state.range(0)));
  std::vector<std::vector<std::string_view>> views;
  for (const auto& row : rows) views.emplace_back(row.begin(), row.end());
  for (auto _ : state) {
    // A new table is built, filled and printed on every iteration, so the timing covers adding
    // rows as well as printing.
    sdk::terminal::Table table(out, kHeaders);
    for (const auto& row : views) table.Add(row);
    table.Print();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_TableToSink(benchmark::State& state) {
  // The second argument chooses colour. The setting is process-wide, so it is switched off again
  // at the end to keep later benchmarks uncoloured.
  sdk::terminal::SetColorsOn(state.range(1) != 0);
  CountingSink sink;
  std::ostream out(&sink);
  Render(state, out);
  // Average output of one table: the total counted bytes divided by the number of iterations.
  state.counters["bytes_per_table"] =
      static_cast<double>(sink.bytes) / static_cast<double>(state.iterations());
  sdk::terminal::SetColorsOn(false);
}
BENCHMARK(BM_TableToSink)
    ->ArgNames({"rows", "colour"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);

// What the command pays: every line is one write(2) on an unbuffered stream.
void BM_TableToDevNull(benchmark::State& state) {
  // Colour is set off here explicitly rather than relying on what an earlier benchmark left
  // behind.
  sdk::terminal::SetColorsOn(false);
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  sdk::terminal::FdStream out(fd);
  Render(state, out);
  ::close(fd);
}
BENCHMARK(BM_TableToDevNull)->ArgNames({"rows"})->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
