// Issues and checks HS256-signed JSON Web Tokens with the stand-in's key.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tools::standin {

class TokenSigner {
 public:
  explicit TokenSigner(std::string key) : key_(std::move(key)) {}

  // header.payload.signature for the given claims.
  std::string Sign(const nlohmann::ordered_json& claims) const;

  enum class Failure { kNone, kMalformed, kBadSignature, kExpired };
  struct Verified {
    Failure failure = Failure::kMalformed;
    nlohmann::json claims;  // filled when the signature holds
  };
  // A token counts as expired only once its "exp" lies before now.
  Verified Verify(std::string_view token, std::int64_t now) const;

 private:
  std::string key_;
};

}  // namespace tools::standin
