// SPDX-License-Identifier: Apache-2.0
#include "virtual_keys.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "dedi/device_registry.h"

namespace keywright::gui::testing {

namespace {

// Options shared by both factories: the Tool variant of the core, with its lock files kept in
// whichever temporary directory the caller passes.
dedi::CoreOptions ToolOptions(const QString& lock_dir) {
  dedi::CoreOptions options;
  options.variant = dedi::CoreVariant::Tool;
  options.lock_directory = lock_dir.toStdString();
  return options;
}

}  // namespace

std::shared_ptr<dedi::KeyFirmware> InProcessKeys::plug(const std::u16string& serial, const std::u16string& product) {
  dedi::KeyIdentity id;
  id.serial = serial;
  id.product = product;
  id.product_id = dedi::kProductIdStandard;
  id.release_number = 0x0902;
  id.memory_size = 400;
  id.vendor_code = {10, 20, 30, 40};
  auto key = std::make_shared<dedi::KeyFirmware>(id);
  bus_->Plug(key);
  return key;
}

// The factory captures this by pointer, so InProcessKeys must outlive every core it makes. Each
// call builds a new core over the same bus.
TfrmMain::CoreFactory InProcessKeys::factory() {
  return [this] {
    return std::make_unique<dedi::TclsHID>(std::make_unique<dedi::InProcessHidController>(bus_),
                                           ToolOptions(lock_dir_.path()));
  };
}

// The daemon is asked to create the ready file once it listens. The constructor checks for that
// file every 20 ms for up to 10 s, and stops early if the process exits. started_ stays false when
// the process does not start within 5 s or the file never appears.
EmulatorDaemon::EmulatorDaemon(const QStringList& keys) {
  address_ = QStringLiteral("unix:") + dir_.filePath(QStringLiteral("emulator.sock"));
  const QString ready = dir_.filePath(QStringLiteral("ready"));
  QStringList arguments = {QStringLiteral("serve"), QStringLiteral("--listen"), address_,
                           QStringLiteral("--ready-file"), ready};
  for (const QString& key : keys) arguments << QStringLiteral("--key") << key;
  daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  daemon_.start(QStringLiteral(DEDI_EMULATOR_PROGRAM), arguments);
  if (!daemon_.waitForStarted(5000)) return;
  const QDeadlineTimer deadline(10000);
  while (!QFile::exists(ready) && !deadline.hasExpired() && daemon_.state() == QProcess::Running) QThread::msleep(20);
  started_ = QFile::exists(ready);
}

// Asks the daemon to stop, and kills it if it has not finished within 5 s.
EmulatorDaemon::~EmulatorDaemon() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(5000)) daemon_.kill();
}

TfrmMain::CoreFactory EmulatorDaemon::factory() {
  return [this] {
    // Sets DEDI_EMULATOR for the whole process on each call, just before the default controller is
    // made, so the core reaches this daemon.
    qputenv("DEDI_EMULATOR", address_.toUtf8());
    return std::make_unique<dedi::TclsHID>(dedi::make_default_hid_controller(), ToolOptions(dir_.path()));
  };
}

// Appends this daemon's address, runs the emulator program and waits up to 10 s. Output is read
// even if the wait timed out, so a slow command may return partial or empty text.
QString EmulatorDaemon::control(QStringList arguments) {
  arguments << QStringLiteral("--address") << address_;
  QProcess command;
  command.start(QStringLiteral(DEDI_EMULATOR_PROGRAM), arguments);
  command.waitForFinished(10000);
  return QString::fromUtf8(command.readAllStandardOutput());
}

}  // namespace keywright::gui::testing
