// SPDX-License-Identifier: Apache-2.0
// The service's parsing of outside input: a decoded request path as a device
// command (name, fields, integer fields), an image name, a session cookie.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/answer_forms.h"
#include "commands/command_path.h"
#include "http/html_escape.h"
#include "http/request_text.h"
#include "login/session_store.h"
#include "pages/file_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string path = dedi::service::DecodeRequestText(bytes);
  const auto call = dedi::service::ParseCommandPath(path);
  if (call.name.size() > path.size() || call.arguments.size() > path.size()) __builtin_trap();
  const auto fields = dedi::service::SplitFields(call.arguments);
  for (const auto& field : fields) {
    try {
      (void)dedi::service::IntegerField(field);
    } catch (const dedi::service::FieldConversionError&) {
    }
    (void)dedi::service::FormD(0, field);
  }
  (void)dedi::service::EscapeHtml(path);
  (void)dedi::service::IsPlainFileName(bytes);
  (void)dedi::service::SessionIdFromCookieHeader(bytes);
  return 0;
}
