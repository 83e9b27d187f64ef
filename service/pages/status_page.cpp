// SPDX-License-Identifier: Apache-2.0
// The status page: keys, sessions and the newest lines of the session log.
#include <algorithm>
#include <vector>

#include "dedi/device_registry.h"
#include "http/html_escape.h"
#include "login/service_state.h"
#include "pages/pages.h"

namespace dedi::service {
namespace {

// A page shows at most 100 session rows and 20 log lines. Sessions beyond the 100th are counted in
// one summary row.
constexpr std::size_t kSessionRowsShown = 100;
constexpr std::size_t kLogLinesShown = 20;

// Serial and version keep the registry's UTF-16 text and are escaped when written. state is
// already HTML, because StateText escapes it.
struct KeyRow {
  std::u16string serial;
  std::u16string version;
  std::string state;
};

// The first line of the error text, or "Ready".
std::string StateText(TclsHID& registry) {
  // When LastError() is nonzero, only the error text up to its first CR is shown. find returns
  // npos when there is no CR, and substr(0, npos) then keeps the whole text.
  if (registry.LastError() == 0) return "Ready";
  const std::u16string text = registry.Get_ErrDescr();
  return EscapeHtml(std::u16string_view(text).substr(0, text.find(u'\r')));
}

// Every key with its state; the registry's selection and error number, which
// belong to the clients, are put back afterwards.
std::vector<KeyRow> ReadKeys(TclsHID& registry) {
  // The selection and error number are saved first, because both SelectDevice and the enumeration
  // overwrite them. All serials are collected before any key is selected, so the status queries
  // run after the cursor walk has finished.
  const std::u16string selected = registry.Get_SelectedDevSerial();
  const auto last_error = registry.LastError();
  std::vector<KeyRow> keys;
  registry.GetFirstDevice();
  while (registry.LastError() == 0) {
    keys.push_back({registry.Get_CurrDevSerial(), registry.Get_CurrDevVer(), {}});
    registry.GetNextDevice();
  }
  for (KeyRow& key : keys) {
    registry.SelectDevice(key.serial);
    // If selecting a key fails, its status is not queried and the selection error itself becomes
    // the shown state.
    if (registry.LastError() == 0) registry.GetDeviceStatus();
    key.state = StateText(registry);
  }
  // Restores what the clients last had: the selected serial and the error number, in that order.
  // The explicit SetLastError comes last because SelectDevice sets its own error.
  registry.SelectDevice(selected);
  registry.SetLastError(last_error);
  return keys;
}

// A session with no serial, or with kNoSerial, shows "none". Otherwise the escaped serial is
// shown.
std::string BoundKey(const Session& session) {
  const std::u16string serial = session.Value(kSerialValue);
  if (serial.empty() || serial == kNoSerial) return "none";
  return EscapeHtml(serial);
}

// "<session id>@<address>" with the id cut to its first digits: enough to
// tell sessions apart, too few to take one over.
std::string ShortSessionLine(const std::string& line) {
  constexpr std::size_t kShownIdDigits = 8;
  const std::size_t at = line.find('@');
  // A line with no '@', or with '@' within the first 8 characters, is returned unchanged. For
  // example, "0123456789@host" has '@' at 10, so it becomes "01234567...@host".
  if (at == std::string::npos || at <= kShownIdDigits) return line;
  return line.substr(0, kShownIdDigits) + "..." + line.substr(at);
}

std::string IdleTime(const Session& session, SessionClock::time_point now) {
  // A last_used later than now would give negative seconds; it is shown as "0 s".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - session.last_used).count();
  return std::to_string(std::max<long long>(seconds, 0)) + " s";
}

}  // namespace

std::string StatusBody(TclsHID& registry, const ServiceState& state, SessionClock::time_point now) {
  Lines l;
  l(2, SectionTitle("Status"))
   (2, "<div align=\"center\">")
   (2, "<p><b><font face=\"Verdana\" size=\"2\">Keys</font></b></p>")
   (2, TableStart("keys"))
   (3, HeaderRow({"Serial", "Version", "State"}));
  for (const KeyRow& key : ReadKeys(registry))
    l(3, "<tr>" + Cell(EscapeHtml(key.serial)) + Cell(EscapeHtml(key.version)) + Cell(key.state) + "</tr>");
  l(2, "</table>");

  // The most recently used sessions first.
  std::vector<const Session*> sessions;
  state.sessions.ForEach([&sessions](const Session& session) { sessions.push_back(&session); });
  std::reverse(sessions.begin(), sessions.end());
  l(2, "<p><b><font face=\"Verdana\" size=\"2\">Sessions (" + std::to_string(sessions.size()) + ")</font></b></p>")
   (2, TableStart("sessions"))
   (3, HeaderRow({"User", "Address", "Bound key", "Idle"}));
  for (std::size_t i = 0; i < std::min(sessions.size(), kSessionRowsShown); ++i) {
    const Session& session = *sessions[i];
    const std::string user = session.LoggedIn() ? EscapeHtml(session.Value(kUserValue)) : "<i>not logged in</i>";
    l(3, "<tr>" + Cell(user) + Cell(EscapeHtml(session.remote_addr)) + Cell(BoundKey(session)) +
             Cell(IdleTime(session, now)) + "</tr>");
  }
  // For example, 130 sessions give 100 rows and "... and 30 more". The existing order makes the
  // hidden ones the least recently used.
  if (sessions.size() > kSessionRowsShown)
    l(3, "<tr><td colspan=\"4\"><font face=\"Verdana\" size=\"2\">... and " +
             std::to_string(sessions.size() - kSessionRowsShown) + " more, idle for longer</font></td></tr>");
  l(2, "</table>");

  const auto& log = state.session_log.Lines();
  l(2, "<p><b><font face=\"Verdana\" size=\"2\">Session log, newest first</font></b></p>")
   (2, "<pre id=\"session-log\">");
  // Reads the log from its end, index size-1-i, so the newest line comes first. Lines are written
  // with indent 0 because TABs inside <pre> would show on screen. Each line is shortened before it
  // is escaped.
  for (std::size_t i = 0; i < std::min(log.size(), kLogLinesShown); ++i) l(0, EscapeHtml(ShortSessionLine(log[log.size() - 1 - i])));
  l(2, "</pre>")
   (2, "</div>");
  return l.Take();
}

}  // namespace dedi::service
