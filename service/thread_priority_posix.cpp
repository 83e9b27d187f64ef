#include <sys/resource.h>
#include <unistd.h>

#include "thread_priority.h"

namespace dedi::service {

// On Linux the nice value belongs to the thread. An unprivileged thread cannot
// raise it again, which is why only threads that end after their work lower it.
void LowerThisThreadsPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10); }

}  // namespace dedi::service
