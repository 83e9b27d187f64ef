// SPDX-License-Identifier: Apache-2.0
// Widgets carry the names the system gives its controls, so that tests and
// tools find them by object name.
#pragma once

#include <QString>
#include <QWidget>

#include <utility>

namespace keywright::gui {

template <class W, class... Args>
W* Named(const char* name, QWidget* parent, Args&&... args) {
  W* widget = new W(std::forward<Args>(args)..., parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Each page keeps an English and a Farsi copy of some controls and shows
// the copy of the language only.
template <class W>
void ShowCopy(bool farsi, W* english, W* farsi_copy) {
  english->setVisible(!farsi);
  farsi_copy->setVisible(farsi);
}

}  // namespace keywright::gui
