// SPDX-License-Identifier: Apache-2.0
// The permission page's parts as a pie chart, shown over the page.
#pragma once

#include "wizard_frame.h"

class QChartView;
class QPieSeries;
class QToolButton;

namespace keywright::gui {

class TfrDataPerm;

class TfrChartShow : public WizardFrame {
  Q_OBJECT

 public:
  TfrChartShow(const TfrDataPerm& permissions, QWidget* parent = nullptr);

  // The back button's hint and the chart's title, then LoadData.
  void lFarsi() override;
  void lEnglish() override;
  // Rebuilds the pie from the permission page.
  void LoadData();

  QPieSeries* series() const { return Series1_; }

 signals:
  void backRequested();

 private:
  void applyTexts(bool farsi);

  const TfrDataPerm& permissions_;
  QChartView* Chart1_;
  QPieSeries* Series1_;
  QToolButton* sbtBack_;
};

}  // namespace keywright::gui
