// SPDX-License-Identifier: Apache-2.0
// The service's registry key may hold a secret (TLSCertificatePfxPassword),
// so only SYSTEM and the Administrators may read it, not the Users whom
// HKEY_LOCAL_MACHINE\Software lets read its subkeys.
#pragma once

#include <windows.h>

namespace dedi::service {

// The key's access list, in SDDL: protected from inheritance, full control
// for SYSTEM and the Administrators, for the key and its subkeys.
inline constexpr const wchar_t* kSettingsKeyAccess = L"D:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)";

// Gives `key` (opened with WRITE_DAC) that access list; throws
// std::runtime_error when it cannot.
void ProtectSettingsKey(HKEY key);

}  // namespace dedi::service
