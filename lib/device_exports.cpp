// SPDX-License-Identifier: Apache-2.0
// Exports that talk to the selected key: data memory, identity, status,
// block cipher and secret. Each is the core operation behind the gate.
#include <cstdint>

#include "LTarskHIDLock.h"
#include "core_calls.h"
#include "boundary.h"

using dedi::TclsHID;
using namespace dedi::lib;

namespace {

// Fallback of _GetDataByte when nothing is selected or a fault escapes the core operation.
constexpr std::uint8_t kNoByte = 255;

}  // namespace

extern "C" {

// The void exports report only through the error number: the wrapper runs the operation, returns a
// dummy 0 and drops it.
void _GetDeviceReady(void) {
  OnSelectedKey([](TclsHID& core) { core.GetDeviceReady(); });
}

void _GetDeviceStatus(void) {
  OnSelectedKey([](TclsHID& core) { core.GetDeviceStatus(); });
}

// The fallback's type makes the result 16-bit, so the value returned through unsigned int is
// zero-extended; 0 comes back when nothing is selected or the operation faults.
unsigned int _GetMemorySize(void) {
  return OnSelectedKey(std::uint16_t{0}, [](TclsHID& core) { return core.GetMemorySize(); });
}

// A nullopt from the core leaves the caller's variable as it was, and so does a missing selection,
// because the lambda never runs.
void _GetMemorySizeEx(BSTR* result) {
  OnSelectedKey([&](TclsHID& core) { StoreOptionalText(result, core.GetMemorySizeEx()); });
}

// StoreText stores even on failure, so the caller receives whatever text the core gives for that
// case.
void _GetSerial(BSTR* result) {
  OnSelectedKey([&](TclsHID& core) { StoreText(result, core.GetSerial()); });
}

void _GetBriefSerial(BSTR* result) {
  OnSelectedKey([&](TclsHID& core) { StoreText(result, core.GetBriefSerial()); });
}

void _GetVersion(BSTR* result) {
  OnSelectedKey([&](TclsHID& core) { StoreText(result, core.GetVersion()); });
}

void _GetPid(BSTR* result, BSTR sVID, BSTR sPWD) {
  OnSelectedKey([&](TclsHID& core) { StoreText(result, core.GetPid(ReadText(sVID), ReadText(sPWD))); });
}

// Only the low 16 bits of Address count: 0x10005 reads address 5.
unsigned int _GetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address) {
  return OnSelectedKey(kNoByte, [&](TclsHID& core) {
    return core.GetDataByte(ReadText(sVID), ReadText(sPWD), Low16(Address));
  });
}

// Address and byte are cut to their low bits, so DataByte 0x1FF writes 0xFF.
void _SetDataByte(BSTR sVID, BSTR sPWD, unsigned int Address, unsigned int DataByte) {
  OnSelectedKey([&](TclsHID& core) {
    core.SetDataByte(ReadText(sVID), ReadText(sPWD), Low16(Address), Low8(DataByte));
  });
}

void _GetDataChar(BSTR* result, BSTR sVID, BSTR sPWD, unsigned int Index) {
  OnSelectedKey([&](TclsHID& core) {
    StoreText(result, core.GetDataChar(ReadText(sVID), ReadText(sPWD), Low16(Index)));
  });
}

void _SetDataChar(BSTR sVID, BSTR sPWD, unsigned int Index, BSTR DataChar) {
  OnSelectedKey([&](TclsHID& core) {
    core.SetDataChar(ReadText(sVID), ReadText(sPWD), Low16(Index), ReadText(DataChar));
  });
}

// Start and DataLen are each masked to 16 bits before the core sees them; a failed read returns
// nullopt and leaves the result unchanged.
void _GetDataBlockStr(BSTR* result, BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen) {
  OnSelectedKey([&](TclsHID& core) {
    StoreOptionalText(result, core.GetDataBlockStr(ReadText(sVID), ReadText(sPWD), Low16(Start), Low16(DataLen)));
  });
}

void _SetDataBlockStr(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen, BSTR DataBlockStr,
                      BSTR defChar) {
  OnSelectedKey([&](TclsHID& core) {
    core.SetDataBlockStr(ReadText(sVID), ReadText(sPWD), Low16(Start), Low16(DataLen), ReadText(DataBlockStr),
                         ReadText(defChar));
  });
}

void _GetDataHexBlock(BSTR* result, BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen) {
  OnSelectedKey([&](TclsHID& core) {
    StoreOptionalText(result, core.GetDataHexBlock(ReadText(sVID), ReadText(sPWD), Low16(Start), Low16(DataLen)));
  });
}

void _SetDataHexBlock(BSTR sVID, BSTR sPWD, unsigned int Start, unsigned int DataLen, BSTR DataHEXBlock) {
  OnSelectedKey([&](TclsHID& core) {
    core.SetDataHexBlock(ReadText(sVID), ReadText(sPWD), Low16(Start), Low16(DataLen), ReadText(DataHEXBlock));
  });
}

// Repetition keeps its low 16 bits only, so 65536 arrives as 0.
void _GetEncryption(BSTR* result, BSTR sVID, BSTR sPWD, BSTR sPData, unsigned int Repetition) {
  OnSelectedKey([&](TclsHID& core) {
    StoreOptionalText(result,
                      core.GetEncryption(ReadText(sVID), ReadText(sPWD), ReadText(sPData), Low16(Repetition)));
  });
}

void _GetDecryption(BSTR* result, BSTR sVID, BSTR sPWD, BSTR sCData, unsigned int Repetition) {
  OnSelectedKey([&](TclsHID& core) {
    StoreOptionalText(result,
                      core.GetDecryption(ReadText(sVID), ReadText(sPWD), ReadText(sCData), Low16(Repetition)));
  });
}

// Both texts are copied on entry; the caller's BSTRs are neither changed nor freed.
void _SetSecret(BSTR CurrKey, BSTR NewKey) {
  OnSelectedKey([&](TclsHID& core) { core.SetSecret(ReadText(CurrKey), ReadText(NewKey)); });
}

void _ClearSecret(BSTR CurrKey) {
  OnSelectedKey([&](TclsHID& core) { core.ClearSecret(ReadText(CurrKey)); });
}

}  // extern "C"
