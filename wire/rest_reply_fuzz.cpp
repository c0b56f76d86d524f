// Fuzz target: a service reply decoded the way every request of the plug-in
// decodes it: through the REST client (first JSON value of a 2xx body, the
// whole body of any other status) into each wire record, with APIError as the
// error target. Input: a byte that picks the record, then the reply (see
// nv::fuzz::ScriptedReply: status, chunk size, body). Properties: decoding ends with a record or an error, never a crash;
// a decoded record encodes and decodes back to the same encoding; the error
// texts the user reads can be made; a list decoded element by element as it
// is parsed fails exactly when the whole parsed document fails (with the same
// error when the document parses), and otherwise ends with the same records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/reply_transport.h"
#include "fuzz/support.h"
#include "wire/config.h"
#include "wire/errors.h"

namespace {

using nv::fuzz::Check;
using nv::fuzz::ScriptedReply;

std::string Encode(const auto& record) { return nlohmann::ordered_json(record).dump(); }

template <class T>
void Decode(const ScriptedReply& scripted) {
  const sdk::rest::Client client = nv::fuzz::ScriptedClient(scripted);
  T record{};
  sdk::rest::Into<T> target(record);
  wire::APIError apiError;
  const sdk::rest::Reply reply = client.Do(sdk::rest::GetRequest("http://127.0.0.1:1/norvane/x"), &target, &apiError);
  (void)reply.error.Message();
  (void)reply.error.ToRecord();
  (void)apiError.Message();
  (void)apiError.Detailed();
  nlohmann::ordered_json encodedError;
  to_json(encodedError, apiError);
  (void)encodedError.dump();
  if (reply.error || scripted.status < 200 || scripted.status > 299) return;

  // What decoded encodes, and decodes back to the same record.
  const std::string text = Encode(record);
  T again{};
  using wire::FromJSON;
  using sdk::json::FromJSON;  // a list of configurations
  Check(!FromJSON(nlohmann::json::parse(text), again), "an encoded wire record does not decode");
  Check(Encode(again) == text, "a wire record does not decode back to itself");
}

// A list that is not empty, so that a decode that leaves it alone shows.
wire::ObsConfigs Filled() {
  wire::ObsConfig config;
  config.Crn = "crn:old";
  config.PrivateEndpoint = true;
  return {config};
}

// A list decoded element by element as it is parsed ends as the whole parsed
// document decodes: the same records, failing alike.
void ElementsAsWhole(const std::string& body) {
  wire::ObsConfigs streamed = Filled();
  const sdk::Error streamedError = sdk::rest::DecodeJSONText(body, streamed);
  wire::ObsConfigs whole = Filled();
  sdk::Error wholeError;
  const sdk::Result<nlohmann::json> document = sdk::rest::ParseReply(body);
  if (document.ok()) {
    wholeError = sdk::json::FromJSON(document.value(), whole);
  } else {
    wholeError = document.error();
  }
  // A failed list ends at its first element that does not decode, before a
  // syntax error further on is read.
  if (!document.ok()) {
    Check(static_cast<bool>(streamedError), "a list decoded by elements succeeds where the whole fails");
    return;
  }
  Check(streamedError.Message() == wholeError.Message(), "a list decoded by elements fails unlike the whole");
  if (!wholeError) Check(Encode(streamed) == Encode(whole), "a list decoded by elements differs from the whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ScriptedReply scripted = ScriptedReply::From(nv::fuzz::Text(data + 1, size - 1));
  switch (data[0] % 8) {
    case 0: Decode<wire::ConfigResponse>(scripted); break;
    case 1: Decode<wire::ObsConfig>(scripted); break;
    case 2:
      Decode<wire::ObsConfigs>(scripted);
      ElementsAsWhole(scripted.body);
      break;
    case 3: Decode<wire::MessageResponse>(scripted); break;
    case 4: Decode<wire::ConfigBody>(scripted); break;
    case 5: Decode<wire::ModifyBody>(scripted); break;
    case 6: Decode<wire::ClusterInstance>(scripted); break;
    case 7: Decode<wire::ErrorResponse>(scripted); break;
  }
  return 0;
}
