// SPDX-License-Identifier: Apache-2.0
// Configuration files kept in the tree, written once with a fixed record, a
// fixed draw of the scrambling key and fixed file passwords: every file
// already out there relies on the mask, the header text and the XML layout,
// which the tests built from the format's constants would follow into any
// change.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "config_files.h"
#include "keywright/file_io.h"
#include "keywright/working_config.h"

namespace keywright {
namespace {

using testing::TempFolder;

constexpr quint32 kKeyDrawSeed = 20261214;
const std::u16string kSupervisor = u"super-1";
const std::u16string kOperator = u"operator-1";

QString Golden(const char* name) { return QStringLiteral(KEYWRIGHT_GOLDEN_FOLDER "/") + QString::fromLatin1(name); }

// The record both files hold.
void FillKnownRecord(WorkingConfig& config) {
  config.SetVID(u"10.20.30.40");
  config.SetCurrPWD(u"111.108.100.0.0.0.0.0.0.0.0.0.0.0.0.0");
  config.SetAdminPWD(u"211.225.199.227.0.0.0.0.0.0.0.0.0.0.0.0");  // a Farsi password in windows-1256
  config.SetDevPWD(u"100.101.118.0.0.0.0.0.0.0.0.0.0.0.0.0");
  config.SetPID(u"7.8.9.10");
  config.SetMainKEY(u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16");
  config.SetEAT(u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1");
  std::u16string data;
  for (int i = 0; i < 400; ++i) data += QStringLiteral("%1").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper().toStdU16String();
  config.SetDataHEXStr(data);
}

void ExpectKnownRecord(const WorkingConfig& config) {
  StandaloneErrorNumber error;
  WorkingConfig known(error);
  FillKnownRecord(known);
  EXPECT_EQ(config.VID(), known.VID());
  EXPECT_EQ(config.CurrPWD(), known.CurrPWD());
  EXPECT_EQ(config.AdminPWD(), known.AdminPWD());
  EXPECT_EQ(config.DevPWD(), known.DevPWD());
  EXPECT_EQ(config.PID(), known.PID());
  EXPECT_EQ(config.MainKEY(), known.MainKEY());
  EXPECT_EQ(config.EAT(), known.EAT());
  EXPECT_EQ(config.DataHEXStr(), known.DataHEXStr());
}

class GoldenFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenFileTest, OpensToTheKnownRecord) {
  StandaloneErrorNumber error;
  WorkingConfig config(error);
  ASSERT_EQ(config.OpenConfigFile(Golden(GetParam()), kSupervisor), open_status::kSupervisor);
  ExpectKnownRecord(config);
}

TEST_P(GoldenFileTest, SavingTheKnownRecordGivesTheSameBytes) {
  StandaloneErrorNumber error;
  QRandomGenerator key_draw(kKeyDrawSeed);
  WorkingConfig config(error, key_draw);
  FillKnownRecord(config);
  const TempFolder folder;
  ASSERT_TRUE(config.SaveConfigFile(folder.Path(GetParam()), kSupervisor, kOperator));
  const auto golden = ReadWholeFile(Golden(GetParam()));
  ASSERT_TRUE(golden);
  EXPECT_EQ(folder.Read(GetParam()), *golden);
}

std::string TypeOf(const ::testing::TestParamInfo<const char*>& file) { return std::string(file.param).substr(6); }

INSTANTIATE_TEST_SUITE_P(Files, GoldenFileTest, ::testing::Values("known.XML", "known.TLC"), TypeOf);

TEST(GoldenTlcFile, OperatorPasswordOpensItForProgrammingOnly) {
  StandaloneErrorNumber error;
  WorkingConfig config(error);
  ASSERT_EQ(config.OpenConfigFile(Golden("known.TLC"), kOperator), open_status::kOperator);
  EXPECT_EQ(config.Record().AdminPWD, u"211.225.199.227.0.0.0.0.0.0.0.0.0.0.0.0");
  EXPECT_EQ(config.AdminPWD(), u"");
  EXPECT_EQ(config.OpenConfigFile(Golden("known.TLC"), u"wrong"), open_status::kRefused);
}

}  // namespace
}  // namespace keywright
