// SPDX-License-Identifier: Apache-2.0
// The members of _WSshell over the process's network client. Each clears its
// output, does its work, stores the result and returns S_OK: a failed request
// or a device error travels as the error number (ErrNo), never as an HRESULT.
#include <cstdint>
#include <string>

#include "bstr_text.h"
#include "member_guard.h"
#include "member_results.h"
#include "shell_object.h"
#include "shell_state.h"

namespace dedi::com {
namespace {

// The 32-bit build keeps only the low 16 bits of a port written (65616 is
// stored as 80); the 64-bit build stores the value whole.
constexpr bool kPortKeepsLow16Bits = sizeof(void*) == 4;

std::int32_t PortToStore(LONG value) {
  if constexpr (kPortKeepsLow16Bits) {
    // In the 32-bit build -1 becomes 65535 and 70000 becomes 4464; in the 64-bit build both pass
    // through unchanged.
    return static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu);
  }
  return static_cast<std::int32_t>(value);
}

// The shared member shapes, with the process's client handed to the call.
template <typename Call>
HRESULT TextResult(const ServerTypes& types, BSTR* Value, Call&& call) {
  // ShellOfProcess runs only inside the work, after TextMember has checked the output pointer, so
  // a null output returns E_POINTER without marking the client as used.
  return TextMember(types, Value, [&] { return call(ShellOfProcess()); });
}

template <typename Result, typename Call>
HRESULT NumberResult(const ServerTypes& types, Result* Value, Call&& call) {
  // Result is the member's own type, LONG or, for GetDataByte, unsigned char, where the cast keeps
  // the value modulo 256.
  return NumberMember(types, Value, [&] { return call(ShellOfProcess()); });
}

template <typename Call>
HRESULT Work(const ServerTypes& types, Call&& call) {
  // For members without output: an exception from the client becomes E_UNEXPECTED with an error
  // object, anything else S_OK.
  return GuardMember(types, [&] { call(ShellOfProcess()); });
}

}  // namespace

// ---- listing and selection ----------------------------------------------------

HRESULT TWSshell::GetFirstDevice() {
  // Has no output; its outcome is read back through get_ErrNo.
  return Work(types_, [](ShellClient& shell) { shell.GetFirstDevice(); });
}

// Every object reaches the one client of the process, so any listing position the client keeps is
// shared, and two objects listing at once move the same position.
HRESULT TWSshell::GetNextDevice() {
  return Work(types_, [](ShellClient& shell) { shell.GetNextDevice(); });
}

HRESULT TWSshell::GetDeviceCount(LONG* Value) {
  return NumberResult(types_, Value, [](ShellClient& shell) { return shell.GetDeviceCount(); });
}

HRESULT TWSshell::SelectDevice(BSTR SerialNo) {
  // The lambda captures by reference, which holds because Work runs it before the member returns.
  return Work(types_, [&](ShellClient& shell) { shell.SelectDevice(Text(SerialNo)); });
}

HRESULT TWSshell::GetDeviceReady() {
  return Work(types_, [](ShellClient& shell) { shell.GetDeviceReady(); });
}

HRESULT TWSshell::GetDeviceStatus() {
  return Work(types_, [](ShellClient& shell) { shell.GetDeviceStatus(); });
}

// ---- identity -------------------------------------------------------------------

HRESULT TWSshell::GetSerial(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.GetSerial(); });
}

HRESULT TWSshell::GetVersion(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.GetVersion(); });
}

HRESULT TWSshell::GetMemorySize(LONG* Value) {
  return NumberResult(types_, Value, [](ShellClient& shell) { return shell.GetMemorySize(); });
}

HRESULT TWSshell::GetMemorySizeEx(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.GetMemorySizeEx(); });
}

// ---- data ------------------------------------------------------------------------

HRESULT TWSshell::GetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) {
  // Start and DataLen go to the client as given, alongside the converted text arguments.
  return TextResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetDataBlockStr(Text(sVID), Text(sPWD), Start, DataLen);
  });
}

HRESULT TWSshell::SetDataBlockStr(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataBlockStr, BSTR defChar) {
  return Work(types_, [&](ShellClient& shell) {
    shell.SetDataBlockStr(Text(sVID), Text(sPWD), Start, DataLen,
                          Text(DataBlockStr), Text(defChar));
  });
}

HRESULT TWSshell::GetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetDataChar(Text(sVID), Text(sPWD), Index);
  });
}

HRESULT TWSshell::SetDataChar(BSTR sVID, BSTR sPWD, LONG Index, BSTR DataChar) {
  return Work(types_, [&](ShellClient& shell) {
    shell.SetDataChar(Text(sVID), Text(sPWD), Index, Text(DataChar));
  });
}

HRESULT TWSshell::GetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char* Value) {
  // The client's result reaches *Value through NumberMember's cast to unsigned char.
  return NumberResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetDataByte(Text(sVID), Text(sPWD), Address);
  });
}

HRESULT TWSshell::SetDataByte(BSTR sVID, BSTR sPWD, LONG Address, unsigned char DataByte) {
  return Work(types_, [&](ShellClient& shell) {
    shell.SetDataByte(Text(sVID), Text(sPWD), Address, DataByte);
  });
}

HRESULT TWSshell::GetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetDataHEXBlock(Text(sVID), Text(sPWD), Start, DataLen);
  });
}

HRESULT TWSshell::SetDataHEXBlock(BSTR sVID, BSTR sPWD, LONG Start, LONG DataLen, BSTR DataHEXBlock) {
  return Work(types_, [&](ShellClient& shell) {
    shell.SetDataHEXBlock(Text(sVID), Text(sPWD), Start, DataLen,
                          Text(DataHEXBlock));
  });
}

// ---- cryptography ------------------------------------------------------------------

HRESULT TWSshell::GetDecryption(BSTR sVID, BSTR sPWD, BSTR sCData, LONG Repetition, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetDecryption(Text(sVID), Text(sPWD), Text(sCData), Repetition);
  });
}

HRESULT TWSshell::GetEncryption(BSTR sVID, BSTR sPWD, BSTR sPData, LONG Repetition, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient& shell) {
    return shell.GetEncryption(Text(sVID), Text(sPWD), Text(sPData), Repetition);
  });
}

HRESULT TWSshell::GetPID(BSTR sVID, BSTR sPWD, BSTR* Value) {
  return TextResult(types_, Value,
              [&](ShellClient& shell) { return shell.GetPID(Text(sVID), Text(sPWD)); });
}

// ---- the four reserved slots: they keep the later members in place ------------

HRESULT TWSshell::Reserved205() { return E_NOTIMPL; }
// Each reserved slot returns E_NOTIMPL at once, outside the guard and without ShellOfProcess, so
// calling one never marks the client as used.
HRESULT TWSshell::Reserved206() { return E_NOTIMPL; }
HRESULT TWSshell::Reserved207() { return E_NOTIMPL; }
HRESULT TWSshell::Reserved210() { return E_NOTIMPL; }

// ---- local conversions: no request, error number unchanged -----------------------

HRESULT TWSshell::ConvStringToDelimiteredString(BSTR strCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  // The conversions are static members of ShellClient and ignore the client passed in, yet
  // TextResult still fetches it and so marks the client as used, keeping the DLL loaded.
  return TextResult(types_, Value, [&](ShellClient&) {
    return ShellClient::ConvStringToDelimiteredString(Text(strCnv), ALen, Text(DSep));
  });
}

HRESULT TWSshell::ConvDelimiteredStringToString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient&) {
    return ShellClient::ConvDelimiteredStringToString(Text(strDCnv), ALen, Text(DSep));
  });
}

HRESULT TWSshell::ConvStringToHEXString(BSTR strCnv, LONG ALen, BSTR HSep, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient&) {
    return ShellClient::ConvStringToHEXString(Text(strCnv), ALen, Text(HSep));
  });
}

HRESULT TWSshell::ConvHEXStringToString(BSTR strHCnv, LONG ALen, BSTR* Value) {
  // Unlike the other conversions this one takes no separator, only the hex text and ALen.
  return TextResult(types_, Value,
              [&](ShellClient&) { return ShellClient::ConvHEXStringToString(Text(strHCnv), ALen); });
}

HRESULT TWSshell::ConvDelimiteredStringToHEXString(BSTR strDCnv, LONG ALen, BSTR DSep, BSTR HSep, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient&) {
    return ShellClient::ConvDelimiteredStringToHEXString(Text(strDCnv), ALen, Text(DSep),
                                                         Text(HSep));
  });
}

HRESULT TWSshell::ConvHEXStringToDelimiteredString(BSTR strHCnv, LONG ALen, BSTR DSep, BSTR* Value) {
  return TextResult(types_, Value, [&](ShellClient&) {
    return ShellClient::ConvHEXStringToDelimiteredString(Text(strHCnv), ALen, Text(DSep));
  });
}

// ---- error and cached identity: nothing sent ----------------------------------------

HRESULT TWSshell::get_ErrNo(LONG* Value) {
  // Reading the error number is guarded like any member: a fault while reading returns
  // E_UNEXPECTED with an error object and leaves *Value as it was.
  return NumberResult(types_, Value, [](ShellClient& shell) { return shell.ErrNo(); });
}

HRESULT TWSshell::get_ErrDescr(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.ErrDescr(); });
}

HRESULT TWSshell::get_ErrDescrFA(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.ErrDescrFA(); });
}

HRESULT TWSshell::get_DeviceName(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.DeviceName(); });
}

HRESULT TWSshell::get_DeviceVer(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.DeviceVer(); });
}

HRESULT TWSshell::get_DeviceSerial(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.DeviceSerial(); });
}

// ---- the service's selection: the error number stays --------------------------------

HRESULT TWSshell::get_SelectedName(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.SelectedName(); });
}

HRESULT TWSshell::get_SelectedVer(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.SelectedVer(); });
}

HRESULT TWSshell::get_SelectedSerial(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.SelectedSerial(); });
}

// ---- session and settings ------------------------------------------------------------

HRESULT TWSshell::Login(BSTR Username, BSTR Password) {
  // The credentials go to the process's one client, so whatever session it keeps is shared by
  // every object.
  return Work(types_,
              [&](ShellClient& shell) { shell.Login(Text(Username), Text(Password)); });
}

HRESULT TWSshell::Logout() {
  return Work(types_, [](ShellClient& shell) { shell.Logout(); });
}

// get_Host and put_Host reach the same client, so a host set through one object is the host every
// object sees.
HRESULT TWSshell::get_Host(BSTR* Value) {
  return TextResult(types_, Value, [](ShellClient& shell) { return shell.Host(); });
}

HRESULT TWSshell::put_Host(BSTR Value) {
  return Work(types_, [&](ShellClient& shell) { shell.SetHost(Text(Value)); });
}

HRESULT TWSshell::get_Port(LONG* Value) {
  // Reads what the client holds, which after put_Port is the value PortToStore produced.
  return NumberResult(types_, Value, [](ShellClient& shell) { return shell.Port(); });
}

HRESULT TWSshell::put_Port(LONG Value) {
  // PortToStore runs before the client sees the value, so in a 32-bit build SetPort receives 4464
  // when 70000 is written.
  return Work(types_, [&](ShellClient& shell) { shell.SetPort(PortToStore(Value)); });
}

HRESULT TWSshell::init() {
  // Guarded like the others: only an exception from the client's init turns into an HRESULT other
  // than S_OK.
  return Work(types_, [](ShellClient& shell) { shell.init(); });
}

HRESULT TWSshell::put_PSK(BSTR Value) {
  // The key text is converted and handed to the client as it came.
  return Work(types_, [&](ShellClient& shell) { shell.SetPSK(Text(Value)); });
}

}  // namespace dedi::com
