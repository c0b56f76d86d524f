#include "sdk/rest/user_info.h"

#include <gtest/gtest.h>

namespace sdk::rest {
namespace {

TEST(HideUserInfo, MasksTheUserAndPasswordOfEveryURL) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> known;
    std::string want;
  } cases[] = {
      {"a URL in a message", R"(Get "https://nv:secret@svc.example/x": refused)", {},
       R"(Get "https://[PRIVATE DATA HIDDEN]@svc.example/x": refused)"},
      {"a user without a password", "via http://nvuser@127.0.0.1:3128 and more", {},
       "via http://[PRIVATE DATA HIDDEN]@127.0.0.1:3128 and more"},
      {"two URLs", "a://u:p@h1 b://v:q@h2/", {}, "a://[PRIVATE DATA HIDDEN]@h1 b://[PRIVATE DATA HIDDEN]@h2/"},
      {"an '@' in the password: up to the last one", R"(Get "https://u:p@ss@svc.example/x": refused)", {},
       R"(Get "https://[PRIVATE DATA HIDDEN]@svc.example/x": refused)"},
      {"an '@' in the path is no user information", "https://svc.example/a@b?c=d@e", {},
       "https://svc.example/a@b?c=d@e"},
      {"no URL at all", "user:password@host", {}, "user:password@host"},
      {"a known proxy with a '#' in the password",
       "Unsupported proxy syntax in 'http://nvuser:pa#ss9Q@127.0.0.1:13128'",
       {"http://nvuser:pa#ss9Q@127.0.0.1:13128"},
       "Unsupported proxy syntax in 'http://[PRIVATE DATA HIDDEN]@127.0.0.1:13128'"},
      {"a known proxy with a space in the password, quoted whole",
       "proxy 'http://nvuser:pa ss9Q@127.0.0.1:3128' failed", {"http://nvuser:pa ss9Q@127.0.0.1:3128"},
       "proxy 'http://[PRIVATE DATA HIDDEN]@127.0.0.1:3128' failed"},
      {"a known proxy taken apart at a '/' in the password", "Could not resolve proxy: nvuser:pa (pa/ss9Q)",
       {"http://nvuser:pa/ss9Q@127.0.0.1:3128"},
       "Could not resolve proxy: [PRIVATE DATA HIDDEN] ([PRIVATE DATA HIDDEN])"},
      // A URL parser quotes what it took for a port: the password, cut at the '#'.
      {"a known URL taken apart at a '#' in the password",
       R"(parse "http://alice:Pw0rdSecret77#x@127.0.0.1:1/n": invalid port ":Pw0rdSecret77" after host)",
       {"http://alice:Pw0rdSecret77#x@127.0.0.1:1/n"},
       R"(parse "http://[PRIVATE DATA HIDDEN]@127.0.0.1:1/n": invalid port ":[PRIVATE DATA HIDDEN]" after host)"},
      {"a known proxy without a scheme", "bad proxy nvuser:s3cr3t@127.0.0.1:3128",
       {"nvuser:s3cr3t@127.0.0.1:3128"}, "bad proxy [PRIVATE DATA HIDDEN]@127.0.0.1:3128"},
      {"a known proxy without user information leaves the text alone", "proxy http://127.0.0.1:3128 down",
       {"http://127.0.0.1:3128"}, "proxy http://127.0.0.1:3128 down"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HideUserInfo(c.text, c.known), c.want) << c.name;
    // Masking what is masked changes nothing.
    EXPECT_EQ(HideUserInfo(c.want, c.known), c.want) << c.name;
  }
}

}  // namespace
}  // namespace sdk::rest
