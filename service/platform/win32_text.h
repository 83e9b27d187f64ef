// SPDX-License-Identifier: Apache-2.0
// UTF-8 <-> UTF-16 for the Windows platform files: the service keeps UTF-8
// inside, Windows speaks UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace dedi::service {

// An empty view returns early, since a zero length would make the measuring call return 0 as a
// failure. The first call, with no buffer, only measures the UTF-8 length; the second fills a
// string of exactly that size.
inline std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The same measure-then-fill pattern, from UTF-8 to UTF-16.
inline std::wstring ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The system's text for a Windows error code.
inline std::string SystemErrorText(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, so the pointer's address is
  // passed in place of a buffer, and LocalFree releases it.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When no text is found, `text` stays null and length is 0, so only the code is shown.
  std::wstring message(text ? text : L"", length);
  LocalFree(text);
  // Trailing line breaks and blanks are trimmed so the code follows on the same line.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return ToUtf8(message) + " (" + std::to_string(code) + ")";
}

}  // namespace dedi::service
