// The configuration service's error body and the error made from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sdk/errors/error.h"
#include "sdk/rest/json_decode.h"

namespace wire {

struct ErrorResponse {
  std::string ReqID;        // "incidentID"
  std::string ID;           // "code"
  std::string Err;          // "description"
  std::string Type;         // "type"
  std::string RecoveryCLI;  // "recoveryCLI", omitted when empty
  std::string RecoveryUI;   // "recoveryUI", omitted when empty
  std::string TerseErr;     // "terseDescription", omitted when empty
};

// The error body with its "data" member. Every service request decodes a
// non-2xx reply into a fresh one; its text is what the user reads.
class APIError final : public sdk::ErrorValue, public sdk::rest::JSONTarget {
 public:
  ErrorResponse Response;
  std::string Data;  // "data"

  // "%s (%s)\n\n[%s\n]Incident ID: %s": description, code, recovery text
  // when there is one, incident identifier.
  std::string Message() const override;
  std::string TypeName() const override { return "*model.APIError"; }
  std::string Detailed() const override;
  sdk::Error DecodeJSONText(sdk::rest::ReplyBody& body) override;
};

void to_json(nlohmann::ordered_json& out, const ErrorResponse& body);
void to_json(nlohmann::ordered_json& out, const APIError& body);
sdk::Error FromJSON(const nlohmann::json& value, ErrorResponse& out);
sdk::Error FromJSON(const nlohmann::json& value, APIError& out);

}  // namespace wire
