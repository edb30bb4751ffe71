/*
 * Drives one template-described dialog in Qt: it builds the widgets, gives the program access to
 * them by control id, and reports what the user does to a DialogBehaviour. Clicks, menu items and
 * the dialog keys all pass through command(), which falls silent once end() has set ended_. A
 * modal dialog lives inside run(): onInit, a nested event loop until end(), then onDestroy. A
 * modeless one starts with startModeless() and reports onDestroy from the destructor. The controls
 * are kept in template order, because the key rules speak of a control by its position in the
 * template, while the accessors look it up by id and ignore an id they do not find.
 */
#include "platform/widgets/qtdialogwindow.h"

#include <functional>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include "platform/dialogrules.h"
#include "platform/widgets/bargauge.h"
#include "platform/widgets/buttonface.h"
#include "platform/widgets/bytelimit.h"
#include "platform/widgets/dialogunits.h"
#include "platform/widgets/dialogwidget.h"
#include "platform/widgets/multilineedit.h"
#include "platform/widgets/staticlabel.h"
#include "platform/widgets/tabstopdelegate.h"

namespace platform {

namespace {

// The length comes from the view, so the text needs no terminating zero.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// CustomizeWindowHint switches off Qt's default title bar buttons, so a dialog with a caption but
// no system menu gets a title and no close button.
Qt::WindowFlags dialogFlags(const DialogTemplate& dialogTemplate) {
    if (!dialogTemplate.captionBar) {
        return Qt::Dialog | Qt::FramelessWindowHint;
    }
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialogTemplate.systemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

// The value is 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest 24 are
// masked off.
QColor colorFromRgb(long value) {
    return QColor(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF));
}

// Sends what Qt has queued for the X server, such as a cursor change.
void flushToDisplay() {
#if QT_CONFIG(xcb)
    // The interface is null when the program does not run on X11; then there is no connection and
    // nothing to flush.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        xcb_flush(connection);
    }
#endif
}

// The reverse of colorFromRgb: 255, 128, 0 gives 0xFF8000. The alpha channel is dropped.
long rgbFromColor(const QColor& color) {
    return (static_cast<long>(color.red()) << 16) | (color.green() << 8) | color.blue();
}

}  // namespace

// The order of the body matters. The font fixes the dialog units, from which the size and the
// controls follow; the step keys and the menu bar then work on the finished controls_, and the
// menu bar also enlarges the size set here. The behaviour is not told anything yet: onInit comes
// from run() or startModeless().
QtDialogWindow::QtDialogWindow(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                               PictureLookup pictures, QWidget* parent)
    : template_(dialogTemplate),
      behaviour_(behaviour),
      pictures_(std::move(pictures)),
      dialog_(new DialogWidget(parent)),
      units_(DialogUnits::dialogFont(dialogTemplate.fontName, dialogTemplate.pointSize)) {
    dialog_->setWindowFlags(dialogFlags(template_));
    // A modal dialog takes input even when its owner is disabled, as the main
    // window is while its main display runs.
    dialog_->setEnabled(true);
    dialog_->setObjectName(QString::fromStdString(template_.name));
    // The template's name is the window's role, by which X11 tools tell dialogs apart.
    dialog_->setWindowRole(QString::fromStdString(template_.name));
    dialog_->setWindowTitle(QString::fromStdString(template_.caption));
    const QFont font = DialogUnits::dialogFont(template_.fontName, template_.pointSize);
    dialog_->setFont(font);
    const DialogUnits units(font);
    dialog_->setFixedSize(units.toPixelsX(template_.width), units.toPixelsY(template_.height));
    // Every notification of a control goes through command(), so one that arrives after end() is
    // dropped there.
    const DialogBuilder builder(units, pictures_,
                                [this](int id, int notify) { command(id, notify); });
    controls_ = builder.build(template_, *dialog_);
    routeStepKeys();
    buildMenuBar(units.toPixelsX(template_.width));
    // startModeless() takes the Enter and Escape handlers away again; the close request and the
    // shown handler serve both kinds of dialog.
    dialog_->onEnter = [this] { pressEnter(); };
    dialog_->onEscape = [this] { pressEscape(); };
    dialog_->onCloseRequest = [this] { close(); };
    dialog_->onShown = [this] {
        if (centreWhenShown_) {
            // Centring counts the window's frame, whose size may not be known until the window is
            // on the screen, so a position computed earlier is worked out again here.
            centreWhenShown_ = false;
            centerOnDesktop();
        }
        // On top of the dialog that opened it, and given the keyboard.
        dialog_->raise();
        dialog_->activateWindow();
    };
}

// The override cursor belongs to the whole application and would outlive the dialog, so it is
// given back first. The behaviour hears onDestroy while the widgets are still there; for a modal
// dialog run() has already told it. dialog_ may be null by now, and deleting null does nothing.
QtDialogWindow::~QtDialogWindow() {
    setBusyCursor(false);
    if (modeless_) {
        behaviour_.onDestroy(*this);
    }
    delete dialog_.data();
}

namespace {

// Eats Enter and Escape on their way to a modeless dialog's controls: such a
// dialog has no dialog keyboard handling, so neither becomes a command.
class DialogKeysFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Accepting the ShortcutOverride tells Qt not to use the key as a shortcut but to
                // send it as an ordinary key press. That press then comes through here as well and
                // is the event that gets swallowed.
                event->accept();
                return event->type() == QEvent::KeyPress;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Gives each widget every colour of `palette` as its own, so a coloured parent's
// colours do not reach it.
void keepDialogColours(const QList<QScrollBar*>& widgets, const QPalette& palette) {
    // Setting each brush marks it as explicitly chosen in this palette. Qt lets a widget inherit
    // from its parent whatever is not marked so, which is why handing over a plain copy of the
    // palette would not be enough.
    QPalette own;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            own.setBrush(g, r, palette.brush(g, r));
        }
    }
    for (QScrollBar* widget : widgets) {
        widget->setPalette(own);
    }
}

// Null for an unknown id as well as for a control that is not a list, so callers can chain it with
// find() and test once.
QListWidget* listOf(const BuiltControl* control) {
    return control ? qobject_cast<QListWidget*>(control->widget) : nullptr;
}

// Accepts the null that listOf() may return, and gives null for a list with some other delegate.
TabStopDelegate* delegateOf(QListWidget* list) {
    return list ? qobject_cast<TabStopDelegate*>(list->itemDelegate()) : nullptr;
}

}  // namespace

namespace {

// Hands Up and Down in a field that an arrow pair serves to `step`, which says
// whether it took the key.
class StepKeysFilter final : public QObject {
public:
    using Step = std::function<bool(QObject* watched, StepKey key)>;
    StepKeysFilter(QObject* parent, Step step) : QObject(parent), step_(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            // The arrows of the numeric keypad carry KeypadModifier and count as plain. With
            // Shift, Ctrl or Alt held the key goes on to the field untouched.
            const bool plain = (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && keyEvent->key() == Qt::Key_Up) {
                return step_(watched, StepKey::Up);
            }
            if (plain && keyEvent->key() == Qt::Key_Down) {
                return step_(watched, StepKey::Down);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Step step_;
};

}  // namespace

// The arrow pairs take no focus; the fields they serve do, and there Up and Down
// step the value as the pair's arrows would.
void QtDialogWindow::routeStepKeys() {
    // The result runs parallel to controls_: entry i belongs to control i, and -1 means that no
    // arrow pair serves it.
    const std::vector<int> pairs = servingArrowPairs(template_);
    StepKeysFilter* filter = nullptr;
    for (std::size_t i = 0; i < pairs.size() && i < controls_.size(); ++i) {
        if (pairs[i] == -1) {
            continue;
        }
        // One filter, made when the first served field turns up, is shared by all of them. It is a
        // child of the dialog and is destroyed with it.
        if (!filter) {
            filter = new StepKeysFilter(dialog_, [this](QObject* watched, StepKey key) {
                const BuiltControl* field = findWidget(qobject_cast<QWidget*>(watched));
                if (!field) {
                    return false;
                }
                // findWidget() points into controls_, so the distance from its start is the
                // control's position in the template: the third control gives 2.
                const KeyOutcome outcome =
                    stepKey(template_, static_cast<int>(field - controls_.data()), key,
                            [this](std::size_t index) { return enabledAt(index); });
                deliver(outcome);
                // Without a command the filter returns false and the field handles the arrow key
                // itself.
                return outcome.command != -1;
            });
        }
        controls_[i].widget->installEventFilter(filter);
    }
}

// modeless_ is set before onInit because end() and the destructor go by it: a behaviour that ends
// the dialog during onInit gets it hidden, not shown below, and is still told onDestroy.
void QtDialogWindow::startModeless(bool visible) {
    modeless_ = true;
    dialog_->onEnter = nullptr;
    dialog_->onEscape = nullptr;
    auto* filter = new DialogKeysFilter(dialog_);
    dialog_->installEventFilter(filter);
    // A key press goes to the focused control before the dialog sees it, so a filter on the dialog
    // alone would come too late for keys the control uses itself.
    for (const auto& control : controls_) {
        control.widget->installEventFilter(filter);
    }
    behaviour_.onInit(*this);
    if (visible && !ended_) {
        show();
    }
}

// onInit may already call end(). As running_ is still false, that just records the result; the
// event loop is then skipped, and onDestroy and the return of the result follow as usual.
int QtDialogWindow::run() {
    behaviour_.onInit(*this);
    if (!ended_ && dialog_) {
        running_ = true;
        // Modal to the window that opened it, not to the whole program: the tray
        // icon (a window of its own on an X tray) keeps its tooltip and its menu,
        // which brings this dialog to the front.
        if (dialog_->parentWidget()) {
            dialog_->setWindowModality(Qt::WindowModal);
        }
        // Blocks until the dialog is done. When end() finished it, result_ is already set and the
        // value returned here is not needed.
        const int result = dialog_->exec();
        running_ = false;
        returnKeyboardToOwner();
        if (!ended_) {
            // Ended from outside the behaviour (the dialog's parent went away).
            ended_ = true;
            result_ = result;
        }
    }
    behaviour_.onDestroy(*this);
    return result_;
}

// Without a window manager nobody hands the keyboard back when a dialog closes;
// the dialog that opened it takes it again, so its mnemonics keep working.
void QtDialogWindow::returnKeyboardToOwner() {
    // Only a visible window that is itself a dialog of this kind gets the keyboard; any other
    // owner, such as the main window, is not activated.
    QWidget* owner = dialog_ ? dialog_->parentWidget() : nullptr;
    if (owner && qobject_cast<DialogWidget*>(owner->window()) && owner->window()->isVisible()) {
        owner->window()->activateWindow();
    }
}

BuiltControl* QtDialogWindow::find(int id) {
    for (auto& control : controls_) {
        // An id of -1 is not an address: controls that carry it cannot be looked up. Where two
        // controls share an id, the first in template order wins. The pointer returned leads into
        // controls_, so it holds only as long as that vector is left unchanged.
        if (control.id == id && id != -1) {
            return &control;
        }
    }
    return nullptr;
}

const BuiltControl* QtDialogWindow::find(int id) const {
    return const_cast<QtDialogWindow*>(this)->find(id);
}

const BuiltControl* QtDialogWindow::findWidget(const QWidget* widget) const {
    for (const auto& control : controls_) {
        // Compares the control's own widget. A child inside a control, such as a list's viewport,
        // is not found, and neither is null.
        if (widget && control.widget == widget) {
            return &control;
        }
    }
    return nullptr;
}

// Each kind of widget takes the text in its own form: a multi-line edit gets the bytes as they
// are, a button may turn the text into a face, and an icon takes it as the name of a picture. The
// text as given is kept besides, since text() cannot read it back from a button or an icon.
void QtDialogWindow::setText(int id, std::string_view text) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    const QString value = qText(text);
    if (auto* label = qobject_cast<StaticLabel*>(control->widget)) {
        label->setRawText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        line->setText(value);
    } else if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        multi->setRawBytes(std::string(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control->widget)) {
        applyButtonFace(*button, control->kind, id, value, pictures_);
    } else if (auto* group = qobject_cast<QGroupBox*>(control->widget)) {
        group->setTitle(value);
    } else if (control->kind == ControlKind::Icon) {
        auto* icon = static_cast<QLabel*>(control->widget);
        const QPixmap picture = pictures_ ? pictures_(value) : QPixmap();
        icon->setPixmap(picture);
        // With no picture found the icon goes blank but keeps its former size.
        if (!picture.isNull()) {
            icon->resize(picture.size());
        }
    }
    // The text of a list is its selected item, which text() reads from the widget, so nothing is
    // stored for it.
    if (!isListKind(control->kind)) {
        control->text = std::string(text);
    }
}

std::string QtDialogWindow::text(int id) const {
    const BuiltControl* control = find(id);
    if (!control) {
        return {};
    }
    if (auto* label = qobject_cast<StaticLabel*>(control->widget)) {
        return label->rawText().toStdString();
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        return line->text().toStdString();
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        return multi->rawBytes();
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        const QListWidgetItem* item = list->currentItem();
        // Qt can hold a current item that is not selected, for instance after the selection was
        // cleared. That counts as no selection here, as it does in selection().
        return item && item->isSelected() ? item->text().toStdString() : std::string();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        return combo->currentText().toStdString();
    }
    // Buttons, group boxes and icons end up here and return the text last kept by setText(), or
    // the one they were built with.
    return control->text;
}

void QtDialogWindow::setEnabled(int id, bool enabled) {
    if (BuiltControl* control = find(id)) {
        control->widget->setEnabled(enabled);
    }
}

bool QtDialogWindow::isEnabled(int id) const {
    const BuiltControl* control = find(id);
    // Asks about the control and its parents below the dialog. A dialog that is itself disabled
    // does not make its controls answer false.
    return control && control->widget->isEnabledTo(dialog_);
}

void QtDialogWindow::setChecked(int id, bool checked) {
    BuiltControl* control = find(id);
    auto* button = control ? qobject_cast<QAbstractButton*>(control->widget) : nullptr;
    // A push button that cannot be checked, a control of another kind and an unknown id are all
    // left alone.
    if (!button || !button->isCheckable()) {
        return;
    }
    // An exclusive group refuses to uncheck its checked radio; lift it meanwhile.
    QButtonGroup* group = control->radioGroup;
    if (group && !checked) {
        group->setExclusive(false);
    }
    button->setChecked(checked);
    if (group && !checked) {
        group->setExclusive(true);
    }
}

bool QtDialogWindow::isChecked(int id) const {
    const BuiltControl* control = find(id);
    auto* button = control ? qobject_cast<QAbstractButton*>(control->widget) : nullptr;
    return button && button->isCheckable() && button->isChecked();
}

void QtDialogWindow::setVisible(int id, bool visible) {
    if (BuiltControl* control = find(id)) {
        control->widget->setVisible(visible);
    }
}

void QtDialogWindow::setFocus(int id) {
    if (BuiltControl* control = find(id)) {
        control->widget->setFocus(Qt::OtherFocusReason);
    }
}

void QtDialogWindow::clearItems(int id) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    // The widget's own signals are held back while the program changes it, so the change cannot be
    // taken for one the user made. addItem() and setSelection() do the same.
    QSignalBlocker blocker(control->widget);
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        list->clear();
    } else if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        combo->clear();
    }
}

void QtDialogWindow::addItem(int id, std::string_view text) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    QSignalBlocker blocker(control->widget);
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        list->addItem(qText(text));
    } else if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        // A new drop-down list shows no selection until one is made.
        const int current = combo->currentIndex();
        combo->addItem(qText(text));
        // Qt selects the first item added to an empty drop-down list by itself. The index would go
        // from -1 to 0; this puts the -1 back.
        combo->setCurrentIndex(current);
    }
}

std::vector<std::string> QtDialogWindow::items(int id) const {
    std::vector<std::string> result;
    const BuiltControl* control = find(id);
    if (!control) {
        return result;
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        for (int row = 0; row < list->count(); ++row) {
            result.push_back(list->item(row)->text().toStdString());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        for (int row = 0; row < combo->count(); ++row) {
            result.push_back(combo->itemText(row).toStdString());
        }
    }
    return result;
}

void QtDialogWindow::setSelection(int id, int index) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    QSignalBlocker blocker(control->widget);
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        // An index past the end clears the selection.
        const bool valid = index >= 0 && index < list->count();
        // In a list of three items, 0 to 2 are valid; 3 or -1 becomes row -1. That takes away the
        // current item, and the selection is then cleared separately, as Qt keeps the two apart.
        list->setCurrentRow(valid ? index : -1);
        if (!valid) {
            list->clearSelection();
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

int QtDialogWindow::selection(int id) const {
    const BuiltControl* control = find(id);
    if (!control) {
        return -1;
    }
    if (auto* list = qobject_cast<QListWidget*>(control->widget)) {
        const QListWidgetItem* item = list->currentItem();
        return item && item->isSelected() ? list->currentRow() : -1;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control->widget)) {
        return combo->currentIndex();
    }
    return -1;
}

// A progress meter of a loaded control class keeps its parts in the Qt
// properties "total" and "completed".
const char* meterPropertyName(const BuiltControl* control, std::string_view name) {
    // Null also stands for a BarGauge, which has setters of its own. The callers try this name
    // first and fall through to the gauge, so a meter asked for any property but these two ends as
    // a no-op in setProperty() and as 0 in property().
    if (!control || control->kind != ControlKind::ProgressMeter ||
        qobject_cast<BarGauge*>(control->widget)) {
        return nullptr;
    }
    switch (gaugeProperty(control->kind, name)) {
        case GaugeProperty::Max:
            return "total";
        case GaugeProperty::Value:
            return "completed";
        default:
            return nullptr;
    }
}

void QtDialogWindow::setProperty(int id, std::string_view name, long value) {
    BuiltControl* control = find(id);
    if (const char* meterName = meterPropertyName(control, name)) {
        control->widget->setProperty(meterName, QVariant::fromValue(static_cast<int>(value)));
        return;
    }
    auto* gauge = control ? qobject_cast<BarGauge*>(control->widget) : nullptr;
    if (!gauge) {
        return;
    }
    switch (gaugeProperty(control->kind, name)) {
        case GaugeProperty::Max:
            gauge->setMaximum(value);
            break;
        case GaugeProperty::Value:
            gauge->setValue(value);
            break;
        case GaugeProperty::BarColor:
            gauge->setBarColor(colorFromRgb(value));
            break;
        case GaugeProperty::None:
            break;
    }
}

// Reads what setProperty() wrote, by the same two routes. An unknown control, a control without a
// gauge and an unknown property all give 0, which cannot be told apart from a real value of 0.
long QtDialogWindow::property(int id, std::string_view name) const {
    const BuiltControl* control = find(id);
    if (const char* meterName = meterPropertyName(control, name)) {
        return control->widget->property(meterName).toInt();
    }
    auto* gauge = control ? qobject_cast<BarGauge*>(control->widget) : nullptr;
    if (!gauge) {
        return 0;
    }
    switch (gaugeProperty(control->kind, name)) {
        case GaugeProperty::Max:
            return gauge->maximum();
        case GaugeProperty::Value:
            return gauge->value();
        case GaugeProperty::BarColor:
            return rgbFromColor(gauge->barColor());
        case GaugeProperty::None:
            break;
    }
    return 0;
}

void QtDialogWindow::buildMenuBar(int dialogWidth) {
    if (template_.menu.popups.empty()) {
        return;
    }
    menuBar_ = new QMenuBar(dialog_);
    // Keeps the bar inside the window even on desktops that show menus elsewhere; room for it is
    // made in the dialog below.
    menuBar_->setNativeMenuBar(false);
    menuBar_->setObjectName(QString::fromStdString(template_.menu.name));
    for (const MenuPopupTemplate& popup : template_.menu.popups) {
        QMenu* menu = menuBar_->addMenu(qText(popup.text));
        // Opening the menu bar lets the behaviour set the items' states first.
        QObject::connect(menu, &QMenu::aboutToShow, dialog_, [this] {
            if (!ended_) {
                behaviour_.onInitMenu(*this);
            }
        });
        for (const MenuItemTemplate& item : popup.items) {
            // A tab in the text puts the key name in the menu's key column.
            QAction* action = menu->addAction(qText(item.text));
            action->setObjectName(QStringLiteral("menu_%1").arg(item.id));
            action->setEnabled(!item.grayed);
            // The id is captured by value because `item` is a loop variable. With dialog_ as the
            // context, the connection ends when the dialog is destroyed.
            QObject::connect(action, &QAction::triggered, dialog_,
                             [this, id = item.id] { command(id, NotifyClicked); });
            menuItems_.emplace_back(item.id, action);
        }
    }
    // The template's coordinates do not allow for the bar, so all controls move down by its height
    // and the dialog grows by as much. With a bar 22 pixels high, a control at y 10 goes to 32 and
    // a dialog of 200 becomes 222. Doing this twice would shift everything twice.
    const int height = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, dialogWidth, height);
    for (const BuiltControl& control : controls_) {
        control.widget->move(control.widget->x(), control.widget->y() + height);
    }
    dialog_->setFixedSize(dialog_->width(), dialog_->height() + height);
}

QAction* QtDialogWindow::menuItem(int id) const {
    for (const auto& [itemId, action] : menuItems_) {
        // The first item with the id wins, as in find().
        if (itemId == id) {
            return action;
        }
    }
    return nullptr;
}

void QtDialogWindow::setEditSelection(int id, int start, int end) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        multi->setRawSelection(start, end);
    } else if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        const int length = static_cast<int>(line->text().size());
        const int from = std::clamp(start, 0, length);
        // A negative end means the end of the text. With five characters, 2 and -1 select three
        // from position 2, and a start of 9 is pulled back to 5 and selects nothing. An end before
        // the start gives a negative length, which Qt takes as a selection running backwards.
        line->setSelection(from, (end < 0 ? length : std::min(end, length)) - from);
    }
}

std::pair<int, int> QtDialogWindow::editSelection(int id) const {
    const BuiltControl* control = find(id);
    if (!control) {
        return {0, 0};
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        return multi->rawSelection();
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        if (!line->hasSelectedText()) {
            // With nothing selected both numbers are the cursor's position. Qt's selectionStart()
            // would give -1 here.
            return {line->cursorPosition(), line->cursorPosition()};
        }
        return {line->selectionStart(), line->selectionEnd()};
    }
    return {0, 0};
}

void QtDialogWindow::setBusyCursor(bool busy) {
    // Qt stacks override cursors, so each one set needs exactly one restore. Going by the
    // remembered state, a second call with the same value neither stacks another nor takes off one
    // that somebody else set.
    if (busy == busyCursor_) {
        return;
    }
    busyCursor_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
    // The wait that follows holds the thread: hand the cursor to the display now
    // (without running the event loop, which would deliver timers meanwhile).
    flushToDisplay();
}

// For a single-line edit this is Qt's own flag: the user's typing sets it and setText() clears it.
// Controls that are not edit fields answer false.
bool QtDialogWindow::editModified(int id) const {
    const BuiltControl* control = find(id);
    if (!control) {
        return false;
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        return multi->isModified();
    }
    if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        return line->isModified();
    }
    return false;
}

void QtDialogWindow::setEditModified(int id, bool modified) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        multi->setModified(modified);
    } else if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        line->setModified(modified);
    }
}

void QtDialogWindow::setTextLimit(int id, int maxBytes) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        multi->setByteLimit(maxBytes);
    } else if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        limitBytes(*line, maxBytes);
    }
}

void QtDialogWindow::editCommand(int id, EditCommand editCommand) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    if (auto* multi = qobject_cast<MultiLineEdit*>(control->widget)) {
        switch (editCommand) {
            case EditCommand::Cut:
                multi->cutSelection();
                break;
            case EditCommand::Copy:
                multi->copySelection();
                break;
            case EditCommand::Paste:
                multi->pasteClipboard();
                break;
            case EditCommand::Clear:
                multi->clearSelection();
                break;
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(control->widget)) {
        switch (editCommand) {
            case EditCommand::Cut:
                line->cut();
                break;
            case EditCommand::Copy:
                line->copy();
                break;
            case EditCommand::Paste:
                line->paste();
                break;
            case EditCommand::Clear:
                // Deletes the selection without touching the clipboard. With nothing selected, Qt
                // deletes the character to the right of the cursor instead.
                line->del();
                break;
        }
    }
}

bool QtDialogWindow::clipboardHasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void QtDialogWindow::setMenuItemEnabled(int id, bool enabled) {
    if (QAction* action = menuItem(id)) {
        action->setEnabled(enabled);
    }
}

bool QtDialogWindow::isMenuItemEnabled(int id) const {
    const QAction* action = menuItem(id);
    return action && action->isEnabled();
}

void QtDialogWindow::setControlColors(int id, long textRgb, long backgroundRgb) {
    BuiltControl* control = find(id);
    if (!control) {
        return;
    }
    // Starts from the control's present palette and changes just the active and inactive groups,
    // so a disabled control keeps its greyed colours. Both pairs of roles are set because edit
    // fields and lists paint with Text and Base, while labels use WindowText and Window.
    QPalette palette = control->widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colorFromRgb(textRgb));
        palette.setColor(group, QPalette::WindowText, colorFromRgb(textRgb));
        palette.setColor(group, QPalette::Base, colorFromRgb(backgroundRgb));
        palette.setColor(group, QPalette::Window, colorFromRgb(backgroundRgb));
    }
    control->widget->setPalette(palette);
    // A label does not paint a background of its own accord; without this its background colour
    // would not show.
    control->widget->setAutoFillBackground(true);
    // The colours are the control's face only: its scroll bars keep the dialog's.
    keepDialogColours(control->widget->findChildren<QScrollBar*>(), dialog_->palette());
}

void QtDialogWindow::setCaption(std::string_view caption) {
    if (dialog_) {
        dialog_->setWindowTitle(qText(caption));
    }
}

void QtDialogWindow::centerOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !dialog_) {
        return;
    }
    // Before the window is shown the frame may still be missing from the size, so the shown
    // handler is asked to centre once more. When that handler calls this, the window is visible
    // and the flag stays off.
    centreWhenShown_ = !dialog_->isVisible();
    // Centre on centre, each half a division by 2 toward zero.
    const QRect desktop = screen->geometry();
    const QSize size = dialog_->frameGeometry().size();
    // On a desktop starting at 0 and 1920 wide the centre is 960. A dialog 301 wide has a half of
    // 150, so its left edge goes to 810. The left edge is added twice because the sum is halved: a
    // screen starting at 1920 has its centre at 2880.
    const int centreX = (desktop.left() + desktop.left() + desktop.width()) / 2;
    const int centreY = (desktop.top() + desktop.top() + desktop.height()) / 2;
    dialog_->move(centreX - size.width() / 2, centreY - size.height() / 2);
}

// The first result stands and later calls do nothing. ended_ is set before done() so that anything
// the closing sets off finds the dialog ended, and run() keeps this result. Called before the
// event loop has started, it leaves the result for run() to find. A modeless dialog is merely
// hidden and lives on until this object is destroyed.
void QtDialogWindow::end(int result) {
    if (ended_) {
        return;
    }
    ended_ = true;
    result_ = result;
    if (running_ && dialog_) {
        dialog_->done(result);
    } else if (modeless_ && dialog_) {
        dialog_->hide();
    }
}

PixelSize QtDialogWindow::frameSize() const {
    if (!dialog_) {
        return {};
    }
    // Until the window is visible its frame is not counted, so the same dialog can report a larger
    // size once it is shown.
    const QSize size = dialog_->isVisible() ? dialog_->frameGeometry().size() : dialog_->size();
    return {size.width(), size.height()};
}

PixelSize QtDialogWindow::screenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    return {screen->geometry().width(), screen->geometry().height()};
}

// The coordinates count from the primary screen's top left corner, the screen that screenSize()
// measures. If that screen starts at 1920, 0, then 10, 20 moves the dialog to 1930, 20.
void QtDialogWindow::moveTo(int x, int y) {
    if (dialog_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        dialog_->move(origin.x() + x, origin.y() + y);
    }
}

void QtDialogWindow::show() {
    if (!dialog_ || ended_) {
        return;
    }
    // Comes before the window appears, so what the behaviour changes here is already in the first
    // picture. A modal dialog is shown by exec() in run() and does not pass this way.
    behaviour_.onShow(*this);
    dialog_->show();
}

void QtDialogWindow::hide() {
    if (dialog_) {
        dialog_->hide();
    }
}

bool QtDialogWindow::isShown() const {
    return dialog_ && dialog_->isVisible();
}

void QtDialogWindow::repaintNow() {
    if (dialog_ && dialog_->isVisible()) {
        // No message loop may run yet: deliver the window's own pending events.
        QCoreApplication::sendPostedEvents();
        // Key presses and clicks stay in the queue for the next normal event loop. Other events,
        // timers among them, can still be delivered here, so the behaviour may be called before
        // this returns.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Paints at once, where update() would merely queue a paint for an event loop that is not
        // running.
        dialog_->repaint();
    }
}

void QtDialogWindow::setTabStop(int id, int dialogUnits) {
    QListWidget* list = listOf(find(id));
    if (TabStopDelegate* delegate = delegateOf(list)) {
        delegate->setTabStop(units_.toPixelsX(dialogUnits));
        // The list does not notice a change inside its delegate, so it is told to lay out its
        // items again and then to repaint them.
        list->doItemsLayout();
        list->viewport()->update();
    }
}

void QtDialogWindow::setTopIndex(int id, int index) {
    QListWidget* list = listOf(find(id));
    if (!list || index < 0 || index >= list->count()) {
        return;
    }
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

int QtDialogWindow::topIndex(int id) const {
    const QListWidget* list = listOf(find(id));
    if (!list || list->count() == 0) {
        return 0;
    }
    // Finds the item under a point just inside the list's top left corner. An empty list, or no
    // item at that point, gives 0.
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void QtDialogWindow::setHorizontalExtent(int id, int pixels) {
    QListWidget* list = listOf(find(id));
    if (TabStopDelegate* delegate = delegateOf(list)) {
        delegate->setExtent(pixels);
        // As with the tab stop, the new extent counts only after the items are laid out again.
        list->doItemsLayout();
    }
}

int QtDialogWindow::textWidth(int id, std::string_view text) const {
    const BuiltControl* control = find(id);
    // Measures in the control's own font; for an unknown id it falls back to the dialog's font,
    // and without a dialog to the application's default.
    const QFont font = control ? control->widget->font() : (dialog_ ? dialog_->font() : QFont());
    return QFontMetrics(font).horizontalAdvance(qText(text));
}

int QtDialogWindow::dialogUnitsToPixelsX(int units) const {
    return units_.toPixelsX(units);
}

// This is a request: the dialog stays open unless the behaviour calls end() in its onClose.
void QtDialogWindow::close() {
    if (!ended_) {
        behaviour_.onClose(*this);
    }
}

// The one gate to onCommand for controls, menu items and keys. The check keeps events still under
// way when the dialog ends from reaching a behaviour that has finished.
void QtDialogWindow::command(int id, int notify) {
    if (!ended_) {
        behaviour_.onCommand(*this, id, notify);
    }
}

bool QtDialogWindow::enabledAt(std::size_t index) const {
    // The index is not checked. It comes from the key rules, which count the template's controls,
    // so controls_ must hold them in the same order and number.
    return controls_[index].widget->isEnabledTo(dialog_);
}

// The beep and the command are independent: an outcome may carry either, both or neither, and -1
// stands for no command.
void QtDialogWindow::deliver(KeyOutcome outcome) {
    if (outcome.beep) {
        QApplication::beep();
    }
    if (outcome.command != -1) {
        command(outcome.command, outcome.notify);
    }
}

void QtDialogWindow::pressEnter() {
    // The rules get -1 when nothing has the focus or the focused widget is not one of the
    // template's controls; otherwise they get its position, as for the step keys.
    const BuiltControl* focused = findWidget(dialog_ ? dialog_->focusWidget() : nullptr);
    const int index = focused ? static_cast<int>(focused - controls_.data()) : -1;
    deliver(enterKey(template_, index, [this](std::size_t i) { return enabledAt(i); }));
}

void QtDialogWindow::pressEscape() {
    // The focused control plays no part here, unlike with Enter: the rules see just the template
    // and which controls are enabled.
    deliver(escapeKey(template_, [this](std::size_t i) { return enabledAt(i); }));
}

}  // namespace platform
