// Records of the host configuration that the plug-in context hands out.
#pragma once

#include <cstdint>
#include <string>

namespace sdk::configuration {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;

  bool operator==(const Account&) const = default;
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
};

struct PluginRepo {
  std::string Name;
  std::string URL;

  bool operator==(const PluginRepo&) const = default;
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
};

struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;

  bool operator==(const OrganizationFields&) const = default;
};

struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;

  bool operator==(const SpaceFields&) const = default;
};

}  // namespace sdk::configuration
