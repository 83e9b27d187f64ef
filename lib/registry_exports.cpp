// SPDX-License-Identifier: Apache-2.0
// Exports that start and end the library, list and select keys and report
// errors.
#include "LTarskHIDLock.h"
#include "core_calls.h"
#include "boundary.h"

using dedi::TclsHID;
using namespace dedi::lib;

extern "C" {

// A fault while starting is kept as error 16 instead of reaching the C caller; SetErrorNumber
// stores it even when no registry exists.
void _Init(void) {
  try {
    dedi::process::Start();
  } catch (...) {
    SetErrorNumber(dedi::err::kUnknown);
  }
}

void _Finalize(void) { dedi::process::Stop(); }

// Reads the registry's last error, or the number kept while there is none: 0 before the first
// _Init, the registry's last value after _Finalize.
unsigned int _Get_ErrNo(void) { return ErrorNumber(); }

// The English text for whatever number is current, taken from the library's table of texts.
void _Get_ErrDescr(BSTR* result) {
  try {
    StoreText(result, dedi::ErrorTextEn(ErrorNumber(), dedi::ErrorTextTable::Library));
  } catch (...) {
    // The text is lost; the number stays readable.
  }
}

void _Get_ErrDescrFA(BSTR* result) {
  try {
    StoreText(result, dedi::ErrorTextFa(ErrorNumber(), dedi::ErrorTextTable::Library));
  } catch (...) {
    // The text is lost; the number stays readable.
  }
}

// Without a registry the answer is 0 and the error becomes 1; the 16-bit count widens to the
// unsigned result.
unsigned int _GetDeviceCount(void) {
  return OnRegistry(std::uint16_t{0}, [](TclsHID& core) { return core.GetDeviceCount(); });
}

void _GetFirstDevice(void) {
  OnRegistry([](TclsHID& core) { core.GetFirstDevice(); });
}

void _GetNextDevice(void) {
  OnRegistry([](TclsHID& core) { core.GetNextDevice(); });
}

// The caller's serial is read inside the guarded call, so a fault there also ends as error 16.
void _SelectDevice(BSTR SerialNo) {
  OnRegistry([&](TclsHID& core) { core.SelectDevice(ReadText(SerialNo)); });
}

// Unlike the enumeration calls, these text queries leave the error number alone and give empty
// text with no registry or on a fault.
void _Get_CurrDevName(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_CurrDevName(); }));
}

void _Get_CurrDevVer(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_CurrDevVer(); }));
}

void _Get_CurrDevSerial(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_CurrDevSerial(); }));
}

void _Get_SelectedDevName(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_SelectedDevName(); }));
}

void _Get_SelectedDevVer(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_SelectedDevVer(); }));
}

void _Get_SelectedDevSerial(BSTR* result) {
  StoreText(result, QueryRegistry([](TclsHID& core) { return core.Get_SelectedDevSerial(); }));
}

}  // extern "C"
