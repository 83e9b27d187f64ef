// SPDX-License-Identifier: Apache-2.0
// What the request handlers share: the device registry, the database, the
// sessions, the counters, the page frame, the connection table and the
// session log. Only touched while the dispatcher's lock is held, except the
// hash gate and the database, which guard themselves and are also used by the
// parts of a request that run outside the lock (password hashes).
#pragma once

#include <chrono>
#include <string>

#include "login/connection_table.h"
#include "login/hash_gate.h"
#include "login/session_store.h"

namespace dedi {
class TclsHID;
}

namespace dedi::service {

class ConfigDb;
class InstallFolder;

struct ServiceState {
  TclsHID* registry = nullptr;    // set once the registry exists
  ConfigDb* db = nullptr;         // set once the database is open
  InstallFolder* folder = nullptr;
  int running_port = 0;
  std::string page_header;
  std::string page_footer;
  std::u16string shared_user_value;  // set_userpwd / get_userpwd, one for the whole service
  int session_count = 0;
  int logged_in_count = 0;
  SessionStore sessions{std::chrono::milliseconds(600000)};
  ConnectionTable connections;
  SessionLog session_log;
  HashGate hash_gate;

  TclsHID& Registry() const;
  ConfigDb& Db() const;
};

// Session bookkeeping shared by the session events and the login actions.
void OnSessionStart(ServiceState& state, const Session& session);
void OnSessionEnd(ServiceState& state, const Session& session);
// Clears the session's connection rows when it had selected a key.
void ForgetSessionRows(ServiceState& state, const Session& session);
// A successful login: values cleared, then usr (and serial "0.0.0.0" for
// programs); it lasts while `grant` holds.
void LogIn(ServiceState& state, Session& session, const std::u16string& user, bool program_client,
           LoginGrant grant = {});
void LogOut(ServiceState& state, Session& session);

}  // namespace dedi::service
