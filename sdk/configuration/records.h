// Records of the host configuration that the plug-in context hands out.
#pragma once

#include <string>

namespace sdk::configuration {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
};

// Stored as the two keys "RegionID" (MCCPID) and "Region" (Name).
struct Region {
  std::string MCCPID;
  std::string Name;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
};

}  // namespace sdk::configuration
