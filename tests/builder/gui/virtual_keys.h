// SPDX-License-Identifier: Apache-2.0
// Virtual keys for the window: in this process (fast, for tests about the
// window) or served by the dedi-emulator daemon, as the program itself
// reaches them.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "dedi/in_process_hid.h"
#include "dedi/key_firmware.h"
#include "tfrm_main.h"

namespace keywright::gui::testing {

inline const QString kTestVid = QStringLiteral("10.20.30.40");

class InProcessKeys {
 public:
  // A key of the vendor code 10.20.30.40 in factory state; "with Data" in
  // the product string gives it a data permission table.
  std::shared_ptr<dedi::KeyFirmware> plug(const std::u16string& serial,
                                          const std::u16string& product = u"Tarsk HID Dedi");
  TfrmMain::CoreFactory factory();
  dedi::VirtualKeyBus& bus() { return *bus_; }

 private:
  std::shared_ptr<dedi::VirtualKeyBus> bus_ = dedi::VirtualKeyBus::Create();
  QTemporaryDir lock_dir_;
};

class EmulatorDaemon {
 public:
  // `keys`: --key arguments of `dedi-emulator serve`.
  explicit EmulatorDaemon(const QStringList& keys);
  ~EmulatorDaemon();

  bool started() const { return started_; }
  // Over the daemon, as the program sees it when DEDI_EMULATOR names it.
  TfrmMain::CoreFactory factory();
  // Runs a control sub-command against this daemon; its standard output.
  QString control(QStringList arguments);

 private:
  QTemporaryDir dir_;
  QString address_;
  QProcess daemon_;
  bool started_ = false;
};

}  // namespace keywright::gui::testing
