// SPDX-License-Identifier: Apache-2.0
// The masked box of dotted numbers (vendor code, product identity, main
// key): groups of three digit positions; with mending on, a group typed
// above 255 turns into 0 at once.
#pragma once

#include <QLineEdit>

#include <string>

namespace keywright::gui {

class DottedEdit : public QLineEdit {
  Q_OBJECT

 public:
  enum class Mending { Off, OversizedGroupsToZero };

  DottedEdit(int groups, Mending mending, QWidget* parent = nullptr);

  // Dotted text as the record holds it ("10.20.30.40"); each number fills its group.
  void setDotted(std::u16string_view dotted);
  // The box as shown, blanks included ("10 .20 .30 .40 "), without the direction mark.
  std::u16string masked() const;

 private:
  void mendOversizedGroup();
};

}  // namespace keywright::gui
