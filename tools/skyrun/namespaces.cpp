/*
 * Finds which plug-in namespace a command line names. It first maps each namespace name to the
 * words that may stand for its last word: that word itself plus the namespace's aliases. The
 * plug-in's aliases are added as one-word namespaces that accept themselves. Each name is then
 * tried against the leading words, prefix by prefix, and the longest match is kept.
 */
#include "tools/skyrun/namespaces.h"

#include <map>
#include <set>
#include <sstream>

namespace tools::skyrun {
namespace {

// Splits on any whitespace, so repeated or leading spaces leave no empty words.
std::vector<std::string> Split(const std::string& name) {
  std::vector<std::string> words;
  std::stringstream in(name);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// A null, non-array or mixed list gives only its string items, so "Aliases": null adds nothing.
std::vector<std::string> Texts(const nlohmann::json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const auto& item : list) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace

std::optional<NamespaceMatch> MatchNamespace(const nlohmann::json& metadata,
                                             const std::vector<std::string>& words) {
  // Namespace name → the words that may stand for its last word.
  std::map<std::string, std::set<std::string>> spellings;
  const nlohmann::json namespaces = metadata.value("Namespaces", nlohmann::json::array());
  if (namespaces.is_array()) {
    for (const auto& ns : namespaces) {
      // Entries without a string Name, or whose Name has no words, are skipped.
      if (!ns.is_object() || !ns.contains("Name") || !ns["Name"].is_string()) continue;
      std::vector<std::string> path = Split(ns["Name"].get<std::string>());
      if (path.empty()) continue;
      std::string name = ns["Name"].get<std::string>();
      auto& accepted = spellings[name];
      accepted.insert(path.back());
      for (const auto& alias : Texts(ns.value("Aliases", nlohmann::json()))) accepted.insert(alias);
    }
  }
  // A plug-in alias such as "nv" becomes a namespace that accepts only itself. If a root namespace
  // "nv" also exists, the two sets merge.
  for (const auto& alias : Texts(metadata.value("Aliases", nlohmann::json()))) spellings[alias].insert(alias);

  std::optional<NamespaceMatch> best;
  for (const auto& [name, unused] : spellings) {
    std::vector<std::string> path = Split(name);
    // Only a strictly longer name can replace the best match, so among equal lengths the first
    // name in map order wins.
    if (path.size() > words.size() || (best && path.size() <= best->words)) continue;
    bool matches = true;
    std::string prefix;
    for (std::size_t i = 0; i < path.size() && matches; ++i) {
      // The prefix is rebuilt word by word, so level i looks up the namespace made of the first
      // i+1 words. For "nv logging config", the levels are "nv", then "nv logging", then the full
      // name.
      prefix += (i ? " " : "") + path[i];
      auto level = spellings.find(prefix);
      // Word i matches if it equals the name's own word or is a spelling the prefix namespace
      // accepts. For "nv lg config", "lg" passes at "nv logging", which accepts {"logging", "lg"}.
      // Comparison is case-sensitive.
      matches = words[i] == path[i] || (level != spellings.end() && level->second.count(words[i]) > 0);
    }
    if (matches) best = NamespaceMatch{name, path.size()};
  }
  return best;
}

}  // namespace tools::skyrun
