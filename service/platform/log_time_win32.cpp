// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "platform/service_log.h"
#include "platform/win32_text.h"

namespace dedi::service {

// The user's short date and long time formats, as the log lines want them.
std::string LocalDateTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = L"";
  wchar_t time[128] = L"";
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return ToUtf8(date) + " " + ToUtf8(time);
}

}  // namespace dedi::service
