#pragma once

#include <QWidget>

namespace meterdll {

// The progress meter: a sunken bar filled from the left in proportion to
// completed / total, with the share in per cent across its middle. A total of
// 0 shows an empty bar without a figure.
class MeterControl final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int total READ total WRITE setTotal)
    Q_PROPERTY(int completed READ completed WRITE setCompleted)

public:
    explicit MeterControl(QWidget* parent = nullptr);

    int total() const { return total_; }
    int completed() const { return completed_; }
    void setTotal(int total);
    void setCompleted(int completed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int total_ = 0;
    int completed_ = 0;
};

}  // namespace meterdll
