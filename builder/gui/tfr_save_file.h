// SPDX-License-Identifier: Apache-2.0
// The page that names the configuration file to save.
#pragma once

#include "file_name_frame.h"

namespace keywright::gui {

class TfrSaveFile : public FileNameFrame {
  Q_OBJECT

 public:
  explicit TfrSaveFile(QWidget* parent = nullptr)
      : FileNameFrame(Purpose::Save,
                      {QStringLiteral("تعيين فايل"), QStringLiteral("Please select your TLC file using Browse button"),
                       QStringLiteral("لطفا فايل مورد نظر خود را از طريق كليد مربوطه تعيين نماييد")},
                      parent) {}
};

}  // namespace keywright::gui
