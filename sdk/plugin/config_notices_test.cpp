/*
 * Checks the exact English and German wording of the unreadable-file notice for each problem kind,
 * the moved-aside notice, and that a control byte in a path is shown escaped.
 */
#include "sdk/plugin/config_notices.h"

#include <gtest/gtest.h>

namespace sdk::plugin {
namespace {

using configuration::JSONProblem;
using configuration::UnreadableFile;

TEST(ConfigNoticesTest, UnreadableFileNamesTheProblemWhereItBreaks) {
  struct Case {
    JSONProblem::Kind kind;
    std::string problem;
  };
  // kTooDeep shares the invalid-JSON wording with kSyntax, since ProblemText sends both to the
  // same text.
  const Case cases[] = {
      {JSONProblem::Kind::kSyntax, "invalid JSON"},
      {JSONProblem::Kind::kTooDeep, "invalid JSON"},
      {JSONProblem::Kind::kInvalidUTF8, "invalid UTF-8"},
      {JSONProblem::Kind::kTrailingText, "more text after the JSON object"},
      {JSONProblem::Kind::kNotObject, "not a JSON object"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnreadableFileNotice(UnreadableFile{"/h/config.json", c.kind, 2, 14}, "en_US"),
              "Cannot read /h/config.json: " + c.problem +
                  " at line 2, column 14. Going on without its settings; the file is left as it is.\n")
        << c.problem;
  }
}

TEST(ConfigNoticesTest, WordedInTheGivenLanguageWithThePathMadePrintable) {
  // The escape byte in the path comes out as the four characters \x1b, so no raw control byte
  // reaches the notice.
  EXPECT_EQ(UnreadableFileNotice(UnreadableFile{"/h/\x1b]x", JSONProblem::Kind::kNotObject, 1, 3}, "de_DE"),
            "/h/\\x1b]x kann nicht gelesen werden: kein JSON-Objekt in Zeile 1, Spalte 3. Es wird ohne ihre "
            "Einstellungen fortgefahren; die Datei bleibt unverändert.\n");
  EXPECT_EQ(MovedAsideNotice({"/h/config.json", "/h/config.json.corrupt-1"}),
            "Could not read /h/config.json as a JSON object; kept it as /h/config.json.corrupt-1 and wrote a new "
            "one.\n");
}

}  // namespace
}  // namespace sdk::plugin
