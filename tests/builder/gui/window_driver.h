// SPDX-License-Identifier: Apache-2.0
// Finds the window's controls by object name and drives them as a user
// would: buttons clicked, boxes typed into, keys chosen in the device list.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include "tfrm_main.h"

namespace keywright::gui::testing {

// The one child of that name and type below `root`; null when there is none or more than one.
template <class T>
T* Child(const QObject* root, const char* name) {
  if (!root) return nullptr;
  const auto found = root->findChildren<T*>(QString::fromLatin1(name));
  return found.size() == 1 ? found.constFirst() : nullptr;
}

class WindowDriver {
 public:
  explicit WindowDriver(TfrmMain& window) : window_(window) {}

  TfrmMain& window() { return window_; }
  QWidget* frame(const char* name) const { return Child<QWidget>(&window_, name); }
  template <class T>
  T* in(const char* frame_name, const char* control) const {
    return Child<T>(frame(frame_name), control);
  }

  // The button with the role in the window's language.
  QPushButton* nextButton() const {
    return Child<QPushButton>(&window_, window_.farsi() ? "sbtFaNextEnBack" : "sbtFaBackEnNext");
  }
  QPushButton* backButton() const {
    return Child<QPushButton>(&window_, window_.farsi() ? "sbtFaBackEnNext" : "sbtFaNextEnBack");
  }
  void click(QAbstractButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
  void next() const { click(nextButton()); }
  void type(QLineEdit* box, const QString& text) const {
    box->setFocus();
    box->selectAll();
    // A key of the text's own keyboard sends its character, whatever the key code.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  QString levels() const { return Child<QLabel>(&window_, "lblLevels")->text(); }

  // Waits for the poll to list `count` keys, then chooses item `index` as a user would.
  bool chooseKey(int index, int count, int timeout_ms = 5000) const;

 private:
  TfrmMain& window_;
};

}  // namespace keywright::gui::testing
