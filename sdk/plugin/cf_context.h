// The Cloud Foundry view of the plug-in context.
#pragma once

#include <string>

#include "sdk/configuration/records.h"
#include "sdk/errors/error.h"

namespace sdk::plugin {

class CFContext {
 public:
  virtual ~CFContext() = default;

  virtual std::string APIEndpoint() = 0;
  virtual std::string APIVersion() = 0;
  virtual configuration::OrganizationFields CurrentOrganization() = 0;
  virtual configuration::SpaceFields CurrentSpace() = 0;
  virtual std::string DopplerEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedOrganization() = 0;
  virtual bool HasTargetedSpace() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string UAARefreshToken() = 0;
  virtual std::string UAAToken() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserGUID() = 0;
  virtual std::string Username() = 0;
  // Obtains a new UAA token pair and stores it; returns the stored token.
  virtual Result<std::string> RefreshUAAToken() = 0;
};

}  // namespace sdk::plugin
