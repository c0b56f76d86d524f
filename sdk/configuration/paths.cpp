/*
 * Derives the host's configuration paths from an Environment: ConfigDir picks the base directory,
 * and every other path joins a fixed name onto it. Nothing is cached, so each call reads the
 * variables again, and only FileExists touches the file system.
 */
#include "sdk/configuration/paths.h"

#include <sys/stat.h>

namespace sdk::configuration {

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty dir returns name unchanged, so an empty home gives the relative path ".skyrun" or
  // ".zephra".
  if (dir.empty()) return name;
  // This avoids a doubled slash: "/" joined with "cfg" gives "/cfg".
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // Any successful stat counts, so a directory and a regular file both qualify.
  return ::stat(path.c_str(), &st) == 0;
}

std::string UserHomeDir(const Environment& env) {
  if (env.IsWindows()) {
    std::string home = env.Getenv("HOMEDRIVE") + env.Getenv("HOMEPATH");
    // Drive and path are joined before the emptiness test, so HOMEPATH alone still counts as the
    // home.
    return home.empty() ? env.Getenv("USERPROFILE") : home;
  }
  return env.PosixHome();
}

std::string ConfigDir(const Environment& env) {
  std::string dir = env.Getenv("SKYRUN_CONFIG_HOME");
  if (!dir.empty()) return dir;
  std::string home = FirstNonEmpty(env, {"SKYRUN_HOME", "ZEPHRA_HOME"});
  if (home.empty()) home = UserHomeDir(env);
  std::string current = JoinPath(home, ".skyrun");
  // .zephra is returned whether or not it exists.
  return FileExists(current) ? current : JoinPath(home, ".zephra");
}

std::string ConfigFilePath(const Environment& env) { return JoinPath(ConfigDir(env), "config.json"); }
std::string PluginRepoDir(const Environment& env) { return JoinPath(ConfigDir(env), "plugins"); }
std::string PluginDir(const std::string& pluginName, const Environment& env) {
  return JoinPath(PluginRepoDir(env), pluginName);
}
std::string CFConfigDir(const Environment& env) { return JoinPath(ConfigDir(env), ".cf"); }
std::string CFConfigFilePath(const Environment& env) { return JoinPath(CFConfigDir(env), "config.json"); }

}  // namespace sdk::configuration
