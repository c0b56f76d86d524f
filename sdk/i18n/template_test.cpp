/*
 * Table tests of placeholder filling: well-formed fields, stray braces, repeated and missing
 * names, and values that look like templates.
 */
#include "sdk/i18n/template.h"

#include <gtest/gtest.h>

namespace sdk::i18n {
namespace {

TEST(FillTemplate, ReplacesFieldsAndCopiesEverythingElse) {
  // Shared by the first two cases; the second shows that values for names the text never uses
  // change nothing.
  const TemplateData flag{{"FlagName", "cluster"}, {"Description", "cluster name or ID"}};
  struct Case {
    const char* text;
    TemplateData data;
    const char* want;
  } cases[] = {
      {"The '--{{.FlagName}} < {{.Description}} >' flag is required.", flag,
       "The '--cluster < cluster name or ID >' flag is required."},
      {"no placeholders: {braces} } {", flag, "no placeholders: {braces} } {"},
      {"{{.A}}{{.A}}-{{.B_2}}", {{"A", "x"}, {"B_2", "y"}}, "xx-y"},
      {"\n{{.Error}}\n\n", {{"Error", "boom"}}, "\nboom\n\n"},
      // A value is not expanded again: help layouts put a template in a value.
      {"Enter '{{.CmdHelp}}'", {{"CmdHelp", "{{.Name}} help [command]"}}, "Enter '{{.Name}} help [command]'"},
      {"Count {{.Count}}", {}, "Count <no value>"},
      {"{{ .Name }} {{.}} {{.1a}} {{.Name", {{"Name", "n"}}, "{{ .Name }} {{.}} {{.1a}} {{.Name"},
      {"{{{.Name}}}", {{"Name", "n"}}, "{n}"},
      {"", {}, ""},
  };
  // Spaces inside the braces, an empty or digit-led name and an unclosed field are each left
  // verbatim.
  for (const Case& c : cases) EXPECT_EQ(FillTemplate(c.text, c.data), c.want) << c.text;
}

}  // namespace
}  // namespace sdk::i18n
