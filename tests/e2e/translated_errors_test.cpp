// Errors of the plug-in's own in the user's language, through the built
// plug-in with the locale of the host file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_server.h"
#include "tests/e2e/plugin_host.h"

namespace e2e {
namespace {

using sdk::rest::testing::TestServer;

// A flag value that is not UTF-8 cannot go into a request; the error says so
// in the user's language, and nothing is sent.
TEST(TranslatedErrorsTest, FlagValueThatIsNotUTF8) {
  TestServer service;
  service.Reply({200, "{}"});
  struct Case {
    std::string locale;
    std::string failed;
  } cases[] = {
      {"en_US", "The value of flag '--cluster' is not valid UTF-8 text."},
      {"de_DE", "Der Wert des Flags '--cluster' ist kein gültiger UTF-8-Text."},
      {"ja_JP", "'--cluster' フラグの値は有効な UTF-8 テキストではありません。"},
      {"zh_Hant", "'--cluster' 旗標的值不是有效的 UTF-8 文字。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    PluginHost home;
    home.WriteHostConfig("", Jwt({{"exp", NowSeconds() + 3600}}), "refresh", c.locale);
    ProcessResult result =
        home.Run(service.URL(), "nv logging config", {"create", "--cluster", "c\xff", "--instance", "i"});
    // The word FAILED is translated as well.
    EXPECT_THAT(result.err, ::testing::EndsWith("\n" + c.failed + "\n\n"));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, ::testing::Not(::testing::HasSubstr("OK")));
  }
  for (const auto& request : service.Requests()) EXPECT_EQ(request.target.find("createConfig"), std::string::npos);
}

}  // namespace
}  // namespace e2e
