// SPDX-License-Identifier: Apache-2.0
// The service's life: the staged start (database, port, HTTP server, device
// registry, page frame) and stop, each stage marked in errlog.txt. A failed
// start is logged and leaves the process running without serving.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "login/service_state.h"
#include "platform/config_db.h"
#include "platform/service_log.h"
#include "platform/service_settings.h"
#include "program/request_dispatcher.h"

namespace dedi {
class TclsHID;
}

namespace dedi::service {

class HttpHost;

using RegistryFactory = std::function<std::unique_ptr<TclsHID>()>;

class ServiceHost {
 public:
  ServiceHost(InstallFolder& folder, HostSettings settings, RegistryFactory make_registry);
  ~ServiceHost();

  void ServiceStart();
  void ServiceStop();
  // The system is shutting down: logged, then the stop sequence.
  void ServiceShutdown();

  RequestDispatcher& Dispatcher() { return dispatcher_; }
  // The state is shared with the request threads: read it under Dispatcher().Lock().
  const ServiceState& State() const { return state_; }

 private:
  InstallFolder& folder_;
  ServiceLog log_;
  HostSettings settings_;
  RegistryFactory make_registry_;
  ServiceState state_;
  RequestDispatcher dispatcher_;
  std::optional<ConfigDb> db_;
  std::unique_ptr<TclsHID> registry_;
  std::unique_ptr<HttpHost> http_;
};

}  // namespace dedi::service
