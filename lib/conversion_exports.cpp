// SPDX-License-Identifier: Apache-2.0
// The six text conversions. They need no registry and never touch the error
// number; a conversion that fails (or faults) leaves the result unchanged.
#include <cstdint>

#include "LTarskHIDLock.h"
#include "dedi/ConvertorUnit.h"
#include "boundary.h"

using namespace dedi::lib;

namespace {

template <typename Conversion>
void Convert(BSTR* result, Conversion&& convert) noexcept {
  try {
    StoreOptionalText(result, convert());
  } catch (...) {
    // Left unchanged, as for input the conversion cannot read.
  }
}

}  // namespace

extern "C" {

void _ConvStringToDelimiteredString(BSTR* result, BSTR strCnv, unsigned int ALen, BSTR DSep) {
  Convert(result, [&] { return dedi::ConvStringToDelimiteredString(ReadText(strCnv), Low16(ALen), ReadText(DSep)); });
}

void _ConvDelimiteredStringToString(BSTR* result, BSTR strDCnv, unsigned int ALen, BSTR DSep) {
  Convert(result, [&] { return dedi::ConvDelimiteredStringToString(ReadText(strDCnv), Low16(ALen), ReadText(DSep)); });
}

void _ConvHexStringToDelimiteredString(BSTR* result, BSTR strHCnv, unsigned int ALen, BSTR DSep) {
  Convert(result,
          [&] { return dedi::ConvHexStringToDelimiteredString(ReadText(strHCnv), Low16(ALen), ReadText(DSep)); });
}

void _ConvDelimiteredStringToHexString(BSTR* result, BSTR strDCnv, unsigned int ALen, BSTR DSep, BSTR HSep) {
  Convert(result, [&] {
    return dedi::ConvDelimiteredStringToHexString(ReadText(strDCnv), Low16(ALen), ReadText(DSep), ReadText(HSep));
  });
}

void _ConvStringToHEXString(BSTR* result, BSTR strCnv, unsigned int ALen, BSTR HSep) {
  Convert(result, [&] { return dedi::ConvStringToHEXString(ReadText(strCnv), Low16(ALen), ReadText(HSep)); });
}

void _ConvHEXStringToString(BSTR* result, BSTR strHCnv, unsigned int ALen) {
  Convert(result, [&] { return dedi::ConvHEXStringToString(ReadText(strHCnv), Low16(ALen)); });
}

}  // extern "C"
