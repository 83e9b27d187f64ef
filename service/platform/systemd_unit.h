// SPDX-License-Identifier: Apache-2.0
// INSTALL / UNINSTALL: the service as the systemd unit THLwebSvc.service,
// run as the system user "dedi" of a sysusers.d file, confined to its install
// folder and the keys. Both files are written to THLWEB_SYSTEMD_DIR when set
// (tests, staging), else to /etc/systemd/system and /etc/sysusers.d, where
// systemd is told about them.
#pragma once

#include <filesystem>
#include <string>

namespace dedi::service {

inline constexpr const char* kUnitFileName = "THLwebSvc.service";
inline constexpr const char* kSysusersFileName = "dedi.conf";
inline constexpr const char* kServiceUser = "dedi";

// The delivered unit with this program and install folder in it.
std::string UnitFileText(const std::filesystem::path& program, const std::string& install_folder);

// Both return a message for the user and throw std::runtime_error on failure.
// `install_folder` (with its trailing separator) is the only folder the unit lets the service write.
std::string InstallUnit(const std::filesystem::path& program, const std::string& install_folder);
std::string UninstallUnit();

}  // namespace dedi::service
