/*
 * End-to-end checks of Client::Do against local servers: headers and bodies as they go out,
 * closing of stream bodies, the mapping of status and body to an error, decoding into result and
 * error targets, the body cap, and stopping after the first JSON value of a 2xx body. TestServer
 * answers from replies taken in order and records each request parsed. RawServer passes each
 * connection's socket to a handler, so a test can write exact bytes or hold the connection open.
 */
#include "sdk/rest/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/rest/curl_client.h"
#include "tests/support/test_server.h"

namespace sdk::rest {
namespace {

using namespace sdk::json;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::RawServer;
using testing::ScriptedReply;
using ::testing::StartsWith;
using testing::TestServer;

// Decoded by FromJSON but encoded by to_json with name and count only, so ok never goes out in a
// request body.
struct Item {
  std::string name;
  std::int64_t count = 0;
  bool ok = false;
};
Error FromJSON(const nlohmann::json& value, Item& out) {
  return JSONObject(value, "Item")
      .Field("name", out.name)
      .Field("count", out.count)
      .Field("ok", out.ok)
      .Done();
}
// ordered_json keeps insertion order, which the exact body expected for the third request relies
// on.
void to_json(nlohmann::ordered_json& j, const Item& item) {
  j = nlohmann::ordered_json{{"name", item.name}, {"count", item.count}};
}

// A client of its own per test, so no test shares the process-wide one.
Client TestClient() {
  Client client;
  client.HTTPClient = std::make_shared<CurlHTTPClient>(TransportOptions::Uniform(std::chrono::seconds(5)));
  return client;
}

TEST(ClientDo, DefaultHeadersAcceptAndContentType) {
  TestServer server;
  server.Reply({200, "{}"});
  Client client = TestClient();
  client.DefaultHeader.Add("X-Default", "d1");
  client.DefaultHeader.Add("X-Default", "d2");
  // The request's own X-Request-ID must displace this default, because Prepare skips any default
  // whose name the built request already has; both X-Default values still go out.
  client.DefaultHeader.Add("X-Request-ID", "from-default");

  Item item;
  Into target(item);
  auto reply = client.Do(GetRequest(server.URL() + "/a").Set("X-Request-ID", "mine"), &target, nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  // The test expects form fields to bring their own Content-Type over the one set by hand, while
  // the JSON Body of the third request keeps both text/csv and the Accept it was given.
  reply = client.Do(PostRequest(server.URL() + "/b").Set("Content-Type", "text/csv").Field("k", "v"), &target,
                    nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  reply = client.Do(PostRequest(server.URL() + "/c")
                        .Set("Accept", "text/plain")
                        .Set("Content-Type", "text/csv")
                        .Body(Item{"n", 1}),
                    nullptr, nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto& get = requests[0];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.Header("X-Request-Id"), "mine");  // the default is not added beside it
  EXPECT_EQ(get.Header("Accept"), "application/json");
  EXPECT_EQ(get.Header("Content-Type"), "application/json");  // even without a body
  EXPECT_EQ(get.body, "");
  // Names go out in canonical form.
  EXPECT_THAT(get.HeaderNames(), ::testing::Contains("X-Request-Id"));
  EXPECT_THAT(get.HeaderNames(), ::testing::Not(::testing::Contains("X-Request-ID")));
  // The loop counts every header line: both default values must arrive as separate lines, and no
  // line may carry the displaced default's value.
  int defaults = 0;
  for (const auto& [name, value] : get.headers) {
    if (name == "X-Default") ++defaults;
    EXPECT_NE(value, "from-default");
  }
  EXPECT_EQ(defaults, 2);

  EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[1].body, "k=v");
  EXPECT_EQ(requests[2].Header("Content-Type"), "text/csv");
  EXPECT_EQ(requests[2].Header("Accept"), "text/plain");
  EXPECT_EQ(requests[2].body, "{\"name\":\"n\",\"count\":1}");
}

// Records the raw bytes of every request and answers 200 with "{}".
class CapturingServer {
 public:
  // The handler may run while the test reads Requests, so the list is only touched under the
  // mutex.
  CapturingServer()
      : server_([this](int fd, RawServer&) {
          std::string request = RawServer::ReadRequest(fd);
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
          }
          // A fixed Content-Length of 2 with Connection: close, so the client reads exactly "{}"
          // and the connection is not reused.
          RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        }) {}
  std::string URL() const { return server_.URL(); }
  // Returns a copy taken under the lock, so callers iterate without holding it.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_;
  // Declared last: members are built in declaration order, so the mutex and list exist before the
  // server can call the handler, and the server is destroyed before them.
  RawServer server_;
};

// The raw bytes are checked because an empty value must go out as the name and a colon with
// nothing after it, rather than being dropped.
TEST(ClientDo, EmptyHeaderValuesAreSent) {
  CapturingServer server;
  auto reply = TestClient().Do(
      GetRequest(server.URL()).Set("Authorization", "").Set("X-Auth-Resource-Account", ""), nullptr, nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0], HasSubstr("\r\nAuthorization:\r\n"));
  EXPECT_THAT(requests[0], HasSubstr("\r\nX-Auth-Resource-Account:\r\n"));
}

TEST(ClientDo, HeaderValueWithLineBreakIsRefused) {
  TestServer server;
  Client client = TestClient();
  // A CR LF inside a value would start a second header line; Do must refuse it before connecting,
  // so the server records no request.
  auto reply =
      client.Do(GetRequest(server.URL()).Set("Authorization", "Bearer x\r\nX-Evil: 1"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_THAT(reply.error.Message(), HasSubstr("invalid header field value for \"Authorization\""));
  EXPECT_TRUE(server.Requests().empty());
}

TEST(ClientDo, BodiesOnTheWire) {
  TestServer server;
  server.Reply({200, ""});
  Client client = TestClient();
  // A stream body of 100000 bytes goes out chunked, and the byte vector with a NUL and 0xFF must
  // arrive unchanged.
  auto stream = std::make_shared<StringReader>(std::string(100000, 's'));
  ASSERT_FALSE(client.Do(PostRequest(server.URL()).Body(stream), nullptr, nullptr).error);
  ASSERT_FALSE(
      client.Do(PostRequest(server.URL()).Body(std::vector<std::uint8_t>{0, 'a', 255}), nullptr, nullptr)
          .error);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, std::string(100000, 's'));
  EXPECT_EQ(requests[0].Header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(requests[1].body, std::string("\0a\xff", 3));

  // The multipart framing is read from the raw bytes: the quote in the file name is escaped with a
  // backslash, and the File built with an empty last field is sent as application/octet-stream.
  CapturingServer raw;
  ASSERT_FALSE(
      client
          .Do(PostRequest(raw.URL()).File("f", File{"n\"1", std::make_shared<StringReader>("abc"), ""}),
              nullptr, nullptr)
          .error);
  ASSERT_EQ(raw.Requests().size(), 1u);
  std::string multipart = raw.Requests()[0];
  EXPECT_THAT(multipart, HasSubstr("\r\nContent-Type: multipart/form-data; boundary="));
  EXPECT_THAT(multipart, HasSubstr("Content-Disposition: form-data; name=\"f\"; filename=\"n\\\"1\"\r\n"
                                   "Content-Type: application/octet-stream\r\n\r\nabc\r\n"));
}

// A Reader and Closer that counts its Close calls; when fail is set, every Read returns an error.
class TrackedStream final : public Reader, public Closer {
 public:
  TrackedStream(std::string data, bool fail) : inner_(std::move(data)), fail_(fail) {}
  Result<std::size_t> Read(char* buffer, std::size_t size) override {
    if (fail_) return Error::New("stream broke");
    return inner_.Read(buffer, size);
  }
  Error Close() override {
    ++closed;
    return {};
  }
  int closed = 0;

 private:
  StringReader inner_;
  bool fail_;
};

TEST(ClientDo, StreamBodiesAreClosedAndTheirFailuresReported) {
  TestServer server;
  server.Reply({200, "{}"});
  Client client = TestClient();
  // Do closes a stream body once, whether the send succeeds or its read fails; a failed read comes
  // back prefixed with the method and quoted URL, with no response, and the server never records
  // that request.
  auto good = std::make_shared<TrackedStream>("payload", false);
  ASSERT_FALSE(client.Do(PostRequest(server.URL()).Body(good), nullptr, nullptr).error);
  EXPECT_EQ(good->closed, 1);
  auto bad = std::make_shared<TrackedStream>("", true);
  auto reply = client.Do(PostRequest(server.URL() + "/s").Body(bad), nullptr, nullptr);
  EXPECT_EQ(reply.error.Message(), "Post \"" + server.URL() + "/s\": stream broke");
  EXPECT_FALSE(reply.response.has_value());
  EXPECT_EQ(bad->closed, 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, "payload");
}

// Every row of the layer's failure table, through one server.
TEST(ClientDo, FailureTable) {
  TestServer server;
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool resultTarget;
    bool errorTarget;
    std::string wantError;  // "" = none
    int wantStatus;         // 0 = no response
  };
  // Traced rows: a non-2xx body is decoded only into an error target, and only a successful decode
  // clears the error, so "[1]" into an Item still yields ErrorResponse; a 2xx body is held up to
  // its first value, so "17 x" hands the decoder "17", "nulx" hands it the whole misspelt word,
  // and "<html>" only its first byte; "null;" decodes null with no error; a 204 with a result
  // target fails as empty.
  const Case cases[] = {
      {"404 empty body",
       {404, "", "application/json"},
       true,
       true,
       "Error response from server. Status code: 404; message: ",
       404},
      {"500 not JSON",
       {500, "<html>oops</html>", "text/html"},
       true,
       true,
       "Error response from server. Status code: 500; message: <html>oops</html>",
       500},
      {"500 JSON without error target",
       {500, "{\"name\":\"x\"}"},
       true,
       false,
       "Error response from server. Status code: 500; message: {\"name\":\"x\"}",
       500},
      {"500 JSON into the error target", {500, "{\"name\":\"boom\"}"}, true, true, "", 500},
      {"400 JSON of the wrong kind",
       {400, "[1]"},
       true,
       true,
       "Error response from server. Status code: 400; message: [1]",
       400},
      {"302 without Location is not 2xx",
       {302, "moved"},
       false,
       false,
       "Error response from server. Status code: 302; message: moved",
       302},
      {"204 with result target", {204, ""}, true, false, "empty response body", 204},
      {"204 without result target", {204, ""}, false, false, "", 204},
      {"200 whitespace only", {200, " \n\t "}, true, false, "empty response body", 200},
      {"200 first value then text", {200, "{} and more"}, true, false, "", 200},
      {"200 scalar then text",
       {200, "17 x"},
       true,
       false,
       "json: cannot unmarshal number into value of type Item",
       200},
      {"200 not JSON", {200, "<html>"}, true, false, "[json.exception.parse_error.101]", 200},
      // Bytes after the first value are not examined, whatever they are.
      {"200 null then a byte no JSON has there", {200, "null;"}, true, false, "", 200},
      {"200 number then letters", {200, "17x"}, true, false, "json: cannot unmarshal number", 200},
      {"200 misspelt literal", {200, "nulx"}, true, false, "[json.exception.parse_error.101]", 200},
      {"200 truncated JSON", {200, "{\"name\":\"x\""}, true, false, "[json.exception.parse_error.101]", 200},
      {"200 wrong field kind",
       {200, "{\"name\":5,\"count\":2}"},
       true,
       false,
       "json: cannot unmarshal number 5 into value of type string (field Item.name)",
       200},
      {"200 not JSON without result target", {200, "<html>"}, false, false, "", 200},
  };
  Client client = TestClient();
  for (const Case& c : cases) {
    server.Reply(c.reply);
    Item result, errorRecord;
    Into resultTarget(result), errorTarget(errorRecord);
    auto reply = client.Do(GetRequest(server.URL() + "/x"), c.resultTarget ? &resultTarget : nullptr,
                           c.errorTarget ? &errorTarget : nullptr);
    if (c.wantError.empty()) {
      EXPECT_FALSE(reply.error) << c.name << ": " << reply.error.Message();
    } else {
      EXPECT_THAT(reply.error.Message(), StartsWith(c.wantError)) << c.name;
    }
    // Every row, failing or not, still returns the response, so the status can be read beside the
    // error.
    ASSERT_TRUE(reply.response.has_value()) << c.name;
    EXPECT_EQ(reply.response->StatusCode, c.wantStatus) << c.name;
  }
}

TEST(ClientDo, ErrorResponseCarriesStatusAndBody) {
  TestServer server;
  // The ErrorResponse is reachable through As and keeps the status and the whole body; the
  // response headers stay readable, and the lowercase name finds Content-Type.
  server.Reply({503, "busy", "text/plain"});
  auto reply = TestClient().Do(GetRequest(server.URL()), nullptr, nullptr);
  const auto* err = reply.error.As<ErrorResponse>();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->StatusCode, 503);
  EXPECT_EQ(err->Body, "busy");
  EXPECT_EQ(reply.response->Header.Get("content-type"), "text/plain");
}

TEST(ClientDo, DecodesIntoTargets) {
  TestServer server;
  // The three replies are consumed in order by the three Do calls below.
  server.Script({{200, "{\"NAME\":\"upper\",\"count\":3,\"ok\":true,\"extra\":[1,2]}"},
                 {418, "{\"name\":\"teapot\",\"count\":\"x\"}"},
                 {418, "{\"name\":\"teapot\"}"}});
  Client client = TestClient();
  Item item;
  Into target(item);
  ASSERT_FALSE(client.Do(GetRequest(server.URL()), &target, nullptr).error);
  EXPECT_EQ(item.name, "upper");  // keys match without regard to case
  EXPECT_EQ(item.count, 3);
  EXPECT_TRUE(item.ok);

  // A field of the wrong kind fails the decode, but what decoded stays.
  Item partial;
  Into partialTarget(partial);
  auto reply = client.Do(GetRequest(server.URL()), nullptr, &partialTarget);
  EXPECT_NE(reply.error.As<ErrorResponse>(), nullptr);
  EXPECT_EQ(partial.name, "teapot");

  Item whole;
  Into wholeTarget(whole);
  reply = client.Do(GetRequest(server.URL()), nullptr, &wholeTarget);
  // A non-2xx body that decodes into the error target leaves no error, so the caller learns of the
  // failure only from the status.
  EXPECT_FALSE(reply.error);
  EXPECT_EQ(reply.response->StatusCode, 418);
  EXPECT_EQ(whole.name, "teapot");
}

TEST(ClientDo, ListTarget) {
  TestServer server;
  // The array fills a vector target, one Item per element.
  server.Script({{200, "[{\"name\":\"a\"},{\"name\":\"b\"}]"}});
  Client client = TestClient();
  std::vector<Item> items;
  Into target(items);
  ASSERT_FALSE(client.Do(GetRequest(server.URL()), &target, nullptr).error);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].name, "b");
}

TEST(ClientDo, BuildFailureSendsNothing) {
  TestServer server;
  Client client = TestClient();
  // The Body encoding fails on this name, and the space in the host fails URL parsing; neither
  // reaches the server.
  auto reply = client.Do(PostRequest(server.URL()).Body(Item{"\xc3", 1}), nullptr, nullptr);
  EXPECT_THAT(reply.error.Message(), StartsWith("Invalid JSON request: "));
  EXPECT_FALSE(reply.response.has_value());
  reply = client.Do(GetRequest("http://a b/").Query("x", "1"), nullptr, nullptr);
  EXPECT_THAT(reply.error.Message(), HasSubstr("in host name"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST(ClientDo, ConnectionRefused) {
  int port;
  {
    TestServer closed;  // a port that was just free
    port = closed.Port();
  }
  auto reply =
      TestClient().Do(PostRequest("http://127.0.0.1:" + std::to_string(port) + "/p"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_FALSE(reply.response.has_value());
  // The refusal surfaces as a TransportError whose ClientLayer() is false, with no response, and
  // the method and URL prefixed.
  const auto* transport = reply.error.As<TransportError>();
  ASSERT_NE(transport, nullptr);
  EXPECT_FALSE(transport->ClientLayer());
  EXPECT_THAT(reply.error.Message(),
              StartsWith("Post \"http://127.0.0.1:" + std::to_string(port) + "/p\": "));
}

TEST(ClientDo, OversizedBodies) {
  TestServer server;
  // The body is 5003 bytes (a bracket, 5000 blanks and "1]") against a cap of 1000: both the 2xx
  // read with a result target and the 500 read with no targets fail as BodyReadError and never
  // reach the decoder.
  std::string big = "[" + std::string(5000, ' ') + "1]";
  server.Script({{200, big}, {500, big}});
  Client client = TestClient();
  client.MaxBodyBytes = 1000;
  std::vector<Item> items;
  Into target(items);
  auto reply = client.Do(GetRequest(server.URL()), &target, nullptr);
  // Unlike a whole body that does not decode, a 2xx body cut short is a read
  // failure the caller can tell apart.
  EXPECT_EQ(reply.error.Message(), "Error reading response: response body exceeds the limit of 1000 bytes");
  EXPECT_NE(reply.error.As<BodyReadError>(), nullptr);
  EXPECT_EQ(reply.response->StatusCode, 200);
  reply = client.Do(GetRequest(server.URL()), nullptr, nullptr);
  EXPECT_EQ(reply.error.Message(), "Error reading response: response body exceeds the limit of 1000 bytes");
  EXPECT_EQ(reply.response->StatusCode, 500);
}

// A length beyond the cap is refused when the head arrives, and a body that
// announces none is held to the cap as its pieces arrive: either way nothing
// more is waited for, and the caller can tell it will not change.
TEST(ClientDo, BodyPastTheCapFailsAtOnce) {
  // The announced case is refused from the 5000 in Content-Length before any body byte arrives;
  // the unannounced one sends a single 2000-byte piece, a bracket and 1999 blanks, which passes
  // the 1000-byte cap.
  const std::pair<const char*, std::string> bodies[] = {
      {"announced", "Content-Length: 5000\r\n\r\n["},
      {"unannounced", "Transfer-Encoding: chunked\r\n\r\n7d0\r\n[" + std::string(1999, ' ') + "\r\n"},
  };
  for (const auto& [name, rest] : bodies) {
    // The 503 row holds the error body to the same cap, since an error body is kept whole.
    for (int status : {200, 503}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(status));
      RawServer server([status, &rest = rest](int fd, RawServer& self) {
        RawServer::ReadRequest(fd);
        RawServer::Write(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\n" + rest);
        self.Hold(fd);  // the rest never comes
      });
      Client client = TestClient();
      client.MaxBodyBytes = 1000;
      std::vector<Item> items;
      Into target(items);
      auto started = std::chrono::steady_clock::now();
      auto reply = client.Do(GetRequest(server.URL()), &target, nullptr);
      // The time bound shows the read stopped at the cap instead of waiting on the held
      // connection.
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
      EXPECT_EQ(reply.error.Message(), "Error reading response: response body exceeds the limit of 1000 bytes");
      const auto* read = reply.error.As<BodyReadError>();
      ASSERT_NE(read, nullptr);
      EXPECT_TRUE(read->TooLarge());
      ASSERT_TRUE(reply.response.has_value());
      EXPECT_EQ(reply.response->StatusCode, status);
    }
  }
}

// A whole 2xx body that is not the JSON asked for keeps the decoder's text
// and says what came instead.
TEST(ClientDo, UndecodableSuccessBodyKeepsItsStatusAndStart) {
  TestServer server;
  // A 203 counts as success and its body fails at the first byte, yet BodyStart keeps the first
  // 256 bytes as they arrived, since the start is recorded from every piece before the body is cut
  // at its first value.
  const std::string page = "<!DOCTYPE html>\n<html><body>" + std::string(400, 'x') + "</body></html>";
  server.Script({{203, page, "text/html"}, {200, R"({"name":7})"}});
  Client client = TestClient();
  Item item;
  Into target(item);
  auto reply = client.Do(GetRequest(server.URL()), &target, nullptr);
  const auto* undecodable = reply.error.As<UndecodableBodyError>();
  ASSERT_NE(undecodable, nullptr) << reply.error.Message();
  EXPECT_EQ(undecodable->StatusCode(), 203);
  EXPECT_EQ(undecodable->BodyStart(), page.substr(0, kBodyStartBytes));

  // A body shorter than the start limit is kept whole as its start, and the decoder's text still
  // names the wrong field kind.
  reply = client.Do(GetRequest(server.URL()), &target, nullptr);
  undecodable = reply.error.As<UndecodableBodyError>();
  ASSERT_NE(undecodable, nullptr) << reply.error.Message();
  EXPECT_THAT(reply.error.Message(), HasSubstr("cannot unmarshal number"));
  EXPECT_EQ(undecodable->BodyStart(), R"({"name":7})");
}

TEST(ClientDo, TruncatedErrorBodyIsAReadError) {
  RawServer server([](int fd, RawServer&) {
    RawServer::ReadRequest(fd);
    // Only 7 of the 100 announced body bytes are written, and the test expects the 502 to come
    // back as a read error rather than an ErrorResponse.
    RawServer::Write(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 100\r\n\r\npartial");
  });
  auto reply = TestClient().Do(GetRequest(server.URL()), nullptr, nullptr);
  EXPECT_THAT(reply.error.Message(), StartsWith("Error reading response: "));
  ASSERT_TRUE(reply.response.has_value());
  EXPECT_EQ(reply.response->StatusCode, 502);
}

// Whatever follows the first value, or a first byte no value begins with,
// is not waited for: the server sends one piece and then nothing.
TEST(ClientDo, StopsAfterTheFirstValueOfAnEndlessBody) {
  struct Case {
    const char* piece;
    std::string wantError;  // "" = none
    const char* wantName;
  };
  // Traced rows: leading blanks are skipped and "null" ends at its last letter, so the target
  // keeps "kept"; "17," stops before the comma, and "17" is refused for an Item; "<html>" stops
  // after its first byte; "nul;" stops at the semicolon, handing the decoder a misspelt word.
  const Case cases[] = {
      {"{\"name\":\"first\"}", "", "first"},
      {"  null;", "", "kept"},
      {"null<html>", "", "kept"},
      {"17,", "json: cannot unmarshal number into value of type Item", "kept"},
      // A portal page: no blank or bracket comes early, and none is needed.
      {"<html><head><title>Sign-in</title>", "[json.exception.parse_error.101]", "kept"},
      {"nul;", "[json.exception.parse_error.101]", "kept"},
  };
  for (const Case& c : cases) {
    std::string piece = c.piece;
    RawServer server([&piece](int fd, RawServer& self) {
      RawServer::ReadRequest(fd);
      char size[16];
      // The chunk size line is written in hexadecimal, as chunked transfer coding requires.
      std::snprintf(size, sizeof size, "%zx", piece.size());
      RawServer::Write(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
                               "\r\n" + piece + "\r\n");
      self.Hold(fd);  // more is promised but never comes
    });
    Item item{"kept", 0};
    Into target(item);
    auto started = std::chrono::steady_clock::now();
    auto reply = TestClient().Do(GetRequest(server.URL()), &target, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.piece;
    if (c.wantError.empty()) {
      EXPECT_FALSE(reply.error) << c.piece << ": " << reply.error.Message();
    } else {
      EXPECT_THAT(reply.error.Message(), StartsWith(c.wantError)) << c.piece;
    }
    // Only a decoded object changes the target; null and failed decodes leave the name set before
    // the call.
    EXPECT_EQ(item.name, c.wantName) << c.piece;
  }
}

TEST(ClientDo, ConnectionReset) {
  RawServer server([](int fd, RawServer&) {
    RawServer::ReadRequest(fd);
    linger hard{1, 0};  // close with RST
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  });
  // The reset comes after the request is read and before any reply, so there is no response, and
  // the error carries the method and URL.
  auto reply = TestClient().Do(GetRequest(server.URL() + "/r"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_FALSE(reply.response.has_value());
  EXPECT_THAT(reply.error.Message(), StartsWith("Get \"" + server.URL() + "/r\": "));
}

TEST(ClientDo, RedirectsFollowedAndBounded) {
  TestServer server;
  server.Handle([&](const httplib::Request& request, httplib::Response& response) {
    // A 303 sends the client on to /end, while /loop points at itself forever.
    if (request.path == "/start") return response.set_redirect("/end", 303);
    if (request.path == "/loop") return response.set_redirect("/loop", 302);
    response.set_content("{\"name\":\"" + request.method + "\"}", "application/json");
  });
  Client client = TestClient();
  Item item;
  Into target(item);
  auto reply = client.Do(PostRequest(server.URL() + "/start").Body(Item{"x", 1}), &target, nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  EXPECT_EQ(item.name, "GET");  // 303 turns the POST into a GET
  // The reply's URL is the final one, after the redirect.
  EXPECT_EQ(reply.response->URL, server.URL() + "/end");

  // The endless loop ends in an error that mentions redirects, with no response returned.
  reply = client.Do(GetRequest(server.URL() + "/loop"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_FALSE(reply.response.has_value());
  EXPECT_THAT(reply.error.Message(), HasSubstr("redirects"));
}

}  // namespace
}  // namespace sdk::rest
