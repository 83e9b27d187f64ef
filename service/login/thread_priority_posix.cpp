// SPDX-License-Identifier: Apache-2.0
#include <sys/resource.h>
#include <unistd.h>

#include "login/thread_priority.h"

namespace dedi::service {
namespace {

// On Linux a thread's nice value is its own, named by its thread id.
constexpr int kLowestNice = 19;

}  // namespace

void LowerThisThreadsPriority() {
  // Best effort: a thread left at the normal priority still hashes correctly.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLowestNice);
}

bool ThisThreadHasLowestPriority() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())) == kLowestNice;
}

}  // namespace dedi::service
