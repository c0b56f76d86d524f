/*
 * Checks the metadata's JSON answer byte for byte, its escaping of text, the three readable text
 * forms and the name-and-alias lists. Sample builds one record holding both an absent and an empty
 * alias list, text that needs HTML escapes, and a command with a nested flag, so each test shows
 * how these cases come out.
 */
#include "sdk/plugin/metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sdk::plugin {
namespace {

using ::testing::ElementsAre;

PluginMetadata Sample() {
  PluginMetadata m;
  m.Name = "demo";
  m.Aliases = std::vector<std::string>{"d"};
  m.Version = {1, 2, 3};
  m.MinCliVersion = {0, 18, 2};
  Namespace ns;
  ns.Name = "d x";
  m.Namespaces = std::vector<Namespace>{ns};
  Command command;
  command.Namespace = "d x";
  command.Name = "run";
  // Holds <, & and quotes to exercise both the JSON's HTML escapes and the quoting of %#v.
  command.Description = "Run <it> & \"more\"";
  command.Usage = "demo d x run [--force]";
  Flag flag;
  flag.Name = "force, f";
  flag.Description = "Force.";
  command.Flags = std::vector<Flag>{flag};
  Command bare;
  bare.Namespace = "d";
  bare.Name = "bare";
  // An empty list, unlike the absent Aliases of the other command, must encode as [] rather than
  // null.
  bare.Aliases = std::vector<std::string>{};
  m.Commands = std::vector<Command>{command, bare};
  m.DelegateBashCompletion = true;
  return m;
}

TEST(EncodeMetadata, CompactFieldOrderNullsAndHTMLEscapes) {
  // Sample leaves SDKVersion at its default, so it encodes as zeros, and the bare command's absent
  // Flags encodes as null.
  EXPECT_EQ(
      EncodeMetadata(Sample()),
      R"({"Name":"demo","Aliases":["d"],"Version":{"Major":1,"Minor":2,"Build":3},)"
      R"("MinCliVersion":{"Major":0,"Minor":18,"Build":2},)"
      R"("Namespaces":[{"ParentName":"","Name":"d x","Aliases":null,"Description":"","Stage":""}],)"
      R"("Commands":[{"Namespace":"d x","Name":"run","Alias":"","Aliases":null,)"
      R"("Description":"Run \u003cit\u003e \u0026 \"more\"","Usage":"demo d x run [--force]",)"
      R"("Flags":[{"Name":"force, f","Description":"Force.","HasValue":false,"Hidden":false}],)"
      R"("Hidden":false,"Stage":""},)"
      R"({"Namespace":"d","Name":"bare","Alias":"","Aliases":[],"Description":"","Usage":"","Flags":null,)"
      R"("Hidden":false,"Stage":""}],)"
      R"("SDKVersion":{"Major":0,"Minor":0,"Build":0},"DelegateBashCompletion":true})");
}

// Each case puts its text in Name alone, so the rest of the answer is the fixed default record.
TEST(EncodeMetadata, EscapesTextsAsTheHostEncoderDoes) {
  struct Case {
    std::string text, want;
  };
  const std::vector<Case> cases = {
      {"a\nb\t\"q\"\\", R"("a\nb\t\"q\"\\")"},
      {std::string("\x01\x1f\b\f\r", 5), R"("\u0001\u001f\b\f\r")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"<a href='x'>&amp;</a>", R"("\u003ca href='x'\u003e\u0026amp;\u003c/a\u003e")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \x7f", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \x7f\""},
      {"\xFF", R"("\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
      {"\xE2\x82", R"("\ufffd\ufffd")"},                      // cut short
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    // Names a failing case by its expected text, since the loop alone would report only the line.
    SCOPED_TRACE(c.want);
    PluginMetadata m;
    m.Name = c.text;
    EXPECT_EQ(EncodeMetadata(m), R"({"Name":)" + c.want +
                                     R"(,"Aliases":null,"Version":{"Major":0,"Minor":0,"Build":0},)"
                                     R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":null,)"
                                     R"("Commands":null,"SDKVersion":{"Major":0,"Minor":0,"Build":0},)"
                                     R"("DelegateBashCompletion":false})");
  }
}

TEST(MetadataRecord, ReadableFormsNameEveryField) {
  PluginMetadata m = Sample();
  // Drops the bare command so the expected text holds a single command.
  m.Commands->pop_back();
  // Absent lists print as [] and empty strings leave nothing after their colon, as in ParentName:
  // Name:d x.
  EXPECT_EQ(
      Sprintf("%+v", m),
      "{Name:demo Aliases:[d] Version:{Major:1 Minor:2 Build:3} MinCliVersion:{Major:0 Minor:18 Build:2} "
      "Namespaces:[{ParentName: Name:d x Aliases:[] Description: Stage:}] "
      "Commands:[{Namespace:d x Name:run Alias: Aliases:[] Description:Run <it> & \"more\" "
      "Usage:demo d x run [--force] Flags:[{Name:force, f Description:Force. HasValue:false Hidden:false}] "
      "Hidden:false Stage:}] SDKVersion:{Major:0 Minor:0 Build:0} DelegateBashCompletion:true}");
  // The metadata command builds that one form alone.
  EXPECT_EQ(NamedText(m), Sprintf("%+v", m));
  // With both commands the dump must still match, which covers the separator between list
  // elements.
  EXPECT_EQ(NamedText(Sample()), Sprintf("%+v", Sample()));
  EXPECT_EQ(Sprintf("%v", m.Version), "{1 2 3}");
  // Empty fields still take their place in %v, leaving runs of spaces; the empty ParentName gives
  // the space right after the brace.
  EXPECT_EQ(Sprintf("%v", m.Namespaces->front()), "{ d x []  }");
  // %#v is the one form that tells an absent list, []string(nil), from an empty one.
  EXPECT_EQ(
      Sprintf("%#v", m.Namespaces->front()),
      "plugin.Namespace{ParentName:\"\", Name:\"d x\", Aliases:[]string(nil), Description:\"\", Stage:\"\"}");
  EXPECT_EQ(Sprintf("%T", m), "plugin.PluginMetadata");
  EXPECT_EQ(Sprintf("%#v", m.Commands->front()),
            "plugin.Command{Namespace:\"d x\", Name:\"run\", Alias:\"\", Aliases:[]string(nil), "
            "Description:\"Run <it> & \\\"more\\\"\", Usage:\"demo d x run [--force]\", "
            "Flags:[]plugin.Flag{plugin.Flag{Name:\"force, f\", Description:\"Force.\", HasValue:false, "
            "Hidden:false}}, Hidden:false, Stage:\"\"}");
  // The bare command's empty Aliases gives []string{} and its absent Flags gives
  // []plugin.Flag(nil).
  EXPECT_EQ(Sprintf("%#v", Sample().Commands->back()),
            "plugin.Command{Namespace:\"d\", Name:\"bare\", Alias:\"\", Aliases:[]string{}, Description:\"\", "
            "Usage:\"\", Flags:[]plugin.Flag(nil), Hidden:false, Stage:\"\"}");
  // %v prints nested lists and records by value, without names or quotes.
  EXPECT_EQ(Sprintf("%v", Sample().Commands->front()),
            "{d x run  [] Run <it> & \"more\" demo d x run [--force] [{force, f Force. false false}] false }");
}

TEST(VersionType, DottedText) {
  EXPECT_EQ((VersionType{1, 0, 61}).String(), "1.0.61");
  // A default version is all zeros.
  EXPECT_EQ(VersionType{}.String(), "0.0.0");
}

TEST(NameAndAliases, NameThenAliasesOrTheSingleAlias) {
  Command command;
  command.Name = "list";
  command.Alias = "l";
  EXPECT_THAT(command.NameAndAliases(), ElementsAre("list", "l"));
  // An empty Aliases list still falls back to the single Alias.
  command.Aliases = std::vector<std::string>{};
  EXPECT_THAT(command.NameAndAliases(), ElementsAre("list", "l"));
  command.Aliases = std::vector<std::string>{"ls", "lst"};
  EXPECT_THAT(command.NameAndAliases(), ElementsAre("list", "ls", "lst"));
  // With neither set, only the name remains.
  command.Alias.clear();
  command.Aliases.reset();
  EXPECT_THAT(command.NameAndAliases(), ElementsAre("list"));

  Namespace ns;
  ns.Name = "nv";
  ns.Aliases = std::vector<std::string>{"n"};
  EXPECT_THAT(ns.NameAndAliases(), ElementsAre("nv", "n"));
  EXPECT_THAT(Sample().NameAndAliases(), ElementsAre("demo", "d"));
}

}  // namespace
}  // namespace sdk::plugin
