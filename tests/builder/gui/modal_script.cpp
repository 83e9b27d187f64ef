// SPDX-License-Identifier: Apache-2.0
#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <algorithm>

namespace keywright::gui::testing {

// Polls every 15 ms for the active modal; a timer still fires while a modal's own event loop runs.
ModalScript::ModalScript() {
  timer_.setInterval(15);
  connect(&timer_, &QTimer::timeout, this, &ModalScript::tick);
  timer_.start();
}

void ModalScript::tick() {
  // QPointer turns null when the widget is destroyed, so closed and deleted modals both drop out.
  std::erase_if(handling_, [](const QPointer<QWidget>& w) {
    const QWidget* widget = w.data();
    return !widget || !widget->isVisible();
  });
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  // A modal already being answered is skipped, so each showing uses exactly one step.
  if (std::any_of(handling_.begin(), handling_.end(), [modal](const QPointer<QWidget>& w) { return w == modal; })) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) boxes_ << box->text();
  handling_.emplace_back(modal);
  // With no step left, the failure is recorded and the window is closed on the next turn of the
  // event loop.
  if (steps_.empty()) {
    failures_ << QStringLiteral("unexpected modal %1: %2")
                     .arg(modal->metaObject()->className(),
                          qobject_cast<QMessageBox*>(modal) ? qobject_cast<QMessageBox*>(modal)->text() : modal->windowTitle());
    // Passing modal as the context drops the call if the window is destroyed first.
    QTimer::singleShot(0, modal, [modal] { modal->close(); });
    return;
  }
  // Steps are used first in, first out, the order the test queued them.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // Run outside this tick: a step may open nested modals of its own. Once
  // it returns the window may be shown again (a dialog that comes back)
  // and is then another modal to answer.
  QTimer::singleShot(0, modal, [this, step = std::move(step), modal] {
    step(modal);
    // Forgetting it here lets a window shown again be answered by the next step.
    std::erase_if(handling_, [modal](const QPointer<QWidget>& w) { return w == modal; });
  });
}

void ModalScript::expectBox(const QString& fragment, QMessageBox::StandardButton button) {
  expect([this, fragment, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      failures_ << QStringLiteral("expected a box with \"%1\", got %2").arg(fragment, modal->metaObject()->className());
      modal->close();
      return;
    }
    // A text mismatch is recorded, but the box is still answered so the test goes on.
    if (!box->text().contains(fragment))
      failures_ << QStringLiteral("expected a box with \"%1\", got \"%2\"").arg(fragment, box->text());
    // Null when the box has no such standard button.
    QAbstractButton* answer = box->button(button);
    if (!answer) {
      failures_ << QStringLiteral("box \"%1\" has no such button").arg(box->text());
      box->close();
      return;
    }
    answer->click();
  });
}

void ModalScript::expectFile(const QString& path) {
  expect([this, path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
      failures_ << QStringLiteral("expected a file dialog, got %1").arg(modal->metaObject()->className());
      modal->close();
      return;
    }
    // Typed into the name box, as a user does.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A dialog without a child of that object name cannot be answered by typing.
    if (!name) {
      failures_ << QStringLiteral("the file dialog has no name box");
      dialog->close();
      return;
    }
    name->setText(path);
    // accept is called as a slot, by name, through the meta-object system.
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

void ModalScript::expectInput(const QString& text) {
  expect([this, text](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    if (!dialog) {
      failures_ << QStringLiteral("expected an input dialog, got %1").arg(modal->metaObject()->className());
      modal->close();
      return;
    }
    // The text is set before accept so that the dialog returns it.
    dialog->setTextValue(text);
    dialog->accept();
  });
}

}  // namespace keywright::gui::testing
