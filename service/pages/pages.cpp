// SPDX-License-Identifier: Apache-2.0
#include "pages/pages.h"

#include <array>
#include <cstdio>

#include "dedi/device_registry.h"
#include "http/html_escape.h"
#include "login/form_guard.h"
#include "login/service_state.h"
#include "pages/page_parts.h"
#include "platform/config_db.h"

#ifndef DEDI_VERSION
#error "DEDI_VERSION must name the product version"
#endif

namespace dedi::service {
namespace {

// The line break ErrorPage503 puts between its lines; it is the same CR LF that Lines ends every
// line with on the other pages.
constexpr const char* kCrLf = "\r\n";

}  // namespace

// Maps the home page's err parameter to a message through PickMessage: "0" is the only green
// (success) entry and "1" to "4" are red. Any other text gives nullopt, and HomeBody then shows no
// message row.
std::optional<PageMessage> HomeMessage(const std::string& err) {
  static const std::array<PageMessage, 5> messages = {{
      {"Login Succeed!", kMessageGreen},
      {"Session timeout!", kMessageRed},
      {"Please login first!", kMessageRed},
      {"Username or Password is incorrect!", kMessageRed},
      {"You are able to login only from local (lock server) computer!", kMessageRed},
  }};
  return PickMessage(messages, err);
}

// Uses the same scheme for the configuration page: "0" is the green success text, and "1" to "3"
// are shown in red. The last entry holds a <br> and is placed into the page as markup, so it must
// stay constant text.
std::optional<PageMessage> ConfigMessage(const std::string& err) {
  static const std::array<PageMessage, 4> messages = {{
      {"Configuration changed successfully!", kMessageGreen},
      {"Port value is not valid!", kMessageRed},
      {"Unknown error occurred!", kMessageRed},
      {"Defualt port for web service has been changed!<br>to apply new port please restart the service.", kMessageRed},
  }};
  return PickMessage(messages, err);
}

// Emits the opening half of every page: html, head, body, the outer 650-pixel table, the banner
// and the row of navigation images. It stops inside an open td so that a page body lands in that
// cell. BuildPageFooter closes exactly the td, tr, table, div, body and html left open here, so a
// change to the nesting on one side needs the same change on the other.
std::string BuildPageHeader() {
  // Builds one navigation cell from constant arguments, which is why nothing is escaped. The
  // widths passed below add up to the banner's 650 pixels (131 + 132 + 128 + 133 + 126 = 650), so
  // the row lines up under the image.
  auto nav = [](const char* image, int width, const char* alt, const std::string& target) {
    return std::string("<td><a href=\"") + target + "\"><img src=\"img/" + image + "\" width=\"" +
           std::to_string(width) + "\" height=\"50\" border=\"0\" alt=\"" + alt + "\"></a></td>";
  };
  Lines l;
  l(0, "<html>")
   (0, "<head>")
   (0, "<meta http-equiv=\"Content-Language\" content=\"en-us\">")
   (0, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">")
   (0, "<title>Web Server for TarskHIDLock sharing</title>")
   (0, "</head>")
   (0, "<body bgcolor=\"#292349\">")
   (0, "<div align=\"center\">")
   (0, "<table border=\"0\" width=\"650\" bgcolor=\"#FFFFFF\" cellpadding=\"0\" cellspacing=\"0\" "
       "style=\"border-collapse: collapse\">")
   (1, "<tr>")
   (2, "<td>")
   (2, "<table id=\"Table_01\" width=\"650\" height=\"180\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">")
   (3, "<tr>")
   (4, "<td colspan=\"5\"><img src=\"img/netpage_01.jpg\" width=\"650\" height=\"130\" alt=\"\"></td>")
   (3, "</tr>")
   (3, "<tr>")
   (4, nav("netpage_02.jpg", 131, "Home", "/home"))
   (4, nav("netpage_03.jpg", 132, "Status", "/status"))
   (4, nav("netpage_04.jpg", 128, "Users management", "/users"))
   (4, nav("netpage_05.jpg", 133, "Configuration", "/cfg"))
   (4, nav("netpage_06.jpg", 126, "Company main website ", kMakerWebsite))
   (3, "</tr>")
   (2, "</table>")
   (2, "</td>")
   (1, "</tr>")
   (1, "<tr>")
   (2, "<td>");
  return l.Take();
}

// Closes the cell and row that BuildPageHeader left open, then adds the grey version row.
// DEDI_VERSION is joined to the neighbouring literals at compile time, and the #error above stops
// the build if it is not defined.
std::string BuildPageFooter() {
  Lines l;
  l(2, "</td>")
   (1, "</tr>")
   (1, "<tr>")
   (2, "<td bgcolor=\"#808080\">")
   (2, "<p align=\"center\"><font face=\"Verdana\" size=\"2\" color=\"#FFFFFF\">THLwebService - "
       "Web Server for TarskHIDLock sharing, version " DEDI_VERSION "</font></p></td>")
   (1, "</tr>")
   (0, "</table>")
   (0, "</div>")
   (0, "</body>")
   (0, "</html>");
  return l.Take();
}

std::string HomeBody(TclsHID& registry, const ServiceState& state, const Session& session,
                     const std::optional<std::string>& err) {
  const std::string count = std::to_string(registry.GetDeviceCount());
  std::string serials;
  // Walks the registry's device cursor. GetFirstDevice and GetNextDevice move it, and the loop
  // ends at the first call that leaves LastError() nonzero. With no device attached, serials stays
  // empty.
  registry.GetFirstDevice();
  while (registry.LastError() == 0) {
    // Serial and version come from the device, so both are escaped before they reach the page.
    // Each device adds one "serial(version)<br>" entry to the same cell.
    serials += EscapeHtml(registry.Get_CurrDevSerial()) + "(" + EscapeHtml(registry.Get_CurrDevVer()) + ")<br>";
    registry.GetNextDevice();
  }
  const std::string selected = EscapeHtml(registry.Get_SelectedDevSerial());
  // For example, a session_count of 5 and a logged_in_count of 2 give "All: 5 / logged in: 2".
  const std::string clients =
      "All: " + std::to_string(state.session_count) + " / logged in: " + std::to_string(state.logged_in_count);
  // The value goes inside <b> without escaping, so callers pass only escaped or numeric text.
  auto row = [](const std::string& label, const std::string& value) {
    return "<tr>" + LabelCell(label) + "<td><b>" + value + "</b></td></tr>";
  };

  Lines l;
  l(2, "<form method=\"POST\" action=\"/act\">")
   (2, SectionTitle("Home"))
   (2, "<div align=\"center\">")
   (2, "<table border=\"1\" width=\"70%\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse\">")
   (3, row("Connected devices count:", count))
   (3, row("serial:", serials))
   (3, row("Last selected device serial:", selected))
   (3, row("Connected clients count:", clients))
   (3, "<tr><td colspan=\"2\">&nbsp;</td></tr>")
   (2, "</table>")
   (2, "</div>")
   (2, "<div align=\"center\">")
   (2, "<table border=\"0\" width=\"70%\" bgcolor=\"#FFFFCC\" cellpadding=\"3\">");
  // Only a session whose user value is exactly "admin" gets the logout form. Every other session,
  // whether logged in or not, sees the login fields.
  if (session.Value(kUserValue) != u"admin") {
    l(3, "<tr><td colspan=\"2\"><font face=\"Verdana\" size=\"2\">Please login by administrator user to more "
         "options!</font></td></tr>")
     (3, "<tr><td align=\"right\"><font face=\"Verdana\" size=\"2\">Username</font></td>"
         "<td><input type=\"text\" name=\"usr\" size=\"20\"></td></tr>")
     (3, "<tr><td align=\"right\"><font face=\"Verdana\" size=\"2\">Password</font></td>"
         "<td><input type=\"password\" name=\"pwd\" size=\"20\"></td></tr>");
    // The message row appears only in the login branch, and only when the err parameter is present
    // and is a number HomeMessage knows.
    if (err) {
      if (auto message = HomeMessage(*err)) l(3, "<tr><td colspan=\"2\">" + MessageParagraph(*message) + "</td></tr>");
    }
    // The hidden action field tells the POST handler at /act what to do: "login" here and "logout"
    // in the other branch.
    l(3, "<tr><td colspan=\"2\" align=\"center\"><input type=\"submit\" value=\"Login\" name=\"B1\">"
         "<input type=\"hidden\" name=\"action\" value=\"login\"></td></tr>");
  } else {
    l(3, "<tr><td align=\"center\"><font face=\"Verdana\" size=\"2\">You are logged in as administrator."
         "</font></td></tr>")
     (3, "<tr><td align=\"center\"><input type=\"submit\" value=\"Logout\" name=\"B1\">"
         "<input type=\"hidden\" name=\"action\" value=\"logout\"></td></tr>");
  }
  l(2, "</table>")
   (2, "</div>")
   (2, "</form>");
  return l.Take();
}

// The text returned here is both placed between the script tags by ConfigBody and hashed by
// PageContentSecurityPolicy, so the two stay byte-for-byte equal only while both take it from this
// function. The check requires PSK1 to equal PSK2, and the port to be non-empty and made only of
// digits and '-'. The parsed value must also be above 1 and below 65536. For example, "80" passes,
// while "-5" passes the character check but fails the range.
std::string ConfigFormCheckScript() {
  Lines l;
  l(2, "function FrontPage_Form1_Validator(theForm)")
   (2, "{")
   (3, "if (theForm.PSK1.value != theForm.PSK2.value)")
   (3, "{")
   (4, "alert(\"Preshared key and confirmation is not equal!\");")
   (4, "return (false);")
   (3, "}")
   (3, "var port = theForm.Portnum.value;")
   (3, "if (port == \"\")")
   (3, "{")
   (4, "alert(\"Please enter a value for the \\\"TCP/IP Port\\\" field.\");")
   (4, "theForm.Portnum.focus();")
   (4, "return (false);")
   (3, "}")
   (3, "for (var i = 0; i < port.length; i++)")
   (3, "{")
   (4, "if (\"0123456789-\".indexOf(port.charAt(i)) == -1)")
   (4, "{")
   (5, "alert(\"Please enter only digit characters in the \\\"TCP/IP Port\\\" field.\");")
   (5, "theForm.Portnum.focus();")
   (5, "return (false);")
   (4, "}")
   (3, "}")
   (3, "var value = parseInt(port, 10);")
   (3, "if (!(value > 1 && value < 65536))")
   (3, "{")
   (4, "alert(\"Please enter a value greater than \\\"1\\\" and less than \\\"65536\\\" in the "
       "\\\"TCP/IP Port\\\" field.\");")
   (4, "theForm.Portnum.focus();")
   (4, "return (false);")
   (3, "}")
   (3, "return (true);")
   (2, "}");
  // As the page lays it out: from the end of the opening tag's line to the
  // indentation of the closing tag.
  return "\r\n" + l.Take() + "\t\t";
}

// Renders the configuration form pre-filled from config. The onsubmit attribute is exactly
// kConfigFormOnSubmit, whose hash is in the page policy; any other text there would not run in the
// browser.
std::string ConfigBody(const ServerConfig& config, Session& session, const std::optional<std::string>& err) {
  Lines l;
  // The script element has no extra whitespace of its own: ConfigFormCheckScript already returns
  // the leading CR LF and trailing TABs that the hash covers.
  l(2, "<script type=\"text/javascript\">" + ConfigFormCheckScript() + "</script>")
   (2, SectionTitle("General Configuration"))
   (2, "<form method=\"POST\" action=\"/act\" onsubmit=\"" + std::string(kConfigFormOnSubmit) + "\" "
       "name=\"FrontPage_Form1\" id=\"FrontPage_Form1\">")
   (2, "<div align=\"center\">")
   (2, "<table border=\"0\" width=\"70%\" cellpadding=\"3\">")
   (3, "<tr><td colspan=\"2\">&nbsp;</td></tr>")
   (3, "<tr>" + LabelCell("Permit admin to login from remote PC") +
           "<td><input type=\"checkbox\" name=\"remoteweb\" value=\"ON\"" + (config.RemoteWeb ? " checked" : "") +
           "></td></tr>")
   (3, "<tr>" + LabelCell("TCP/IP Port for server") + "<td><input type=\"text\" name=\"Portnum\" size=\"6\" value=\"" +
           std::to_string(config.TCPport) + "\"> <i>1~65535</i></td></tr>")
   (3, "<tr>" + LabelCell("Pre-shared key for clients*") +
           "<td><input type=\"password\" name=\"PSK1\" size=\"20\" maxlength=\"16\" disabled></td></tr>")
   (3, "<tr>" + LabelCell("Pre-shared key for confirmation") +
           "<td><input type=\"password\" name=\"PSK2\" size=\"20\" disabled></td></tr>")
   (3, "<tr><td colspan=\"2\">&nbsp;</td></tr>");
  // As on the home page, an absent or unknown err shows no message row.
  if (err) {
    if (auto message = ConfigMessage(*err)) l(3, "<tr><td colspan=\"2\">" + MessageParagraph(*message) + "</td></tr>");
  }
  // Both PSK inputs are disabled, and browsers do not submit disabled controls, so a save posts
  // only remoteweb, Portnum, action and the form token.
  l(3, "<tr><td colspan=\"2\" align=\"center\"><input type=\"submit\" value=\"Save settings\" name=\"B1\"></td></tr>")
   (3, "<tr><td colspan=\"2\">&nbsp;</td></tr>")
   (3, "<tr><td colspan=\"2\"><i><font face=\"Verdana\" size=\"1\">* PSK should be 16 digits number! (disabled in "
       "&#946;eta version)</font></i></td></tr>")
   (2, "</table>")
   (2, "</div>")
   (2, "<input type=\"hidden\" name=\"action\" value=\"savecfg\">")
   (2, FormTokenField(session))
   (2, "</form>");
  return l.Take();
}

// Returns a body holding only the form's opening tag and a spacer paragraph.
std::string TemplateBody() {
  Lines l;
  l(2, "<form method=\"POST\" action=\"/act\">")(2, "<p>&nbsp;</p>");
  return l.Take();
}

// Builds a fixed 503 document with CR LF line ends. server_software and local_addr are escaped,
// the port is written as a number, and kReason fills both the title and the heading.
std::string ErrorPage503(const std::string& server_software, const std::string& local_addr, int port) {
  static constexpr const char* kReason = "Service Temporarily Unavailable";
  return std::string("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">") + kCrLf + "<html><head>" + kCrLf +
         "<title>503 " + kReason + "</title>" + kCrLf + "</head><body>" + kCrLf + "<h1>" + kReason + "</h1>" + kCrLf +
         "The server is temporarily unable to service your request as the webcam has not yet taken any "
         "snapshots.  Please try again later.<p>" +
         kCrLf + "<hr>" + kCrLf + "<address>" + EscapeHtml(server_software) + " at " + EscapeHtml(local_addr) +
         " Port " + std::to_string(port) + "</address>" + kCrLf + "</body></html>";
}

}  // namespace dedi::service
