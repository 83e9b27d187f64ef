// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "login/thread_priority.h"

namespace dedi::service {

void LowerThisThreadsPriority() {
  // Best effort: a thread left at the normal priority still hashes correctly.
  (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

bool ThisThreadHasLowestPriority() { return ::GetThreadPriority(::GetCurrentThread()) == THREAD_PRIORITY_LOWEST; }

}  // namespace dedi::service
