// SPDX-License-Identifier: Apache-2.0
// The page that chooses the configuration file to open.
#pragma once

#include "file_name_frame.h"

namespace keywright::gui {

class TfrOpenFile : public FileNameFrame {
  Q_OBJECT

 public:
  explicit TfrOpenFile(QWidget* parent = nullptr)
      : FileNameFrame(Purpose::Open,
                      {QStringLiteral("يافتن فايل"), QStringLiteral("Please select your TLC file using Browse button"),
                       QStringLiteral("لطفا فايل مورد نظر خود را از طريق كليد يافتن فايل تعيين نماييد")},
                      parent) {}
};

}  // namespace keywright::gui
