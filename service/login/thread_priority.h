// SPDX-License-Identifier: Apache-2.0
// The scheduling priority of the calling thread: one file per platform.
#pragma once

namespace dedi::service {

// Gives the calling thread the lowest priority a process may give its own
// threads without privileges (Linux: nice 19 for this thread alone; Windows:
// THREAD_PRIORITY_LOWEST). It cannot be raised again: for threads that only
// ever run work that may wait.
void LowerThisThreadsPriority();

// True once LowerThisThreadsPriority has run on the calling thread.
bool ThisThreadHasLowestPriority();

}  // namespace dedi::service
