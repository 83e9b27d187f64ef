// Lowers the CPU priority of the calling thread for the rest of its life:
// password hashes run on such threads, so that a flood of logins slows the
// logins and not the device traffic of the clients already logged in.
#pragma once

namespace dedi::service {

void LowerThisThreadsPriority();

}  // namespace dedi::service
