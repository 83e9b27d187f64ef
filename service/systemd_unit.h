// INSTALL / UNINSTALL: the service as a systemd unit. The unit is written to
// THLWEB_SYSTEMD_DIR when set (tests, staging), else /etc/systemd/system,
// where systemctl is told about it.
#pragma once

#include <filesystem>
#include <string>

namespace dedi::service {

inline constexpr const char* kUnitFileName = "THLwebService.service";

std::string UnitFileText(const std::filesystem::path& program);

// Both return a message for the user and throw std::runtime_error on failure.
std::string InstallUnit(const std::filesystem::path& program);
std::string UninstallUnit();

}  // namespace dedi::service
