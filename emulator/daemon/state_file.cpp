// SPDX-License-Identifier: Apache-2.0
#include "state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dedi::emulator {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "dedi-emulator-state";
constexpr int kVersion = 1;

[[noreturn]] void Bad(const std::filesystem::path& path, const std::string& what) {
  throw std::invalid_argument(path.string() + ": " + what);
}

[[noreturn]] void Failed(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteAll(int fd, const std::string& text, const std::string& name) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failed("cannot write " + name);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::vector<SavedKey> LoadStateFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Bad(path, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  json document;
  try {
    document = json::parse(text.str());
  } catch (const json::exception& e) {
    Bad(path, std::string("not valid JSON: ") + e.what());
  }
  if (!document.is_object() || document.value("format", "") != kFormat || !document.contains("version") ||
      document["version"] != kVersion || !document.contains("keys") || !document["keys"].is_array()) {
    Bad(path, "not a dedi-emulator state file of version 1");
  }
  std::vector<SavedKey> keys;
  for (const json& entry : document["keys"]) {
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("plugged") || !entry["plugged"].is_boolean() ||
        !entry.contains("state")) {
      Bad(path, "each key needs exactly \"plugged\" (true or false) and \"state\"");
    }
    try {
      keys.push_back(SavedKey{KeyFirmware::FromJson(entry["state"].dump()).state(), entry["plugged"].get<bool>()});
    } catch (const std::invalid_argument& e) {
      Bad(path, e.what());
    }
  }
  return keys;
}

void SaveStateFile(const std::filesystem::path& path, const std::vector<HostedKeyState>& keys) {
  json list = json::array();
  for (const HostedKeyState& key : keys) {
    list.push_back({{"plugged", key.plugged}, {"state", json::parse(KeyFirmware(key.state).ToJson())}});
  }
  const std::string text = json{{"format", kFormat}, {"version", kVersion}, {"keys", list}}.dump(2) + "\n";

  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string name = path.filename().string();
  name.insert(0, 1, '.');
  name += ".XXXXXX";
  std::string temp = (folder / name).string();
  // mkstemp creates the file with mode 0600: the state holds the keys' secrets.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Failed("cannot create a temporary file in " + folder.string());
  bool closed = false;
  try {
    WriteAll(fd, text, temp);
    if (::fsync(fd) != 0) Failed("cannot flush " + temp);
    closed = true;
    if (::close(fd) != 0) Failed("cannot close " + temp);
  } catch (...) {
    if (!closed) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    Failed("cannot rename " + temp + " to " + path.string());
  }
  // The rename itself must reach the disk too.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace dedi::emulator
