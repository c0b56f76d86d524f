/*
 * Tests that start-up registers exactly the model's validators, that each one rejects an absent
 * value, and that a name's first registration wins. Also covers the texts accepted and rejected by
 * the one-of, date-stamp, JSON-map, integer and version validators. ExpectCases looks each
 * validator up by name, so these tests go through the registry the same way the model does.
 */
#include "record_model/validator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "record_model/date_stamp.h"
#include "record_model/model.h"

namespace record_model {
namespace {

using ::testing::UnorderedElementsAreArray;

// One input, and whether the validator should accept it.
struct Case {
  std::optional<std::string> value;
  bool want;
};

void ExpectCases(const char* name, std::initializer_list<Case> cases) {
  const Validator* validator = LookupValidator(name);
  // ASSERT returns only from ExpectCases, so a missing name skips its cases and the test goes on.
  ASSERT_NE(validator, nullptr) << name;
  for (const Case& c : cases) {
    // An absent value prints as <absent> in the failure message.
    EXPECT_EQ((*validator)(c.value), c.want) << name << ": " << c.value.value_or("<absent>");
  }
}

// Names the model registers at start-up; the registry must hold these and no others.
const char* const kModelNames[] = {
    "master_health_state",
    "addon_health_state",
    "cluster_health_state",
    "worker_health_state",
    "worker_actual_state",
    "worker_desired_state",
    "isolation",
    "billing_type",
    "metering_record_type",
    "bootstrap_status",
    "reboot_flag",
    "reason_for_delete",
    "reason_for_resize",
    "boolean_value",
    "master_actual_state",
    "portable_subnet_desired_state",
    "portable_subnet_actual_state",
    "master_update_state",
    "master_update_type",
    "cluster_update_state",
    "date_stamp",
    "json_map",
    "int_value",
    "alb_desired_state",
    "alb_actual_state",
    "bom_update_state",
    "addons_update_type",
    "bom_preview_state",
    "alb_secret_desired_state",
    "alb_secret_actual_state",
    "ingress_actual_lbaas_state",
    "ingress_desired_lbaas_state",
    "nlb_state",
    "nlb_subdomain_state",
    "nlb_secret_status",
    "healthcheck_state",
    "healthcheck_properties_state",
    "worker_pool_desired_state",
    "worker_pool_actual_state",
    "instance_group_desired_state",
    "instance_group_actual_state",
    "zone_type",
    "oidc_provider_value",
    "mzlb_state",
    "network_isolation",
    "bootstrap_metadata_request_validator",
    "bom_version_value",
    "tessaly_license_type",
    "tessaly_license_type_override",
    "alb_lb_version",
};

// Names other tests add on purpose.
constexpr std::string_view kTestOnlyPrefix = "test_only_";

// Drops names that other tests in this process add, so the check below holds in any test order.
std::vector<std::string> ModelValidatorNames() {
  std::vector<std::string> names = ValidatorNames();
  std::erase_if(names, [](const std::string& n) { return n.starts_with(kTestOnlyPrefix); });
  return names;
}

TEST(ValidatorRegistry, HoldsTheModelValidatorsFromStartUp) {
  // Unordered, so registration order is not checked, but a missing or extra name fails.
  EXPECT_THAT(ModelValidatorNames(), UnorderedElementsAreArray(kModelNames));
}

TEST(ValidatorRegistry, EveryValidatorRejectsAnAbsentValue) {
  // Absent here means std::nullopt, not an empty string.
  for (const char* name : kModelNames) {
    const Validator* validator = LookupValidator(name);
    ASSERT_NE(validator, nullptr) << name;
    EXPECT_FALSE((*validator)(std::nullopt)) << name;
  }
}

TEST(ValidatorRegistry, FirstRegistrationOfANameWins) {
  // The refused replacement would accept everything; "yes" failing shows that the original stayed.
  EXPECT_FALSE(RegisterValidator("boolean_value", [](const std::optional<std::string>&) { return true; }));
  ExpectCases("boolean_value", {{"true", true}, {"yes", false}});
  // Registering the model again changes nothing.
  RegisterModel();
  // Each repeated registration returns false, so the name list gains no duplicates.
  EXPECT_THAT(ModelValidatorNames(), UnorderedElementsAreArray(kModelNames));

  // The registry outlives a test, so a repeated run takes a new name.
  static int run = 0;
  const std::string name = std::string(kTestOnlyPrefix) + "even_" + std::to_string(++run);
  EXPECT_TRUE(RegisterValidator(name, [](const std::optional<std::string>& v) {
    // Checks the last character's digit: "4" gives 4, which is even, so true; "3" gives 3, so
    // false.
    return v && !v->empty() && (v->back() - '0') % 2 == 0;
  }));
  EXPECT_FALSE(RegisterValidator(name, [](const std::optional<std::string>&) { return true; }));
  ExpectCases(name.c_str(), {{"4", true}, {"3", false}});
  // Unknown names give a null pointer.
  EXPECT_EQ(LookupValidator("no_such_validator"), nullptr);
}

TEST(OneOfValidators, MatchExactlyAndCaseSensitively) {
  // A trailing space, different case, empty text and a near miss all fail, because matching
  // compares whole, exact text.
  ExpectCases("worker_desired_state", {{std::nullopt, false},
                                       {"deployed", true},
                                       {"deleted", true},
                                       {"Deployed", false},
                                       {"deployed ", false},
                                       {"", false},
                                       {"deploying", false}});
  ExpectCases("master_health_state", {{"normal", true}, {"unsupported", true}, {"pending", false}});
  ExpectCases("cluster_health_state", {{"pending", true}, {"critical", true}, {"error", false}});
  ExpectCases(
      "worker_actual_state",
      {{"provision_pending", true}, {"deploy_retry_wait", true}, {"deleted", true}, {"PROVISIONED", false}});
  ExpectCases("isolation", {{"private", true}, {"public", true}, {"Public", false}});
  ExpectCases("network_isolation", {{"private", true}, {"public", true}, {"internal", false}});
  ExpectCases("billing_type", {{"hourly", true}, {"monthly", true}, {"daily", false}});
  // This set is upper case, so "start" fails.
  ExpectCases("metering_record_type", {{"START", true}, {"MONTHLY", true}, {"start", false}});
  ExpectCases(
      "bootstrap_status",
      {{"FAIL_ACCOUNT_NOT_ACTIVE", true}, {"RELOADING", true}, {"FAIL_", false}, {"complete", false}});
  ExpectCases("boolean_value", {{"false", true}, {"true", true}, {"True", false}, {"1", false}});
  ExpectCases("zone_type", {{"hub", true}, {"spoke", true}, {"patrol", true}, {"edge", false}});
  // Hyphen and underscore differ: iam-group passes and iam_group fails.
  ExpectCases("oidc_provider_value", {{"iam-group", true}, {"iam", true}, {"iam_group", false}});
  ExpectCases("bom_preview_state", {{"alpha", true}, {"beta", true}, {"bad", true}, {"gamma", false}});
  // "2" is not "2.0"; no numeric comparison is made.
  ExpectCases("alb_lb_version", {{"1.0", true}, {"2.0", true}, {"2", false}, {"3.0", false}});
}

// Calendar checks apply: 2020-02-29 passes, while 2021-02-29, month 13, hour 24, minute 60 and
// offset +2500 fail.
TEST(DateStampValidator, TakesOnlyNumericZoneOffsetsWithoutColon) {
  // Accepts fractional seconds and a one-digit hour, but needs a two-digit month and a four-digit
  // offset without a colon; Z, a missing offset, a space in place of T and a trailing space all
  // fail.
  ExpectCases("date_stamp", {{"2021-03-04T05:06:07+0000", true},
                             {"2021-03-04T05:06:07-0730", true},
                             {"2021-03-04T05:06:07.123+0100", true},
                             {"2021-03-04T5:06:07+0100", true},
                             {"2020-02-29T00:00:00+0000", true},
                             {"2021-03-04T05:06:07+00:00", false},
                             {"2021-03-04T05:06:07Z", false},
                             {"2021-03-04T05:06:07", false},
                             {"2021-03-04 05:06:07+0000", false},
                             {"2021-3-04T05:06:07+0000", false},
                             {"2021-02-29T00:00:00+0000", false},
                             {"2021-13-01T00:00:00+0000", false},
                             {"2021-03-04T24:00:00+0000", false},
                             {"2021-03-04T05:60:00+0000", false},
                             {"2021-03-04T05:06:07+2500", false},
                             {"2021-03-04T05:06:07+0000 ", false},
                             {"", false}});
}

TEST(ParseDateStamp, AppliesTheZoneOffset) {
  using namespace std::chrono;
  // The offset is subtracted to get UTC: 05:06:07 minus 01:30 gives 03:36:07.
  auto t = ParseDateStamp("2021-03-04T05:06:07+0130");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, sys_days(2021y / March / 4) + hours(3) + minutes(36) + seconds(7));
  // A negative offset adds: 05:06:07 plus 01:00 gives 06:06:07.
  EXPECT_EQ(ParseDateStamp("2021-03-04T05:06:07-0100"),
            sys_days(2021y / March / 4) + hours(6) + minutes(6) + seconds(7));
}

TEST(JSONMapValidator, TakesObjectsOfStringsOrNull) {
  // Surrounding whitespace passes, as in " null ", but trailing text after the object does not;
  // arrays, bare strings and nested values fail.
  ExpectCases("json_map", {{"{}", true},
                           {R"({"a":"1","b":null})", true},
                           {" null ", true},
                           {R"({"a":1})", false},
                           {R"({"a":{"b":"c"}})", false},
                           {R"({"a":["x"]})", false},
                           {R"(["a"])", false},
                           {R"("a")", false},
                           {R"({"a":"1"} x)", false},
                           {"{", false},
                           {"", false}});
}

TEST(IntValidator, TakesSigned64BitDecimals) {
  // Bounds are the signed 64-bit range, -9223372036854775808 to 9223372036854775807, and one past
  // either end fails. A leading plus passes, but spaces, underscores, hex, fractions and a doubled
  // sign fail.
  ExpectCases("int_value", {{"0", true},
                            {"-42", true},
                            {"+42", true},
                            {"9223372036854775807", true},
                            {"-9223372036854775808", true},
                            {"9223372036854775808", false},
                            {"-9223372036854775809", false},
                            {"1_000", false},
                            {"0x10", false},
                            {"1.0", false},
                            {" 1", false},
                            {"+-1", false},
                            {"-", false},
                            {"", false}});
}

TEST(BomVersionValidator, TakesVersionWithBuildAndOptionalSuffix) {
  // Needs three dotted numbers, an underscore with a build number, and at most one lower-case
  // suffix; a leading v, a capital suffix, an empty suffix or a trailing newline fail.
  ExpectCases("bom_version_value", {{"1.16.8_1528", true},
                                    {"1.16.8_1528_beta", true},
                                    {"10.0.0_1", true},
                                    {"1.16.8", false},
                                    {"1.16_1528", false},
                                    {"1.16.8_1528_Beta", false},
                                    {"1.16.8_1528_", false},
                                    {"v1.16.8_1528", false},
                                    {"1.16.8_1528\n", false}});
}

}  // namespace
}  // namespace record_model
