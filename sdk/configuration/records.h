// Records of the host configuration that the plug-in context hands out, with
// the members their files name (sdk/json/fields.h).
#pragma once

#include <cstdint>
#include <string>

#include "sdk/json/fields.h"

namespace sdk::configuration {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;

  bool operator==(const Account&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("Owner", r.Owner, json::Omit::kNever);
  }
};

// Stored as the two keys "RegionID" (MCCPID) and "Region" (Name).
struct Region {
  std::string MCCPID;
  std::string Name;

  bool operator==(const Region&) const = default;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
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
    visit("total_routes", r.RoutesLimit, json::Omit::kNever);
    visit("total_services", r.ServicesLimit, json::Omit::kNever);
    visit("non_basic_services_allowed", r.NonBasicServicesAllowed, json::Omit::kNever);
    visit("app_instance_limit", r.AppInstanceLimit, json::Omit::kNever);
  }
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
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
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;

  bool operator==(const SpaceFields&) const = default;

  template <class Self, class Visit>
  static void Members(Self& r, Visit&& visit) {
    visit("GUID", r.GUID, json::Omit::kNever);
    visit("Name", r.Name, json::Omit::kNever);
    visit("AllowSSH", r.AllowSSH, json::Omit::kNever);
  }
};

// Read as the host writes them: keys match exactly.
inline Error FromJSON(const nlohmann::json& value, Account& out) {
  return json::DecodeMembers(value, out, "Account", json::Match::kExact);
}
inline Error FromJSON(const nlohmann::json& value, ResourceGroup& out) {
  return json::DecodeMembers(value, out, "ResourceGroup", json::Match::kExact);
}
inline Error FromJSON(const nlohmann::json& value, PluginRepo& out) {
  return json::DecodeMembers(value, out, "PluginRepo", json::Match::kExact);
}
inline Error FromJSON(const nlohmann::json& value, QuotaFields& out) {
  return json::DecodeMembers(value, out, "QuotaFields", json::Match::kExact);
}
inline Error FromJSON(const nlohmann::json& value, OrganizationFields& out) {
  return json::DecodeMembers(value, out, "OrganizationFields", json::Match::kExact);
}
inline Error FromJSON(const nlohmann::json& value, SpaceFields& out) {
  return json::DecodeMembers(value, out, "SpaceFields", json::Match::kExact);
}

}  // namespace sdk::configuration
