// What `kronodex report --chart` draws, read from its SVG form: the day labels,
// the frame and label of today (in zones east and west of UTC too), the "runs
// out" label, and the program's clock-face icon.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/meter/app/meterprocess.h"
#include "tests/support/tempdir.h"

namespace {

constexpr const char* kTodayColour = "#2a9d3f";
constexpr const char* kForecastColour = "#c02020";
// The day chart's plot area: from x 60 to 630, the bottom at y 420.
constexpr double kLeft = 60, kRight = 630, kBottom = 420;

struct Shape {
    std::string colour;  // the stroke of a frame, the fill of a text
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;  // a text's words; "" for a frame
    double fontSize = 0;
    int weight = 0;
};

// The frames (rectangles with a stroke) and texts of the chart's SVG.
std::vector<Shape> ShapesOf(const std::filesystem::path& svg) {
    QFile file(QString::fromStdString(svg.string()));
    std::vector<Shape> shapes;
    if (!file.open(QIODevice::ReadOnly)) {
        return shapes;
    }
    QXmlStreamReader xml(&file);
    std::string groupStroke;
    const auto number = [&](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toDouble();
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("g")) {
            groupStroke = xml.attributes().value(QLatin1String("stroke")).toString().toStdString();
        } else if (name == QLatin1String("rect") && groupStroke != "none" && !groupStroke.empty()) {
            shapes.push_back({groupStroke, number("x"), number("y"), number("width"),
                              number("height"), "", 0, 0});
        } else if (name == QLatin1String("text")) {
            Shape s;
            s.colour = xml.attributes().value(QLatin1String("fill")).toString().toStdString();
            s.x = number("x");
            s.y = number("y");
            s.fontSize = number("font-size");
            s.weight = static_cast<int>(number("font-weight"));
            s.text = xml.readElementText().trimmed().toStdString();
            shapes.push_back(s);
        }
    }
    return shapes;
}

const Shape* Find(const std::vector<Shape>& shapes, const std::string& colour, bool text) {
    const auto it = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) {
        return s.colour == colour && s.text.empty() != text;
    });
    return it == shapes.end() ? nullptr : &*it;
}

// An entry pair of the log: a session from `hour` to `hour` + 3 on that day of
// March 2026 (a Sunday on the 1st), in the log's local time.
std::string Session(int day, int hour) {
    static const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char on[80], off[96];
    std::snprintf(on, sizeof on, "LOGON  -> %s Mar %02d %02d:00:00 2026\r\r\n",
                  kWeekdays[(day - 1) % 7], day, hour);
    std::snprintf(off, sizeof off,
                  "LOGOFF -> %s Mar %02d %02d:00:00 2026      (03:00:00)\r\n\r\r\n",
                  kWeekdays[(day - 1) % 7], day, hour + 3);
    return std::string(on) + off;
}

class ChartLooks : public testing::Test {
protected:
    testsupport::TempDir dir;

    // A period of 31 days from the 1st of March (of April with `month` 3),
    // `hours` of allowance of which `used` are used, and the log `log`.
    void prepare(int hours, int used, const std::string& log, int month = 2) {
        testsupport::writeFile(
            dir.path() / "config/kronodex/Kronodex.ini",
            "[Service]\niYear=2026\niMonthIndex=" + std::to_string(month) +
                "\niDayOfMonth=1\niDaysInMonth=31\niHourPerMonth=" + std::to_string(hours) +
                "\n[CumulTime]\nnOrgHours=" + std::to_string(used) +
                "\n[LeftTime]\nnLeftHours=" + std::to_string(hours - used) + "\n");
        testsupport::writeFile(dir.path() / "Kronodex.DAT", log);
    }

    // The chart drawn at the local time `at` ("YYYY-MM-DD hh:mm:ss") in `zone`.
    std::vector<Shape> chart(const std::string& at, const std::string& zone = "UTC",
                             const std::string& period = "0") {
        const auto svg = dir.path() / "chart.svg";
        std::filesystem::remove(svg);
        apptest::MeterProcess run(dir.path(),
                                  {"report", "--period", period, "--chart", svg.string()},
                                  {{"LD_PRELOAD", KX_FAKETIME_LIBRARY},
                                   {"FAKETIME", at},
                                   {"TZ", zone},
                                   {"ASAN_OPTIONS", apptest::asanOptionsBesidePreloads()}});
        EXPECT_EQ(run.wait(30), 0) << at << " " << zone << ": " << run.errors();
        return ShapesOf(svg);
    }
};

// Today's frame around its day's slot and its label under it, wherever the
// clock's zone puts midnight; none in a period that has ended.
TEST_F(ChartLooks, TodayIsFramedInItsSlotInEveryZone) {
    const double slot = (kRight - kLeft) / 31;
    struct Case {
        std::string at, zone, period;
        int todayIndex;  // -1: no today in the chart
        int month = 2;   // of the period in force
    };
    std::vector<Case> cases;
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        // Just after and just before local midnight: a zone's offset moves
        // the UTC date either way.
        cases.push_back({"2026-03-04 00:30:00", zone, "0", 3});
        cases.push_back({"2026-03-04 23:30:00", zone, "0", 3});
        cases.push_back({"2026-03-31 23:30:00", zone, "0", 30});
        // The first day of the next period, with the period before shown.
        cases.push_back({"2026-04-01 00:30:00", zone, "1", -1, 3});
        cases.push_back({"2026-04-01 23:30:00", zone, "1", -1, 3});
    }
    for (const Case& c : cases) {
        const std::string what = c.at + " " + c.zone + " --period " + c.period;
        prepare(40, 6, Session(2, 20) + Session(3, 20), c.month);
        const std::vector<Shape> shapes = chart(c.at, c.zone, c.period);
        ASSERT_FALSE(shapes.empty()) << what;
        const Shape* frame = Find(shapes, kTodayColour, false);
        const Shape* label = Find(shapes, kTodayColour, true);
        if (c.todayIndex < 0) {
            EXPECT_EQ(frame, nullptr) << what << ": a frame past the last day";
            EXPECT_EQ(label, nullptr) << what;
            continue;
        }
        ASSERT_NE(frame, nullptr) << what;
        ASSERT_NE(label, nullptr) << what;
        EXPECT_NEAR(frame->x, kLeft + slot * c.todayIndex + 1, 0.01) << what;
        EXPECT_NEAR(frame->width, slot - 2, 0.01) << what;
        EXPECT_LE(frame->x + frame->width, kRight) << what;
        EXPECT_EQ(label->text, "today") << what;
        EXPECT_EQ(label->fontSize, 7) << what;
        EXPECT_EQ(label->weight, 700) << what;
        EXPECT_GT(label->y, frame->y + frame->height) << what << ": the label goes under the chart";
        // Centred over the slot: it starts within the slot and its half-width left of it.
        EXPECT_GT(label->x, frame->x - 12) << what;
        EXPECT_LT(label->x, frame->x + frame->width / 2) << what;
    }
}

// Every other day is labelled under its bar in small type, all on one line;
// the "runs out" label is in the forecast's colour, bold, beside its line on
// the side that has room.
TEST_F(ChartLooks, DayLabelsAndTheRunOutLabel) {
    struct Case {
        const char* what;
        int hours, used;
        std::string at;
        bool labelRight;
    };
    const Case cases[] = {
        {"runs out early", 10, 6, "2026-03-04 12:00:00", true},
        {"runs out on the last days", 100, 80, "2026-03-25 12:00:00", false},
    };
    for (const Case& c : cases) {
        std::string log;
        for (int day = 2; day <= 24; day += 2) {
            log += Session(day, 18);
        }
        prepare(c.hours, c.used, log);
        const std::vector<Shape> shapes = chart(c.at);
        std::vector<const Shape*> days;
        for (const Shape& s : shapes) {
            if (!s.text.empty() && s.y > kBottom && s.x < kRight &&
                std::all_of(s.text.begin(), s.text.end(), ::isdigit)) {
                days.push_back(&s);
            }
        }
        ASSERT_EQ(days.size(), 16u) << c.what << ": the 1st, 3rd, ... 31st";
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i]->text, std::to_string(1 + 2 * i)) << c.what;
            EXPECT_EQ(days[i]->fontSize, 7) << c.what << " day " << days[i]->text;
            EXPECT_EQ(days[i]->weight, 400) << c.what;
            EXPECT_EQ(days[i]->y, days[0]->y) << c.what;
            EXPECT_LT(days[i]->y, kBottom + 16) << c.what << ": right under the bars";
        }

        const Shape* runsOut = Find(shapes, kForecastColour, true);
        ASSERT_NE(runsOut, nullptr) << c.what;
        EXPECT_EQ(runsOut->text, "runs out") << c.what;
        EXPECT_EQ(runsOut->fontSize, 8) << c.what;
        EXPECT_EQ(runsOut->weight, 700) << c.what;
        EXPECT_GE(runsOut->x, kLeft) << c.what;
        EXPECT_LT(runsOut->x + 40, kRight) << c.what << ": inside the plot";
        // The forecast line is the first dash-dotted polyline; the label's side of it.
        const QString svg = QString::fromStdString(testsupport::readFile(dir.path() / "chart.svg"));
        const qsizetype dashDot = svg.indexOf(QLatin1String("stroke-dasharray=\"8,4,2,4\""));
        ASSERT_GE(dashDot, 0) << c.what;
        const qsizetype points = svg.indexOf(QLatin1String("points=\""), dashDot);
        const double lineX = svg.mid(points + 8, 20).section(',', 0, 0).toDouble();
        EXPECT_EQ(runsOut->x > lineX, c.labelRight) << c.what << " at " << lineX;
    }
}

// The clock face of the tray and the menus: a ring, the minute hand to the
// right and the hour hand up from the centre, green on black, in both forms.
TEST(MeterIcon, TheFaceHasItsRingAndBothHands) {
    testsupport::TempDir dir;
    const auto png = dir.path() / "icon.png";
    const auto svg = dir.path() / "icon.svg";
    ASSERT_EQ(std::system((std::string(KX_METERICON) + " '" + png.string() + "' 64").c_str()), 0);
    ASSERT_EQ(std::system((std::string(KX_METERICON) + " '" + svg.string() + "'").c_str()), 0);
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_EQ(image.size(), QSize(64, 64));
    const auto green = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.green() > 200 && c.red() < 60 && c.blue() < 60;
    };
    struct Point {
        const char* what;
        int x, y;
        bool lit;
    };
    const Point points[] = {
        {"hour hand, near the centre", 32, 28, true},
        {"hour hand, at its tip", 32, 18, true},
        {"beside the hour hand", 39, 22, false},
        {"minute hand", 40, 32, true},
        {"below the centre", 32, 38, false},
        {"left of the centre", 24, 32, false},
        {"the ring, at the top", 32, 7, true},
        {"the ring, at the left", 7, 32, true},
        {"a corner", 2, 2, false},
    };
    for (const Point& p : points) {
        EXPECT_EQ(green(p.x, p.y), p.lit) << p.what;
    }
    const std::string text = testsupport::readFile(svg);
    EXPECT_NE(text.find("<line x1=\"16\" y1=\"16\" x2=\"16\" y2=\"8\"/>"), std::string::npos)
        << "the hour hand\n"
        << text;
    EXPECT_NE(text.find("<line x1=\"16\" y1=\"16\" x2=\"22\" y2=\"16\"/>"), std::string::npos)
        << "the minute hand";
}

}  // namespace
