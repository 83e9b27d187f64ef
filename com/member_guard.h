// The boundary of every automation member: a fault that escapes the core
// becomes E_UNEXPECTED with a COM error object (description: the fault's
// message, source: the ProgID); device errors never get here, they travel
// as the error number.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace dedi::com {

// Sets the thread's error object and returns E_UNEXPECTED.
HRESULT ReportEscapedFault(const std::wstring& source, const char* message) noexcept;

template <typename Body>
HRESULT GuardMember(const std::wstring& source, Body&& body) noexcept {
  try {
    body();
    return S_OK;
  } catch (const std::exception& fault) {
    return ReportEscapedFault(source, fault.what());
  } catch (...) {
    return ReportEscapedFault(source, "Unexpected fault");
  }
}

}  // namespace dedi::com
