#include "sdk/trace/sanitize.h"

#include <gtest/gtest.h>

namespace sdk::trace {
namespace {

TEST(Sanitize, RequestDumpHidesAuthorizationAndXAuthHeaders) {
  const std::string dump =
      "REQUEST: [2024-05-01T10:00:00Z]\n"
      "GET /norvane/logging/getConfigs?cluster=c1 HTTP/1.1\r\n"
      "Host: containers.tamsor.example\r\n"
      "Authorization: Bearer eyJhbGciOiJSUzI1NiJ9.payload.sig\r\n"
      "X-Auth-Refresh-Token: rt-value\r\n"
      "X-Region: tm-south\r\n"
      "Accept: application/json\r\n";
  EXPECT_EQ(Sanitize(dump),
            "REQUEST: [2024-05-01T10:00:00Z]\n"
            "GET /norvane/logging/getConfigs?cluster=c1 HTTP/1.1\r\n"
            "Host: containers.tamsor.example\r\n"
            "Authorization: [PRIVATE DATA HIDDEN]\n"
            "X-Auth-Refresh-Token: [PRIVATE DATA HIDDEN]\n"
            "X-Region: tm-south\r\n"
            "Accept: application/json\r\n");
}

TEST(Sanitize, HidesParameterValuesAndKeepsTheSeparator) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"grant_type=refresh_token&refresh_token=abc.def&response_type=cloud_iam",
       "grant_type=refresh_token&refresh_token=[PRIVATE DATA HIDDEN]&response_type=cloud_iam"},
      {"username=me&Password=pa%26ss&apikey=K1",
       "username=me&Password=[PRIVATE DATA HIDDEN]&apikey=[PRIVATE DATA HIDDEN]"},
      {"/path?PASSCODE=123456", "/path?PASSCODE=[PRIVATE DATA HIDDEN]"},
      {"user=me&page=2", "user=me&page=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sanitize(c.text), c.want) << c.text;
}

TEST(Sanitize, HidesJsonMembersNamedAfterSecrets) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {R"({"access_token": "eyJ.a.b", "token_type": "Bearer", "expires_in": 3600})",
       R"({"access_token":"[PRIVATE DATA HIDDEN]", "token_type": "Bearer", "expires_in": 3600})"},
      {R"({"Password":"x","name":"n"})", R"({"Password":"[PRIVATE DATA HIDDEN]","name":"n"})"},
      {R"({"ingestionApiKey":"k"})", R"({"ingestionApiKey":"[PRIVATE DATA HIDDEN]"})"},
      // A comma inside the value ends what is hidden at the last quote before it.
      {R"({"token":"a","b":"c,d"})", R"({"token":"[PRIVATE DATA HIDDEN]","b":"c,d"})"},
      {R"({"refresh_token_expiration": 1700000000})", R"({"refresh_token_expiration": 1700000000})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sanitize(c.text), c.want) << c.text;
}

TEST(Sanitize, NoSecretSurvivesADump) {
  const std::string secrets[] = {"bearer-secret-1", "refresh-secret-2", "form-secret-3", "json-secret-4"};
  const std::string dump =
      "POST /identity/token HTTP/1.1\r\n"
      "Authorization: Bearer " +
      secrets[0] +
      "\r\n"
      "X-Auth-Refresh-Token: " +
      secrets[1] +
      "\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "\r\n"
      "grant_type=refresh_token&refresh_token=" +
      secrets[2] +
      "&response_type=cloud_iam\n"
      "HTTP/1.1 200 OK\r\n"
      "\r\n"
      "{\"access_token\":\"" +
      secrets[3] + "\",\"token_type\":\"Bearer\"}";
  std::string clean = Sanitize(dump);
  for (const std::string& secret : secrets) EXPECT_EQ(clean.find(secret), std::string::npos) << secret;
  EXPECT_NE(clean.find("\"token_type\":\"Bearer\""), std::string::npos);
  EXPECT_NE(clean.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
}

// Text from elsewhere may quote the secrets this process holds anywhere and
// as often as it likes; the usual rules still apply to the rest.
TEST(Sanitize, HidesEveryQuoteOfTheHeldSecretsAndTheUsualOnes) {
  const std::string text =
      "refresh r-secret-77 refused; token eyJ.payload.sig was sent as eyJ.payload.sig\n"
      "Authorization: Basic dXNlcjpwdw==\npassword=hunter22&x=1";
  const std::string clean = Sanitize(text, {"r-secret-77", "eyJ.payload.sig", ""});
  for (const char* secret : {"r-secret-77", "eyJ.payload.sig", "dXNlcjpwdw==", "hunter22"}) {
    EXPECT_EQ(clean.find(secret), std::string::npos) << secret << " in " << clean;
  }
  EXPECT_EQ(
      clean,
      "refresh [PRIVATE DATA HIDDEN] refused; token [PRIVATE DATA HIDDEN] was sent as [PRIVATE DATA HIDDEN]\n"
      "Authorization: [PRIVATE DATA HIDDEN]\npassword=[PRIVATE DATA HIDDEN]&x=1");
}

TEST(TracedKey, HidesAGivenKeyAndKeepsAnAbsentOneEmpty) {
  EXPECT_EQ(TracedKey("ingest-0b8a-secret"), kPrivateDataPlaceholder);
  EXPECT_EQ(TracedKey(""), "");
}

}  // namespace
}  // namespace sdk::trace
