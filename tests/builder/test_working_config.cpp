// SPDX-License-Identifier: Apache-2.0
// The working configuration: defaults, accessors under operator rights, and
// opening and saving configuration files with every status and error.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "config_files.h"
#include "keywright/config_document.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "keywright/tlc_scrambling.h"
#include "keywright/working_config.h"

namespace keywright {
namespace {

using testing::TempFolder;
using testing::Xml;

// Four dotted groups for the VID and sixteen for the admin password, the shapes the fields take.
const std::u16string kVid = u"10.20.30.40";
const std::u16string kAdmin = u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16";

// `last_error_` must stay declared before `config_`, because members are built in that order and
// `config_` is constructed from it.
class WorkingConfigTest : public ::testing::Test {
 protected:
  // A configuration with a value in every field.
  void FillEveryField(WorkingConfig& config) {
    config.SetVID(kVid);
    config.SetCurrPWD(LatinPassword(u"current"));
    config.SetAdminPWD(kAdmin);
    config.SetDevPWD(LatinPassword(u"developer"));
    config.SetPID(u"1.2.3.4");
    config.SetMainKEY(u"9.8.7.6.5.4.3.2.1.0.1.2.3.4.5.6");
    // 800 characters, the length the reset default has.
    config.SetDataHEXStr(std::u16string(800, u'A'));
    // 15 EAT values, so the three values of group six (indices 15 to 17) stay unset here.
    config.SetEAT(u"5.1.2.6.0.1.7.2.0.4.1.1.8.2.2");
  }

  StandaloneErrorNumber last_error_;
  WorkingConfig config_{last_error_};
  TempFolder folder_;
};

TEST_F(WorkingConfigTest, ResetConfigSetsEveryDefaultAndKeepsGroupSix) {
  FillEveryField(config_);
  // 18 values, so group six holds 7, 8 and 9 before the reset.
  config_.SetEAT(u"1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.7.8.9");
  config_.ResetConfig();
  const TokenDetail& r = config_.Record();
  EXPECT_EQ(r.VID, u"0.0.0.0");
  EXPECT_EQ(r.PID, u"0.0.0.0");
  for (const auto* text : {&r.CurrPWD, &r.AdminPWD, &r.DevPWD, &r.MainKEY})
    EXPECT_EQ(*text, u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  EXPECT_EQ(r.DataHEXStr.size(), 800u);
  // After the reset the data text holds only '2' and '0' characters.
  EXPECT_EQ(r.DataHEXStr.find_first_not_of(u"20"), std::u16string::npos);
  // The EAT text shows only the first 15 values, while indices 15 and 17 keep the 7 and 9 set
  // before the reset.
  EXPECT_EQ(config_.EAT(), u"4.2.2.4.2.2.4.2.2.4.2.2.4.2.2");
  EXPECT_EQ(r.EAT[15], 7);
  EXPECT_EQ(r.EAT[17], 9);
  EXPECT_FALSE(r.RWProtect);
}

TEST_F(WorkingConfigTest, WriteAccessorsCutTextsToTheFieldLengths) {
  config_.SetVID(u"111.222.333.444.555");
  config_.SetMainKEY(std::u16string(70, u'9'));
  config_.SetDataHEXStr(std::u16string(1000, u'F'));
  EXPECT_EQ(config_.VID(), u"111.222.333.444");
  EXPECT_EQ(config_.MainKEY().size(), 63u);
  EXPECT_EQ(config_.DataHEXStr().size(), 1000u);  // not bounded
}

TEST_F(WorkingConfigTest, EatTextTakesEighteenDottedValuesWithWrongOnesAsZero) {
  // 300 and "x" both read as 0, and missing values are filled with 0.
  config_.SetEAT(u"5.1.2.300.x.3");
  EXPECT_EQ(config_.EAT(), u"5.1.2.0.0.3.0.0.0.0.0.0.0.0.0");
  // A 19th value is ignored; the 18th lands in index 17.
  config_.SetEAT(u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19");
  EXPECT_EQ(config_.Record().EAT[17], 18);
}

TEST_F(WorkingConfigTest, XmlFileOpensWithoutPasswordAndLowerCaseExtension) {
  FillEveryField(config_);
  const TokenDetail saved = config_.Record();
  // Saving XML takes no passwords, and a successful save leaves error 0.
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("plain.xml"), u"", u""));
  EXPECT_EQ(last_error_.Get(), 0);

  config_.ResetConfig();
  // An XML file is opened as supervisor whatever password is given.
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("plain.xml"), u"anything"), open_status::kSupervisor);
  EXPECT_EQ(config_.Record(), saved);
}

TEST_F(WorkingConfigTest, TlcFileOpensWithEitherPasswordAndRemembersTheRightOnes) {
  FillEveryField(config_);
  const TokenDetail saved = config_.Record();
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("box.TLC"), u"super-16-chars!!", u"operator"));

  config_.ResetConfig();
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("box.TLC"), u"super-16-chars!!"), open_status::kSupervisor);
  EXPECT_EQ(config_.Record(), saved);
  EXPECT_EQ(config_.LoadedSuperPWD(), u"super-16-chars!!");
  EXPECT_EQ(config_.LoadedOperatorPWD(), u"operator");

  config_.ResetConfig();
  // Opening with the operator password gives operator rights and forgets the supervisor password.
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("box.TLC"), u"operator"), open_status::kOperator);
  EXPECT_EQ(config_.LoadedSuperPWD(), u"");
  EXPECT_EQ(config_.LoadedOperatorPWD(), u"operator");
  // Operator rights load the same record with only RWProtect set.
  TokenDetail hidden = saved;
  hidden.RWProtect = true;
  EXPECT_EQ(config_.Record(), hidden);
}

TEST_F(WorkingConfigTest, OperatorRightsHideEveryFieldAndIgnoreEveryWrite) {
  FillEveryField(config_);
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("box.tlc"), u"s", u"o"));
  ASSERT_EQ(config_.OpenConfigFile(folder_.Path("box.tlc"), u"o"), open_status::kOperator);
  const TokenDetail loaded = config_.Record();

  // Under operator rights each reader returns a default or empty text instead of the loaded value.
  EXPECT_EQ(config_.VID(), u"0.0.0.0");
  EXPECT_EQ(config_.PID(), u"0.0.0.0");
  EXPECT_EQ(config_.CurrPWD(), u"");
  EXPECT_EQ(config_.AdminPWD(), u"");
  EXPECT_EQ(config_.DevPWD(), u"");
  EXPECT_EQ(config_.MainKEY(), u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  EXPECT_EQ(config_.DataHEXStr(), std::u16string(800, u'0'));
  EXPECT_EQ(config_.EAT(), u"");

  // Under operator rights every setter is ignored, so the record still equals what was loaded.
  config_.SetVID(u"1.1.1.1");
  config_.SetCurrPWD(u"1");
  config_.SetAdminPWD(u"1");
  config_.SetDevPWD(u"1");
  config_.SetPID(u"1.1.1.1");
  config_.SetMainKEY(u"1");
  config_.SetDataHEXStr(u"FF");
  config_.SetEAT(u"9.9.9");
  EXPECT_EQ(config_.Record(), loaded);

  // ResetConfig clears RWProtect, so values are shown again.
  config_.ResetConfig();
  EXPECT_FALSE(config_.RWProtect());
  EXPECT_EQ(config_.VID(), u"0.0.0.0");
}

TEST_F(WorkingConfigTest, LongAndWidePasswordsMatchByTheirStoredBytes) {
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("wide.tlc"), u"\u0141bc", u"twenty-two-characters!"));
  // U+0141 is kept as its low byte 0x41 'A', and only 20 characters are stored.
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("wide.tlc"), u"Abc"), open_status::kSupervisor);
  // The 21 typed characters are also cut to 20, so they match the stored "twenty-two-character".
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("wide.tlc"), u"twenty-two-characters"), open_status::kOperator);
  EXPECT_EQ(config_.LoadedOperatorPWD(), u"twenty-two-character");
}

TEST_F(WorkingConfigTest, TwoSavesOfOneConfigurationDifferButOpenAlike) {
  FillEveryField(config_);
  const TokenDetail saved = config_.Record();
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("a.tlc"), u"s", u"o"));
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("b.tlc"), u"s", u"o"));
  // Two saves of the same record give different bytes, yet both open to that record.
  EXPECT_NE(folder_.Read("a.tlc"), folder_.Read("b.tlc"));
  for (const char* name : {"a.tlc", "b.tlc"}) {
    config_.ResetConfig();
    EXPECT_EQ(config_.OpenConfigFile(folder_.Path(name), u"s"), open_status::kSupervisor);
    EXPECT_EQ(config_.Record(), saved) << name;
  }
}

// One row of the open table: a file name, its contents, the password to try and the status
// expected.
struct OpenCase {
  const char* name;
  QByteArray contents;  // empty: no such file
  const char16_t* password;
  std::int8_t status;
};

// Scrambles with a fixed 80-byte key and the passwords "s" and "o", so the rows open with "s".
QByteArray Scrambled(const QByteArray& document) {
  const std::vector<std::uint8_t> key(80, 0x5C);
  const auto bytes = ScrambleConfig(
      std::span(reinterpret_cast<const std::uint8_t*>(document.constData()), static_cast<std::size_t>(document.size())),
      u"s", u"o", key);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

TEST_F(WorkingConfigTest, FailedOpensReportTheirStatusAndLoadNothing) {
  const QByteArray good = Xml("<VID VALUE=\"7.7.7.7\"/>");
  const OpenCase cases[] = {
      {"good.xml", good, u"", open_status::kSupervisor},
      {"wrong-password.tlc", Scrambled(good), u"x", open_status::kRefused},
      {"other-extension.txt", good, u"", open_status::kRefused},
      {"no-such-file.xml", {}, u"", open_status::kUnreadable},
      {"not-xml.xml", "just text", u"", open_status::kUnreadable},
      {"scrambled-not-xml.tlc", Scrambled("<broken"), u"s", open_status::kUnreadable},
      {"plain-xml.tlc", good, u"s", open_status::kNotScrambled},
      {"short.tlc", "tiny", u"s", open_status::kNotScrambled},
      {"other-version.xml", Xml("<VID VALUE=\"7.7.7.7\"/>", "", "09.0.0.1"), u"", open_status::kNotConfiguration},
      {"other-root.xml", "<CONFIG Version=\"09.0.0.0\"/>", u"", open_status::kNotConfiguration},
      {"other-version.tlc", Scrambled(Xml("", "", "9")), u"s", open_status::kNotConfiguration},
  };
  for (const auto& c : cases) {
    // Empty contents mean the file is never written, which gives the missing-file case.
    if (!c.contents.isEmpty()) {
      ASSERT_TRUE(folder_.Write(c.name, c.contents));
    }
    // Resets before each open so a value loaded by an earlier row cannot pass for this one.
    config_.ResetConfig();
    EXPECT_EQ(config_.OpenConfigFile(folder_.Path(c.name), c.password), c.status) << c.name;
    // Only a supervisor open loads the record; every failure leaves the default VID.
    EXPECT_EQ(config_.VID(), c.status == open_status::kSupervisor ? u"7.7.7.7" : u"0.0.0.0") << c.name;
  }
}

TEST_F(WorkingConfigTest, WrongPasswordForgetsTheLoadedPasswords) {
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("box.tlc"), u"s", u"o"));
  ASSERT_EQ(config_.OpenConfigFile(folder_.Path("box.tlc"), u"s"), open_status::kSupervisor);
  // A refused open clears both remembered passwords, not only the one that was tried.
  EXPECT_EQ(config_.OpenConfigFile(folder_.Path("box.tlc"), u"wrong"), open_status::kRefused);
  EXPECT_EQ(config_.LoadedSuperPWD(), u"");
  EXPECT_EQ(config_.LoadedOperatorPWD(), u"");
}

TEST_F(WorkingConfigTest, SaveToAnotherTypeFailsWith72AndWritesNothing) {
  EXPECT_FALSE(config_.SaveConfigFile(folder_.Path("config.txt"), u"s", u"o"));
  // Error 72 for an extension other than xml or tlc, and no file is created.
  EXPECT_EQ(last_error_.Get(), 72);
  EXPECT_TRUE(folder_.Entries().isEmpty());
}

TEST_F(WorkingConfigTest, SaveIntoAMissingFolderFailsWith74Or73) {
  EXPECT_FALSE(config_.SaveConfigFile(folder_.Path("missing/config.xml"), u"s", u"o"));
  // The error differs by type: 74 for XML and 73 for TLC into a missing folder.
  EXPECT_EQ(last_error_.Get(), 74);
  EXPECT_FALSE(config_.SaveConfigFile(folder_.Path("missing/config.tlc"), u"s", u"o"));
  EXPECT_EQ(last_error_.Get(), 73);
  // A later successful save sets the error back to 0.
  ASSERT_TRUE(config_.SaveConfigFile(folder_.Path("config.tlc"), u"s", u"o"));
  EXPECT_EQ(last_error_.Get(), 0);
}

// Lets the test's own writes fail past `bytes`, as a full disk would.
class FileSizeLimit {
 public:
  // Lowers only the soft size limit; SIGXFSZ is ignored so a write past the limit fails with an
  // error instead of ending the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the earlier limit and signal handler, so the limit lasts only for this object's
  // scope.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  // Not copyable, so the limit and handler are restored only once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

TEST_F(WorkingConfigTest, FailedSaveLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  for (const char* name : {"keep.xml", "keep.tlc"}) {
    ASSERT_TRUE(config_.SaveConfigFile(folder_.Path(name), u"s", u"o"));
    const QByteArray before = folder_.Read(name);
    // Filling every field makes the next save larger than the earlier file.
    FillEveryField(config_);
    {
      // Half the earlier size makes the new save fail partway; the inner block lifts the limit
      // before the file is read back.
      FileSizeLimit limit(static_cast<rlim_t>(before.size() / 2));
      EXPECT_FALSE(config_.SaveConfigFile(folder_.Path(name), u"s", u"o")) << name;
    }
    EXPECT_EQ(folder_.Read(name), before) << name;
    config_.ResetConfig();
  }
  // Only the two saved files remain, so no temporary file is left after the failed saves.
  EXPECT_EQ(folder_.Entries(), QStringList({"keep.tlc", "keep.xml"}));
}

}  // namespace
}  // namespace keywright
