// SPDX-License-Identifier: Apache-2.0
#include <ctime>

#include "platform/service_log.h"

namespace dedi::service {

// Local wall-clock time as "YYYY-MM-DD HH:MM:SS"; localtime_r fills a tm owned by this call, so
// concurrent callers share no buffer.
std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace dedi::service
