// SPDX-License-Identifier: Apache-2.0
#include "member_guard.h"

#include <oleauto.h>

namespace dedi::com {
namespace {

// The message as a BSTR: no C++ allocation while a fault is being handled.
BSTR Widen(const char* text) {
  // With -1 as the length the count includes the terminating NUL: "abc" gives 4 and a 3-character
  // BSTR, while an empty message (1) or a failed conversion (0) gives nullptr, which
  // SetDescription and SysFreeString then receive.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 1) return nullptr;
  BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (wide) MultiByteToWideChar(CP_ACP, 0, text, -1, wide, length);
  return wide;
}

}  // namespace

HRESULT ReportEscapedFault(REFIID interface_id, const std::wstring& source, const char* message) noexcept {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(interface_id);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    BSTR description = Widen(message);
    create->SetDescription(description);
    SysFreeString(description);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  // E_UNEXPECTED is returned whether or not an error object could be created and set.
  return E_UNEXPECTED;
}

}  // namespace dedi::com
