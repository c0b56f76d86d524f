// The configuration service's error body and the error made from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sdk/errors/error.h"
#include "sdk/rest/json_decode.h"
#include "wire/json_binding.h"

namespace wire {

struct ErrorResponse {
  static constexpr const char* kName = "ErrorResponse";
  std::string ReqID;
  std::string ID;
  std::string Err;
  std::string Type;
  std::string RecoveryCLI;
  std::string RecoveryUI;
  std::string TerseErr;

  template <class Self, class Visit>
  static void Members(Self& body, Visit&& visit) {
    visit("incidentID", body.ReqID, Omit::kNever);
    visit("code", body.ID, Omit::kNever);
    visit("description", body.Err, Omit::kNever);
    visit("type", body.Type, Omit::kNever);
    visit("recoveryCLI", body.RecoveryCLI, Omit::kEmpty);
    visit("recoveryUI", body.RecoveryUI, Omit::kEmpty);
    visit("terseDescription", body.TerseErr, Omit::kEmpty);
  }
};

// The error body with its "data" member. Every service request decodes a
// non-2xx reply into a fresh one; its text is what the user reads.
class APIError final : public sdk::ErrorValue, public sdk::rest::JSONTarget {
 public:
  static constexpr const char* kName = "APIError";
  ErrorResponse Response;
  std::string Data;

  template <class Self, class Visit>
  static void Members(Self& error, Visit&& visit) {
    ErrorResponse::Members(error.Response, visit);
    visit("data", error.Data, Omit::kNever);
  }

  // "%s (%s)\n\n[%s\n]Incident ID: %s": description, code, recovery text
  // when there is one, incident identifier.
  std::string Message() const override;
  std::string TypeName() const override { return "*model.APIError"; }
  std::string Detailed() const override;
  sdk::Error DecodeJSONText(sdk::rest::ReplyBody& body) override;
};

}  // namespace wire
