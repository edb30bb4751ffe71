/*
 * Gives a line edit one validator, finds it again among the edit's direct children on later calls
 * and changes its limit. Input is measured in UTF-8, so two letters of two bytes each exceed a
 * limit of 3.
 */
#include "platform/widgets/bytelimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QValidator>

namespace platform {

namespace {

// QLineEdit::setMaxLength would cut the program's own texts and counts
// characters, not bytes; a validator sees only the user's input.
class ByteLimitValidator final : public QValidator {
    Q_OBJECT

public:
    explicit ByteLimitValidator(QLineEdit& edit) : QValidator(&edit), edit_(edit) {}

    void setLimit(int maxBytes) { maxBytes_ = maxBytes; }

    State validate(QString& input, int&) const override {
        const qsizetype bytes = input.toUtf8().size();
        const bool fits = bytes <= maxBytes_;
        const bool shorter = bytes < edit_.text().toUtf8().size();
        return fits || shorter ? Acceptable : Invalid;
    }

private:
    QLineEdit& edit_;
    int maxBytes_ = 0;
};

}  // namespace

void limitBytes(QLineEdit& edit, int maxBytes) {
    auto* validator = edit.findChild<ByteLimitValidator*>(QString(), Qt::FindDirectChildrenOnly);
    if (maxBytes < 0) {
        // A different validator set on the edit since then is left in place.
        if (validator && edit.validator() == validator) {
            edit.setValidator(nullptr);
        }
        return;
    }
    if (!validator) {
        validator = new ByteLimitValidator(edit);
        // Connected together with the validator's creation, since connecting at each call would
        // give several beeps for one refusal.
        QObject::connect(&edit, &QLineEdit::inputRejected, &edit, [] { QApplication::beep(); });
    }
    validator->setLimit(maxBytes);
    edit.setValidator(validator);
}

}  // namespace platform

#include "bytelimit.moc"
