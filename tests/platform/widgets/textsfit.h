#pragma once

// Checks that a built dialog shows its texts whole and no control covers
// another, for the dialog tests of every program: each template is tried at the
// usual desktop font sizes under the styles a Debian desktop gives Qt.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/widgets/qtdialoghost.h"
#include "platform/widgets/singlelineedit.h"
#include "platform/widgets/staticlabel.h"
#include "tests/platform/widgets/dialogtesting.h"
#include "tests/support/probebehaviour.h"

namespace testsupport {

// The room a push button leaves its face once the style has drawn its frame.
inline QRect pushButtonContents(QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.features =
        button.isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// The controls a user reads or clicks, without the frames and pictures that
// lie under or beside them by design.
inline bool coversOthers(const QWidget& widget) {
    if (widget.isHidden() || qobject_cast<const QGroupBox*>(&widget) ||
        widget.metaObject() == &QFrame::staticMetaObject) {
        return false;
    }
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return !label || label->pixmap().isNull();
}

// A drop-down list's closed box takes the height its style asks for, not the
// template's (which holds the dropped list too): it must not be drawn over the
// controls below it, as a style with roomy boxes would have it.
inline void ExpectNoControlCovers(QWidget& dialog, const std::string& name) {
    std::vector<QWidget*> controls;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && coversOthers(*child)) {
            controls.push_back(child);
        }
    }
    for (QWidget* box : controls) {
        if (!qobject_cast<QComboBox*>(box)) {
            continue;
        }
        for (QWidget* other : controls) {
            EXPECT_TRUE(other == box || !box->geometry().intersects(other->geometry()))
                << name << ": " << box->objectName().toStdString() << " covers "
                << other->objectName().toStdString() << " " << other->metaObject()->className();
        }
    }
}

// Texts that fit: a one-line label's text in its width, a wrapping label's
// lines in its height, a button's face in its size, a group box's title, an
// edit's text.
inline void ExpectTextsFit(QWidget& dialog, const std::string& name) {
    for (auto* label : dialog.findChildren<platform::StaticLabel*>()) {
        const QFontMetrics metrics(label->font());
        const QString text = label->text();
        if (label->height() < 2 * metrics.height()) {
            EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width())
                << name << ": \"" << text.toStdString() << "\" is cut";
            EXPECT_LE(metrics.height(), label->height()) << name << ": " << text.toStdString();
        } else {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << name << ": \"" << text.toStdString() << "\" is cut";
            // A word longer than a line runs past the side.
            const QRect room = label->contentsRect();
            EXPECT_LE(
                metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text)
                    .width(),
                room.width())
                << name << ": \"" << text.toStdString() << "\" runs past its side";
        }
    }
    for (auto* button : dialog.findChildren<QAbstractButton*>()) {
        if (qobject_cast<QToolButton*>(button)) {
            continue;  // the arrows
        }
        auto* push = qobject_cast<QPushButton*>(button);
        if (!push) {
            EXPECT_LE(button->sizeHint().width(), button->width())
                << name << ": \"" << button->text().toStdString() << "\" is cut";
            continue;
        }
        if (push->text().isEmpty()) {
            continue;  // a picture
        }
        // The style's preferred width may be wider than the face needs.
        const QRect room = pushButtonContents(*push);
        QString face = push->text();
        face.remove(QLatin1Char('&'));
        const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
        EXPECT_LE(push->fontMetrics().horizontalAdvance(face) + icon, room.width())
            << name << ": \"" << push->text().toStdString() << "\" is cut";
        EXPECT_LE(push->fontMetrics().height(), room.height())
            << name << ": \"" << push->text().toStdString() << "\" is cut at its foot";
    }
    for (auto* group : dialog.findChildren<QGroupBox*>()) {
        EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(group->title()) + 16,
                  group->width())
            << name;
    }
    for (auto* edit : dialog.findChildren<QLineEdit*>()) {
        if (!qobject_cast<platform::SingleLineEdit*>(edit)) {
            EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 6, edit->width())
                << name << ": \"" << edit->text().toStdString() << "\" is cut";
        }
    }
    for (auto* edit : dialog.findChildren<platform::SingleLineEdit*>()) {
        // The room the style leaves inside the frame, less the 2 pixels the edit
        // keeps at each side: the whole line, its width and its height down to the
        // descenders.
        const QRect room = edit->textRoom();
        const QFontMetrics metrics(edit->font());
        EXPECT_LE(metrics.horizontalAdvance(edit->text()) + 4, room.width())
            << name << ": \"" << edit->text().toStdString() << "\" is cut";
        EXPECT_LE(metrics.height(), room.height())
            << name << ": \"" << edit->text().toStdString() << "\" is cut at its foot";
    }
    ExpectNoControlCovers(dialog, name);
}

// A style a desktop gives Qt: its name and palette.
struct DesktopStyle {
    std::string name;
    QString style;     // a key of QStyleFactory
    QPalette palette;  // the colours the desktop sets with it
};

// Fusion dark, as Qt's GTK platform theme gives it under a dark GNOME theme.
inline QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x24, 0x24, 0x24), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return p;
}

// Qt's own style, light and dark, as a desktop without a Qt style of its own
// (GNOME with Qt's GTK platform theme, Xfce) gives it.
inline std::vector<DesktopStyle> FusionStyles() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return {{"Fusion", QStringLiteral("Fusion"), fusion->standardPalette()},
            {"Fusion dark", QStringLiteral("Fusion"), darkPalette()}};
}

// Fusion light and dark, and GNOME's Adwaita and Adwaita-Dark where the
// adwaita-qt6 style is installed.
inline std::vector<DesktopStyle> DesktopStyles() {
    std::vector<DesktopStyle> styles = FusionStyles();
    const QStringList installed = QStyleFactory::keys();
    for (const QString& adwaita : {QStringLiteral("Adwaita"), QStringLiteral("Adwaita-Dark")}) {
        if (installed.contains(adwaita, Qt::CaseInsensitive)) {
            const std::unique_ptr<QStyle> style(QStyleFactory::create(adwaita));
            styles.push_back({adwaita.toStdString(), adwaita, style->standardPalette()});
        }
    }
    return styles;
}

// Puts a desktop style on the whole program for its lifetime, then the one of before.
class DesktopStyleScope {
public:
    explicit DesktopStyleScope(const DesktopStyle& style)
        : before_(QApplication::style()->name()), palette_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create(style.style));
        QApplication::setPalette(style.palette);
    }
    ~DesktopStyleScope() {
        QApplication::setStyle(QStyleFactory::create(before_));
        QApplication::setPalette(palette_);
    }
    DesktopStyleScope(const DesktopStyleScope&) = delete;
    DesktopStyleScope& operator=(const DesktopStyleScope&) = delete;

private:
    QString before_;
    QPalette palette_;
};

// Dialog units follow the font, so a template's texts fit at its own font and at
// larger desktop fonts too, under each of the `styles` (a test run with
// QT_SCALE_FACTOR=2 tries them at 2x); `init` may first write the longest texts
// the behaviour shows.
inline void ExpectTemplateTextsFit(const platform::DialogTemplate& dialogTemplate,
                                   const std::function<void(platform::DialogWindow&)>& init = {},
                                   const std::vector<DesktopStyle>& styles = FusionStyles()) {
    platform::QtDialogHost host;
    for (const DesktopStyle& style : styles) {
        const DesktopStyleScope scope(style);
        for (const int points : std::set<int>{dialogTemplate.pointSize, 8, 10, 12}) {
            platform::DialogTemplate sized = dialogTemplate;
            sized.pointSize = points;
            ProbeBehaviour probe;
            if (init) {
                probe.init = init;
            }
            runOpen(host, sized, probe, [&](QDialog& dialog) {
                ExpectTextsFit(dialog,
                               sized.name + " at " + std::to_string(points) + " pt, " + style.name);
            });
        }
    }
}

}  // namespace testsupport
