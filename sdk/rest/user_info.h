// Hiding the user information (user name and password) of URLs in texts that
// reach the user or the trace: libcurl quotes a proxy URL it cannot parse in
// full, password included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sdk::rest {

// The text with the "user:password" part of every URL replaced by the
// trace's placeholder. A URL the text holds as one of knownURLs is masked
// however its password is spelt (an unencoded '#', '/', '@', '?' or space included);
// any other URL is masked up to the first '@' of its authority.
std::string HideUserInfo(std::string_view text, const std::vector<std::string>& knownURLs = {});

// The proxy settings libcurl reads from the environment, in both spellings.
std::vector<std::string> ProxyURLsFromEnvironment();

}  // namespace sdk::rest
