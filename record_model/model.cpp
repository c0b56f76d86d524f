/*
 * Defines the record model's literal validators as a constant table of names paired with either a
 * list of allowed strings or a predicate, and registers them together with the update_trigger
 * preprocessor. RegisterModel walks the table in order, wrapping lists with OneOf and predicates
 * with Validator, and hands each to RegisterLiteralValidator; a namespace-scope initializer calls
 * it during static initialization. The lists are constexpr string_view arrays, so the table needs
 * no allocation, and several names share one list.
 */
#include "record_model/model.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "record_model/preprocessor.h"
#include "record_model/update_trigger.h"
#include "record_model/validator.h"

namespace record_model {
namespace {

using sv = std::string_view;

// Arrays with equal contents, such as the addon and cluster health states, are separate objects,
// so editing one leaves the other field's rule unchanged.
constexpr sv kMasterHealthStates[] = {"normal", "unavailable", "error", "unsupported"};
constexpr sv kAddonHealthStates[] = {"normal", "pending", "warning", "critical", "unsupported"};
constexpr sv kClusterHealthStates[] = {"normal", "pending", "warning", "critical", "unsupported"};
constexpr sv kWorkerHealthStates[] = {"normal", "warning", "critical", "unknown"};
// Listed phase by phase: provision, reload, bootstrap, deploy, undeploy and delete, each with its
// pending, in-progress, failed or done forms where defined.
constexpr sv kWorkerActualStates[] = {
    "provision_pending",   "provisioning",     "provision_failed", "provisioned",
    "reload_pending",      "reloading",        "reloaded",         "reload_failed",
    "bootstrapping",       "bootstrap_failed", "bootstrapped",     "deploying",
    "deploy_retry_wait",   "deploy_failed",    "deployed",         "undeploying",
    "undeploy_retry_wait", "undeploy_failed",  "undeployed",       "deleting",
    "delete_failed",       "deleted"};
constexpr sv kWorkerDesiredStates[] = {"deployed", "deleted"};
// Shared by isolation and network_isolation.
constexpr sv kIsolations[] = {"private", "public"};
constexpr sv kBillingTypes[] = {"hourly", "monthly"};
constexpr sv kMeteringRecordTypes[] = {"START", "STOP", "MONTHLY"};
constexpr sv kBootstrapStatuses[] = {"COMPLETE", "FAIL", "FAIL_NO_RELOAD", "FAIL_ACCOUNT_NOT_ACTIVE",
                                     "RELOADING"};
constexpr sv kRebootFlags[] = {"REBOOT", "NO_REBOOT"};
constexpr sv kDeleteReasons[] = {"user_requested", "cluster_deleted", "worker_pool_resized",
                                 "zone_removed",   "worker_replaced", "account_cancelled"};
constexpr sv kResizeReasons[] = {"user_requested", "autoscaler", "zone_added", "zone_removed", "rebalanced"};
// Only the lower-case spellings "false" and "true" are listed for boolean_value.
constexpr sv kBooleans[] = {"false", "true"};
constexpr sv kMasterActualStates[] = {"deploying",     "deployed", "deploy_failed", "updating",
                                      "update_failed", "deleting", "deleted",       "delete_failed"};
constexpr sv kSubnetDesiredStates[] = {"attached", "detached"};
constexpr sv kSubnetActualStates[] = {"attaching", "attached", "attach_failed",
                                      "detaching", "detached", "detach_failed"};
// Shared by master_update_state, cluster_update_state and bom_update_state; a change here alters
// all three rules.
constexpr sv kUpdateStates[] = {"pending", "updating", "updated", "update_failed"};
constexpr sv kMasterUpdateTypes[] = {"patch", "minor", "major"};
constexpr sv kAlbDesiredStates[] = {"enabled", "disabled"};
constexpr sv kAlbActualStates[] = {"enabling",  "enabled",  "enable_failed",
                                   "disabling", "disabled", "disable_failed"};
constexpr sv kAddonsUpdateTypes[] = {"auto", "manual"};
constexpr sv kBomPreviewStates[] = {"alpha", "beta", "bad"};
constexpr sv kDeployDesiredStates[] = {"deployed", "deleted"};
constexpr sv kDeployActualStates[] = {"deploying", "deployed", "deploy_failed",
                                      "deleting",  "deleted",  "delete_failed"};
constexpr sv kLbaasDesiredStates[] = {"created", "deleted"};
constexpr sv kLbaasActualStates[] = {"creating", "created", "create_failed",
                                     "deleting", "deleted", "delete_failed"};
constexpr sv kNlbStates[] = {"pending",  "creating", "created",      "create_failed",
                             "deleting", "deleted",  "delete_failed"};
constexpr sv kNlbSubdomainStates[] = {"pending", "registered", "register_failed", "unregistering",
                                      "unregistered"};
constexpr sv kNlbSecretStatuses[] = {"pending", "created",      "create_failed", "renewing",
                                     "renewed", "renew_failed", "deleted"};
constexpr sv kHealthcheckStates[] = {"enabled", "disabled"};
constexpr sv kHealthcheckPropertiesStates[] = {"pending", "applied", "apply_failed"};
// Shared by the worker pool and instance group desired-state rules.
constexpr sv kPoolDesiredStates[] = {"active", "deleted"};
constexpr sv kWorkerPoolActualStates[] = {"creating", "active",  "resizing",     "rebalancing",
                                          "deleting", "deleted", "delete_failed"};
constexpr sv kInstanceGroupActualStates[] = {"creating", "active",  "create_failed",
                                             "deleting", "deleted", "delete_failed"};
constexpr sv kZoneTypes[] = {"hub", "spoke", "patrol"};
constexpr sv kOidcProviders[] = {"iam-group", "iam"};
constexpr sv kMzlbStates[] = {"pending", "enabling", "enabled", "enable_failed", "disabling", "disabled"};
constexpr sv kBootstrapMetadataRequests[] = {"bootstrap", "reload", "replace", "update"};
constexpr sv kLicenseTypes[] = {"trial", "standard", "enterprise"};
// The override list is the license list plus "none".
constexpr sv kLicenseTypeOverrides[] = {"none", "trial", "standard", "enterprise"};
// Versions are listed as text, so "1.0" and "2.0" are entries and "1" is not among them.
constexpr sv kAlbLbVersions[] = {"1.0", "2.0"};

// One table row: a validator name with either an allowed-value list or, when check is set, a
// predicate over the possibly absent field text.
struct Entry {
  sv name;
  std::span<const sv> values;  // a one-of list unless check is set
  // A non-null check wins: RegisterModel then ignores values, which those rows leave empty.
  bool (*check)(const std::optional<std::string>&) = nullptr;
};

// Four rows (date_stamp, json_map, int_value, bom_version_value) use a predicate; the rest use a
// list.
constexpr Entry kValidators[] = {
    {"master_health_state", kMasterHealthStates},
    {"addon_health_state", kAddonHealthStates},
    {"cluster_health_state", kClusterHealthStates},
    {"worker_health_state", kWorkerHealthStates},
    {"worker_actual_state", kWorkerActualStates},
    {"worker_desired_state", kWorkerDesiredStates},
    {"isolation", kIsolations},
    {"billing_type", kBillingTypes},
    {"metering_record_type", kMeteringRecordTypes},
    {"bootstrap_status", kBootstrapStatuses},
    {"reboot_flag", kRebootFlags},
    {"reason_for_delete", kDeleteReasons},
    {"reason_for_resize", kResizeReasons},
    {"boolean_value", kBooleans},
    {"master_actual_state", kMasterActualStates},
    {"portable_subnet_desired_state", kSubnetDesiredStates},
    {"portable_subnet_actual_state", kSubnetActualStates},
    {"master_update_state", kUpdateStates},
    {"master_update_type", kMasterUpdateTypes},
    {"cluster_update_state", kUpdateStates},
    {"date_stamp", {}, &IsDateStamp},
    {"json_map", {}, &IsJSONStringMap},
    {"int_value", {}, &IsInt64},
    {"alb_desired_state", kAlbDesiredStates},
    {"alb_actual_state", kAlbActualStates},
    {"bom_update_state", kUpdateStates},
    {"addons_update_type", kAddonsUpdateTypes},
    {"bom_preview_state", kBomPreviewStates},
    {"alb_secret_desired_state", kDeployDesiredStates},
    {"alb_secret_actual_state", kDeployActualStates},
    {"ingress_actual_lbaas_state", kLbaasActualStates},
    {"ingress_desired_lbaas_state", kLbaasDesiredStates},
    {"nlb_state", kNlbStates},
    {"nlb_subdomain_state", kNlbSubdomainStates},
    {"nlb_secret_status", kNlbSecretStatuses},
    {"healthcheck_state", kHealthcheckStates},
    {"healthcheck_properties_state", kHealthcheckPropertiesStates},
    {"worker_pool_desired_state", kPoolDesiredStates},
    {"worker_pool_actual_state", kWorkerPoolActualStates},
    {"instance_group_desired_state", kPoolDesiredStates},
    {"instance_group_actual_state", kInstanceGroupActualStates},
    {"zone_type", kZoneTypes},
    {"oidc_provider_value", kOidcProviders},
    {"mzlb_state", kMzlbStates},
    {"network_isolation", kIsolations},
    {"bootstrap_metadata_request_validator", kBootstrapMetadataRequests},
    {"bom_version_value", {}, &IsBomVersion},
    {"tessaly_license_type", kLicenseTypes},
    {"tessaly_license_type_override", kLicenseTypeOverrides},
    {"alb_lb_version", kAlbLbVersions},
};

// Runs before main; the plug-in links this library whole so it is kept.
[[maybe_unused]] const bool registeredAtStartup = (RegisterModel(), true);

}  // namespace

void RegisterModel() {
  for (const Entry& entry : kValidators) {
    // check is tested first, so a row with both a list and a predicate would use only the
    // predicate.
    RegisterLiteralValidator(entry.name, entry.check ? Validator(entry.check) : OneOf(entry.values));
  }
  // RegisterPreprocessor's false for a taken name is discarded, leaving the earlier preprocessor.
  // The trigger gets a function returning system_clock::now(), not a time fixed at registration.
  RegisterPreprocessor(std::string(kUpdateTrigger),
                       NewUpdateTrigger([] { return std::chrono::system_clock::now(); }));
}

}  // namespace record_model
