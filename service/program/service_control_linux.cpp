// SPDX-License-Identifier: Apache-2.0
#include <signal.h>

#include <filesystem>

#include "platform/systemd_unit.h"
#include "program/service_control.h"

namespace dedi::service {

// Blocks SIGTERM and SIGINT before the host creates threads, so every thread inherits the blocked
// mask and sigwait below is what receives the signal; the host is then stopped in order.
int RunInForeground(InstallFolder& folder, const RegistryFactory& make_registry) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);  // before any thread starts

  ServiceHost host(folder, HostSettings::From(ReadServiceSettings()), make_registry);
  host.ServiceStart();
  int received = 0;
  sigwait(&stop_signals, &received);
  host.ServiceStop();
  return 0;
}

int RunUnderServiceManager(InstallFolder& folder, const RegistryFactory& make_registry) {
  return RunInForeground(folder, make_registry);
}

// The unit gets this executable's resolved path and the install folder's service path.
std::string InstallService(InstallFolder& folder) {
  return InstallUnit(std::filesystem::canonical("/proc/self/exe"), folder.ExtractServicePath());
}
std::string UninstallService() { return UninstallUnit(); }

}  // namespace dedi::service
