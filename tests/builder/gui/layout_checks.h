// SPDX-License-Identifier: Apache-2.0
// What can be checked of how the window looks, for the GUI tests and the
// screenshot tour: buttons whose border cuts the caption, glyphs that touch
// their captions, buttons that touch each other, a device list that cuts
// its item or whose drop-down reaches past it towards the window's edge.
// Each finding is a line naming the control.
#pragma once

#include <QStringList>

class QComboBox;
class QWidget;

namespace keywright::gui::testing {

// The push and tool buttons shown in `root`.
QStringList ButtonFaults(QWidget* root);

// The device list with its current item; opens and closes its drop-down.
QStringList DeviceListFaults(QComboBox* devices, bool farsi);

}  // namespace keywright::gui::testing
