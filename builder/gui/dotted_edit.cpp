// SPDX-License-Identifier: Apache-2.0
#include "dotted_edit.h"

#include "keywright/dotted_text.h"
#include "qt_text.h"

namespace keywright::gui {

namespace {
// The mask begins with a left-to-right mark, so that the numbers keep their
// order inside a right-to-left window.
constexpr QChar kLeftToRightMark(0x200E);
}  // namespace

DottedEdit::DottedEdit(int groups, Mending mending, QWidget* parent) : QLineEdit(parent) {
  QStringList mask;
  for (int i = 0; i < groups; ++i) mask << QStringLiteral("000");
  setInputMask(QString(kLeftToRightMark) + mask.join(QLatin1Char('.')) + QStringLiteral("; "));
  // Numbers read left to right in both languages.
  setLayoutDirection(Qt::LeftToRight);
  if (mending == Mending::OversizedGroupsToZero) connect(this, &QLineEdit::textChanged, this, &DottedEdit::mendOversizedGroup);
}

void DottedEdit::setDotted(std::u16string_view dotted) { setText(ToQString(dotted)); }

std::u16string DottedEdit::masked() const {
  QString shown = displayText();
  shown.remove(kLeftToRightMark);
  return ToU16(shown);
}

void DottedEdit::mendOversizedGroup() {
  const auto mended = MendOversizedGroup(masked());
  if (!mended) return;
  setFocus();
  setText(ToQString(mended->text));
  setCursorPosition(static_cast<int>(mended->caret) + 1);
}

}  // namespace keywright::gui
