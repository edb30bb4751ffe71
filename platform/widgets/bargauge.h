#pragma once

#include <QColor>
#include <QWidget>

namespace platform {

// A horizontal bar filled from the left in proportion to value / maximum: the
// statistics gauge, and (with the percentage shown) the installer's progress
// meter. Values outside 0..maximum show an empty or a full bar; a maximum of 0
// or less shows an empty bar.
class BarGauge final : public QWidget {
    Q_OBJECT

public:
    explicit BarGauge(QWidget* parent = nullptr);

    void setMaximum(long maximum);
    void setValue(long value);
    void setBarColor(QColor color);
    void setShowPercent(bool show);
    long maximum() const { return maximum_; }
    long value() const { return value_; }
    QColor barColor() const { return barColor_; }
    // The filled share, 0 to 100.
    int percent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long maximum_ = 100;
    long value_ = 0;
    QColor barColor_ = QColor(0, 0, 255);
    bool showPercent_ = false;
};

}  // namespace platform
