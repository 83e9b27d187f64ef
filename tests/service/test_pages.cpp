// SPDX-License-Identifier: Apache-2.0
// Page texts, escaping, the error page and the file routes.
#include <gtest/gtest.h>

#include "http/html_escape.h"
#include "login/service_state.h"
#include "pages/file_routes.h"
#include "pages/pages.h"
#include "platform/config_db.h"
#include "platform/service_log.h"
#include "temp_folder.h"

namespace dedi::service {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Markup characters become named or numeric entities, and ASCII with no markup passes through
// unchanged.
TEST(HtmlEscape, MarkupAndNonAsciiBecomeEntities) {
  EXPECT_EQ(EscapeHtml(u"<script>alert('x')</script>"), "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
  EXPECT_EQ(EscapeHtml(u"a&b \"c\""), "a&amp;b &quot;c&quot;");
  EXPECT_EQ(EscapeHtml(u"9.2F"), "9.2F");
  // A non-ASCII character becomes a decimal entity of its code point.
  EXPECT_EQ(EscapeHtml(u"Dedi\u2122"), "Dedi&#8482;");
  // A surrogate pair is combined into one code point, so U+1F511 gives 128273 and not two
  // entities.
  EXPECT_EQ(EscapeHtml(u"\U0001F511"), "&#128273;");
  // A lone surrogate has no code point and becomes the replacement character, 65533.
  EXPECT_EQ(EscapeHtml(std::u16string(1, u'\xD800')), "&#65533;");  // a lone surrogate
  // The narrow-string overload writes the replacement for a control byte as a hex entity.
  EXPECT_EQ(EscapeHtml(std::string_view("a\x01z")), "a&#xFFFD;z");
}

// Every line of the header and footer ends in CRLF, including the last one.
TEST(Pages, FrameLinesEndInCrLfAndNameTheImagesAndLinks) {
  const std::string header = BuildPageHeader();
  const std::string footer = BuildPageFooter();
  for (const std::string* part : {&header, &footer}) {
    // Makes sure the substr below has at least two characters to take.
    ASSERT_GE(part->size(), 2u);
    EXPECT_EQ(part->substr(part->size() - 2), "\r\n");
    for (std::size_t i = part->find('\n'); i != std::string::npos; i = part->find('\n', i + 1))
      ASSERT_EQ((*part)[i - 1], '\r');
  }
  EXPECT_NE(header.find("content=\"en-us\""), std::string::npos);
  EXPECT_NE(header.find("charset=windows-1252"), std::string::npos);
  EXPECT_NE(header.find("bgcolor=\"#292349\""), std::string::npos);
  EXPECT_NE(header.find("id=\"Table_01\""), std::string::npos);
  EXPECT_NE(header.find("<a href=\"/cfg\"><img src=\"img/netpage_05.jpg\" width=\"133\" height=\"50\""),
            std::string::npos);
  EXPECT_NE(header.find("alt=\"Company main website \""), std::string::npos);
  EXPECT_NE(footer.find("bgcolor=\"#808080\""), std::string::npos);
  EXPECT_NE(footer.find("</html>"), std::string::npos);
}

// Only defined message numbers give a message. An undefined number, markup or an empty value gives
// none, so the page cannot echo the raw parameter.
TEST(Pages, MessagesExistOnlyForTheirNumbers) {
  EXPECT_STREQ(HomeMessage("0")->text, "Login Succeed!");
  EXPECT_STREQ(HomeMessage("0")->colour, "#00FF00");
  EXPECT_STREQ(HomeMessage("4")->text, "You are able to login only from local (lock server) computer!");
  EXPECT_STREQ(HomeMessage("3")->colour, "#FF0000");
  EXPECT_FALSE(HomeMessage("5"));
  EXPECT_FALSE(HomeMessage("<b>"));
  EXPECT_FALSE(HomeMessage(""));
  EXPECT_STREQ(ConfigMessage("3")->text,
               "Defualt port for web service has been changed!<br>to apply new port please restart the service.");
  EXPECT_FALSE(ConfigMessage("4"));
}

// ConfigBody fills session.form_token as a side effect, and the page embeds that same value in its
// hidden field.
TEST(Pages, ConfigurationPageShowsTheStoredValuesAndTheFormCheck) {
  Session session;
  const std::string page = ConfigBody(ServerConfig{9000, true}, session, std::string("1"));
  EXPECT_NE(page.find("name=\"Portnum\" size=\"6\" value=\"9000\""), std::string::npos);
  EXPECT_NE(page.find("name=\"remoteweb\" value=\"ON\" checked"), std::string::npos);
  // The error value "1" selects the invalid-port message shown in red.
  EXPECT_NE(page.find("Port value is not valid!"), std::string::npos);
  EXPECT_NE(page.find("FrontPage_Form1_Validator(theForm)"), std::string::npos);
  EXPECT_NE(page.find("name=\"PSK1\" size=\"20\" maxlength=\"16\" disabled"), std::string::npos);
  EXPECT_NE(page.find("value=\"savecfg\""), std::string::npos);
  ASSERT_EQ(session.form_token.size(), 32u);  // made for the page, carried by its form
  EXPECT_NE(page.find("name=\"token\" value=\"" + session.form_token + "\""), std::string::npos);
  // With RemoteWeb off and no error value, there is neither a " checked" attribute nor red message
  // text.
  const std::string unticked = ConfigBody(ServerConfig{8074, false}, session, std::nullopt);
  EXPECT_EQ(unticked.find(" checked"), std::string::npos);
  EXPECT_EQ(unticked.find("color=\"#FF0000\""), std::string::npos);
}

// One user carries a hash and the other has markup and a quote in its name, to check that hashes
// stay hidden and names are escaped inside attributes.
TEST(Pages, UsersPageEscapesNamesShowsNoHashAndTokensEveryForm) {
  Session session;
  const std::vector<UserRow> users = {{"admin", "$argon2id$secret-hash", true}, {"<b>eve\"", "", false}};
  const std::string page = UsersBody(users, session, std::string("5"));
  EXPECT_EQ(page.find("argon2"), std::string::npos);
  EXPECT_EQ(page.find("<b>eve"), std::string::npos);
  EXPECT_NE(page.find("value=\"&lt;b&gt;eve&quot;\""), std::string::npos);
  // Error value "5" selects the last-administrator message.
  EXPECT_NE(page.find("The last administrator can be neither removed nor demoted!"), std::string::npos);
  std::size_t forms = 0, tokens = 0;
  for (auto at = page.find("<form"); at != std::string::npos; at = page.find("<form", at + 1)) ++forms;
  const std::string token = "name=\"token\" value=\"" + session.form_token + "\"";
  for (auto at = page.find(token); at != std::string::npos; at = page.find(token, at + 1)) ++tokens;
  EXPECT_EQ(forms, 7u);  // three per user and the form that adds one
  // Every form carries the session's token.
  EXPECT_EQ(tokens, forms);
  EXPECT_FALSE(UsersMessage("8"));
}

// Lines end in CRLF except the last. The address line is built from the second and third
// arguments.
TEST(Pages, ErrorPageIsExact) {
  EXPECT_EQ(ErrorPage503("", "127.0.0.1", 8074),
            "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n"
            "<html><head>\r\n"
            "<title>503 Service Temporarily Unavailable</title>\r\n"
            "</head><body>\r\n"
            "<h1>Service Temporarily Unavailable</h1>\r\n"
            "The server is temporarily unable to service your request as the webcam has not yet taken any "
            "snapshots.  Please try again later.<p>\r\n"
            "<hr>\r\n"
            "<address> at 127.0.0.1 Port 8074</address>\r\n"
            "</body></html>");
}

// Dots inside a name are allowed. "..", any "..", slashes, backslashes, colons, an empty name and
// an embedded NUL are all refused.
TEST(FileRoutes, OnlyPlainFileNamesAreServed) {
  for (const char* name : {"netpage_01.jpg", "a.b.jpg", "x"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
  for (std::string name : {"../dbNetServer.db", "..\\x.jpg", "a/b.jpg", "c:x.jpg", "..", "x..y", ""})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  // Built with an explicit length of 3, so the NUL stays inside the string instead of ending it.
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
}

// Windows opens its devices under these names in any folder, with any extension.
TEST(FileRoutes, DeviceNamesOfWindowsAreNoFileNames) {
  // Matched in any letter case, with or without an extension, a trailing dot or a space before the
  // dot.
  for (const char* name : {"con", "nul", "aux", "prn", "com1", "com9", "lpt1", "lpt9", "NUL", "Com3", "con.jpg",
                           "nul.txt.jpg", "lpt1.", "aux .jpg", "conin$", "conout$.jpg"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  // These only look like device names: longer names, numbers outside 1 to 9, or the device name
  // used as an extension.
  for (const char* name : {"console.jpg", "com10.jpg", "com0x", "lpt.jpg", "nulls.jpg", "a.con", "icon.jpg", "prn_1.jpg"})
    EXPECT_TRUE(IsPlainFileName(name)) << name;
}

// Sets up an install folder inside a temporary folder. It holds an image under img/, a sample page
// and a file outside img/ for the path-escape cases.
class FileRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // settings.conf points Path at the temporary folder, so InstallFolder finds the files written
    // below.
    WriteFile(temp_ / "settings.conf", "Path=" + temp_.prefix() + "\n");
    std::filesystem::create_directories(temp_ / "img");
    WriteFile(temp_ / "img" / "netpage_01.jpg", "JPEG bytes");
    WriteFile(temp_ / "sample.htm", "<html>sample</html>");
    WriteFile(temp_ / "secret.txt", "secret");
    state_.folder = &folder_;
    // The running port appears in the address line of the 503 page.
    state_.running_port = 8074;
  }
  // Takes the route as a function pointer, so one helper can call both ImageRoute and SampleRoute.
  // Only the path and the local address are set, and the address shows up on the 503 page.
  WebAnswer Get(const std::string& path, WebAnswer (*route)(const WebRequest&, ServiceState&)) {
    WebRequest request;
    request.path = path;
    request.local_addr = "127.0.0.1";
    return route(request, state_);
  }

  // Declared before folder_ because members are initialized in declaration order and folder_ is
  // built from temp_ paths.
  TempFolder temp_;
  InstallFolder folder_{temp_ / "settings.conf", temp_ / "fallback.txt"};
  ServiceState state_;
};

// The file on disk is netpage_01.jpg, so image names are matched without regard to letter case.
TEST_F(FileRoutesTest, ImagesAreServedAsJpegWhateverTheLetterCase) {
  const WebAnswer image = Get("/img/NetPage_01.JPG", ImageRoute);
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.body, "JPEG bytes");
  EXPECT_EQ(image.content_type, "image/jpeg");
}

TEST_F(FileRoutesTest, RefusedOrMissingFilesGetThe503Page) {
  // Both kinds of parent-folder step, a missing file and an empty name all give the 503 page
  // rather than a file.
  for (const char* path : {"/img/../secret.txt", "/img/..\\secret.txt", "/img/missing.jpg", "/img/"}) {
    const WebAnswer answer = Get(path, ImageRoute);
    EXPECT_EQ(answer.status, 503) << path;
    EXPECT_NE(answer.body.find("<address> at 127.0.0.1 Port 8074</address>"), std::string::npos);
  }
}

TEST_F(FileRoutesTest, SampleIsServedForEveryPathThatStartsWithIt) {
  const WebAnswer sample = Get("/samplexyz", SampleRoute);
  EXPECT_EQ(sample.status, 200);
  EXPECT_EQ(sample.body, "<html>sample</html>");
  EXPECT_EQ(sample.content_type, "text/html");
  // With sample.htm gone, the sample route falls back to the 503 page.
  std::filesystem::remove(temp_ / "sample.htm");
  EXPECT_EQ(Get("/sample", SampleRoute).status, 503);
}

}  // namespace
}  // namespace dedi::service
