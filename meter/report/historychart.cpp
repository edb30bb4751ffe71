/*
 * Draws a history::Report with QPainter and writes the picture to a file. PaintHistoryChart lays
 * out the title, the summary line, the plot of days, the plot of earlier periods and the key, in
 * that order. RenderHistoryChart runs it over an image, and WriteHistoryChart runs it over an SVG
 * generator or encodes that image, then commits the file. The helpers share one painter and leave
 * its font and pen changed, so whoever draws next has to set what it needs.
 */
#include "meter/report/historychart.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace meter {

namespace {

// The plots and the key draw with the same constants, so a swatch keeps matching its bar or line
// when a colour changes.
const QColor kCharged(0x2E, 0x6F, 0xB5);
const QColor kFree(0x9C, 0xC3, 0xE8);
const QColor kPace(0xD0, 0x7A, 0x00);
const QColor kForecast(0xC0, 0x20, 0x20);
const QColor kGrid(0xDD, 0xDD, 0xDD);
const QColor kText(0x20, 0x20, 0x20);
const QColor kToday(0x2A, 0x9D, 0x3F);

// "HH:MM" of an axis mark.
QString hours(std::int64_t seconds) {
    // The last three characters are the colon and the seconds, which are cut off.
    const QString text = QString::fromStdString(history::FormatDuration(seconds));
    return text.left(text.size() - 3);
}

// A scale top of whole hours with room above `seconds`.
double scaleTop(std::int64_t seconds) {
    // The 1.15 leaves 15% of headroom before rounding up: 7200 s is 2 h, times 1.15 is 2.3, so the
    // top is 3 h or 10800 s. The minimum of one hour keeps the top above zero, since the plots
    // divide by it.
    const double h = std::max(1.0, std::ceil(static_cast<double>(seconds) / 3600.0 * 1.15));
    return h * 3600.0;
}

// Draws `steps` + 1 grid lines from the bottom up, each with its time to the left. With a top of 3
// h and 4 steps the marks stand at 0, 45, 90, 135 and 180 minutes. It leaves its own font set, so
// the callers choose theirs again afterwards.
void drawAxis(QPainter& p, const QRectF& area, double top, int steps) {
    p.setFont(QFont(p.font().family(), 8));
    for (int i = 0; i <= steps; ++i) {
        const double y = area.bottom() - area.height() * i / steps;
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(kText);
        // The label box ends 4 units left of the plot and begins 46 left of it, so a plot needs at
        // least that much free margin.
        p.drawText(QRectF(area.left() - 46, y - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
                   hours(static_cast<std::int64_t>(top * i / steps)));
    }
}

// Bars are placed by their index in r.days, but the today frame and the run-out line by the days
// since r.period.start. The two agree only while r.days holds one entry per day, in order, from
// the first day of the period.
void drawDays(QPainter& p, const QRectF& area, const history::Report& r) {
    // At least one slot, so that a report without days does not divide by zero below.
    const std::size_t n = std::max<std::size_t>(r.days.size(), 1);
    // Allowance per day: 108000 s over 30 days gives 3600 s. A period of no days gives 0, which
    // also suppresses the pace line.
    const double pace =
        r.periodDays > 0 ? static_cast<double>(r.allowanceSeconds) / r.periodDays : 0.0;
    // The pace takes part in the scale so that its line fits into the plot even when every day
    // stays below it.
    std::int64_t most = static_cast<std::int64_t>(r.unlimited ? 0.0 : pace);
    for (const auto& d : r.days) {
        most = std::max(most, d.seconds);
    }
    const double top = scaleTop(most);
    drawAxis(p, area, top, 4);
    const double slot = area.width() / static_cast<double>(n);
    // Device y grows downwards: 0 seconds lies on the bottom edge and `top` seconds on the upper
    // one.
    const auto yOf = [&](double seconds) { return area.bottom() - area.height() * seconds / top; };
    p.setFont(QFont(p.font().family(), 7));
    for (std::size_t i = 0; i < r.days.size(); ++i) {
        const auto& d = r.days[i];
        // The bar takes the middle 70% of its slot, with 15% free on each side.
        const double x = area.left() + slot * static_cast<double>(i) + slot * 0.15;
        const double w = slot * 0.7;
        p.fillRect(QRectF(x, yOf(static_cast<double>(d.charged)), w,
                          area.bottom() - yOf(static_cast<double>(d.charged))),
                   kCharged);
        // The free part stands on the charged one and reaches up to the day's total, as d.seconds
        // includes d.charged. With 3600 s charged of 5400 s, the dark bar ends at 1 h and the
        // light one runs from there to 1.5 h.
        p.fillRect(
            QRectF(x, yOf(static_cast<double>(d.seconds)), w,
                   yOf(static_cast<double>(d.charged)) - yOf(static_cast<double>(d.seconds))),
            kFree);
        const history::CivilDate date = history::CivilFromDays(d.day / history::kSecondsPerDay);
        // More than 16 dates would crowd each other, so then only every second day is labelled,
        // beginning with the first.
        if (n <= 16 || i % 2 == 0) {
            p.setPen(kText);
            p.drawText(QRectF(x - 6, area.bottom() + 2, w + 12, 14), Qt::AlignCenter,
                       QString::number(date.day));
        }
    }
    // In a report of an earlier period the present day lies at or past period.end, and no frame is
    // drawn.
    const history::LocalTime day = history::StartOfDay(r.now);
    if (day >= r.period.start && day < r.period.end) {
        // Today: a frame around its slot, "today" in bold under its date. Below the
        // chart, not above it, where the first days' label would run into the
        // "Per day" heading.
        const double index = static_cast<double>(day - r.period.start) / history::kSecondsPerDay;
        const double x = area.left() + slot * index;
        p.setPen(QPen(kToday, 2));
        // The pen is 2 wide, so moving the frame in by 1 on each side keeps its stroke within the
        // slot.
        p.drawRect(QRectF(x + 1, area.top(), slot - 2, area.height()));
        p.setFont(QFont(p.font().family(), 7, QFont::Bold));
        p.drawText(QRectF(x - 12, area.bottom() + 16, slot + 24, 12), Qt::AlignCenter,
                   QStringLiteral("today"));
    }
    if (!r.unlimited && pace > 0) {
        p.setPen(QPen(kPace, 2, Qt::DashLine));
        p.drawLine(QPointF(area.left(), yOf(pace)), QPointF(area.right(), yOf(pace)));
    }
    if (r.forecastRunOut) {
        const double index =
            static_cast<double>(*r.forecastRunOut - r.period.start) / history::kSecondsPerDay;
        // The half slot puts a forecast given as the start of a day in the middle of that day's
        // bar.
        const double x = area.left() + slot * (index + 0.5);
        p.setPen(QPen(kForecast, 2, Qt::DashDotLine));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setFont(QFont(p.font().family(), 8, QFont::Bold));
        // The label goes on the side of the line that has room.
        const bool roomRight = x + 74 < area.right();
        p.drawText(
            roomRight ? QRectF(x + 4, area.top(), 70, 16) : QRectF(x - 74, area.top(), 70, 16),
            (roomRight ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
            QStringLiteral("runs out"));
    }
}

// Takes r.pastPeriods newest first and draws it reversed. The scale includes the allowance, so its
// dashed line stays inside the plot.
void drawPastPeriods(QPainter& p, const QRectF& area, const history::Report& r) {
    const std::size_t shown = r.pastPeriods.size();
    std::int64_t most = r.unlimited ? 0 : r.allowanceSeconds;
    for (std::size_t i = 0; i < shown; ++i) {
        most = std::max(most, r.pastPeriods[i].charged);
    }
    const double top = scaleTop(most);
    drawAxis(p, area, top, 4);
    // Without earlier periods the divisor is 1, and just the axis and the allowance line appear.
    const double slot = area.width() / static_cast<double>(std::max<std::size_t>(shown, 1));
    const auto yOf = [&](double seconds) { return area.bottom() - area.height() * seconds / top; };
    p.setFont(QFont(p.font().family(), 7));
    for (std::size_t i = 0; i < shown; ++i) {
        // Oldest on the left, as time runs.
        const auto& period = r.pastPeriods[shown - 1 - i];
        const double x = area.left() + slot * static_cast<double>(i) + slot * 0.2;
        const double w = slot * 0.6;
        const double y = yOf(static_cast<double>(period.charged));
        p.fillRect(QRectF(x, y, w, area.bottom() - y), kCharged);
        // "MM/YY" under every bar where there is room, else under every other one,
        // counted from the newest.
        const bool labelled = slot >= 30 || (shown - 1 - i) % 2 == 0;
        // In a picture 900 wide this plot is 198 wide: 6 periods give slots of 33 and a label
        // each, while 12 give 16.5 and a label under every other bar.
        if (labelled) {
            const history::CivilDate date =
                history::CivilFromDays(period.start / history::kSecondsPerDay);
            p.setPen(kText);
            // The box is centred on the bar and may be wider than it. March 2024 reads "03/24".
            p.drawText(QRectF(x + w / 2 - 18, area.bottom() + 2, 36, 14), Qt::AlignCenter,
                       QString::asprintf("%02d/%02lld", date.month,
                                         static_cast<long long>(date.year % 100)));
        }
    }
    if (!r.unlimited) {
        p.setPen(QPen(kPace, 2, Qt::DashLine));
        const double y = yOf(static_cast<double>(r.allowanceSeconds));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
}

// The balance is negative while in debit, so its sign is turned for the text: -5400 is shown as a
// debit of 5400 s.
QString summary(const history::Report& r) {
    QString text =
        QStringLiteral("Used %1   Balance %2")
            .arg(QString::fromStdString(history::FormatDuration(r.usedSeconds)),
                 r.debit ? QStringLiteral("in debit by ") +
                               QString::fromStdString(history::FormatDuration(-r.balanceSeconds))
                         : QString::fromStdString(history::FormatDuration(r.balanceSeconds)));
    // A forecast makes sense only for the recorded period, so earlier ones leave this part out.
    // The order of the cases matters: an existing forecast wins, then Unlimited, then a debit.
    if (r.periodsBack == 0) {
        text += QStringLiteral("   Runs out: ") +
                (r.forecastRunOut ? QString::fromStdString(history::IsoDate(*r.forecastRunOut))
                 : r.unlimited    ? QStringLiteral("never (unlimited)")
                 : r.debit        ? QStringLiteral("already used up")
                                  : QStringLiteral("not at this pace"));
    }
    return text;
}

}  // namespace

void PaintHistoryChart(QPainter& p, const history::Report& r, QSize size) {
    // Covers the whole area first. RenderHistoryChart depends on this, because a new QImage starts
    // with undefined pixels.
    p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    p.setPen(kText);
    p.setFont(QFont(p.font().family(), 11, QFont::Bold));
    // period.end is exclusive, so one second is taken off to name the last day: an end at 1 May
    // 00:00 is printed as 30 April.
    p.drawText(QRectF(12, 8, w - 24, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Billing period %1 to %2")
                   .arg(QString::fromStdString(history::IsoDate(r.period.start)),
                        QString::fromStdString(history::IsoDate(r.period.end - 1))));
    p.setFont(QFont(p.font().family(), 9));
    p.drawText(QRectF(12, 30, w - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, summary(r));

    // At 900 by 480 the days span x 60 to 630 and the earlier periods 686 to 884, both y 70 to
    // 420. The gap between them holds the second plot's axis labels, and the 60 units below hold
    // the dates, "today" and the key.
    const QRectF days(60, 70, w * 0.70 - 60, h - 130);
    const QRectF past(w * 0.70 + 56, 70, w * 0.30 - 72, h - 130);
    p.setFont(QFont(p.font().family(), 9, QFont::Bold));
    p.drawText(QRectF(days.left(), 52, days.width(), 16), Qt::AlignLeft, QStringLiteral("Per day"));
    p.drawText(QRectF(past.left(), 52, past.width(), 16), Qt::AlignLeft,
               QStringLiteral("Earlier periods (charged)"));
    drawDays(p, days, r);
    drawPastPeriods(p, past, r);

    // The key.
    p.setFont(QFont(p.font().family(), 8));
    const double y = h - 30;
    // Draws one entry, a dashed line or a filled swatch 18 wide, with its text. The pen goes back
    // to the text colour because the line case changes it.
    const auto key = [&](double x, const QColor& colour, bool line, const QString& text) {
        if (line) {
            p.setPen(QPen(colour, 2, Qt::DashLine));
            p.drawLine(QPointF(x, y + 7), QPointF(x + 18, y + 7));
        } else {
            p.fillRect(QRectF(x, y + 1, 18, 12), colour);
        }
        p.setPen(kText);
        p.drawText(QRectF(x + 24, y, 200, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    double x = 60;
    // Moves x on by the swatch and its gap (24), the text's width and 24 more: from 60, a text 50
    // wide puts the next entry at 158. The width is measured in the painter's current font, which
    // therefore has to be set before the first entry.
    const auto next = [&](const QColor& colour, bool line, const QString& text) {
        key(x, colour, line, text);
        x += 24 + QFontMetricsF(p.font()).horizontalAdvance(text) + 24;
    };
    next(kCharged, false, QStringLiteral("charged"));
    next(kFree, false, QStringLiteral("free time"));
    if (!r.unlimited) {
        next(kPace, true, QStringLiteral("pace of the allowance"));
    }
    if (r.forecastRunOut) {
        next(kForecast, true, QStringLiteral("forecast run-out"));
    }
    const std::size_t left =
        r.skippedLines + r.unmatchedLogOffs + r.unclosedLogOns + r.futureSessions;
    if (left > 0) {
        // Uses the pen and font left by the last key entry. The box ends 12 units before the right
        // edge.
        p.drawText(QRectF(600, y, w - 612, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 log line(s) left out").arg(left));
    }
}

QImage RenderHistoryChart(const history::Report& report, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    PaintHistoryChart(p, report, size);
    // Ends painting before the image is handed out, so that no active painter still refers to it.
    p.end();
    return image;
}

// Only what follows the last dot counts: "a.b.PNG" gives "png", and a name without a dot gives "".
QString ChartFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("svg")) {
        return suffix;
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        return QStringLiteral("jpeg");
    }
    return {};
}

QString WriteHistoryChart(const history::Report& report, const QString& path,
                          const QString& format) {
    // Written beside the file and renamed over it: a failure leaves no half picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    const QSize size(900, 480);
    if (format == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Kronodex usage report"));
        QPainter p(&svg);
        PaintHistoryChart(p, report, size);
        // Ending the painter completes the SVG document, so it has to come before the commit.
        p.end();
    } else if (!RenderHistoryChart(report, size)
                    .save(&file, format == QLatin1String("png") ? "PNG" : "JPEG")) {
        // Drops the temporary file, and whatever stood at `path` stays as it was. Formats other
        // than "svg" and "png" take the JPEG encoder.
        file.cancelWriting();
        return QStringLiteral("the picture could not be encoded");
    }
    // The rename happens here. QSaveFile remembers an earlier failed write and refuses the commit,
    // which is how a full disk during SVG output is reported.
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

}  // namespace meter
