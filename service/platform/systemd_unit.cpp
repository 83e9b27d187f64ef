// SPDX-License-Identifier: Apache-2.0
#include "platform/systemd_unit.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "delivered_files.h"

namespace dedi::service {
namespace {

// Where InstallUnit and UninstallUnit put the unit and the sysusers file, and whether they then
// call systemd-sysusers and systemctl.
struct UnitLocation {
  std::filesystem::path unit_dir;
  std::filesystem::path sysusers_dir;
  bool tell_systemd;
};

// A set, non-empty THLWEB_SYSTEMD_DIR puts both files in that one directory and turns off every
// systemd call; an unset or empty variable gives the system directories.
UnitLocation Location() {
  const char* dir = std::getenv("THLWEB_SYSTEMD_DIR");
  if (dir && *dir) return {dir, dir, false};
  return {"/etc/systemd/system", "/etc/sysusers.d", true};
}

// std::system runs the command through the shell; any non-zero status, including a shell that
// could not be started, becomes an exception naming the command.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("'" + command + "' failed");
}

// Written whole or not at all.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  const std::filesystem::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the check lets a failure while flushing on close be caught as well.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  // The rename replaces any file already at `file`.
  std::filesystem::rename(temporary, file);
}

// Each search resumes after the inserted text, so a replacement that itself holds `from` is not
// replaced again: "a" to "aa" in "a" gives "aa" and stops.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The service user must be able to write its database and log.
void GiveFolderToServiceUser(const std::filesystem::path& folder) {
  // This runs after systemd-sysusers in InstallUnit; both a user and a group named kServiceUser
  // are required.
  const passwd* user = ::getpwnam(kServiceUser);
  const group* users = ::getgrnam(kServiceUser);
  if (!user || !users) throw std::runtime_error(std::string("systemd-sysusers made no user ") + kServiceUser);
  auto give = [&](const std::filesystem::path& path) {
    // lchown changes the owner of a symbolic link itself, not of what it points to.
    if (::lchown(path.c_str(), user->pw_uid, users->gr_gid) != 0)
      throw std::runtime_error("cannot give " + path.string() + " to the user " + kServiceUser);
  };
  give(folder);
  // The iterator yields only the folder's contents, which is why the folder itself is given first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) give(entry.path());
}

}  // namespace

// Every occurrence of each placeholder is replaced, the program's first, then the install
// folder's.
std::string UnitFileText(const std::filesystem::path& program, const std::string& install_folder) {
  std::string text = kDeliveredUnit;
  ReplaceAll(text, kDeliveredProgram, program.string());
  ReplaceAll(text, kDeliveredInstallFolder, install_folder);
  return text;
}

std::string InstallUnit(const std::filesystem::path& program, const std::string& install_folder) {
  if (install_folder.empty())
    throw std::runtime_error("the settings file names no install folder (Path=), so the service could write nowhere");
  // systemd would take a blank as the end of the path.
  if (install_folder.find_first_of(" \t\n\\\"'") != std::string::npos)
    throw std::runtime_error("the install folder " + install_folder + " must not hold blanks, quotes or backslashes");
  const UnitLocation where = Location();
  const std::filesystem::path unit = where.unit_dir / kUnitFileName;
  const std::filesystem::path sysusers = where.sysusers_dir / kSysusersFileName;
  // Only the sysusers directory is created; the unit directory must already exist.
  std::filesystem::create_directories(where.sysusers_dir);
  WriteFile(sysusers, kDeliveredSysusers);
  WriteFile(unit, UnitFileText(program, install_folder));
  // The user must exist before the folder can be given to it, and systemd reloads only once both
  // files are in place; enabling does not start the service.
  if (where.tell_systemd) {
    Run("systemd-sysusers " + sysusers.string());
    GiveFolderToServiceUser(install_folder);
    Run("systemctl daemon-reload");
    Run(std::string("systemctl enable ") + kUnitFileName);
  }
  return "Service installed successfully (" + unit.string() + ", user " + kServiceUser + ")";
}

std::string UninstallUnit() {
  const UnitLocation where = Location();
  const std::filesystem::path unit = where.unit_dir / kUnitFileName;
  // Without the unit file the uninstall stops here, before any systemd call or removal.
  if (!std::filesystem::exists(unit)) throw std::runtime_error("the service is not installed: no " + unit.string());
  // "--now" also stops a running service, and this runs while the unit file still exists.
  if (where.tell_systemd) Run(std::string("systemctl disable --now ") + kUnitFileName);
  std::filesystem::remove(unit);
  // The user stays, as systemd never removes one; its file goes with the unit.
  std::filesystem::remove(where.sysusers_dir / kSysusersFileName);
  // The reload comes after both files are gone, so systemd drops the unit.
  if (where.tell_systemd) Run("systemctl daemon-reload");
  return "Service uninstalled successfully";
}

}  // namespace dedi::service
