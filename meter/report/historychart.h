#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "meter/history/report.h"

class QPainter;

namespace meter {

// The report as a picture: the charged and the free time of each day of the
// period as stacked bars, today marked, the pace that uses exactly the allowance
// over the period as a dashed line (none while Unlimited), the forecast day
// marked, and the earlier periods' totals beside it against the allowance. Needs a
// QGuiApplication (for the fonts); draws on the CPU, so the offscreen platform
// will do.
void PaintHistoryChart(QPainter& painter, const history::Report& report, QSize size);
QImage RenderHistoryChart(const history::Report& report, QSize size = QSize(900, 480));

// The picture formats a chart file may have, by the name's ending (any case):
// "png", "jpeg" (.jpg, .jpeg) or "svg"; "" for a name that asks for none of them.
QString ChartFormatOf(const QString& path);

// Writes the chart to `path` in `format` (ChartFormatOf), whole or not at all.
// Returns "" or what went wrong.
QString WriteHistoryChart(const history::Report& report, const QString& path,
                          const QString& format);

}  // namespace meter
