/*
 * Drops the calling thread to below-normal priority through its pseudo-handle.
 */
#include <windows.h>

#include "thread_priority.h"

namespace dedi::service {

void LowerThisThreadsPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace dedi::service
