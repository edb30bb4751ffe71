// The chart as drawn: today's label stays clear of the "Per day" heading on every
// day of the period, the first ones included.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <memory>

#include "meter/history/localclock.h"
#include "meter/report/historychart.h"

namespace {

const QColor kToday(0x2A, 0x9D, 0x3F);  // the chart's colour of today

// A period of 31 days from 1 March 2026, `today` days into it, an hour a day so far.
history::Report reportOnDay(int today) {
    history::Report r;
    const history::LocalTime start = history::DaysFromCivil(2026, 3, 1) * history::kSecondsPerDay;
    r.period = {start, start + 31 * history::kSecondsPerDay, 0, 0, 0};
    r.periodDays = 31;
    r.now = start + today * history::kSecondsPerDay + 12 * 3600;
    r.allowanceSeconds = 50 * 3600;
    for (int day = 0; day < 31; ++day) {
        history::DayUsage d{};
        d.day = start + day * history::kSecondsPerDay;
        d.seconds = day <= today ? 3600 : 0;
        d.charged = d.seconds;
        r.days.push_back(d);
    }
    return r;
}

// Pixels of today's colour (within a little, for the smoothing) inside `area`.
int todayPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.green() > c.red() + 60 && c.green() > c.blue() + 60 ? 1 : 0;
        }
    }
    return n;
}

TEST(HistoryChart, TodaysLabelNeverTouchesThePerDayHeading) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The heading's band: above the bars, from the chart's left edge.
    const QRect heading(40, 50, 110, 19);
    for (const int today : {0, 1, 2, 15, 30}) {
        const QImage image = meter::RenderHistoryChart(reportOnDay(today), QSize(900, 480));
        EXPECT_EQ(todayPixels(image, heading), 0) << "today is day " << today + 1;
        // The label is there all the same, in its own band under the day numbers.
        EXPECT_GT(todayPixels(image, QRect(40, 436, 600, 14)), 0) << today + 1;
    }
}

}  // namespace
