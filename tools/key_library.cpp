// SPDX-License-Identifier: Apache-2.0
#include "key_library.h"

#include <new>

namespace dedi::tools {

Bstr::Bstr(std::u16string_view text) {
  // Empty text allocates nothing. Otherwise each UTF-16 unit is copied unchanged into a string of
  // the same length.
  if (text.empty()) return;
  text_ = SysAllocStringLen(nullptr, static_cast<unsigned int>(text.size()));
  if (!text_) throw std::bad_alloc();
  for (std::size_t i = 0; i < text.size(); ++i) text_[i] = static_cast<OLECHAR>(text[i]);
}

std::u16string Bstr::str() const {
  // The length comes from SysStringLen, so embedded zero characters survive the copy.
  const unsigned int length = SysStringLen(text_);
  std::u16string out(length, u'\0');
  for (unsigned int i = 0; i < length; ++i) out[i] = static_cast<char16_t>(text_[i]);
  return out;
}

std::u16string KeyLibrary::ErrorText() const {
  Bstr text;
  // Each getter in this file works the same way: a fresh Bstr's variable() goes to the library
  // call, and str() turns the result into a u16string.
  _Get_ErrDescr(text.variable());
  return text.str();
}

std::vector<ListedKey> KeyLibrary::ListKeys() {
  std::vector<ListedKey> keys;
  // Stops at the first nonzero _Get_ErrNo after a first or next call. The error left behind is the
  // one SelectKey reports when the list is empty.
  for (_GetFirstDevice(); _Get_ErrNo() == 0; _GetNextDevice()) {
    Bstr serial, name, version;
    _Get_CurrDevSerial(serial.variable());
    _Get_CurrDevName(name.variable());
    _Get_CurrDevVer(version.variable());
    keys.push_back({serial.str(), name.str(), version.str()});
  }
  return keys;
}

// The temporary Bstr lives until the end of the full expression, so its pointer stays valid for
// the whole call; the same holds for every call below.
void KeyLibrary::Select(std::u16string_view serial) { _SelectDevice(Bstr(serial).get()); }

ListedKey KeyLibrary::Selected() {
  Bstr serial, name, version;
  // Reads the selected key through its own accessors, independent of the enumeration cursor used
  // by ListKeys.
  _Get_SelectedDevSerial(serial.variable());
  _Get_SelectedDevName(name.variable());
  _Get_SelectedDevVer(version.variable());
  return {serial.str(), name.str(), version.str()};
}

std::u16string KeyLibrary::Serial() {
  Bstr out;
  _GetSerial(out.variable());
  return out.str();
}

std::u16string KeyLibrary::BriefSerial() {
  Bstr out;
  _GetBriefSerial(out.variable());
  return out.str();
}

std::u16string KeyLibrary::Version() {
  Bstr out;
  _GetVersion(out.variable());
  return out.str();
}

std::u16string KeyLibrary::MemorySizeText() {
  Bstr out;
  _GetMemorySizeEx(out.variable());
  return out.str();
}

std::u16string KeyLibrary::Pid(const Credentials& c) {
  Bstr out;
  _GetPid(out.variable(), Bstr(c.vid).get(), Bstr(c.pwd).get());
  return out.str();
}

std::u16string KeyLibrary::ReadText(const Credentials& c, std::uint16_t start, std::uint16_t length) {
  Bstr out;
  _GetDataBlockStr(out.variable(), Bstr(c.vid).get(), Bstr(c.pwd).get(), start, length);
  return out.str();
}

std::u16string KeyLibrary::ReadHex(const Credentials& c, std::uint16_t start, std::uint16_t length) {
  Bstr out;
  _GetDataHexBlock(out.variable(), Bstr(c.vid).get(), Bstr(c.pwd).get(), start, length);
  return out.str();
}

void KeyLibrary::WriteText(const Credentials& c, std::uint16_t start, std::u16string_view data) {
  // The length passed is the number of UTF-16 units. TextToWrite keeps each unit at or below 0xFF,
  // so this equals the number of bytes.
  _SetDataBlockStr(Bstr(c.vid).get(), Bstr(c.pwd).get(), start, static_cast<unsigned int>(data.size()),
                   Bstr(data).get(), nullptr);
}

void KeyLibrary::WriteHex(const Credentials& c, std::uint16_t start, std::u16string_view hex_digits) {
  // The byte count is half the digit count; CheckHexBytes guarantees an even count, so 8 digits
  // give 4 bytes.
  _SetDataHexBlock(Bstr(c.vid).get(), Bstr(c.pwd).get(), start, static_cast<unsigned int>(hex_digits.size() / 2),
                   Bstr(hex_digits).get());
}

std::u16string KeyLibrary::Encrypt(const Credentials& c, std::u16string_view dotted_block,
                                   std::uint16_t repetition) {
  Bstr out;
  _GetEncryption(out.variable(), Bstr(c.vid).get(), Bstr(c.pwd).get(), Bstr(dotted_block).get(), repetition);
  return out.str();
}

std::u16string KeyLibrary::Decrypt(const Credentials& c, std::u16string_view dotted_block,
                                   std::uint16_t repetition) {
  Bstr out;
  _GetDecryption(out.variable(), Bstr(c.vid).get(), Bstr(c.pwd).get(), Bstr(dotted_block).get(), repetition);
  return out.str();
}

void KeyLibrary::SetSecret(std::u16string_view current, std::u16string_view next) {
  _SetSecret(Bstr(current).get(), Bstr(next).get());
}

void KeyLibrary::ClearSecret(std::u16string_view current) { _ClearSecret(Bstr(current).get()); }

std::u16string KeyLibrary::HexToDotted(std::u16string_view hex, std::uint16_t bytes) {
  Bstr out;
  // Uses "." as the delimiter. For example, 32 hex digits with bytes set to 16 give 16 dotted
  // numbers, the form CheckBlock returns.
  _ConvHexStringToDelimiteredString(out.variable(), Bstr(hex).get(), bytes, Bstr(u".").get());
  return out.str();
}

std::u16string KeyLibrary::DottedToHex(std::u16string_view dotted, std::uint16_t bytes) {
  Bstr out;
  // The reverse conversion, also with "." as the delimiter; dedi-key uses it for the --hex output
  // of encrypt and decrypt.
  _ConvDelimiteredStringToHexString(out.variable(), Bstr(dotted).get(), bytes, Bstr(u".").get(), nullptr);
  return out.str();
}

}  // namespace dedi::tools
