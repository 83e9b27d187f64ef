// SPDX-License-Identifier: Apache-2.0
#include "program/service_host.h"

#include "dedi/device_registry.h"
#include "pages/pages.h"
#include "program/http_host.h"
#include "program/user_check.h"

namespace dedi::service {

// Members are built in declaration order, so state_ exists before dispatcher_ takes a reference to
// it; state_ is filled in by ServiceStart.
ServiceHost::ServiceHost(InstallFolder& folder, HostSettings settings, RegistryFactory make_registry)
    : folder_(folder),
      log_(folder),
      settings_(std::move(settings)),
      make_registry_(std::move(make_registry)),
      dispatcher_(state_, settings_.session_timeout, settings_.limits, settings_.allowed_hosts) {
  state_.folder = &folder_;
}

// Stops the HTTP server if ServiceStop has not already reset it.
ServiceHost::~ServiceHost() {
  if (http_) http_->Stop();
}

void ServiceHost::ServiceStart() {
  log_.LogDoing("Starting...");
  log_.LogDoing("Start stage 1");
  try {
    // The whole start holds the dispatcher lock, so a request that arrives once the server listens
    // waits until the registry and page frame are set.
    std::unique_lock guard(dispatcher_.Lock());  // requests wait until the service is complete
    state_.session_count = 0;
    state_.logged_in_count = 0;
    db_ = ConfigDb::Open(folder_.File(kDatabaseFileName));
    state_.db = &*db_;
    log_.LogDoing("Start stage 2");
    // The port is read from the database's configuration, so the database opens before the HTTP
    // server starts.
    state_.running_port = db_->ReadConfig().TCPport;
    http_ = std::make_unique<HttpHost>(dispatcher_, settings_.http);
    http_->Start(settings_.listen_address, state_.running_port);
    registry_ = make_registry_();
    state_.registry = registry_.get();
    log_.LogDoing("Start stage 3");
    state_.page_header = BuildPageHeader();
    state_.page_footer = BuildPageFooter();
    PrepareUserCheck();
  } catch (const std::exception& error) {
    log_.LogFailure("Start", error.what());
  }
}

void ServiceHost::ServiceStop() {
  log_.LogDoing("Stopping...");
  try {
    log_.LogDoing("Stop stage 1");
    // Listening stops first, then the sessions are dropped and the server destroyed; the registry
    // and database pointers in state_ are cleared under the lock before their objects are
    // released.
    if (http_) http_->Stop();
    dispatcher_.EndAllSessions();
    http_.reset();
    {
      std::lock_guard guard(dispatcher_.Lock());
      state_.registry = nullptr;
      registry_.reset();
    }
    log_.LogDoing("Stop stage 2");
    {
      std::lock_guard guard(dispatcher_.Lock());
      state_.db = nullptr;
      db_.reset();
    }
    log_.LogDoing("Stop stage 3");
    log_.LogDoing("Stop stage 4");
  } catch (const std::exception& error) {
    log_.LogFailure("Stop", error.what());
  }
}

// ServiceStop catches its own std::exception errors, so this catch mainly covers the log call.
void ServiceHost::ServiceShutdown() {
  try {
    log_.LogDoing("Shutdown");
    ServiceStop();
  } catch (const std::exception& error) {
    log_.LogFailure("Shutdown", error.what());
  }
}

}  // namespace dedi::service
