/*
 * Exercises the prompt through a UI built over in-memory streams: each case fills the input with
 * typed lines, resolves a question into a variable, and checks the stored value, the returned
 * error and the exact text written to the output stream. The fixture owns the three streams and
 * the UI, and every test clears the output before each question because transcripts accumulate
 * across calls on one UI. Table-driven cases cover each answer kind, NoLoop errors, end of input,
 * bad destinations, choice prompts and the ready-made questions layered on the prompt.
 */
#include "sdk/terminal/prompt.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <sstream>

#include "tests/support/terminal.h"
#include "sdk/terminal/ui.h"

namespace sdk::terminal {
namespace {

class PromptTest : public ::testing::Test {
 protected:
  // A UI whose input holds the given typed lines.
  UI& WithInput(const std::string& input) {
    // Replaces whatever input was left unread, so each question sees only the lines given here.
    in.str(input);
    return *ui;
  }

  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // Members are initialized in declaration order, so the three streams exist before NewUI binds
  // them.
  std::unique_ptr<UI> ui = NewUI(in, out, err);
  // Colors stay off so expected transcripts hold no escape sequences; the colored test turns them
  // on with its own scope.
  ScopedColors colors{false};
};

PromptOptions Required() {
  PromptOptions o;
  o.Required = true;
  return o;
}
PromptOptions HideDefault() {
  PromptOptions o;
  o.HideDefault = true;
  return o;
}
PromptOptions ShortAnswers() {
  PromptOptions o;
  // Only answers longer than three bytes are refused, so "toolong" (7) fails and "ok" (2) passes.
  o.ValidateFunc = [](const std::string& answer) {
    return answer.size() > 3 ? Error::New("must be short") : Error();
  };
  return o;
}

// Each case resolves into a variable of the kind the start value holds.
class AnswerKindsTest : public PromptTest {
 protected:
  struct Case {
    const char* name;
    PromptOptions options;
    // The alternative held here decides the destination kind, and its value is the default shown
    // in the question.
    DynamicValue start;
    const char* input;
    DynamicValue want;
    const char* transcript;  // question, echoed answer and re-ask lines
  };

  void ExpectAnswers(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Cleared per case so each transcript compares only its own question and answers.
      out.str("");
      UI& ui = WithInput(c.input);
      // A copy keeps the table intact; visiting it by reference gives &v the concrete kind (int*,
      // bool* and so on) rather than DynamicValue*.
      DynamicValue value = c.start;
      Error error = std::visit(
          [&](auto& v) -> Error {
            // An empty start has no concrete kind to point at, so such a case fails with its own
            // message instead of resolving.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
              return Error::New("no case starts empty");
            } else {
              return ui.Prompt("Sure?", c.options).Resolve(&v);
            }
          },
          value);
      EXPECT_FALSE(error) << error.Message();
      // Variant equality also compares the held alternative, so an answer stored under another
      // kind fails even when the numbers match.
      EXPECT_EQ(value, c.want);
      EXPECT_EQ(out.str(), c.transcript);
    }
  }
};

// The hint capitalizes the default ([y/N] for false, [Y/n] for true), while Required shows [y/n];
// the transcript records the trimmed answer, so "yes\r\n" appears as "yes".
TEST_F(AnswerKindsTest, YesNoAnswersIgnoreCaseAndSurroundingSpaces) {
  ExpectAnswers({
      {"empty keeps false", {}, false, "\n", false, "Sure? [y/N]> \n"},
      {"yes any case", {}, false, "YES\n", true, "Sure? [y/N]> YES\n"},
      {"y", {}, false, "Y\n", true, "Sure? [y/N]> Y\n"},
      {"default true", {}, true, "n\n", false, "Sure? [Y/n]> n\n"},
      {"carriage return", {}, false, "yes\r\n", true, "Sure? [y/N]> yes\n"},
      {"full-width and no-break spaces", {}, false, "y\u3000\n", true, "Sure? [y/N]> y\n"},
      {"no-break space before", {}, true, "\u00a0no\n", false, "Sure? [Y/n]> no\n"},
      {"not yes or no",
       {},
       false,
       "maybe\nno\n",
       false,
       "Sure? [y/N]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\nSure? [y/N]> no\n"},
      {"required bool", Required(), false, "\ny\n", true,
       "Sure? [y/n]> \nPlease enter value.\nSure? [y/n]> y\n"},
  });
}

// Integers reject text and signs they cannot hold: 9223372036854775808 is one past the largest
// signed 64-bit value and is asked again, while 300 into a signed char wraps to 300 - 256 = 44.
TEST_F(AnswerKindsTest, NumbersAreReAskedUntilTheyFitTheirKind) {
  ExpectAnswers({
      {"int default", {}, 5, "\n", 5, "Sure? (5)> \n"},
      {"int re-asked",
       {},
       5,
       "x\n-12\n",
       -12,
       "Sure? (5)> x\nPlease enter a valid number.\nSure? (5)> -12\n"},
      {"int with plus", {}, 0L, "+7\n", 7L, "Sure? (0)> +7\n"},
      {"beyond 64 bits",
       {},
       0L,
       "9223372036854775808\n1\n",
       1L,
       "Sure? (0)> 9223372036854775808\nPlease enter a valid number.\nSure? (0)> 1\n"},
      {"narrow width wraps",
       {},
       static_cast<signed char>(0),
       "300\n",
       static_cast<signed char>(44),
       "Sure? (0)> 300\n"},
      {"unsigned refuses a sign",
       {},
       0U,
       "-1\n3\n",
       3U,
       "Sure? (0)> -1\nPlease enter a valid number.\nSure? (0)> 3\n"},
      {"unsigned 64-bit maximum",
       {},
       0ULL,
       "18446744073709551615\n",
       ULLONG_MAX,
       "Sure? (0)> 18446744073709551615\n"},
      {"double",
       {},
       1.5,
       "abc\n2.25\n",
       2.25,
       "Sure? (1.5)> abc\nPlease enter a valid floating number.\nSure? (1.5)> 2.25\n"},
      {"float shows its short form", {}, 0.1F, "1e3\n", 1000.0F, "Sure? (0.1)> 1e3\n"},
  });
}

// Text defaults are shown in parentheses even when empty, "()"; Required and HideDefault drop the
// default from the question, and a validation error is printed as the re-ask line.
TEST_F(AnswerKindsTest, TextIsTrimmedKeepsItsDefaultAndOptionsApply) {
  ExpectAnswers({
      {"text trimmed", {}, std::string(), "  padded  \n", std::string("padded"), "Sure? ()> padded\n"},
      {"text default kept", {}, std::string("c1"), "\n", std::string("c1"), "Sure? (c1)> \n"},
      {"required text", Required(), std::string("c1"), "\nc2\n", std::string("c2"),
       "Sure?> \nPlease enter value.\nSure?> c2\n"},
      {"hidden default", HideDefault(), 5, "6\n", 6, "Sure?> 6\n"},
      {"validation", ShortAnswers(), std::string(), "toolong\nok\n", std::string("ok"),
       "Sure? ()> toolong\nmust be short\nSure? ()> ok\n"},
  });
}

// With colors on, only the '>' mark and the re-ask line carry escape sequences; the message and
// the echoed answer stay plain.
TEST_F(PromptTest, ReAskLineIsRedAndPromptMarkCyan) {
  ScopedColors on(true);
  bool answer = false;
  EXPECT_FALSE(WithInput("x\ny\n").Prompt("Sure?").Resolve(&answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(out.str(),
            "Sure? [y/N]\x1b[36;1m>\x1b[0m x\n"
            "\x1b[31;1mPlease enter 'y', 'n', 'yes' or 'no'.\x1b[0m\n"
            "Sure? [y/N]\x1b[36;1m>\x1b[0m y\n");
}

// Each case holds an invalid first answer; the second line of the bool input shows that no retry
// consumes it.
TEST_F(PromptTest, NoLoopReturnsTheInputError) {
  PromptOptions noLoop;
  noLoop.NoLoop = true;
  PromptOptions requiredNoLoop = Required();
  requiredNoLoop.NoLoop = true;
  PromptOptions validateNoLoop = ShortAnswers();
  validateNoLoop.NoLoop = true;

  bool flag = false;
  long number = 4;
  double ratio = 1;
  std::string text = "keep";
  struct Case {
    const char* name;
    std::function<Error()> resolve;
    const char* want;
  };
  const Case cases[] = {
      {"bool", [&] { return WithInput("maybe\ny\n").Prompt("Q", noLoop).Resolve(&flag); },
       "input must be 'y', 'n', 'yes' or 'no'"},
      {"int", [&] { return WithInput("4x\n").Prompt("Q", noLoop).Resolve(&number); },
       "input is not a number"},
      {"float", [&] { return WithInput("1,5\n").Prompt("Q", noLoop).Resolve(&ratio); },
       "input is not a floating point number"},
      {"required", [&] { return WithInput("\n").Prompt("Q", requiredNoLoop).Resolve(&text); },
       "input is empty"},
      {"validation", [&] { return WithInput("toolong\n").Prompt("Q", validateNoLoop).Resolve(&text); },
       "must be short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    Error error = c.resolve();
    EXPECT_EQ(error.Message(), c.want);
    // With NoLoop no re-ask line is written, which the absence of "Please" shows.
    EXPECT_EQ(out.str().find("Please"), std::string::npos) << "asked again: " << out.str();
  }
  // Every failed answer left its destination at the value it started with.
  EXPECT_FALSE(flag);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(ratio, 1);
  EXPECT_EQ(text, "keep");
}

// Errors match by identity, so a fresh error with the same text is not the shared input error.
TEST_F(PromptTest, InputErrorsAreSharedValues) {
  PromptOptions noLoop;
  noLoop.NoLoop = true;
  int number = 0;
  Error error = WithInput("x\n").Prompt("Q", noLoop).Resolve(&number);
  EXPECT_TRUE(IsInputError(error, ErrInputNotNumber()));
  EXPECT_FALSE(IsInputError(Error::New("input is not a number"), ErrInputNotNumber()));
}

// A last line without a newline counts as end of input, not as an answer, and the transcript ends
// right after the question.
TEST_F(PromptTest, EndOfInputIsAReadError) {
  struct Case {
    const char* name;
    const char* input;
    const char* transcript;
  };
  const Case cases[] = {
      {"nothing", "", "Sure? [y/N]> "},
      {"partial last line", "y", "Sure? [y/N]> "},
      {"after a re-ask", "maybe\n",
       "Sure? [y/N]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\nSure? [y/N]> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    bool answer = false;
    Error error = WithInput(c.input).Prompt("Sure?").Resolve(&answer);
    EXPECT_EQ(error.Message(), "Could not read from input: EOF");
    EXPECT_FALSE(answer);
    EXPECT_EQ(out.str(), c.transcript);
  }
}

// Each answer is stored under the kind the value already held: 42 as an int, and the bool hint
// [Y/n] follows its true start value.
TEST_F(PromptTest, DynamicValueKeepsItsKind) {
  DynamicValue count = 3;
  EXPECT_FALSE(WithInput("42\n").Prompt("Count").Resolve(&count));
  EXPECT_EQ(count, DynamicValue(42));

  DynamicValue flag = true;
  out.str("");
  EXPECT_FALSE(WithInput("nope\nno\n").Prompt("Sure?").Resolve(&flag));
  EXPECT_EQ(flag, DynamicValue(false));
  EXPECT_EQ(out.str(), "Sure? [Y/n]> nope\nPlease enter 'y', 'n', 'yes' or 'no'.\nSure? [Y/n]> no\n");

  DynamicValue ratio = 0.5;
  out.str("");
  EXPECT_FALSE(WithInput("half\n0.25\n").Prompt("Ratio").Resolve(&ratio));
  EXPECT_EQ(ratio, DynamicValue(0.25));
  EXPECT_EQ(out.str(), "Ratio (0.5)> half\nPlease enter a valid floating number.\nRatio (0.5)> 0.25\n");
}

// Each bad destination is refused before anything is written, with the cause in parentheses after
// the question; plain char is not one of the supported kinds.
TEST_F(PromptTest, BadDestinationsFailBeforeAsking) {
  int number = 0;
  int* nullNumber = nullptr;
  char letter = 'a';
  DynamicValue empty;
  struct Case {
    const char* name;
    std::function<Error()> resolve;
    const char* want;
  };
  const Case cases[] = {
      {"non-pointer", [&] { return WithInput("1\n").Prompt("Q").Resolve(number); },
       "Q (invalid destination: non-pointer int)"},
      {"null", [&] { return WithInput("1\n").Prompt("Q").Resolve(nullNumber); },
       "Q (invalid destination: nil)"},
      {"nullptr", [&] { return WithInput("1\n").Prompt("Q").Resolve(nullptr); },
       "Q (invalid destination: nil)"},
      {"unknown kind", [&] { return WithInput("1\n").Prompt("Q").Resolve(&letter); },
       "Q (invalid destination: unknown type char*)"},
      {"empty dynamic value", [&] { return WithInput("1\n").Prompt("Q").Resolve(&empty); },
       "Q (invalid destination: pointer to an interface of an unknown type <nil>)"},
      {"choices into a number",
       [&] { return WithInput("1\n").ChoicesPrompt("Pick", {"a"}).Resolve(&number); },
       "Pick (unsupported destination type: int*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out.str("");
    EXPECT_EQ(c.resolve().Message(), c.want);
    EXPECT_EQ(out.str(), "");
  }
}

// The default choice is shown as its 1-based number, "(2)" for "b"; "3" and "x" are both asked
// again with the range message, and an empty answer keeps "b".
TEST_F(PromptTest, ChoicePrompt) {
  std::string pick = "b";
  EXPECT_FALSE(WithInput("3\nx\n\n").ChoicesPrompt("Pick", {"a", "b"}).Resolve(&pick));
  EXPECT_EQ(pick, "b");
  const std::string question = "Pick\n1. a\n2. b\nEnter a number (2)> ";
  const std::string reask = "Please enter a number between 1 to 2.\n";
  EXPECT_EQ(out.str(), question + "3\n" + reask + question + "x\n" + reask + question + "\n");

  out.str("");
  EXPECT_FALSE(WithInput("1\n").ChoicesPrompt("Pick", {"a", "b"}).Resolve(&pick));
  EXPECT_EQ(pick, "a");

  out.str("");
  // A start value that is no choice shows an empty default "()" but can still be replaced.
  std::string none = "z";
  EXPECT_FALSE(WithInput("2\n").ChoicesPrompt("Pick", {"a", "b"}).Resolve(&none));
  EXPECT_EQ(none, "b");
  EXPECT_EQ(out.str(), "Pick\n1. a\n2. b\nEnter a number ()> 2\n");

  out.str("");
  std::string required;
  // Required hides the default and treats an empty answer as out of range.
  EXPECT_FALSE(WithInput("\n1\n").ChoicesPrompt("Pick", {"a", "b"}, Required()).Resolve(&required));
  EXPECT_EQ(required, "a");
  EXPECT_EQ(out.str(),
            "Pick\n1. a\n2. b\nEnter a number> \n" + reask + "Pick\n1. a\n2. b\nEnter a number> 1\n");
}

TEST_F(PromptTest, ChoicePromptNoLoopErrors) {
  PromptOptions noLoop;
  noLoop.NoLoop = true;
  struct Case {
    const char* input;
    const char* want;
  };
  // With two choices only 1 and 2 are in range, so 0 and 3 both fail.
  const Case cases[] = {{"0\n", "input is out of range"},
                        {"3\n", "input is out of range"},
                        {"one\n", "input is not a number"},
                        {"", "Could not read from input: EOF"}};
  for (const Case& c : cases) {
    std::string pick = "a";
    EXPECT_EQ(WithInput(c.input).ChoicesPrompt("Pick", {"a", "b"}, noLoop).Resolve(&pick).Message(), c.want)
        << c.input;
    EXPECT_EQ(pick, "a");
  }
}

TEST_F(PromptTest, ReadyMadeQuestions) {
  // Confirm shows no yes/no hint, and its printf-style arguments fill the message.
  Result<bool> confirmed = WithInput("Yes\n").Confirm("Delete %s?", "c1");
  ASSERT_TRUE(confirmed.ok());
  EXPECT_TRUE(*confirmed);
  EXPECT_EQ(out.str(), "Delete c1?> Yes\n");

  out.str("");
  // Confirm returns the first invalid answer without asking again.
  confirmed = WithInput("maybe\ny\n").Confirm("Delete?");
  EXPECT_TRUE(IsInputError(confirmed.error(), ErrInputNotBool()));
  EXPECT_EQ(out.str(), "Delete?> maybe\n");

  confirmed = WithInput("\n").ConfirmWithDefault(true, "Go on?");
  ASSERT_TRUE(confirmed.ok());
  EXPECT_TRUE(*confirmed);

  out.str("");
  // "%%" in the format becomes a literal "%".
  Result<std::string> asked = WithInput("c7\n").Ask("Cluster %d%%?", 100);
  ASSERT_TRUE(asked.ok());
  EXPECT_EQ(*asked, "c7");
  EXPECT_EQ(out.str(), "Cluster 100%?> c7\n");

  out.str("");
  // SelectOne gives the zero-based index of the choice, so "2" yields 1, and an empty answer
  // yields -1.
  Result<int> selected = WithInput("\n").SelectOne({"a", "b"}, "Pick");
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(*selected, -1);
  EXPECT_EQ(out.str(), "Pick\n1. a\n2. b\nEnter a number> \n");
  selected = WithInput("2\n").SelectOne({"a", "b"}, "Pick");
  ASSERT_TRUE(selected.ok());
  EXPECT_EQ(*selected, 1);
  selected = WithInput("").SelectOne({"a", "b"}, "Pick");
  EXPECT_EQ(selected.error().Message(), "Could not read from input: EOF");
}

// Piped secrets are read normally but never echoed.
TEST_F(PromptTest, PasswordFromAPipeIsNotEchoed) {
  // The question and a newline are written, but never the typed answer.
  Result<std::string> secret = WithInput("hunter2\n").AskForPassword("Password for %s", "me");
  ASSERT_TRUE(secret.ok());
  EXPECT_EQ(*secret, "hunter2");
  EXPECT_EQ(out.str(), "Password for me> \n");
}

}  // namespace
}  // namespace sdk::terminal
