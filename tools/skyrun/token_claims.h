// Reads the claims of a JSON Web Token without checking its signature: the
// host only shows who is logged in.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tools::skyrun {

// token may carry its type word ("Bearer "). An undecodable token gives an empty object.
nlohmann::json TokenClaims(const std::string& token);

}  // namespace tools::skyrun
