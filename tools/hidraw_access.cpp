// SPDX-License-Identifier: Apache-2.0
#include "hidraw_access.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace dedi::tools {
namespace {

// KEY=VALUE lines of a sysfs uevent file.
std::map<std::string, std::string> ReadUevent(const std::filesystem::path& path) {
  // A missing file gives an empty map, because getline fails at once. Lines without "=" are
  // skipped, and a repeated name keeps its last value.
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// HID_ID is BUS:VENDOR:PRODUCT, each in upper-case hexadecimal of 4 or 8 digits.
bool IsTarskKey(const std::string& hid_id) {
  // For example, an HID_ID ending in ":000003EB:00008ACA" matches the second suffix.
  for (const char* product : {"00008AC8", "00008ACA"}) {
    if (hid_id.ends_with(std::string(":000003EB:") + product)) return true;
  }
  return false;
}

}  // namespace

std::vector<InaccessibleKey> InaccessibleKeys() {
  std::vector<InaccessibleKey> keys;
  std::error_code error;
  // With the error_code form, a missing or unreadable /sys/class/hidraw yields no entries instead
  // of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    const auto uevent = ReadUevent(entry.path() / "device" / "uevent");
    const auto id = uevent.find("HID_ID");
    if (id == uevent.end() || !IsTarskKey(id->second)) continue;
    const std::string node = "/dev/" + entry.path().filename().string();
    // access() checks with the process's real user and group. Nodes that can be opened for reading
    // and writing are not reported.
    if (::access(node.c_str(), R_OK | W_OK) == 0) continue;
    const auto serial = uevent.find("HID_UNIQ");
    // The serial is left empty when uevent has no HID_UNIQ line.
    keys.push_back(InaccessibleKey{node, serial == uevent.end() ? std::string() : serial->second});
  }
  // Sorting by path as text makes the order independent of directory order; note that
  // "/dev/hidraw10" sorts before "/dev/hidraw2".
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.node < b.node; });
  return keys;
}

}  // namespace dedi::tools
