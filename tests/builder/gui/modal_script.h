// SPDX-License-Identifier: Apache-2.0
// Answers the modal windows a GUI test expects (message boxes, file
// dialogs, the fill prompt, the reset and enable dialog) in the order the
// test queued them, with the real widgets: buttons are clicked, files
// chosen, texts typed. A modal nobody expected is closed and recorded as a
// failure, so that a test never hangs on it.
#pragma once

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace keywright::gui::testing {

class ModalScript : public QObject {
  Q_OBJECT

 public:
  using Step = std::function<void(QWidget* modal)>;

  ModalScript();

  void expect(Step step) { steps_.push_back(std::move(step)); }
  // A message box whose text contains `fragment`, answered with `button`.
  void expectBox(const QString& fragment, QMessageBox::StandardButton button = QMessageBox::Ok);
  // A file dialog that chooses `path`.
  void expectFile(const QString& path);
  // An input dialog answered with `text`.
  void expectInput(const QString& text);

  bool done() const { return steps_.empty() && handling_.empty(); }
  // Texts of every message box seen, in order.
  const QStringList& boxes() const { return boxes_; }
  const QStringList& failures() const { return failures_; }

 private:
  void tick();

  QTimer timer_;
  std::deque<Step> steps_;
  std::vector<QPointer<QWidget>> handling_;
  QStringList boxes_;
  QStringList failures_;
};

}  // namespace keywright::gui::testing
