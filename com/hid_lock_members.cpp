// SPDX-License-Identifier: Apache-2.0
// The members of _clsHIDLock: each clears its output, runs the core
// operation the native library exports under the same name (with the same
// gate and the same behaviour without a registry), stores the result and
// returns S_OK. Device failures travel as the error number (ErrNo), never
// as an HRESULT.
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "bstr_text.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/process_core.h"
#include "hid_lock_object.h"
#include "member_guard.h"
#include "member_results.h"

namespace dedi::com {
namespace {

using process::OnRegistry;
using process::OnSelectedKey;
using process::QueryRegistry;

// nullopt: the operation leaves its result unchanged, so the output stays NULL.
using MaybeText = std::optional<std::u16string>;

// Only GetDataByte uses it as a fallback, so a stored 255 and a read that did not run give the
// same Value.
constexpr std::uint8_t kNoByte = 255;  // GetDataByte's answer when it cannot read

// Longs arrive signed; the operations use their low bits.
std::uint16_t Low16(LONG value) { return static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu); }

}  // namespace

// ---- start, end, listing and selection ---------------------------------------

HRESULT TclsHIDLock::Init() {
  // Init and Finalize call process::Start and process::Stop directly, not through OnRegistry,
  // whose operations need a registry that exists.
  return GuardMember(types_, [] { process::Start(); });
}

HRESULT TclsHIDLock::Finalize() {
  return GuardMember(types_, [] { process::Stop(); });
}

HRESULT TclsHIDLock::GetFirstDevice() {
  // Listing, counting and SelectDevice go through OnRegistry rather than OnSelectedKey, so they
  // need a registry but no selected key.
  return GuardMember(types_, [] { OnRegistry([](TclsHID& core) { core.GetFirstDevice(); }); });
}

HRESULT TclsHIDLock::GetNextDevice() {
  return GuardMember(types_, [] { OnRegistry([](TclsHID& core) { core.GetNextDevice(); }); });
}

HRESULT TclsHIDLock::GetDeviceCount(LONG* Value) {
  return NumberMember(types_, Value, [] {
    return OnRegistry(std::uint16_t{0}, [](TclsHID& core) { return core.GetDeviceCount(); });
  });
}

HRESULT TclsHIDLock::SelectDevice(BSTR SerialNo) {
  // SelectDevice makes the selection, so it cannot sit behind the selection gate; the [&] capture
  // reaches SerialNo, and Text copies it before the call.
  return GuardMember(types_, [&] { OnRegistry([&](TclsHID& core) { core.SelectDevice(Text(SerialNo)); }); });
}

// ---- the selected key ----------------------------------------------------------

HRESULT TclsHIDLock::GetDeviceReady() {
  // From here on members go through OnSelectedKey, the selection gate, so they only reach the core
  // once a key has been selected.
  return GuardMember(types_, [] { OnSelectedKey([](TclsHID& core) { core.GetDeviceReady(); }); });
}

HRESULT TclsHIDLock::GetDeviceStatus() {
  // GetDeviceStatus, like GetDeviceReady, has no output; the member's HRESULT comes from
  // GuardMember, and device failures show up only in ErrNo.
  return GuardMember(types_, [] { OnSelectedKey([](TclsHID& core) { core.GetDeviceStatus(); }); });
}

HRESULT TclsHIDLock::GetSerial(BSTR* Value) {
  return TextMember(types_, Value, [] {
    // Wrapping core.GetSerial() in MaybeText gives the operation the same type as its MaybeText{}
    // fallback.
    return OnSelectedKey(MaybeText{}, [](TclsHID& core) { return MaybeText(core.GetSerial()); });
  });
}

HRESULT TclsHIDLock::GetBriefSerial(BSTR* Value) {
  return TextMember(types_, Value, [] {
    return OnSelectedKey(MaybeText{}, [](TclsHID& core) { return MaybeText(core.GetBriefSerial()); });
  });
}

HRESULT TclsHIDLock::GetVersion(BSTR* Value) {
  return TextMember(types_, Value, [] {
    return OnSelectedKey(MaybeText{}, [](TclsHID& core) { return MaybeText(core.GetVersion()); });
  });
}

HRESULT TclsHIDLock::GetMemorySize(LONG* Value) {
  return NumberMember(types_, Value, [] {
    // GetMemorySize's fallback is a std::uint16_t zero, the same as GetDeviceCount's.
    return OnSelectedKey(std::uint16_t{0}, [](TclsHID& core) { return core.GetMemorySize(); });
  });
}

HRESULT TclsHIDLock::GetMemorySizeEx(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return OnSelectedKey(MaybeText{}, [](TclsHID& core) { return core.GetMemorySizeEx(); }); });
}

HRESULT TclsHIDLock::GetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    return OnSelectedKey(MaybeText{}, [&](TclsHID& core) {
      // Start and DataLen go through Low16, which keeps the low 16 bits: -1 becomes 65535 and
      // 70000 becomes 4464, so out-of-range longs wrap instead of being refused.
      return core.GetDataBlockStr(Text(sVID), Text(sPWD), Low16(Start), Low16(DataLen));
    });
  });
}

HRESULT TclsHIDLock::SetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataBlockStr, BSTR defChar) {
  return GuardMember(types_, [&] {
    OnSelectedKey([&](TclsHID& core) {
      // Text copies each BSTR inside the inner lambda, so no copy is made when the gate stops the
      // call; a NULL defChar or DataBlockStr becomes empty text.
      core.SetDataBlockStr(Text(sVID), Text(sPWD), Low16(Start), Low16(DataLen), Text(DataBlockStr), Text(defChar));
    });
  });
}

HRESULT TclsHIDLock::GetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    return OnSelectedKey(
        MaybeText{}, [&](TclsHID& core) { return MaybeText(core.GetDataChar(Text(sVID), Text(sPWD), Low16(Index))); });
  });
}

HRESULT TclsHIDLock::SetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR DataChar) {
  return GuardMember(types_, [&] {
    // Index passes Low16 and DataChar is copied whole by Text; how many characters it holds is
    // left to the core.
    OnSelectedKey([&](TclsHID& core) { core.SetDataChar(Text(sVID), Text(sPWD), Low16(Index), Text(DataChar)); });
  });
}

HRESULT TclsHIDLock::GetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char* Value) {
  return NumberMember(types_, Value, [&] {
    // Value is a single byte here, and kNoByte is the fallback instead of zero.
    return OnSelectedKey(kNoByte,
                         [&](TclsHID& core) { return core.GetDataByte(Text(sVID), Text(sPWD), Low16(Address)); });
  });
}

HRESULT TclsHIDLock::SetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char DataByte) {
  return GuardMember(types_, [&] {
    // DataByte is already an unsigned char and goes through unchanged; only Address passes Low16.
    OnSelectedKey([&](TclsHID& core) { core.SetDataByte(Text(sVID), Text(sPWD), Low16(Address), DataByte); });
  });
}

HRESULT TclsHIDLock::GetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    return OnSelectedKey(MaybeText{}, [&](TclsHID& core) {
      return core.GetDataHexBlock(Text(sVID), Text(sPWD), Low16(Start), Low16(DataLen));
    });
  });
}

HRESULT TclsHIDLock::SetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataHEXBlock) {
  return GuardMember(types_, [&] {
    OnSelectedKey([&](TclsHID& core) {
      // DataHEXBlock is passed as copied text next to the Low16 start and length; the interface's
      // HEX spelling maps to the core's GetDataHexBlock and SetDataHexBlock.
      core.SetDataHexBlock(Text(sVID), Text(sPWD), Low16(Start), Low16(DataLen), Text(DataHEXBlock));
    });
  });
}

HRESULT TclsHIDLock::GetDecryption(BSTR sVID, BSTR sPWD, BSTR sCData, LONG Repetition, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    return OnSelectedKey(MaybeText{}, [&](TclsHID& core) {
      // Repetition also passes Low16, so 65537 arrives as 1 and 65536 as 0.
      return core.GetDecryption(Text(sVID), Text(sPWD), Text(sCData), Low16(Repetition));
    });
  });
}

HRESULT TclsHIDLock::GetEncryption(BSTR sVID, BSTR sPWD, BSTR sPData, LONG Repetition, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    return OnSelectedKey(MaybeText{}, [&](TclsHID& core) {
      return core.GetEncryption(Text(sVID), Text(sPWD), Text(sPData), Low16(Repetition));
    });
  });
}

HRESULT TclsHIDLock::GetPID(BSTR sVID, BSTR sPWD, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    // GetPID takes only sVID and sPWD, with no offset or length.
    return OnSelectedKey(MaybeText{}, [&](TclsHID& core) { return MaybeText(core.GetPid(Text(sVID), Text(sPWD))); });
  });
}

// The four reserved slots keep the members after them in place; nothing is
// behind them.
HRESULT TclsHIDLock::Reserved324() { return E_NOTIMPL; }
// Like Reserved324, these three return E_NOTIMPL straight away, without GuardMember.
HRESULT TclsHIDLock::Reserved325() { return E_NOTIMPL; }
HRESULT TclsHIDLock::Reserved326() { return E_NOTIMPL; }
HRESULT TclsHIDLock::Reserved327() { return E_NOTIMPL; }

HRESULT TclsHIDLock::SetSecret(BSTR CurrKey, BSTR NewKey) {
  // CurrKey comes first for both SetSecret and ClearSecret; both run behind the selection gate.
  return GuardMember(types_,
                     [&] { OnSelectedKey([&](TclsHID& core) { core.SetSecret(Text(CurrKey), Text(NewKey)); }); });
}

HRESULT TclsHIDLock::ClearSecret(BSTR CurrKey) {
  return GuardMember(types_, [&] { OnSelectedKey([&](TclsHID& core) { core.ClearSecret(Text(CurrKey)); }); });
}

// ---- conversions: no registry, no error number -------------------------------

HRESULT TclsHIDLock::ConvStringToDelimiteredString(BSTR strCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  // The dedi:: qualification is needed: inside a member, the unqualified name would find this
  // member of the same name, not the free conversion function.
  return TextMember(types_, Value,
                    [&] { return dedi::ConvStringToDelimiteredString(Text(strCnv), Low16(ALen), Text(DSep)); });
}

HRESULT TclsHIDLock::ConvDelimiteredStringToString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  return TextMember(types_, Value,
                    [&] { return dedi::ConvDelimiteredStringToString(Text(strDCnv), Low16(ALen), Text(DSep)); });
}

HRESULT TclsHIDLock::ConvStringToHEXString(BSTR strCnv, LONG ALen, BSTR HSep, BSTR* Value) {
  return TextMember(types_, Value,
                    [&] { return dedi::ConvStringToHEXString(Text(strCnv), Low16(ALen), Text(HSep)); });
}

HRESULT TclsHIDLock::ConvHEXStringToString(BSTR strHCnv, LONG ALen, BSTR* Value) {
  // ConvHEXStringToString takes no separator; like the others, ALen passes Low16 and NULL strings
  // arrive as empty text.
  return TextMember(types_, Value, [&] { return dedi::ConvHEXStringToString(Text(strHCnv), Low16(ALen)); });
}

HRESULT TclsHIDLock::ConvDelimiteredStringToHEXString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR HSep, BSTR* Value) {
  return TextMember(types_, Value, [&] {
    // Both separators, DSep and HSep, are passed on as copied texts in that order.
    return dedi::ConvDelimiteredStringToHexString(Text(strDCnv), Low16(ALen), Text(DSep), Text(HSep));
  });
}

HRESULT TclsHIDLock::ConvHEXStringToDelimiteredString(BSTR strHCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  return TextMember(types_, Value,
                    [&] { return dedi::ConvHexStringToDelimiteredString(Text(strHCnv), Low16(ALen), Text(DSep)); });
}

// ---- properties ------------------------------------------------------------------

HRESULT TclsHIDLock::get_ErrNo(LONG* Value) {
  // The number comes from process::ErrorNumber, not from the registry, and no gate stands before
  // it.
  return NumberMember(types_, Value, [] { return process::ErrorNumber(); });
}

HRESULT TclsHIDLock::get_ErrDescr(BSTR* Value) {
  // ErrDescr and ErrDescrFA look up the same number through ErrorTextEn and ErrorTextFa, both in
  // the Library table.
  return TextMember(types_, Value, [] { return ErrorTextEn(process::ErrorNumber(), ErrorTextTable::Library); });
}

HRESULT TclsHIDLock::get_ErrDescrFA(BSTR* Value) {
  return TextMember(types_, Value, [] { return ErrorTextFa(process::ErrorNumber(), ErrorTextTable::Library); });
}

HRESULT TclsHIDLock::get_DeviceName(BSTR* Value) {
  // Device and Selected properties use QueryRegistry, outside the selection gate: Device* read the
  // core's Curr* values, Selected* its Selected* values.
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_CurrDevName(); }); });
}

HRESULT TclsHIDLock::get_DeviceVer(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_CurrDevVer(); }); });
}

HRESULT TclsHIDLock::get_DeviceSerial(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_CurrDevSerial(); }); });
}

HRESULT TclsHIDLock::get_SelectedName(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_SelectedDevName(); }); });
}

HRESULT TclsHIDLock::get_SelectedVer(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_SelectedDevVer(); }); });
}

HRESULT TclsHIDLock::get_SelectedSerial(BSTR* Value) {
  return TextMember(types_, Value,
                    [] { return QueryRegistry([](TclsHID& c) { return c.Get_SelectedDevSerial(); }); });
}

}  // namespace dedi::com
