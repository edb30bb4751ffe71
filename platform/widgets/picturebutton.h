#pragma once

#include <QPixmap>
#include <QPushButton>

namespace platform {

// A push button whose whole face is a picture: one while up, another while
// pressed (held by the mouse or the space bar). Without pictures it is an
// ordinary push button.
class PictureButton final : public QPushButton {
    Q_OBJECT

public:
    explicit PictureButton(QWidget* parent = nullptr);

    // A null `pressed` picture shows `up` while pressed, too.
    void setPictures(const QPixmap& up, const QPixmap& pressed);
    void clearPictures();
    bool hasPictures() const { return !up_.isNull(); }
    // The picture painted now.
    const QPixmap& shownPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap up_;
    QPixmap pressed_;
};

}  // namespace platform
