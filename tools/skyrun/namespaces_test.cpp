/*
 * Checks MatchNamespace against metadata in the plug-in's shape. The tests cover the longest
 * matching namespace and how many words it takes, an alias standing in for its namespace's word,
 * command lines that name no namespace, and a plug-in alias that matches without any root
 * namespace.
 */
#include "tools/skyrun/namespaces.h"

#include <gtest/gtest.h>

namespace tools::skyrun {
namespace {

// The shape the plug-in reports: groups under "nv", deepest first, the root last.
const nlohmann::json kMetadata = nlohmann::json::parse(R"({
  "Name": "norvane-service",
  "Aliases": ["nv"],
  "Namespaces": [
    {"ParentName": "", "Name": "nv logging config enable", "Aliases": null},
    {"ParentName": "", "Name": "nv logging config", "Aliases": null},
    {"ParentName": "", "Name": "nv logging agent", "Aliases": null},
    {"ParentName": "", "Name": "nv logging", "Aliases": ["lg"]},
    {"ParentName": "", "Name": "nv monitoring config", "Aliases": null},
    {"ParentName": "", "Name": "nv monitoring", "Aliases": null},
    {"ParentName": "", "Name": "nv", "Aliases": []}
  ]
})");

TEST(MatchNamespace, TakesTheLongestNamespaceLeadingTheWords) {
  struct Case {
    std::vector<std::string> words;
    std::string path;
    std::size_t taken;
  } cases[] = {
      {{"nv"}, "nv", 1},
      {{"nv", "logging"}, "nv logging", 2},
      {{"nv", "logging", "config", "list", "--cluster", "c1"}, "nv logging config", 3},
      {{"nv", "logging", "config", "enable", "private-endpoint"}, "nv logging config enable", 4},
      {{"nv", "logging", "agent", "discover"}, "nv logging agent", 3},
      // A word that names no deeper namespace ends the match there.
      {{"nv", "monitoring", "agent", "discover"}, "nv monitoring", 2},
      {{"nv", "logging", "ls"}, "nv logging", 2},
      {{"nv", "--help"}, "nv", 1},
      // An alias stands for its namespace's word and the namespace keeps its own name.
      {{"nv", "lg", "config", "list"}, "nv logging config", 3},
  };
  for (const Case& c : cases) {
    auto match = MatchNamespace(kMetadata, c.words);
    ASSERT_TRUE(match) << c.words.back();
    EXPECT_EQ(match->path, c.path) << c.words.back();
    EXPECT_EQ(match->words, c.taken) << c.words.back();
  }
}

TEST(MatchNamespace, NoMatchForOtherWords) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {}, {"login"}, {"logging", "config"}, {"NV"}, {"norvane-service"}, {"lg", "config"}}) {
    EXPECT_FALSE(MatchNamespace(kMetadata, words)) << (words.empty() ? "(none)" : words[0]);
  }
}

TEST(MatchNamespace, PluginAliasCountsWithoutARootNamespace) {
  // There is no "nv" namespace here; "nv" exists only as the plug-in's alias.
  nlohmann::json metadata = {{"Aliases", {"nv"}}, {"Namespaces", {{{"Name", "nv logging"}}}}};
  // "monitoring" names nothing under "nv", so only the one-word alias matches.
  auto match = MatchNamespace(metadata, {"nv", "monitoring"});
  ASSERT_TRUE(match);
  EXPECT_EQ(match->path, "nv");
  EXPECT_EQ(MatchNamespace(metadata, {"nv", "logging", "x"})->path, "nv logging");
  // Metadata with neither Namespaces nor Aliases builds an empty map, so nothing can match.
  EXPECT_FALSE(MatchNamespace(nlohmann::json::object(), {"nv"}));
}

}  // namespace
}  // namespace tools::skyrun
