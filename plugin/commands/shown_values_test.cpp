// Names from the command line and texts from the service are shown with their
// control characters escaped; ordinary names stay as they are.
#include <gtest/gtest.h>

#include <sstream>

#include "plugin/commands/command_input.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/flags/flags.h"
#include "sdk/terminal/colors.h"

namespace plugin::commands {
namespace {

// Builds a UI on string streams with colours off, so printed bytes can be compared exactly; flags
// are reloaded before each test.
class ShownValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags::Reload();
    sdk::terminal::SetColorsOn(false);
  }
  std::istringstream in_;
  std::ostringstream out_, err_;
  // in_, out_ and err_ are declared above ui_, so they already exist when NewUI receives them.
  std::unique_ptr<sdk::terminal::UI> ui_ = sdk::terminal::NewUI(in_, out_, err_);
};

TEST_F(ShownValuesTest, QuestionNames) {
  const char* id = "Move {{.Instance}} to {{.NewInstance}} on {{.Cluster}}?";
  EXPECT_EQ(Question(id, "prod-eu \xc3\xa9", "log\\1", "log-2"), "Move log\\1 to log-2 on prod-eu \xc3\xa9?");
  // Control bytes in all three names come back as visible backslash escapes, while the UTF-8
  // letter and the plain backslash in the first case are left as they are.
  EXPECT_EQ(Question(id, "c\x1b]0;t\x07", "i\r", "n\x1b[2J"), "Move i\\r to n\\x1b[2J on c\\x1b]0;t\\a?");
}

TEST_F(ShownValuesTest, ConfigurationTexts) {
  wire::ObsConfig config;
  config.InstanceName = "a\x1b[2J";
  config.InstanceID = "id";
  config.Crn = "c\xc2\x9b" "1m";
  PrintConfigDetails(*ui_, config);
  EXPECT_EQ(out_.str(),
            "                       \n"
            "Instance name:      a\\x1b[2J   \n"
            "Instance ID:        id   \n"
            "CRN:                c\\u009b1m   \n"
            "Agent Namespace:    -   \n"
            "Private Endpoint:   false   \n"
            "Discovered Agent:   false   \n");
  out_.str("");
  wire::ObsConfig other;
  other.InstanceName = "b";
  // The table receives copies, so config is unchanged here; unset texts in other give empty cells.
  PrintConfigTable(*ui_, {config, other});
  EXPECT_EQ(out_.str(),
            "Instance name   Instance ID   CRN         Agent Namespace   Private Endpoint   Discovered Agent   \n"
            "a\\x1b[2J        id            c\\u009b1m                     false              false   \n"
            "b                                                           false              false   \n");
}

}  // namespace
}  // namespace plugin::commands
