// SPDX-License-Identifier: Apache-2.0
#include "program/user_actions.h"

#include <functional>

#include "login/form_guard.h"
#include "login/service_state.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// The message numbers of "/users"; their texts are UsersMessage's (pages/users_page.cpp).
enum UsersErr {
  kSaved,
  kEmptyField,
  kUnknownError,
  kUserExists,
  kNoSuchUser,
  kLastAdministrator,
  kAdminStays,
  kBusy,
};

// Appended, not "text" + number: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
WebAnswer UsersRedirect(int err) {
  std::string location = "/users?err=";
  location += std::to_string(err);
  return WebAnswer::Redirect(location);
}

int ErrOf(UserChangeRefused::Reason reason) {
  using R = UserChangeRefused::Reason;
  switch (reason) {
    case R::Exists: return kUserExists;
    case R::NoSuchUser: return kNoSuchUser;
    case R::EmptyName: return kEmptyField;
    case R::LastAdministrator: return kLastAdministrator;
    case R::AdminIsAlwaysAdministrator: return kAdminStays;
  }
  return kUnknownError;
}

// Runs one change of the database and answers with its outcome.
WebAnswer Change(const std::function<void()>& change) {
  try {
    change();
    return UsersRedirect(kSaved);
  } catch (const UserChangeRefused& refused) {
    return UsersRedirect(ErrOf(refused.reason));
  } catch (const std::exception&) {
    return UsersRedirect(kUnknownError);
  }
}

// A change that hashes a password: outside the request lock, in a hash slot.
Routed HashingChange(ServiceState& state, std::function<void(ConfigDb&)> change) {
  return Routed([db = &state.Db(), gate = &state.hash_gate, change = std::move(change)] {
    WebAnswer answer = UsersRedirect(kBusy);
    gate->Run([&] { answer = Change([&] { change(*db); }); });
    return answer;
  });
}

}  // namespace

bool IsUserAction(const std::string& action) {
  return action == "adduser" || action == "setpassword" || action == "setadmin" || action == "deluser";
}

Routed UserAction(const WebRequest& request, Session& session, ServiceState& state) {
  if (session.Value(kUserValue) != u"admin") return WebAnswer::Redirect("/home?err=2");
  if (!IsSameSiteFormPost(request, session)) return ForbiddenAnswer();
  const std::string action = request.Param("action");
  const std::string name = request.Param("name");
  const std::string password = request.Param("pwd");
  const bool admin = request.Param("admin") == "ON";
  if (name.empty()) return UsersRedirect(kEmptyField);
  if (action == "adduser" || action == "setpassword") {
    if (password.empty()) return UsersRedirect(kEmptyField);
    if (action == "adduser")
      return HashingChange(state, [name, password, admin](ConfigDb& db) { db.AddUser(name, password, admin); });
    return HashingChange(state, [name, password](ConfigDb& db) { db.SetPassword(name, password); });
  }
  if (action == "setadmin") return Change([&] { state.Db().SetAdmin(name, admin); });
  // The administrator's own account keeps the pages reachable.
  if (IsAdminName(name)) return UsersRedirect(kAdminStays);
  return Change([&] { state.Db().RemoveUser(name); });
}

}  // namespace dedi::service
