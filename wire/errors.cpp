/*
 * Formats the texts of APIError, one for the user and one for debugging, and lets the REST decoder
 * fill an APIError by handing itself to sdk::rest::DecodeJSONText.
 */
#include "wire/errors.h"

namespace wire {

// Recovery text, when present, gets its own paragraph between the code line and the incident line.
// For example, Err "no such instance", ID "E404", empty RecoveryCLI and ReqID "r1" give "no such
// instance (E404)\n\nIncident ID: r1".
std::string APIError::Message() const {
  if (!Response.RecoveryCLI.empty()) {
    return sdk::Sprintf("%s (%s)\n\n%s\nIncident ID: %s", Response.Err, Response.ID, Response.RecoveryCLI,
                        Response.ReqID);
  }
  return sdk::Sprintf("%s (%s)\n\nIncident ID: %s", Response.Err, Response.ID, Response.ReqID);
}

// Lists every field, empty ones included, plus Data, each through %q.
std::string APIError::Detailed() const {
  const ErrorResponse& r = Response;
  return sdk::Sprintf(
      "&model.APIError{ErrorResponse:model.ErrorResponse{ReqID:%q, ID:%q, Err:%q, Type:%q, RecoveryCLI:%q, "
      "RecoveryUI:%q, TerseErr:%q}, Data:%q}",
      r.ReqID, r.ID, r.Err, r.Type, r.RecoveryCLI, r.RecoveryUI, r.TerseErr, Data);
}

// Passes itself as the decode target, so the decoded body lands in this object's Response and
// Data.
sdk::Error APIError::DecodeJSONText(sdk::rest::ReplyBody& body) { return sdk::rest::DecodeJSONText(body, *this); }

}  // namespace wire
