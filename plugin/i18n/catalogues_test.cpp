// The plug-in's shipped catalogues, as embedded in the program.
#include <gtest/gtest.h>

#include "plugin/i18n/plugin_catalogues.h"
#include "tests/support/catalogue_checks.h"

namespace plugin::i18n {
namespace {

TEST(PluginCatalogues, EveryLocaleTranslatesEveryMessageKeepingItsPlaceholders) {
  sdk::i18n::testing::ExpectCompleteCatalogueSet(PluginAssets(), "plugin/i18n/resources", 88);
}

}  // namespace
}  // namespace plugin::i18n
