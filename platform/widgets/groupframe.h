#pragma once

#include <QGroupBox>

namespace platform {

// A group box drawn as dialogs draw it: an etched frame whose top line runs
// through the middle of the title, so the controls inside may start just
// below the title line.
class GroupFrame final : public QGroupBox {
    Q_OBJECT

public:
    explicit GroupFrame(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform
