// Fuzz target: the command-line framework running an argument list against a
// small command tree (a group with aliases and sub-commands, text flags,
// switches with short forms, hidden commands and flags, top-level flags).
// Input: the words of the command line separated by NUL bytes; a first word
// that is exactly "?" asks for completion candidates instead (the marker is
// appended, as the shell does). Properties: every line ends with an action's
// result, help or a usage error, never a crash; a completion request runs no
// action; an action sees only words of the line as arguments and, for a text
// flag, one of the line's words or the default as its value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/align.h"
#include "cli/app.h"
#include "cli/help.h"
#include "fuzz/support.h"

namespace {

using nv::fuzz::Check;

template <class F>
cli::FlagPtr MakeFlag(const char* name, const char* value = nullptr, bool hidden = false) {
  auto flag = std::make_shared<F>();
  flag->Name = name;
  flag->Usage = std::string("Usage of ") + name + ".";
  flag->Hidden = hidden;
  if constexpr (std::is_same_v<F, cli::StringFlag>) {
    if (value != nullptr) flag->Value = value;
  }
  return flag;
}

bool HasWord(const std::vector<std::string>& words, std::string_view text) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
    return w == text || (w.find(text) != std::string::npos && w.find('=') != std::string::npos);
  });
}

bool actionRan = false;

// Reads everything an action can read and checks it against the line.
sdk::Error Inspect(cli::Context& c, const std::vector<std::string>& line) {
  actionRan = true;
  for (const std::string& arg : c.Args()) Check(HasWord(line, arg), "an argument that is not a word of the line");
  for (const cli::FlagPtr& flag : c.Flags()) {
    for (const std::string& name : flag->Names()) {
      const std::string value = c.String(name);
      if (flag->TakesValue() && c.IsSet(name)) {
        Check(HasWord(line, value), "a flag value that is not a word of the line");
      }
      (void)c.StringSlice(name);
      (void)c.Bool(name);
    }
  }
  (void)c.String("no-such-flag");
  (void)c.CommandPath();
  (void)c.Metadata<int>("answer");
  (void)c.Metadata<std::string>("answer");
  for (const cli::Context* p = c.Parent(); p != nullptr; p = p->Parent()) (void)p->Args();
  return {};
}

cli::App MakeApp(std::ostringstream& out, const std::vector<std::string>& line) {
  const cli::FlagPtr cluster = MakeFlag<cli::StringFlag>("cluster, c");
  const cli::FlagPtr output = MakeFlag<cli::StringFlag>("output", "table");
  const cli::FlagPtr all = MakeFlag<cli::BoolFlag>("all, a");
  const cli::FlagPtr force = MakeFlag<cli::BoolFlag>("force, f");
  const cli::FlagPtr key = MakeFlag<cli::StringFlag>("ingestion-key, k");
  const cli::FlagPtr quiet = MakeFlag<cli::BoolFlag>("quiet", nullptr, true);
  const cli::FlagPtr host = MakeFlag<cli::StringFlag>("host", "", true);
  const cli::FlagPtr unicode = MakeFlag<cli::StringFlag>("\u00e9tat, \u00e9");

  auto inspect = [line](cli::Context& c) { return Inspect(c, line); };

  cli::Command list;
  list.Name = "list";
  list.Aliases = {"ls"};
  list.Description = "List configurations.";
  list.Usage = "tool config list [--cluster NAME] [--all]";
  list.Flags = {cluster, output, all, quiet, host};
  list.Action = inspect;
  cli::Command create;
  create.Name = "create";
  create.ShortName = "mk";
  create.Description = "Create a configuration.";
  create.Category = "Changes";
  create.Flags = {cluster, key, force, unicode};
  create.Action = inspect;
  cli::Command secret;
  secret.Name = "secret";
  secret.Hidden = true;
  secret.Action = inspect;
  cli::Command noAction;
  noAction.Name = "describe";
  noAction.Flags = {output};
  cli::Command config;
  config.Name = "config";
  config.Aliases = {"cfg", "c"};
  config.Description = "Configurations.";
  config.Flags = {force};
  config.Subcommands = {list, create, secret, noAction};

  cli::Command help;
  help.Name = "help";
  help.ShortName = "h";
  help.Action = [](cli::Context& c) {
    actionRan = true;
    if (c.Args().empty()) return cli::ShowSubcommandHelp(c);
    return cli::ShowCommandHelp(c, c.Args().front());
  };
  cli::Command align;
  align.Name = "align";
  align.Action = [&out](cli::Context& c) {
    actionRan = true;
    std::string text;
    for (const std::string& arg : c.Args()) text += arg + "\n";
    out << cli::AlignColumns(text, c.Args().size() % 4);
    return sdk::Error();
  };
  cli::Command fail;
  fail.Name = "fail";
  fail.Action = [](cli::Context&) {
    actionRan = true;
    return sdk::Error::New("failed");
  };

  cli::App app;
  app.Name = "tool";
  app.Description = "A tool.";
  app.Commands = {config, help, align, fail};
  app.Flags = {MakeFlag<cli::StringFlag>("trace"), MakeFlag<cli::BoolFlag>("version, v")};
  app.Metadata["answer"] = 42;
  app.EnableBashCompletion = true;
  app.Writer = &out;
  app.ErrWriter = &out;
  app.ExitHook = [](int) {};
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = nv::fuzz::SplitAtNul(nv::fuzz::Text(data, size));
  const bool complete = !words.empty() && words.front() == "?";
  if (complete) words.erase(words.begin());
  std::vector<std::string> line{"tool"};
  line.insert(line.end(), words.begin(), words.end());
  if (complete) line.push_back(cli::kCompletionMarker);
  cli::ProcessArgs() = line;

  std::ostringstream out;
  cli::App app = MakeApp(out, line);
  actionRan = false;
  sdk::Error err = app.Run(line);
  (void)err.Message();
  (void)err.ToRecord();
  Check(!(complete && actionRan), "a completion request ran a command");

  // The same line with a usage-error hook and an unknown-command hook.
  app.OnUsageError = [](cli::Context& c, const sdk::Error& e) {
    (void)cli::ShowSubcommandHelp(c);
    return sdk::Error::New("Incorrect Usage: " + e.Message());
  };
  app.CommandNotFound = [&out](cli::Context& c, const std::string& word) { out << c.Name() << ": " << word << "\n"; };
  err = app.Run(line);
  (void)err.Message();
  cli::ProcessArgs().clear();
  return 0;
}
