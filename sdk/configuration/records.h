// Records of the host configuration that the plug-in context hands out, with
// the members their files name (sdk/json/fields.h).
#pragma once

#include <cstdint>
#include <string>

#include "sdk/json/fields.h"

namespace sdk::configuration {

// Each of the three members is written even when empty, under a key spelled exactly like the
// field.
struct Account {
  static constexpr const char* kName = "Account";
  std::string GUID;
  std::string Name;
  std::string Owner;

  bool operator==(const Account&) const = default;

  // Self is a template parameter, so one member list can be walked with a const record or a
  // mutable one. Each visit gives the key, the field and when the key is left out.
  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("Owner", r.Owner, json::Omit::kNever);
  }
};

// Stored as the two keys "RegionID" (MCCPID) and "Region" (Name).
struct Region {
  // Region has no kName or Members, so the FromJSON template below does not apply to it.
  std::string MCCPID;
  std::string Name;

  bool operator==(const Region&) const = default;
};

struct ResourceGroup {
  static constexpr const char* kName = "ResourceGroup";
  std::string GUID;
  std::string Name;
  std::string State;
  // Decoding leaves a field untouched when its key is absent or null, so this stays false unless
  // the file says otherwise.
  bool Default = false;
  std::string QuotaID;

  bool operator==(const ResourceGroup&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("State", r.State, json::Omit::kNever);
    visit("Default", r.Default, json::Omit::kNever);
    visit("QuotaID", r.QuotaID, json::Omit::kNever);
  }
};

struct PluginRepo {
  static constexpr const char* kName = "PluginRepo";
  std::string Name;
  std::string URL;

  bool operator==(const PluginRepo&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("Name", r.Name, json::Omit::kNever);
    visit("URL", r.URL, json::Omit::kNever);
  }
};

// Cloud Foundry records. QuotaFields keeps the lower-case keys of its file.
struct QuotaFields {
  static constexpr const char* kName = "QuotaFields";
  // Only this member uses kEmpty, so a zero limit is still written as 0 while an empty guid
  // disappears.
  std::string GUID;  // "guid", left out when empty
  std::string Name;
  std::int64_t MemoryLimit = 0;
  std::int64_t InstanceMemoryLimit = 0;
  std::int64_t RoutesLimit = 0;
  std::int64_t ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  std::int64_t AppInstanceLimit = 0;

  bool operator==(const QuotaFields&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("guid", r.GUID, json::Omit::kEmpty);
    visit("name", r.Name, json::Omit::kNever);
    visit("memory_limit", r.MemoryLimit, json::Omit::kNever);
    visit("instance_memory_limit", r.InstanceMemoryLimit, json::Omit::kNever);
    // The key and the field name differ here: RoutesLimit is stored as "total_routes" and
    // ServicesLimit as "total_services".
    visit("total_routes", r.RoutesLimit, json::Omit::kNever);
    visit("total_services", r.ServicesLimit, json::Omit::kNever);
    visit("non_basic_services_allowed", r.NonBasicServicesAllowed, json::Omit::kNever);
    visit("app_instance_limit", r.AppInstanceLimit, json::Omit::kNever);
  }
};

struct OrganizationFields {
  static constexpr const char* kName = "OrganizationFields";
  std::string GUID;
  std::string Name;
  // Written as a nested object under "QuotaDefinition", with QuotaFields' lower-case keys inside,
  // while the outer keys stay capitalised.
  QuotaFields QuotaDefinition;

  bool operator==(const OrganizationFields&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("QuotaDefinition", r.QuotaDefinition, json::Omit::kNever);
  }
};

struct SpaceFields {
  static constexpr const char* kName = "SpaceFields";
  std::string GUID;
  std::string Name;
  // This stays false when the key is absent, for the same reason as Default.
  bool AllowSSH = false;

  bool operator==(const SpaceFields&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("AllowSSH", r.AllowSSH, json::Omit::kNever);
  }
};

// Read as the host writes them, keys matching exactly; kName is the type a
// decode error names.
template <class R>
  requires requires { R::kName; }
// The requires clause admits only records with kName, and that name is what a decode error
// reports, for example "Account". Because Match::kExact is used, a key that differs only in case,
// such as "owner", does not fill Owner.
Error FromJSON(const nlohmann::json& value, R& out) {
  return json::DecodeMembers(value, out, R::kName, json::Match::kExact);
}

}  // namespace sdk::configuration
