// SPDX-License-Identifier: Apache-2.0
#include "window_driver.h"

namespace keywright::gui::testing {

bool WindowDriver::chooseKey(int index, int count, int timeout_ms) const {
  auto* devices = Child<QComboBox>(&window_, "cbxDevices");
  if (!devices || !QTest::qWaitFor([&] { return devices->count() == count; }, timeout_ms)) return false;
  // The keys a user would press on the box: each move chooses an item.
  devices->setFocus();
  if (devices->currentIndex() == index) return true;
  QTest::keyClick(devices, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(devices, Qt::Key_Down);
  return devices->currentIndex() == index;
}

}  // namespace keywright::gui::testing
