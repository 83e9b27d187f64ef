// SPDX-License-Identifier: Apache-2.0
// Paths to and from the UTF-8 text the service keeps inside. A narrow
// std::string is read in the ANSI code page on Windows, so the conversions
// go through char8_t.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dedi::service {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dedi::service
