// A command's words read once: the required flags in their order, the
// optional ones as typed, and the service client built from the plug-in
// context the application holds.
#include "plugin/commands/command_input.h"

#include <gtest/gtest.h>

#include "cli/app.h"
#include "plugin/flags/flags.h"
#include "plugin/flags/service.h"
#include "tests/support/fake_context.h"

namespace plugin::commands {
namespace {

TEST(CommandInput, ReadOnceFromTheWords) {
  auto pluginContext = std::make_shared<sdk::plugin::FakePluginContext>();
  std::stringstream in, out, err;
  std::shared_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out, err);
  const flags::SharedFlags& f = flags::Flags();
  cli::App app;
  app.Metadata["pluginContext"] = std::shared_ptr<sdk::plugin::PluginContext>(pluginContext);
  app.Metadata["ui"] = ui;
  cli::Command leaf;
  leaf.Name = "leaf";
  leaf.Flags = {f.Cluster, f.InstanceLogDNA, f.LogDNAKey, f.NewInstance, f.Force, f.PrivateEndpoint, f.Host, f.Output};
  std::optional<sdk::Result<CommandInput>> read;
  leaf.Action = [&](cli::Context& c) {
    read.emplace(OpenAction(c, flags::Logging(), "entry"));
    return sdk::Error();
  };
  app.Commands = {leaf};
  ASSERT_FALSE(app.Run({"x", "leaf", "--cluster", " c1 ", "--instance", "i1", "--logdna-ingestion-key", "k",
                        "--new-instance", "i2", "-f", "--private-endpoint", "--host", "http://h:1", "--output",
                        "json"}));
  ASSERT_TRUE(read && read->ok()) << read->error().Message();
  const CommandInput& input = read->value();
  EXPECT_EQ(input.cluster, "c1");
  EXPECT_EQ(input.instance, "i1");
  EXPECT_EQ(input.key, "k");
  EXPECT_EQ(input.newInstance, "i2");
  EXPECT_TRUE(input.force);
  EXPECT_TRUE(input.privateEndpoint);
  EXPECT_EQ(input.output, OutputFormat::kJSON);
  EXPECT_EQ(input.pluginContext, pluginContext);
  EXPECT_EQ(input.Endpoint().GetBaseURL(), "http://h:1/global/v2");

  // The first required flag missing is the usage error.
  ASSERT_FALSE(app.Run({"x", "leaf", "--instance", "i1"}));
  ASSERT_FALSE(read->ok());
  EXPECT_EQ(read->error().Message(),
            "Incorrect usage. The '--cluster < " + flags::Texts().ClusterDescription + " >' flag is required.");
}

}  // namespace
}  // namespace plugin::commands
