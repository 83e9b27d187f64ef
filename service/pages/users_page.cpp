// SPDX-License-Identifier: Apache-2.0
// The users page: every user with forms to set a password, set or clear the
// Admin flag and remove the user, and a form to add one. Passwords are never
// shown; every form carries the session's form token.
#include <array>

#include "http/html_escape.h"
#include "http/request_text.h"
#include "login/form_guard.h"
#include "pages/pages.h"
#include "platform/config_db.h"

namespace dedi::service {
namespace {

// A one-line form posting `action` for the user `name`, with `fields` before its button.
std::string UserForm(Session& session, const std::string& action, const std::string& escaped_name,
                     const std::string& fields, const std::string& button, const std::string& onsubmit = "") {
  // Every per-user form posts to /act with its action, the escaped name and the session's form
  // token. The class attribute repeats the action. An onsubmit attribute is added only when one is
  // given, and it must be a constant whose hash the page policy carries, such as
  // kRemoveUserOnSubmit.
  return "<form method=\"POST\" action=\"/act\" class=\"" + action + "\"" +
         (onsubmit.empty() ? "" : " onsubmit=\"" + onsubmit + "\"") + " style=\"margin: 0\">" +
         "<input type=\"hidden\" name=\"action\" value=\"" + action + "\">" +
         "<input type=\"hidden\" name=\"name\" value=\"" + escaped_name + "\">" + FormTokenField(session) + fields +
         "<input type=\"submit\" value=\"" + button + "\"></form>";
}

// The trailing space keeps the password box apart from the button that UserForm appends after it.
const char* kPasswordField = "<input type=\"password\" name=\"pwd\" size=\"14\" autocomplete=\"new-password\"> ";

}  // namespace

// In the order of the numbers the user actions redirect with (UsersErr).
std::optional<PageMessage> UsersMessage(const std::string& err) {
  // Checks the number itself instead of using PickMessage. Only a single character from '0' to '7'
  // indexes the array, so "8", "07" and "" give nullopt.
  static const std::array<PageMessage, 8> messages = {{
      {"Changes saved!", kMessageGreen},
      {"User name and password must not be empty!", kMessageRed},
      {"Unknown error occurred!", kMessageRed},
      {"This user already exists!", kMessageRed},
      {"No such user!", kMessageRed},
      {"The last administrator can be neither removed nor demoted!", kMessageRed},
      {"The user admin is always an administrator and cannot be removed!", kMessageRed},
      {"Too many passwords are being checked at once, please try again!", kMessageRed},
  }};
  if (err.size() != 1 || err[0] < '0' || err[0] > '7') return std::nullopt;
  return messages[static_cast<std::size_t>(err[0] - '0')];
}

std::string UsersBody(const std::vector<UserRow>& users, Session& session, const std::optional<std::string>& err) {
  Lines l;
  l(2, SectionTitle("Users"))
   (2, "<div align=\"center\">");
  if (err) {
    if (auto message = UsersMessage(*err)) l(2, MessageParagraph(*message));
  }
  l(2, TableStart("users"))
   (3, HeaderRow({"User", "Administrator", "New password", "Remove"}));
  for (const UserRow& user : users) {
    // The stored name is decoded, then escaped once. That same escaped text fills the data-user
    // attribute, the cell and every form's hidden name field.
    const std::string name = EscapeHtml(DecodeRequestText(user.Username));
    const std::string flag = user.Admin ? "yes " : "no ";
    // For an administrator the setadmin form carries no admin field and its button reads "Clear".
    // Otherwise it carries admin=ON and its button reads "Set".
    const std::string toggle = UserForm(session, "setadmin", name,
                                        user.Admin ? "" : "<input type=\"hidden\" name=\"admin\" value=\"ON\">",
                                        user.Admin ? "Clear" : "Set");
    // Each row has three separate forms: the Admin toggle, the password form and the remove form,
    // which asks for confirmation through kRemoveUserOnSubmit.
    l(3, "<tr data-user=\"" + name + "\">" + Cell(name) + Cell("<b>" + flag + "</b>" + toggle) +
             Cell(UserForm(session, "setpassword", name, kPasswordField, "Set password")) +
             Cell(UserForm(session, "deluser", name, "", "Remove", kRemoveUserOnSubmit)) + "</tr>");
  }
  // The add form posts name, pwd and the admin checkbox, which sends "ON" only when ticked,
  // together with action "adduser" and the form token.
  l(2, "</table>")
   (2, "<p><b><font face=\"Verdana\" size=\"2\">Add a user</font></b></p>")
   (2, "<form method=\"POST\" action=\"/act\" id=\"adduser\">")
   (2, "<table border=\"0\" width=\"70%\" cellpadding=\"3\">")
   (3, "<tr>" + LabelCell("User name") + "<td><input type=\"text\" name=\"name\" size=\"20\"></td></tr>")
   (3, "<tr>" + LabelCell("Password") +
           "<td><input type=\"password\" name=\"pwd\" size=\"20\" autocomplete=\"new-password\"></td></tr>")
   (3, "<tr>" + LabelCell("Administrator") + "<td><input type=\"checkbox\" name=\"admin\" value=\"ON\"></td></tr>")
   (3, "<tr><td colspan=\"2\" align=\"center\"><input type=\"submit\" value=\"Add user\" name=\"B1\"></td></tr>")
   (2, "</table>")
   (2, "<input type=\"hidden\" name=\"action\" value=\"adduser\">")
   (2, FormTokenField(session))
   (2, "</form>")
   (2, "</div>");
  return l.Take();
}

}  // namespace dedi::service
