// SPDX-License-Identifier: Apache-2.0
#include "login/service_state.h"

#include <stdexcept>

namespace dedi::service {

TclsHID& ServiceState::Registry() const {
  if (!registry) throw std::runtime_error("the device registry is not available");
  return *registry;
}

ConfigDb& ServiceState::Db() const {
  if (!db) throw std::runtime_error("the configuration database is not open");
  return *db;
}

void OnSessionStart(ServiceState& state, const Session& session) {
  ++state.session_count;
  state.session_log.SessionStarted(session.id, session.remote_addr);
}

void OnSessionEnd(ServiceState& state, const Session& session) {
  --state.session_count;
  // The logged-in count drops only for sessions that still had a user, matching the increment in
  // LogIn.
  if (!session.Value(kUserValue).empty()) --state.logged_in_count;
  ForgetSessionRows(state, session);
}

void ForgetSessionRows(ServiceState& state, const Session& session) {
  if (session.Value(kSerialValue) != kNoSerial) state.connections.ForgetSession(session.id);
}

void LogIn(ServiceState& state, Session& session, const std::u16string& user, bool program_client, LoginGrant grant) {
  // A login over a session that is already logged in leaves the count unchanged.
  if (session.Value(kUserValue).empty()) ++state.logged_in_count;
  session.grant = std::move(grant);
  session.values.clear();
  session.values[kUserValue] = user;
  if (program_client) session.values[kSerialValue] = kNoSerial;
}

void LogOut(ServiceState& state, Session& session) {
  // Count and rows are settled before values.clear(), since both read values the clear removes.
  if (!session.Value(kUserValue).empty()) --state.logged_in_count;
  ForgetSessionRows(state, session);
  session.values.clear();
  session.grant = {};
}

}  // namespace dedi::service
