/*
 * Builds the translated texts and flag definitions shared by the command tree, and caches them in
 * one function-local static. Reload overwrites every field with new flag objects made through
 * three helpers, then marks the state rendered. Texts and Flags render lazily on first use and
 * otherwise return the cached values by reference. Reload replaces the pointers in place: holders
 * of old shared pointers keep the old flags, while references returned earlier see the new ones.
 */
#include "plugin/flags/flags.h"

#include <memory>

#include "plugin/flags/flag_types.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::flags {
namespace {

using plugin::i18n::T;

// rendered stays false until the first Reload, and Texts and Flags check it before returning.
struct Shared {
  bool rendered = false;
  SharedTexts texts;
  SharedFlags flags;
};

// Built on the first call, so it exists before any use.
Shared& State() {
  static Shared shared;
  return shared;
}

// Uses the plug-in's StringFlag so Require can be set. The framework does not enforce it, and
// usage lines show the flag without brackets.
cli::FlagPtr RequiredText(const char* name, std::string usage) {
  auto flag = std::make_shared<StringFlag>();
  flag->Name = name;
  flag->Usage = std::move(usage);
  flag->Require = true;
  return flag;
}

// A plain framework flag with no usage attributes, so UsageOf gives it the defaults.
cli::FlagPtr Text(const char* name, std::string usage, bool hidden = false) {
  auto flag = std::make_shared<cli::StringFlag>();
  flag->Name = name;
  flag->Usage = std::move(usage);
  flag->Hidden = hidden;
  return flag;
}

cli::FlagPtr Switch(const char* name, std::string usage) {
  auto flag = std::make_shared<cli::BoolFlag>();
  flag->Name = name;
  flag->Usage = std::move(usage);
  return flag;
}

}  // namespace

void Reload() {
  Shared& s = State();
  s.texts.AppDescription =
      T("Manage logging and monitoring configurations in Tamsor Cloud Kubernetes Service clusters.");
  s.texts.ClusterDescription = T("cluster name or ID");
  s.texts.InstanceDescription = T("instance name or ID");

  // Rendered once for both the required and the optional flag named "instance".
  std::string logdnaInstance =
      T("Specify the name or ID of the LogDNA service instance that you want to use.");
  s.flags.Cluster = RequiredText("cluster", T("Specify the name or ID of the cluster that you want to use."));
  s.flags.InstanceLogDNA = RequiredText("instance", logdnaInstance);
  s.flags.InstanceSysdig = RequiredText(
      "instance", T("Specify the name or ID of the Sysdig service instance that you want to use."));
  s.flags.InstanceLogDNAOptional = Text("instance", logdnaInstance);
  s.flags.LogDNAKey = Text("logdna-ingestion-key", T("Specify the ingestion key of your LogDNA service instance."));
  s.flags.SysdigKey = Text("sysdig-access-key", T("Sysdig ingestion key"));
  s.flags.PrivateEndpoint =
      Switch("private-endpoint", T("Add this option to connect to your LogDNA or Sysdig service "
                                   "instance through the private service endpoint."));
  s.flags.Force = Switch("force, f", T("Force the command to run with no user prompts."));
  s.flags.NewInstance =
      Text("new-instance", T("Specify the name or ID of the new instance that you want to use for "
                             "your cluster's configuration."));
  s.flags.Host =
      Text("host", T("Specify the Tamsor Cloud Kubernetes Service API endpoint that you want to use."), true);
  // Built separately because it needs Choices; it still uses the plug-in's StringFlag, with
  // default attributes.
  auto output = std::make_shared<StringFlag>();
  output->Name = "output";
  output->Usage = T("Specify json to print the result as one JSON document for scripts.");
  output->Choices = {"json"};
  s.flags.Output = std::move(output);
  // Set only after every field is filled.
  s.rendered = true;
}

const SharedTexts& Texts() {
  // The first use renders with whatever translator is current at that moment.
  if (!State().rendered) Reload();
  return State().texts;
}

const SharedFlags& Flags() {
  if (!State().rendered) Reload();
  return State().flags;
}

}  // namespace plugin::flags
