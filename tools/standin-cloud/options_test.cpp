/*
 * Tests ParseOptions for its defaults and for every option in both spellings. It also checks the
 * error text for each kind of bad input and that --help overrides the other options.
 */
#include "tools/standin-cloud/options.h"

#include <gtest/gtest.h>

namespace tools::standin {
namespace {

// Records an error as a test failure but still returns default options, so the expectations that
// follow still run and report.
StandinOptions Parsed(const std::vector<std::string>& args) {
  ParsedOptions parsed = ParseOptions(args);
  if (auto* error = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *error;
  return std::holds_alternative<StandinOptions>(parsed) ? std::get<StandinOptions>(parsed) : StandinOptions{};
}

TEST(ParseOptions, DefaultsServeTheReleasedVersionOnAnEphemeralPort) {
  StandinOptions options = Parsed({});
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.pluginVersion, "1.0.61");
  EXPECT_EQ(options.tokenLifetime, 3600);
  EXPECT_TRUE(options.statePath.empty());
  EXPECT_FALSE(options.seed);
  EXPECT_TRUE(options.logRequests);
  EXPECT_TRUE(options.signingKey.empty());
  EXPECT_EQ(options.clientId, "sr");
  EXPECT_EQ(options.clientSecret, "sr");
  EXPECT_FALSE(options.tls);
}

// Mixes both spellings in one command line to show that the inline form and the next-word form
// fill the same fields.
TEST(ParseOptions, ReadsEveryOptionInBothSpellings) {
  StandinOptions options = Parsed({"--port", "8080", "--state=/tmp/s.json", "--seed", "--token-lifetime", "5",
                                   "--refresh-lifetime=60", "--plugin-version", "1.0.62", "--client-id", "c1",
                                   "--client-secret=s1", "--fail-next", "503,502:html", "--quiet", "--tls",
                                   "--cert-out", "/tmp/cert.pem"});
  EXPECT_EQ(options.port, 8080);
  EXPECT_EQ(options.statePath, "/tmp/s.json");
  EXPECT_TRUE(options.seed);
  EXPECT_EQ(options.tokenLifetime, 5);
  EXPECT_EQ(options.refreshLifetime, 60);
  EXPECT_EQ(options.pluginVersion, "1.0.62");
  EXPECT_EQ(options.clientId, "c1");
  EXPECT_EQ(options.clientSecret, "s1");
  ASSERT_EQ(options.failNext.size(), 2u);
  EXPECT_EQ(options.failNext[0].status, 503);
  EXPECT_TRUE(options.failNext[0].contentType.empty());
  EXPECT_EQ(options.failNext[1].status, 502);
  // The ":html" kind is recognised through its content type, while the plain status beside it
  // leaves contentType empty.
  EXPECT_NE(options.failNext[1].contentType.find("text/html"), std::string::npos);
  EXPECT_FALSE(options.logRequests);
  EXPECT_TRUE(options.tls);
  EXPECT_EQ(options.certificateOut, "/tmp/cert.pem");
}

// Each case needs only a fragment of its message. "--client-id ''" fails as "go together" because
// the secret keeps its default, and "--tls --cert-out" fails on the missing value before the --tls
// check is ever reached.
TEST(ParseOptions, RejectsBadValues) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--port", "70000"}, "--port"},
      {{"--port"}, "--port"},
      {{"--token-lifetime", "0"}, "positive"},
      {{"--token-lifetime", "5s"}, "positive"},
      {{"--state"}, "needs a value"},
      {{"--fail-next", "abc"}, "not an HTTP status"},
      {{"--fail-next", "503:xml"}, "unknown fault kind"},
      {{"--fail-next", "99"}, "not an HTTP status"},
      {{"--client-id", ""}, "go together"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"--cert-out", "/tmp/cert.pem"}, "needs --tls"},
      {{"--tls", "--cert-out"}, "needs a value"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = ParseOptions(c.args);
    // The first word of the case is printed so a failure names its case.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.args[0];
    EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos)
        << std::get<std::string>(parsed);
  }
}

// "--seed" parses before "--help" is reached, yet the result is still the help request.
TEST(ParseOptions, HelpWins) {
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(ParseOptions({"--seed", "--help"})));
}

}  // namespace
}  // namespace tools::standin
