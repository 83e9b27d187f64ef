// SPDX-License-Identifier: Apache-2.0
#include "pages/file_routes.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

#include "http/request_text.h"
#include "login/service_state.h"
#include "pages/pages.h"
#include "platform/service_log.h"

namespace dedi::service {
namespace {

constexpr std::size_t kImagePrefixLength = 5;  // "/img/"

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  std::array<char, 65536> buffer{};
  // The read of the final partial block fails at end of file, so the gcount() test keeps its bytes
  // from being dropped.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  // bad() marks a read error, as opposed to the end of file that ends every loop.
  if (in.bad()) return std::nullopt;
  return bytes;
}

WebAnswer FileAnswer(const WebRequest& request, const ServiceState& state, const std::filesystem::path& file,
                     const char* content_type) {
  auto bytes = ReadWholeFile(file);
  // A file that cannot be opened or read is answered with the 503 page, the same as a refused
  // name.
  if (!bytes) return UnavailableAnswer(request, state);
  WebAnswer answer;
  answer.body = std::move(*bytes);
  answer.content_type = content_type;
  return answer;
}

// Windows opens a device for these names in any folder, whatever follows
// the first dot and with blanks before it: "nul.jpg", "COM1 .jpg".
bool IsDeviceName(std::string_view name) {
  // With no dot, find gives npos and the whole name is the base; trailing blanks are trimmed, so
  // "COM1 .jpg" gives "com1", and a base of blanks only trims to empty.
  std::string base = LowerAscii(std::string(name.substr(0, name.find('.'))));
  base.erase(base.find_last_not_of(' ') + 1);
  if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" || base == "conout$")
    return true;
  if (!base.starts_with("com") && !base.starts_with("lpt")) return false;
  const std::string_view number = std::string_view(base).substr(3);
  // Exactly one digit or one superscript sign must follow "com" or "lpt", so "com10" is not taken
  // as a device name.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";  // superscript 1, 2, 3 in UTF-8
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  // The length 4 puts the NUL into the set searched for; a plain literal would end before it.
  return !name.empty() && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos && !IsDeviceName(name);
}

WebAnswer ImageRoute(const WebRequest& request, ServiceState& state) {
  // Lowercased before the check, so "/img/Logo.JPG" reads the file img/logo.jpg; substr throws for
  // a path shorter than the prefix.
  const std::string name = LowerAscii(request.path.substr(kImagePrefixLength));
  if (!IsPlainFileName(name)) return UnavailableAnswer(request, state);
  // Every image is answered as image/jpeg, whatever its extension.
  return FileAnswer(request, state, state.folder->File("img/" + name), "image/jpeg");
}

WebAnswer SampleRoute(const WebRequest& request, ServiceState& state) {
  return FileAnswer(request, state, state.folder->File("sample.htm"), "text/html");
}

WebAnswer UnavailableAnswer(const WebRequest& request, const ServiceState& state) {
  WebAnswer answer;
  answer.status = 503;
  answer.body = ErrorPage503("", request.local_addr, state.running_port);
  return answer;
}

}  // namespace dedi::service
