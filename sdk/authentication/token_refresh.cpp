#include "sdk/authentication/token_refresh.h"

namespace sdk::authentication {

// Placeholder until the token clients land: refreshing fails loudly.
Result<TokenPair> RefreshIAMTokenPair(const std::string&, const std::string&) {
  return Error::New("token refresh is not available yet");
}
Result<TokenPair> RefreshUAATokenPair(const std::string&, const std::string&) {
  return Error::New("token refresh is not available yet");
}

}  // namespace sdk::authentication
