// SPDX-License-Identifier: Apache-2.0
// Administrators-only file: created new with a protected DACL granting
// SYSTEM and the Administrators group alone, so that the folder's inherited
// rights (Users may read Program Files) do not apply.
#include <windows.h>
#include <sddl.h>

#include <stdexcept>
#include <string>

#include "platform/secret_file.h"
#include "platform/utf8_path.h"
#include "platform/win32_text.h"

namespace dedi::service {

void WriteSecretFile(const std::filesystem::path& path, std::string_view text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    throw std::runtime_error("cannot make the permissions of " + Utf8Text(path) + ": " +
                             SystemErrorText(GetLastError()));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot create " + Utf8Text(path) + ": " + SystemErrorText(error));
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  error = GetLastError();
  CloseHandle(file);
  if (!ok || written != text.size()) {
    DeleteFileW(path.c_str());
    throw std::runtime_error("cannot write " + Utf8Text(path) + ": " + SystemErrorText(error));
  }
}

}  // namespace dedi::service
