#pragma once

#include <QImage>
#include <QSize>

#include "meter/history/report.h"

namespace meter {

// The report as a picture: the charged and the free time of each day of the
// period as stacked bars, the pace that uses exactly the allowance over the period
// as a dashed line, the forecast day marked, and the earlier periods' totals
// beside it against the allowance. Needs a QGuiApplication (for the fonts); draws
// on the CPU, so the offscreen platform will do.
QImage RenderHistoryChart(const history::Report& report, QSize size = QSize(900, 480));

}  // namespace meter
