// The SDK's shipped catalogues, as embedded in the program.
#include <gtest/gtest.h>

#include "sdk/i18n/runtime_catalogues.h"
#include "tests/support/catalogue_checks.h"

namespace sdk::i18n {
namespace {

TEST(SdkCatalogues, EveryLocaleTranslatesEveryMessageKeepingItsPlaceholders) {
  testing::ExpectCompleteCatalogueSet(SdkAssets(), "i18n/resources", 26);
}

}  // namespace
}  // namespace sdk::i18n
