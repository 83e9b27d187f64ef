// SPDX-License-Identifier: Apache-2.0
// The service under the platform's service manager: systemd on Linux, the
// service control manager on Windows (service name "THLwebSvc"). One file
// per platform.
#pragma once

#include <string>

#include "platform/service_log.h"
#include "program/service_host.h"

namespace dedi::service {

inline constexpr const char* kServiceName = "THLwebSvc";
inline constexpr const char* kServiceDisplayName = "Web Server for TarskHIDLock sharing";

// Runs in the foreground until SIGTERM or SIGINT (Linux; what systemd
// starts) or Ctrl+C (Windows). Throws std::runtime_error when the settings are bad.
int RunInForeground(InstallFolder& folder, const RegistryFactory& make_registry);
// What the service manager starts: on Windows the service of the service
// control manager (the process must have been started by it); on Linux the
// same as RunInForeground.
int RunUnderServiceManager(InstallFolder& folder, const RegistryFactory& make_registry);

// Register and remove the service with the service manager; both return a
// message for the user and throw std::runtime_error on failure.
// The install folder goes into the Linux unit; on Windows INSTALL makes the
// program's folder the install folder unless the registry names one.
std::string InstallService(InstallFolder& folder);
std::string UninstallService();

}  // namespace dedi::service
