#pragma once

// Checks that a built dialog shows its texts whole, for the dialog tests of every
// program: each template is tried at the usual desktop font sizes.

#include <functional>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/widgets/qtdialoghost.h"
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
        EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 6, edit->width())
            << name << ": \"" << edit->text().toStdString() << "\" is cut";
    }
}

// Dialog units follow the font, so a template's texts fit at its own font and at
// larger desktop fonts too; `init` may first write the longest texts the
// behaviour shows.
inline void ExpectTemplateTextsFit(const platform::DialogTemplate& dialogTemplate,
                                   const std::function<void(platform::DialogWindow&)>& init = {}) {
    platform::QtDialogHost host;
    for (const int points : std::set<int>{dialogTemplate.pointSize, 8, 10, 12}) {
        platform::DialogTemplate sized = dialogTemplate;
        sized.pointSize = points;
        ProbeBehaviour probe;
        if (init) {
            probe.init = init;
        }
        runOpen(host, sized, probe, [&](QDialog& dialog) {
            ExpectTextsFit(dialog, sized.name + " at " + std::to_string(points) + " pt");
        });
    }
}

}  // namespace testsupport
