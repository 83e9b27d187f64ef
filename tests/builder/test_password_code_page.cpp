// SPDX-License-Identifier: Apache-2.0
// Passwords typed on a Persian keyboard: the Farsi edition stores the bytes
// the Windows tool stored, whose conversion to windows-1256 used Windows'
// best fit (Farsi yeh as the Arabic yeh, Arabic-Indic digits as digits,
// Arabic presentation forms as their letters, fullwidth ASCII as ASCII);
// every other character the code page lacks is refused.
#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <ostream>

#include "keywright/dotted_text.h"

namespace keywright {
namespace {

const PasswordCodePage& Arabic() {
  static const PasswordCodePage code_page("windows-1256");
  return code_page;
}

struct TypedCase {
  const char* name;
  const char16_t* typed;
  const char* code_page;
  const char16_t* dotted;  // nullptr: refused
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class TypedPasswordTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedPasswordTest, BytesOrRefusal) {
  const TypedCase& c = GetParam();
  const auto dotted = PasswordToDotted(c.typed, PasswordCodePage(c.code_page));
  if (!c.dotted) {
    EXPECT_FALSE(dotted) << QString::fromStdU16String(*dotted).toStdString();
    return;
  }
  ASSERT_TRUE(dotted);
  EXPECT_EQ(QString::fromStdU16String(*dotted).toStdString(), QString::fromStdU16String(c.dotted).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Keyboards, TypedPasswordTest,
    ::testing::Values(
        // keheh, lam, Farsi yeh, dal, meem: the keheh is in the code page (0x98) and stays so
        TypedCase{"FarsiYeh", u"\u06A9\u0644\u06CC\u062F\u0645", "windows-1256", u"152.225.237.207.227.0.0.0.0.0.0.0.0.0.0.0"},
        TypedCase{"ArabicYeh", u"\u06A9\u0644\u064A\u062F\u0645", "windows-1256", u"152.225.237.207.227.0.0.0.0.0.0.0.0.0.0.0"},
        TypedCase{"ArabicIndicDigits", u"\u0661\u0662\u0663", "windows-1256", u"49.50.51.0.0.0.0.0.0.0.0.0.0.0.0.0"},
        TypedCase{"AllArabicIndicDigits", u"\u0660\u0669", "windows-1256", u"48.57.0.0.0.0.0.0.0.0.0.0.0.0.0.0"},
        TypedCase{"PersianDigitsRefused", u"\u06F1\u06F2\u06F3", "windows-1256", nullptr},
        TypedCase{"FullwidthAscii", u"\uFF01\uFF21\uFF5A\uFF5E", "windows-1256", u"33.65.122.126.0.0.0.0.0.0.0.0.0.0.0.0"},
        // beh initial, heh medial, kaf final, yeh isolated: their letters
        TypedCase{"PresentationForms", u"\uFE91\uFEEC\uFEDA\uFEF1", "windows-1256", u"200.229.223.237.0.0.0.0.0.0.0.0.0.0.0.0"},
        TypedCase{"PersianLettersForms", u"\uFB58\uFB8F\uFB94\uFB7B\uFB8A", "windows-1256", u"129.152.144.141.142.0.0.0.0.0.0.0.0.0.0.0"},
        // Forms of a letter the code page lacks, and ligatures of two letters.
        TypedCase{"FarsiYehFormRefused", u"\uFBFC", "windows-1256", nullptr},
        TypedCase{"BehehFormRefused", u"\uFB5A", "windows-1256", nullptr},
        TypedCase{"LamAlefLigatureRefused", u"\uFEFB", "windows-1256", nullptr},
        TypedCase{"LigatureRefused", u"\uFC01", "windows-1256", nullptr},
        // The table is the Arabic code page's: the Latin one keeps refusing.
        TypedCase{"LatinCodePageRefusesArabicDigits", u"\u0661", "windows-1252", nullptr},
        TypedCase{"LatinCodePageRefusesFarsiYeh", u"\u06CC", "windows-1252", nullptr}),
    [](const ::testing::TestParamInfo<TypedCase>& param) { return std::string(param.param.name); });

TEST(PasswordCodePageTest, PresentationFormsFollowTheirLetters) {
  // Every positional form from peh isolated to yeh medial gives its
  // letter's byte when the code page holds the letter, and is refused
  // otherwise; ligatures of several letters are refused.
  int mapped = 0;
  for (char16_t form = 0xFB56; form <= 0xFEF4; ++form) {
    const QChar c(form);
    const QString letters = c.decomposition();
    const bool positional = c.decompositionTag() == QChar::Initial || c.decompositionTag() == QChar::Medial ||
                            c.decompositionTag() == QChar::Final || c.decompositionTag() == QChar::Isolated;
    std::optional<std::string> expected;
    // The Farsi yeh's own best fit does not reach its forms: the letter is not in the code page.
    if (positional && letters.size() == 1 && letters.at(0) != QChar(0x06CC))
      expected = Arabic().Encode(letters.toStdU16String());
    const auto bytes = Arabic().Encode(std::u16string(1, form));
    EXPECT_EQ(bytes, expected) << std::hex << static_cast<int>(form);
    if (bytes) {
      EXPECT_EQ(bytes->size(), 1u);
      ++mapped;
    }
  }
  EXPECT_EQ(mapped, 157);
}

TEST(PasswordCodePageTest, PersianDigitAsksForTheDigitsZeroToNine) {
  const TextPair refusal = Arabic().Refusal(u"\u0627\u06F5");
  EXPECT_NE(refusal.en.find(u"\u06F5"), std::u16string::npos);
  EXPECT_NE(refusal.en.find(u"type the digits 0 to 9"), std::u16string::npos) << QString::fromStdU16String(refusal.en).toStdString();
  EXPECT_NE(refusal.fa.find(u"0 تا 9"), std::u16string::npos) << QString::fromStdU16String(refusal.fa).toStdString();

  // Any other character keeps naming the code page.
  const TextPair other = Arabic().Refusal(u"\u0627\uFB5A");
  EXPECT_NE(other.en.find(u"it is not in the code page windows-1256"), std::u16string::npos);
}

TEST(PasswordCodePageTest, FarsiYehReadsBackAsTheCodePagesYeh) {
  const auto dotted = PasswordToDotted(u"\u06A9\u0644\u06CC\u062F\u0645", Arabic());
  ASSERT_TRUE(dotted);
  EXPECT_EQ(DottedToPassword(*dotted, Arabic()), std::u16string(u"\u06A9\u0644\u064A\u062F\u0645"));
}

}  // namespace
}  // namespace keywright
