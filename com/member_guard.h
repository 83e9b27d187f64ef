// SPDX-License-Identifier: Apache-2.0
// The boundary of every automation member: a fault that escapes the work
// becomes E_UNEXPECTED with a COM error object (description: the fault's
// message, source: the ProgID); device errors never get here, they travel
// as the error number.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "server_module.h"

namespace dedi::com {

// Sets the thread's error object for `interface_id` and returns E_UNEXPECTED.
HRESULT ReportEscapedFault(REFIID interface_id, const std::wstring& source, const char* message) noexcept;

template <typename Body>
HRESULT GuardMember(REFIID interface_id, const std::wstring& source, Body&& body) noexcept {
  try {
    body();
    return S_OK;
  } catch (const std::exception& fault) {
    return ReportEscapedFault(interface_id, source, fault.what());
  } catch (...) {
    return ReportEscapedFault(interface_id, source, "Unexpected fault");
  }
}

// For a member of this server's dual interface.
template <typename Body>
HRESULT GuardMember(const ServerTypes& types, Body&& body) noexcept {
  return GuardMember(types.interface_id, types.prog_id, std::forward<Body>(body));
}

}  // namespace dedi::com
