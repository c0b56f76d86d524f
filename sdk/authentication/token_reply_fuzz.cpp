// Fuzz target: the identity provider's and the UAA server's replies as the
// token clients decode them (token, published endpoints, error bodies mapped
// to typed errors), and base64url decoding of token segments. Input: a byte
// that picks the call, then the reply (see nv::fuzz::ScriptedReply: status,
// chunk size, body), whose body the last call decodes as base64url instead.
// Properties: every call ends with a value or an error
// whose text can be made, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/reply_transport.h"
#include "fuzz/support.h"
#include "sdk/authentication/iam_client.h"
#include "sdk/authentication/uaa_client.h"
#include "sdk/format/base64.h"

namespace {

namespace auth = sdk::authentication;
using nv::fuzz::Check;
using nv::fuzz::ScriptedReply;

void Show(const sdk::Error& err) {
  (void)err.Message();
  (void)err.ToRecord();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ScriptedReply scripted = ScriptedReply::From(nv::fuzz::Text(data + 1, size - 1));
  const auth::iam::Client iam(auth::iam::DefaultConfig("http://127.0.0.1:1"), nv::fuzz::ScriptedClient(scripted));
  const auth::uaa::Client uaa(auth::uaa::DefaultConfig("http://127.0.0.1:1"), nv::fuzz::ScriptedClient(scripted));
  switch (data[0] % 5) {
    case 0: {
      auto token = iam.GetToken(auth::RefreshTokenRequest("refresh"));
      if (token.ok()) {
        (void)token->Expiry.Seconds();
      } else {
        Show(token.error());
      }
      return 0;
    }
    case 1: {
      auto endpoint = iam.GetEndpoint();
      if (!endpoint.ok()) Show(endpoint.error());
      return 0;
    }
    case 2: {
      auto token = uaa.ConnectToIAM("iam-token");
      if (!token.ok()) Show(token.error());
      return 0;
    }
    case 3:
      Show(uaa.DisconnectIAM("bearer x"));
      return 0;
    default:
      break;
  }
  if (std::optional<std::string> decoded = sdk::DecodeBase64URL(scripted.body)) {
    // Every 4 characters give 3 bytes, a partial group one byte fewer than its characters.
    Check(decoded->size() == scripted.body.size() * 6 / 8, "base64url decoding gave the wrong number of bytes");
  }
  return 0;
}
