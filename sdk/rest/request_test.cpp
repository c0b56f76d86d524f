/*
 * Tests the request builder and its helpers. Canonical header keys and Header value handling come
 * first. The Build tests cover query merging into the URL, URL and method validation, body
 * precedence and encoding, and multipart assembly, including boundaries and the closing of file
 * contents. The URL helper tests cover query escaping, parsing and printing, and path cleaning and
 * joining.
 */
#include "sdk/rest/request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/rest/header.h"
#include "tests/support/test_server.h"
#include "sdk/rest/url.h"

namespace sdk::rest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Canonicalization capitalizes the first letter and each letter after a hyphen and lowercases the
// rest; names with a space, a colon or non-ASCII bytes come back unchanged.
TEST(CanonicalHeaderKey, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"x-auth-refresh-token", "X-Auth-Refresh-Token"},
      {"X-AUTH-REFRESH-TOKEN", "X-Auth-Refresh-Token"},
      {"X-Request-ID", "X-Request-Id"},
      {"content-type", "Content-Type"},
      {"accept", "Accept"},
      {"x--y", "X--Y"},
      {"-lead", "-Lead"},
      {"with space", "with space"},  // not a header name: unchanged
      {"bad:colon", "bad:colon"},
      {"ümlaut-name", "ümlaut-name"},
      {"", ""},
      {"www-authenticate2", "Www-Authenticate2"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CanonicalHeaderKey(in), want) << in;
}

// Has is false when the first value is empty even though values exist; Set replaces the whole list
// under the canonical key.
TEST(Header, FirstEmptyValueCountsAsAbsent) {
  Header h;
  h.Add("x-a", "");
  h.Add("X-A", "second");
  EXPECT_FALSE(h.Has("X-A"));
  ASSERT_NE(h.Values("x-a"), nullptr);
  EXPECT_EQ(*h.Values("x-a"), (std::vector<std::string>{"", "second"}));
  h.Set("x-a", "only");
  EXPECT_EQ(*h.Values("X-A"), (std::vector<std::string>{"only"}));
  EXPECT_TRUE(h.Has("x-A"));
}

// The cases show that query names come out sorted by byte ("B" before "a"), that existing escapes
// are re-encoded (%20 becomes +) and that a fragment survives the merge.
TEST(RequestBuild, URLAndQuery) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::pair<std::string, std::string>> params;
    std::string want;
  };
  const Case cases[] = {
      {"no parameters keeps the URL byte for byte",
       "http://h/p?b=2&a=1&x=%zz&y=a+b",
       {},
       "http://h/p?b=2&a=1&x=%zz&y=a+b"},
      {"no parameters keeps a path that looks odd", "http://h//a/../b/", {}, "http://h//a/../b/"},
      {"added parameter merged and sorted", "http://h/p?b=2", {{"a", "1"}}, "http://h/p?a=1&b=2"},
      {"values of one name stay in order",
       "http://h/p?a=0",
       {{"a", "2"}, {"a", "1"}},
       "http://h/p?a=0&a=2&a=1"},
      {"names sorted by byte", "http://h", {{"b", "x"}, {"B", "y"}, {"a", "z"}}, "http://h?B=y&a=z&b=x"},
      {"escaping of added values", "http://h/p", {{"c", "a b&c/d"}}, "http://h/p?c=a+b%26c%2Fd"},
      {"existing escapes are re-encoded", "http://h/p?q=a%20b", {{"r", "1"}}, "http://h/p?q=a+b&r=1"},
      {"fragment kept", "http://h/p?b=1#frag", {{"a", "1"}}, "http://h/p?a=1&b=1#frag"},
      {"case-sensitive names", "http://h/p?Loc=1", {{"loc", "2"}}, "http://h/p?Loc=1&loc=2"},
  };
  for (const Case& c : cases) {
    Request request(c.url);
    for (const auto& [name, value] : c.params) request.Query(name, value);
    auto built = request.Build();
    ASSERT_TRUE(built.ok()) << c.name << ": " << built.error().Message();
    EXPECT_EQ(built->URL, c.want) << c.name;
  }
}

// Three failure paths: a host with a space is caught while merging the query, a control character
// by the final URL parse, and a bad method by the token check, with the method quoted in the
// message.
TEST(RequestBuild, BadURLOrMethodFails) {
  auto withQuery = NewRequest("http://bad host/p").Query("a", "1").Build();
  ASSERT_FALSE(withQuery.ok());
  EXPECT_THAT(withQuery.error().Message(), HasSubstr("invalid character \" \" in host name"));

  auto control = NewRequest("http://h/p\n").Build();
  ASSERT_FALSE(control.ok());
  EXPECT_THAT(control.error().Message(), HasSubstr("invalid control character"));

  auto method = NewRequest("http://h/").Method("GE T").Build();
  ASSERT_FALSE(method.ok());
  EXPECT_EQ(method.error().Message(), "net/http: invalid method \"GE T\"");
}

// Two Adds that differ only in case land under one canonical key with both values in order.
TEST(RequestBuild, HeadersCanonicalAndInOrder) {
  auto built = NewRequest("http://h/")
                   .Add("x-request-id", "1")
                   .Add("X-REQUEST-ID", "2")
                   .Set("accept", "text/plain")
                   .Build();
  ASSERT_TRUE(built.ok());
  ASSERT_NE(built->Header.Values("X-Request-Id"), nullptr);
  EXPECT_EQ(*built->Header.Values("X-Request-Id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(built->Header.map().count("X-Request-Id"), 1u);
  EXPECT_EQ(built->Header.Get("Accept"), "text/plain");
}

struct Point {
  int x = 0;
  std::string label;
};
// This to_json makes Point convertible to ordered_json, so the constrained Body template accepts
// it and keeps the key order x, label.
void to_json(nlohmann::ordered_json& j, const Point& p) {
  j = nlohmann::ordered_json{{"x", p.x}, {"label", p.label}};
}

// Beyond the inline notes: the record keeps the caller's Content-Type because Build sets none for
// it, the bytes 0, 1 and 255 pass through, and a stream is handed over as the same pointer with no
// text body.
TEST(RequestBuild, Bodies) {
  // Form fields: sorted names, "+" for spaces, Content-Type replaced.
  auto form = PostRequest("http://h/")
                  .Set("Content-Type", "text/plain")
                  .Field("z", "a b")
                  .Field("a", "1&2")
                  .Field("a", "3")
                  .Body("ignored")
                  .Build();
  ASSERT_TRUE(form.ok());
  EXPECT_EQ(*form->Body, "a=1%262&a=3&z=a+b");
  EXPECT_EQ(form->Header.Get("Content-Type"), "application/x-www-form-urlencoded");

  // A record: compact JSON in the record's key order, the caller's type kept.
  auto record =
      PostRequest("http://h/").Set("Content-Type", "application/vnd+json").Body(Point{3, "ä\"q"}).Build();
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(*record->Body, "{\"x\":3,\"label\":\"ä\\\"q\"}");
  EXPECT_EQ(record->Header.Get("Content-Type"), "application/vnd+json");

  // Text and bytes unchanged; nothing without a body.
  auto text = PostRequest("http://h/").Body("raw {text}").Build();
  EXPECT_EQ(*text->Body, "raw {text}");
  auto bytes = PostRequest("http://h/").Body(std::vector<std::uint8_t>{0, 1, 255}).Build();
  EXPECT_EQ(*bytes->Body, std::string("\0\1\xff", 3));
  auto none = GetRequest("http://h/").Build();
  EXPECT_FALSE(none->Body.has_value());
  EXPECT_EQ(none->BodyStream, nullptr);

  auto stream = std::make_shared<StringReader>("streamed");
  auto streamed = PostRequest("http://h/").Body(stream).Build();
  EXPECT_EQ(streamed->BodyStream, stream);
  EXPECT_FALSE(streamed->Body.has_value());
}

// Both Builds give the same text, and ordered_json keeps b before a rather than sorting the keys.
TEST(RequestBuild, RecordEncodedAtEveryBuild) {
  Request request = PostRequest("http://h/");
  request.Body(nlohmann::ordered_json{{"b", 1}, {"a", 2}});
  EXPECT_EQ(*request.Build()->Body, "{\"b\":1,\"a\":2}");
  EXPECT_EQ(*request.Build()->Body, "{\"b\":1,\"a\":2}");
}

// The byte 0xff is not valid UTF-8, so dump throws and Build returns the prefixed error.
TEST(RequestBuild, UnencodableRecordFails) {
  auto built = PostRequest("http://h/").Body(Point{1, "bad \xff byte"}).Build();
  ASSERT_FALSE(built.ok());
  EXPECT_THAT(built.error().Message(), StartsWith("Invalid JSON request: "));
  EXPECT_THAT(built.error().Message(), HasSubstr("invalid UTF-8"));
}

// The reader counts its Close calls and, when failRead is set, fails every Read, so tests can
// check both the close rule and the failure path.
class ClosingReader final : public Reader, public Closer {
 public:
  ClosingReader(std::string data, bool failRead) : inner_(std::move(data)), failRead_(failRead) {}
  Result<std::size_t> Read(char* buffer, std::size_t size) override {
    if (failRead_) return Error::New("disk on fire");
    return inner_.Read(buffer, size);
  }
  Error Close() override {
    ++closed;
    return {};
  }
  int closed = 0;

 private:
  StringReader inner_;
  bool failRead_;
};

// The caller's Content-Type is replaced by the multipart type, the quote and backslash in the file
// name are escaped, the untyped file gets application/octet-stream, the field follows both files,
// and each content is closed exactly once.
TEST(RequestBuild, Multipart) {
  auto plain = std::make_shared<ClosingReader>("first file", false);
  auto typed = std::make_shared<ClosingReader>("<svg/>", false);
  auto built = PostRequest("http://h/")
                   .Set("Content-Type", "application/json")
                   .File("upload", File{"a\"b\\c.txt", plain, ""})
                   .File("upload", File{"pic.svg", typed, "image/svg+xml"})
                   .Field("note", "hello")
                   .Build();
  ASSERT_TRUE(built.ok()) << built.error().Message();
  std::string type = built->Header.Get("Content-Type");
  ASSERT_THAT(type, StartsWith("multipart/form-data; boundary="));
  std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
  // Sixty characters come from 30 random bytes at two hex digits each.
  EXPECT_EQ(boundary.size(), 60u);
  std::string want = "--" + boundary +
                     "\r\n"
                     "Content-Disposition: form-data; name=\"upload\"; filename=\"a\\\"b\\\\c.txt\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n"
                     "first file\r\n--" +
                     boundary +
                     "\r\n"
                     "Content-Disposition: form-data; name=\"upload\"; filename=\"pic.svg\"\r\n"
                     "Content-Type: image/svg+xml\r\n\r\n"
                     "<svg/>\r\n--" +
                     boundary +
                     "\r\n"
                     "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                     "hello\r\n--" +
                     boundary + "--\r\n";
  EXPECT_EQ(*built->Body, want);
  EXPECT_EQ(plain->closed, 1);
  EXPECT_EQ(typed->closed, 1);

  // A fresh boundary every time.
  auto again = PostRequest("http://h/").File("f", File{"x", nullptr, ""}).Build();
  EXPECT_NE(again->Header.Get("Content-Type"), type);
}

// The files map orders "a" before "b", so the failing read comes first; "b" is never read but is
// still closed, and the read error is returned unchanged.
TEST(RequestBuild, MultipartCopyFailureClosesEveryFile) {
  auto bad = std::make_shared<ClosingReader>("", true);
  auto later = std::make_shared<ClosingReader>("x", false);
  auto built = PostRequest("http://h/").File("a", File{"a", bad, ""}).File("b", File{"b", later, ""}).Build();
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().Message(), "disk on fire");
  EXPECT_EQ(bad->closed, 1);
  EXPECT_EQ(later->closed, 1);
}

TEST(EscapeQuotes, BackslashAndQuote) {
  EXPECT_EQ(EscapeQuotes(R"(a"b\c)"), R"(a\"b\\c)");
  EXPECT_EQ(EscapeQuotes("plain"), "plain");
}

// Unreserved characters stay, a space becomes "+", and others become %XX of their UTF-8 bytes (é
// as %C3%A9). ParseQuery drops pairs with bad escapes and empty segments and gives a bare name an
// empty value.
TEST(URL, QueryEscapeRoundTrip) {
  EXPECT_EQ(QueryEscape("a-b_c.d~e f/g&h=i%é"), "a-b_c.d~e+f%2Fg%26h%3Di%25%C3%A9");
  EXPECT_EQ(*QueryUnescape("a+b%2Fc%c3%a9"), "a b/cé");
  EXPECT_FALSE(QueryUnescape("%zz").ok());
  EXPECT_FALSE(QueryUnescape("%4").ok());
  Values parsed = ParseQuery("b=2&a=1&a=&bad=%zz&&c");
  EXPECT_EQ(parsed, (Values{{"a", {"1", ""}}, {"b", {"2"}}, {"c", {""}}}));
}

// Each valid URL prints back exactly as it was given; RequestURI uses "/" for an empty path and
// keeps a bare "?q". Host keeps the port.
TEST(URL, ParseAndString) {
  const std::pair<std::string, std::string> same[] = {
      {"http://127.0.0.1:8080/a/b?x=1#f", "/a/b?x=1"},
      {"https://user:pw@host.example/", "/"},
      {"http://h", "/"},
      {"http://h?q", "/?q"},
      {"http://[::1]:80/p", "/p"},
  };
  for (const auto& [text, requestURI] : same) {
    auto url = ParseURL(text);
    ASSERT_TRUE(url.ok()) << text << ": " << url.error().Message();
    EXPECT_EQ(url->String(), text);
    EXPECT_EQ(url->RequestURI(), requestURI) << text;
  }
  const std::string bad[] = {":no-scheme", "http://h:port/", "http://a b/", "a:b/c\x01"};
  for (const std::string& text : bad) EXPECT_FALSE(ParseURL(text).ok()) << text;
  EXPECT_EQ(ParseURL("http://h:99/x")->Host, "h:99");
}

// CleanPath turns an empty path into "." and drops ".." above the root of an absolute path but
// keeps it on a relative one. JoinPath skips empty elements and cleans the result, and all-empty
// elements give "".
TEST(URL, CleanAndJoin) {
  const std::pair<std::string, std::string> clean[] = {
      {"", "."},         {"/", "/"},        {"a//b", "a/b"}, {"/a/./b/", "/a/b"}, {"/a/../../b", "/b"},
      {"a/../..", ".."}, {"../a/..", ".."}, {"/..", "/"},
  };
  for (const auto& [in, want] : clean) EXPECT_EQ(CleanPath(in), want) << in;
  EXPECT_EQ(JoinPath({"", "global", "v2"}), "global/v2");
  EXPECT_EQ(JoinPath({"/", "global", "v2"}), "/global/v2");
  EXPECT_EQ(JoinPath({"/api/", "global", "v2"}), "/api/global/v2");
  EXPECT_EQ(JoinPath({"/api", "global", "../v2"}), "/api/v2");
  EXPECT_EQ(JoinPath({"", ""}), "");
}

}  // namespace
}  // namespace sdk::rest
