// --output: text when absent, JSON for "json", a usage error otherwise; and the
// look-ahead that holds the update notice back never misses a JSON request.
#include <gtest/gtest.h>

#include <optional>

#include "cli/parse.h"
#include "plugin/commands/output.h"
#include "plugin/flags/flags.h"

namespace plugin::commands {
namespace {

struct WordsCase {
  const char* name;
  std::vector<std::string> words;
  bool mayAsk;
};

// The value the framework reads for --output from a list command's words;
// nullopt when they do not parse.
std::optional<std::string> ParsedOutput(const std::vector<std::string>& words) {
  const flags::SharedFlags& flags = flags::Flags();
  std::vector<cli::FlagPtr> list = {flags.Cluster, flags.Host, flags.Output};
  auto parsed = cli::ParseFlags(list, words, true);
  if (!parsed.ok()) return std::nullopt;
  const auto& values = parsed->values[2];
  return values.empty() ? std::string() : values.back();
}

TEST(OutputFormat, LookAheadFindsEverySpellingTheFrameworkReads) {
  flags::Reload();
  const WordsCase cases[] = {
      {"no flag", {"list", "--cluster", "c1"}, false},
      {"two dashes", {"list", "--cluster", "c1", "--output", "json"}, true},
      {"one dash", {"list", "-output", "json", "--cluster", "c1"}, true},
      {"equals, two dashes", {"list", "--output=json"}, true},
      {"equals, one dash", {"list", "-output=json"}, true},
      {"last value wins, still held back", {"list", "--output", "json", "--output=text"}, true},
      {"earlier value replaced by json", {"list", "--output=xml", "--output", "json"}, true},
      {"another value", {"list", "--output", "yaml"}, false},
      {"upper case is not accepted", {"list", "--output", "JSON"}, false},
      {"empty value", {"list", "--output="}, false},
      {"json as a cluster name", {"list", "--cluster", "json"}, false},
      {"flag without value at the end", {"list", "--output"}, false},
      {"a longer flag name", {"list", "--outputs", "json"}, false},
      {"a longer flag name with equals", {"list", "--outputs=json"}, false},
      {"the value of another flag, errs towards JSON", {"list", "--cluster", "--output", "json"}, true},
      {"after the flags end, errs towards JSON", {"list", "--", "--output", "json"}, true},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MayAskForJSON(c.words), c.mayAsk);
    // Whenever the framework reads json, the look-ahead saw it.
    std::vector<std::string> flagWords(c.words.begin() + 1, c.words.end());
    if (ParsedOutput(flagWords) == "json") EXPECT_TRUE(MayAskForJSON(c.words));
  }
}

}  // namespace
}  // namespace plugin::commands
