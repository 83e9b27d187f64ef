// SPDX-License-Identifier: Apache-2.0
// The key library (LTarskHIDLock) for C++ callers: owned BSTRs, texts as
// std::u16string, and the registry held for the object's lifetime.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LTarskHIDLock.h"

namespace dedi::tools {

// A BSTR owned by this object; also usable as a result variable.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return text_; }
  BSTR* variable() { return &text_; }
  std::u16string str() const;

 private:
  BSTR text_ = nullptr;
};

struct ListedKey {
  std::u16string serial;  // dotted decimal
  std::u16string name;
  std::u16string version;
};

struct Credentials {
  std::u16string vid;
  std::u16string pwd;
};

// Calls _Init on construction and _Finalize on destruction. Every method
// leaves the library's error number for ErrorNumber() to read.
class KeyLibrary {
 public:
  KeyLibrary() { _Init(); }
  ~KeyLibrary() { _Finalize(); }
  KeyLibrary(const KeyLibrary&) = delete;
  KeyLibrary& operator=(const KeyLibrary&) = delete;

  unsigned ErrorNumber() const { return _Get_ErrNo(); }
  std::u16string ErrorText() const;

  std::vector<ListedKey> ListKeys();
  void Select(std::u16string_view serial);
  ListedKey Selected();

  std::u16string Serial();
  std::u16string BriefSerial();
  std::u16string Version();
  std::u16string MemorySizeText();
  void Ready() { _GetDeviceReady(); }
  void Status() { _GetDeviceStatus(); }
  std::u16string Pid(const Credentials& c);

  std::u16string ReadText(const Credentials& c, std::uint16_t start, std::uint16_t length);
  std::u16string ReadHex(const Credentials& c, std::uint16_t start, std::uint16_t length);
  void WriteText(const Credentials& c, std::uint16_t start, std::u16string_view data);
  void WriteHex(const Credentials& c, std::uint16_t start, std::u16string_view hex_digits);

  std::u16string Encrypt(const Credentials& c, std::u16string_view dotted_block, std::uint16_t repetition);
  std::u16string Decrypt(const Credentials& c, std::u16string_view dotted_block, std::uint16_t repetition);

  void SetSecret(std::u16string_view current, std::u16string_view next);
  void ClearSecret(std::u16string_view current);

  // The library's conversions (no key involved); empty when the text cannot
  // be converted.
  static std::u16string HexToDotted(std::u16string_view hex, std::uint16_t bytes);
  static std::u16string DottedToHex(std::u16string_view dotted, std::uint16_t bytes);
};

}  // namespace dedi::tools
