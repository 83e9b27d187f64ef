// SPDX-License-Identifier: Apache-2.0
#include "tfr_chart_show.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "named.h"
#include "qt_text.h"
#include "tfr_data_perm.h"

namespace keywright::gui {

// The permission page is held by reference, so it has to outlive this page; LoadData reads that
// page's current boxes on every call.
TfrChartShow::TfrChartShow(const TfrDataPerm& permissions, QWidget* parent)
    : WizardFrame(parent), permissions_(permissions) {
  Series1_ = new QPieSeries(this);
  Series1_->setObjectName(QStringLiteral("Series1"));
  // The chart gets no parent here; it is handed to the view built on the next lines.
  auto* chart = new QChart;
  chart->addSeries(Series1_);
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(0, 0, 0, 0));
  Chart1_ = Named<QChartView>("Chart1", this, chart);
  Chart1_->setRenderHint(QPainter::Antialiasing);
  // Numbers and slice labels read left to right in both languages.
  Chart1_->setLayoutDirection(Qt::LeftToRight);

  sbtBack_ = Named<QToolButton>("sbtBack", this);
  sbtBack_->setFixedSize(36, 36);
  sbtBack_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  sbtBack_->setIconSize(QSize(24, 24));
  connect(sbtBack_, &QToolButton::clicked, this, &TfrChartShow::backRequested);

  // Only the chart goes into the layout. The back button stays outside it, so it keeps its own
  // spot and is raised to sit above the chart.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Chart1_);
  // The back button at the top left, over the chart.
  sbtBack_->raise();
}

void TfrChartShow::LoadData() {
  // Clearing first keeps repeated calls from adding a second set of slices.
  Series1_->clear();
  const auto slices = ChartSlices(permissions_.choices(), permissions_.boundaries());
  // Each slice's label becomes one pie slice, sized by its byte count.
  for (const ChartSlice& slice : slices) Series1_->append(ToQString(slice.label), slice.bytes);
}

void TfrChartShow::applyTexts(bool farsi) {
  sbtBack_->setToolTip(Pick(farsi, u"بازگشت به فرم قبل", u"Return to prev. form"));
  Chart1_->chart()->setTitle(Pick(farsi, u"چارت سطوح دسترسي داده ", u"Data access level chart"));
  // Reloading here makes the pie match the permission boxes every time a language is applied.
  LoadData();
}

void TfrChartShow::lFarsi() { applyTexts(true); }
void TfrChartShow::lEnglish() { applyTexts(false); }

}  // namespace keywright::gui
