// The plug-in started as the host starts it: a temporary configuration
// directory with a logged-in host file, the namespace and host variables, and
// a service address. Include only from *_test.cpp files.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/process.h"

namespace e2e {

inline const std::filesystem::path kPluginExecutable = NV_BIN_DIR "/norvane-service";

inline std::string Base64URL(const std::string& data) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : data) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 6) {
      out += kAlphabet[(value >> (bits - 6)) & 0x3F];
      bits -= 6;
    }
  }
  if (bits > 0) out += kAlphabet[(value << (6 - bits)) & 0x3F];
  return out;
}

inline std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An unsigned JWT whose payload holds the given claims.
inline std::string Jwt(const nlohmann::json& claims, const std::string& signature = "c2lnbmF0dXJl") {
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(claims.dump()) + "." + signature;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A home with a ".skyrun" configuration directory and a host file in it.
class PluginHost {
 public:
  PluginHost() { std::filesystem::create_directories(ConfigDir()); }

  std::filesystem::path Home() const { return home_.path(); }
  std::filesystem::path ConfigDir() const { return home_.path() / ".skyrun"; }
  std::filesystem::path ConfigFile() const { return ConfigDir() / "config.json"; }

  // Writes the host file of a user logged in with these tokens; returns its
  // bytes.
  std::string WriteHostConfig(const std::string& iamEndpoint, const std::string& accessToken,
                              const std::string& refreshToken, const std::string& locale = "") {
    nlohmann::ordered_json config = {{"APIEndpoint", "https://api.tamsor.example"},
                                     {"Region", "tm-east"},
                                     {"RegionID", "tm-east"},
                                     {"IAMEndpoint", iamEndpoint},
                                     {"IAMToken", "Bearer " + accessToken},
                                     {"IAMRefreshToken", refreshToken},
                                     {"Account", {{"GUID", "acct-1"}, {"Name", "Demo"}, {"Owner", "demo"}}},
                                     {"Locale", locale},
                                     {"SDKVersion", "0.4.0"}};
    std::string text = config.dump(2);
    std::ofstream(ConfigFile(), std::ios::binary) << text;
    return text;
  }

  // Runs one command line below the namespace against the service at the
  // address; the repository listing is asked of the same address.
  ProcessResult Run(const std::string& serviceURL, const std::string& ns, const std::vector<std::string>& args,
                    const std::string& input = "",
                    const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) const {
    ProcessOptions options = Options(serviceURL, ns);
    for (const auto& [name, value] : extraEnv) options.env.Set(name, value);
    options.stdinText = input;
    return RunProcess(kPluginExecutable, args, options);
  }

  // How Run starts the plug-in, for a test that changes more of it.
  ProcessOptions Options(const std::string& serviceURL, const std::string& ns) const {
    ProcessOptions options;
    options.env.Set("HOME", Home().string())
        .Set("SKYRUN_CONFIG_HOME", ConfigDir().string())
        .Set("SKYRUN_CLI", "skyrun")
        .Set("SKYRUN_PLUGIN_NAMESPACE", ns)
        .Set("TARN_API_DROM_ENDPOINT", serviceURL)
        .Set("TARN_PLUGIN_REPO_ENDPOINT", serviceURL);
    options.timeout = std::chrono::seconds(120);
    return options;
  }

 private:
  TempDir home_;
};

// What a sanitizer prints when it finds a fault.
inline bool HasSanitizerReport(const std::string& err) {
  return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

// The first byte that could drive a terminal: a C0 control other than line
// feed, tab and a carriage return before a line feed, DEL, the lead of a C1
// control in UTF-8, or a byte that is not well-formed UTF-8. npos when there
// is none.
inline std::size_t FirstTerminalControl(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bool lineEnd = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if ((c < 0x20 && c != '\n' && c != '\t' && !lineEnd) || c == 0x7f) return i;
      ++i;
      continue;
    }
    std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size() || c == 0xC0 || c == 0xC1) return i;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    }
    if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return i;  // U+0080 to U+009F
    i += length;
  }
  return std::string::npos;
}

}  // namespace e2e
