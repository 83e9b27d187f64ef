// SPDX-License-Identifier: Apache-2.0
// Rules the pages follow as the administrator types: the masked boxes'
// mending of groups above 255, the random main key, the data grids' keys
// and their moves from cell to cell.
#include <gtest/gtest.h>

#include <ostream>

#include <QStringList>

#include "keywright/data_grid_keys.h"
#include "keywright/dotted_text.h"

namespace keywright {
namespace {

// Tests the rules the wizard's entry pages follow, calling them directly with plain values and no
// widgets: MendOversizedGroup, RandomKeyText, CellKeyRule, and the NextCell/PreviousCell walk over
// the data grid. Parameterized suites take one row per case, and PrintTo overloads name each row
// in the test output. MendCase holds the text typed into a masked box, the text expected after
// mending (nullptr when it must stay as typed) and the expected caret. The rules share no state,
// so the tests can run in any order.
struct MendCase {
  const char16_t* typed;
  const char16_t* shown;  // nullptr: left as typed
  std::size_t caret;
};

// gtest finds this overload by argument-dependent lookup and prints the typed UTF-16 text,
// converted to UTF-8 through QString, instead of the struct's raw bytes.
void PrintTo(const MendCase& c, std::ostream* os) { *os << QString::fromStdU16String(c.typed).toStdString(); }

class MendTest : public ::testing::TestWithParam<MendCase> {};

// An empty result means no group is above 255. Only the first oversized group is replaced, by 0
// padded to the group width, and later ones stay: in row four, 256 becomes 0 but 999 is kept.
TEST_P(MendTest, FirstOversizedGroupOnly) {
  const auto mended = MendOversizedGroup(GetParam().typed);
  if (!GetParam().shown) {
    EXPECT_FALSE(mended);
    return;
  }
  ASSERT_TRUE(mended);
  EXPECT_EQ(mended->text, GetParam().shown);
  EXPECT_EQ(mended->caret, GetParam().caret);
}

// Each group takes four characters, three for the number and one for the dot, so the caret is four
// times the mended group's index. "256" is group 1, which gives caret 4, and the sixteenth group
// gives 15 × 4 = 60. 255 itself is left alone.
INSTANTIATE_TEST_SUITE_P(Boxes, MendTest,
                         ::testing::Values(MendCase{u"10 .20 .30 .40 ", nullptr, 0},
                                           MendCase{u"255.255.255.255", nullptr, 0},
                                           MendCase{u"300.1  .2  .3  ", u"0  .1  .2  .3  ", 0},
                                           MendCase{u"1  .256.999.3  ", u"1  .0  .999.3  ", 4},
                                           MendCase{u"0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .300",
                                                    u"0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  .0  ",
                                                    60}));

// Repeated 200 times because the key is random. Every run must split on dots into exactly 16
// decimal integers from 0 to 254.
TEST(RandomKeyTest, SixteenGroupsNever255) {
  for (int run = 0; run < 200; ++run) {
    const QStringList groups = QString::fromStdU16String(RandomKeyText()).split(u'.');
    ASSERT_EQ(groups.size(), 16);
    for (const QString& group : groups) {
      bool number = false;
      const int value = group.toInt(&number);
      ASSERT_TRUE(number);
      ASSERT_GE(value, 0);
      ASSERT_LE(value, 254);
    }
  }
}

// typed is compared only for printable keys whose effect is Type.
struct KeyCase {
  const char* name;
  DataGrid grid;
  CellKey key;
  char16_t character;
  bool cell_empty;
  CellKeyEffect effect;
  char16_t typed;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class CellKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CellKeyTest, Rule) {
  const KeyCase& c = GetParam();
  const CellKeyOutcome outcome = CellKeyRule(c.grid, c.key, c.character, c.cell_empty);
  EXPECT_EQ(outcome.effect, c.effect);
  // Backspace rows can also give Type, but they carry 0 as the character, so the typed character
  // is checked only for Printable.
  if (c.effect == CellKeyEffect::Type && c.key == CellKey::Printable) {
    EXPECT_EQ(outcome.typed, c.typed);
  }
}

using enum DataGrid;
using enum CellKey;
using enum CellKeyEffect;

// The lambda gives each row its name as the test name. A hexadecimal cell takes 0-9 and A-F and
// turns lowercase letters into uppercase. A decimal cell takes digits only. Enter moves to the
// next cell. Backspace in an empty cell moves back, except in the Character grid, where it stays
// Type, as does any character, Arabic alef included.
INSTANTIATE_TEST_SUITE_P(
    Grids, CellKeyTest,
    ::testing::Values(KeyCase{"HexDigit", Hexadecimal, Printable, u'7', false, Type, u'7'},
                      KeyCase{"HexLowerLetterTurnsUpper", Hexadecimal, Printable, u'c', false, Type, u'C'},
                      KeyCase{"HexLetterBeyondF", Hexadecimal, Printable, u'G', false, Drop, 0},
                      KeyCase{"HexBlank", Hexadecimal, Printable, u' ', false, Drop, 0},
                      KeyCase{"DecimalDigit", Decimal, Printable, u'9', false, Type, u'9'},
                      KeyCase{"DecimalLetter", Decimal, Printable, u'A', false, Drop, 0},
                      KeyCase{"EnterMovesOn", Decimal, Enter, 0, false, MoveNext, 0},
                      KeyCase{"BackspaceEditsText", Hexadecimal, Backspace, 0, false, Type, 0},
                      KeyCase{"BackspaceInEmptyCellMovesBack", Decimal, Backspace, 0, true, MovePrevious, 0},
                      KeyCase{"CharacterTakesAnyKey", Character, Printable, u'ا', false, Type, u'ا'},
                      KeyCase{"CharacterEnterMovesOn", Character, Enter, 0, false, MoveNext, 0},
                      KeyCase{"CharacterBackspaceStays", Character, Backspace, 0, true, Type, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The first coordinate runs from 1 to 16 and the second from 1 to 25. Going past 16 wraps to 1 on
// the next row, and {16, 25} wraps to {1, 1}. PreviousCell mirrors this.
TEST(GridMoveTest, WrapAroundRowsAndTheBlock) {
  EXPECT_EQ(NextCell({3, 2}), (GridCell{4, 2}));
  EXPECT_EQ(NextCell({16, 2}), (GridCell{1, 3}));
  EXPECT_EQ(NextCell({16, 25}), (GridCell{1, 1}));
  EXPECT_EQ(PreviousCell({3, 2}), (GridCell{2, 2}));
  EXPECT_EQ(PreviousCell({1, 2}), (GridCell{16, 1}));
  EXPECT_EQ(PreviousCell({1, 1}), (GridCell{16, 25}));
}

}  // namespace
}  // namespace keywright
