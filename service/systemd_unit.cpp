/*
 * Writes and removes the unit file that starts the program with the argument "run". Location
 * decides both the folder and whether systemctl is called. The install runs daemon-reload and
 * enable, and the uninstall runs disable --now before removing the file and reloading.
 */
#include "systemd_unit.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace dedi::service {
namespace {

constexpr const char* kSystemUnitDir = "/etc/systemd/system";

struct UnitLocation {
  std::filesystem::path dir;
  bool tell_systemd;
};

UnitLocation Location() {
  const char* dir = std::getenv("THLWEB_SYSTEMD_DIR");
  // Any non-empty value turns off the systemctl calls.
  if (dir && *dir) return {dir, false};
  return {kSystemUnitDir, true};
}

void Systemctl(const std::string& arguments) {
  const std::string command = "systemctl " + arguments;
  // Any non-zero result, including a failure to start the shell, throws with the full command
  // quoted.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("'" + command + "' failed");
}

}  // namespace

std::string UnitFileText(const std::filesystem::path& program) {
  return "[Unit]\n"
         "Description=Web Server for TarskHIDLock sharing\n"
         "After=network.target\n"
         "\n"
         "[Service]\n"
         "Type=simple\n"
         "ExecStart=" + program.string() + " run\n"
         "Restart=on-failure\n"
         "NoNewPrivileges=yes\n"
         "ProtectSystem=full\n"
         "ProtectHome=yes\n"
         "PrivateTmp=yes\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string InstallUnit(const std::filesystem::path& program) {
  const UnitLocation where = Location();
  const std::filesystem::path unit = where.dir / kUnitFileName;
  // Written beside the unit and renamed over it, so an existing unit is only replaced by a fully
  // written one.
  const std::filesystem::path temporary = unit.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << UnitFileText(program);
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, unit);
  if (where.tell_systemd) {
    Systemctl("daemon-reload");
    // Enabled for the next boot only; nothing here starts it.
    Systemctl(std::string("enable ") + kUnitFileName);
  }
  return "Service installed successfully (" + unit.string() + ")";
}

std::string UninstallUnit() {
  const UnitLocation where = Location();
  const std::filesystem::path unit = where.dir / kUnitFileName;
  // Uninstalling twice fails on the second call.
  if (!std::filesystem::exists(unit)) throw std::runtime_error("the service is not installed: no " + unit.string());
  // Stops and disables the unit while its file still exists, so systemctl can still find it.
  if (where.tell_systemd) Systemctl(std::string("disable --now ") + kUnitFileName);
  std::filesystem::remove(unit);
  if (where.tell_systemd) Systemctl("daemon-reload");
  return "Service uninstalled successfully";
}

}  // namespace dedi::service
