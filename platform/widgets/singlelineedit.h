#pragma once

#include <QLineEdit>

namespace platform {

// A template's one-line edit field. Its height and width come from the template,
// in dialog units of its font; a desktop style with a roomy frame (Adwaita pads
// 5 pixels above and below, 11 at the sides) would leave its text less than a
// line's height, cutting the descenders, or less than the field's width. The
// field takes back what its text needs of that padding, never the frame.
class SingleLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit SingleLineEdit(QWidget* parent) : QLineEdit(parent) {}

    // The room the style leaves the text, once the field has taken back padding.
    QRect textRoom() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect styleRoom() const;
    void fitTextRoom();
};

}  // namespace platform
