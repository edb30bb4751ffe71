#include "platform/widgets/uppercase.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QLineEdit>

namespace platform {

namespace {

// `after` with the part the user put in place of some of `before` in upper case.
QString upperCaseInserted(const QString& before, const QString& after) {
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < limit - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const qsizetype length = after.size() - prefix - suffix;
    return after.left(prefix) + after.mid(prefix, length).toUpper() + after.right(suffix);
}

}  // namespace

void typeInUpperCase(QLineEdit& edit) {
    // Every change reports textChanged, the user's own also textEdited; `texts`
    // keeps the last two texts so the one before the edit is known whichever
    // of the two signals comes first.
    auto texts = std::make_shared<std::pair<QString, QString>>(edit.text(), edit.text());
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [texts](const QString& text) {
        texts->first = texts->second;
        texts->second = text;
    });
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit, texts](const QString& text) {
        const QString& before = texts->second == text ? texts->first : texts->second;
        const QString upper = upperCaseInserted(before, text);
        if (upper != text) {
            const int cursor = edit.cursorPosition();
            edit.setText(upper);
            edit.setCursorPosition(std::min(cursor, static_cast<int>(upper.size())));
        }
    });
}

}  // namespace platform
