#pragma once

#include <QWidget>

class QToolButton;

namespace platform {

// Two arrow buttons side by side (left/right) or stacked (up/down). The first
// arrow (left or upper) reports lineUp, the second lineDown; holding one repeats.
// The arrows take no focus: the dialog gives Up and Down in the fields a pair
// serves to the pair's commands instead.
class ArrowPair final : public QWidget {
    Q_OBJECT

public:
    ArrowPair(Qt::Orientation orientation, QWidget* parent = nullptr);

    QToolButton* firstArrow() const { return first_; }
    QToolButton* secondArrow() const { return second_; }

signals:
    void lineUp();
    void lineDown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Qt::Orientation orientation_;
    QToolButton* first_;
    QToolButton* second_;
};

}  // namespace platform
