#include "wire/errors.h"

namespace wire {

std::string APIError::Message() const {
  if (!Response.RecoveryCLI.empty()) {
    return sdk::Sprintf("%s (%s)\n\n%s\nIncident ID: %s", Response.Err, Response.ID, Response.RecoveryCLI,
                        Response.ReqID);
  }
  return sdk::Sprintf("%s (%s)\n\nIncident ID: %s", Response.Err, Response.ID, Response.ReqID);
}

std::string APIError::Detailed() const {
  const ErrorResponse& r = Response;
  return sdk::Sprintf(
      "&model.APIError{ErrorResponse:model.ErrorResponse{ReqID:%q, ID:%q, Err:%q, Type:%q, RecoveryCLI:%q, "
      "RecoveryUI:%q, TerseErr:%q}, Data:%q}",
      r.ReqID, r.ID, r.Err, r.Type, r.RecoveryCLI, r.RecoveryUI, r.TerseErr, Data);
}

sdk::Error APIError::DecodeJSONText(sdk::rest::ReplyBody& body) { return sdk::rest::DecodeJSONText(body, *this); }

sdk::Error FromJSON(const nlohmann::json& value, APIError& out) {
  sdk::Error err = FromJSON(value, out.Response);
  sdk::Error data = sdk::rest::JSONObject(value, "APIError").Field("data", out.Data).Done();
  return err ? err : data;
}

void to_json(nlohmann::ordered_json& out, const ErrorResponse& body) {
  out = nlohmann::ordered_json{
      {"incidentID", body.ReqID}, {"code", body.ID}, {"description", body.Err}, {"type", body.Type}};
  if (!body.RecoveryCLI.empty()) out["recoveryCLI"] = body.RecoveryCLI;
  if (!body.RecoveryUI.empty()) out["recoveryUI"] = body.RecoveryUI;
  if (!body.TerseErr.empty()) out["terseDescription"] = body.TerseErr;
}

void to_json(nlohmann::ordered_json& out, const APIError& body) {
  to_json(out, body.Response);
  out["data"] = body.Data;
}

sdk::Error FromJSON(const nlohmann::json& value, ErrorResponse& out) {
  return sdk::rest::JSONObject(value, "ErrorResponse")
      .Field("incidentID", out.ReqID)
      .Field("code", out.ID)
      .Field("description", out.Err)
      .Field("type", out.Type)
      .Field("recoveryCLI", out.RecoveryCLI)
      .Field("recoveryUI", out.RecoveryUI)
      .Field("terseDescription", out.TerseErr)
      .Done();
}

}  // namespace wire
