/*
 * Turns a dialog template into child widgets of a QDialog. build() makes one widget per control,
 * in template order, and then runs passes over the finished list for what depends on other
 * controls: radio groups, drop-down heights, mnemonics and stacking. The list runs parallel to the
 * template's controls, and some passes rely on equal indexes. What the user does reaches the
 * command sink as a control id and a notification code; controls with id -1 are left unconnected.
 */
#include "platform/widgets/dialogbuilder.h"

#include <algorithm>
#include <map>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/dialogrules.h"
#include "platform/widgets/arrowpair.h"
#include "platform/widgets/bargauge.h"
#include "platform/widgets/buttonface.h"
#include "platform/widgets/controlclasses.h"
#include "platform/widgets/groupframe.h"
#include "platform/widgets/listbox.h"
#include "platform/widgets/multilineedit.h"
#include "platform/widgets/picturebutton.h"
#include "platform/widgets/singlelineedit.h"
#include "platform/widgets/staticlabel.h"
#include "platform/widgets/tabstopdelegate.h"
#include "platform/widgets/uppercase.h"

namespace platform {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// Centre wins when both style bits are set; with neither, the text goes left.
Qt::Alignment horizontalAlignment(unsigned style) {
    if (style & StyleCentre) {
        return Qt::AlignHCenter;
    }
    if (style & StyleRight) {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// A bar the style asks for shows only while the content overflows; without the flag it stays
// hidden even then.
Qt::ScrollBarPolicy scrollPolicy(unsigned style, unsigned flag) {
    return (style & flag) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
}

bool isFrameKind(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::Shade;
}

QWidget* makeStatic(const ControlTemplate& control, QDialog& dialog) {
    auto* label = new StaticLabel(&dialog);
    label->setAlignment(horizontalAlignment(control.style) | Qt::AlignTop);
    label->setRawText(qText(control.text));
    label->setEndEllipsis(control.style & StyleEndEllipsis);
    return label;
}

QWidget* makeShade(const ControlTemplate& control, QDialog& dialog) {
    auto* frame = new QFrame(&dialog);
    if (control.style & StyleRule) {
        // A rule runs along its longer side: 100 by 1 units gives a horizontal line, 1 by 100 a
        // vertical one, and a square counts as horizontal.
        frame->setFrameShape(control.width >= control.height ? QFrame::HLine : QFrame::VLine);
        frame->setFrameShadow(QFrame::Sunken);
    } else {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow((control.style & StyleSunken) ? QFrame::Sunken : QFrame::Raised);
    }
    return frame;
}

QWidget* makeGauge(ControlKind kind, QDialog& dialog) {
    if (kind == ControlKind::ProgressMeter) {
        // The class "meter" of a library loaded at run time draws the progress
        // meter when one is registered; otherwise the bar gauge stands in.
        if (KxControlFactory factory = findControlClass("meter")) {
            // A factory that returns null is no error: control falls through to the bar gauge.
            if (QWidget* meter = factory(&dialog)) {
                return meter;
            }
        }
    }
    auto* gauge = new BarGauge(&dialog);
    gauge->setMaximum(initialGaugeValue(kind, GaugeProperty::Max));
    gauge->setValue(initialGaugeValue(kind, GaugeProperty::Value));
    const long rgb = initialGaugeValue(kind, GaugeProperty::BarColor);
    // The colour is packed as 0xRRGGBB, so 0x0000FF gives red 0, green 0 and blue 255.
    gauge->setBarColor(QColor(static_cast<int>((rgb >> 16) & 0xFF),
                              static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)));
    // The installer's meter shows its percentage.
    gauge->setShowPercent(kind == ControlKind::ProgressMeter);
    return gauge;
}

// One button group per radio group of the template.
void groupRadios(const DialogTemplate& dialogTemplate, std::vector<BuiltControl>& built,
                 QDialog& dialog) {
    // Holds one group number per template control, read below with the index of the built control;
    // -1 marks a control outside any group.
    const std::vector<int> groups = radioGroups(dialogTemplate);
    std::map<int, QButtonGroup*> buttonGroups;
    for (std::size_t i = 0; i < built.size(); ++i) {
        auto* radio = qobject_cast<QRadioButton*>(built[i].widget);
        if (groups[i] == -1 || !radio) {
            continue;
        }
        // The first use of a group number adds a null entry, and the reference lets the new group
        // be stored straight into the map. With numbers 0, 0, 1 the first radio creates a group,
        // the second joins it and the third creates another.
        QButtonGroup*& group = buttonGroups[groups[i]];
        if (!group) {
            // Without groups of their own, Qt would treat all radio buttons with the same parent
            // as one exclusive set, so a choice in one group would clear the other. The dialog
            // owns the group.
            group = new QButtonGroup(&dialog);
        }
        group->addButton(radio);
        built[i].radioGroup = group;
    }
}

// A static text's mnemonic moves to the next control that takes the focus.
void linkMnemonics(std::vector<BuiltControl>& built) {
    for (std::size_t i = 0; i < built.size(); ++i) {
        auto* label = qobject_cast<StaticLabel*>(built[i].widget);
        if (!label) {
            continue;
        }
        for (std::size_t j = i + 1; j < built.size(); ++j) {
            // The focus policy decides, not the kind of control. A disabled control still counts,
            // since disabling leaves its policy alone. When nothing suitable follows, the label
            // gets no target.
            if (built[j].widget->focusPolicy() != Qt::NoFocus) {
                label->setMnemonicTarget(built[j].widget);
                break;
            }
        }
    }
}

// The dialog units between the top of control `index` and the nearest control
// below it that shares some of its width (frames and icons left out), or -1.
int roomBelow(const DialogTemplate& dialogTemplate, std::size_t index) {
    const ControlTemplate& box = dialogTemplate.controls[index];
    int room = -1;
    for (std::size_t j = 0; j < dialogTemplate.controls.size(); ++j) {
        const ControlTemplate& other = dialogTemplate.controls[j];
        // Only controls that start lower and overlap in width count. For a box at x 10 with width
        // 50, a control at x 60 is beside it and skipped, while one at x 59 counts.
        if (j == index || isFrameKind(other.kind) || other.kind == ControlKind::Icon ||
            other.y <= box.y || other.x >= box.x + box.width || other.x + other.width <= box.x) {
            continue;
        }
        if (room == -1 || other.y - box.y < room) {
            room = other.y - box.y;
        }
    }
    return room;
}

// A drop-down list's closed box takes the height its style asks for; a style
// with roomy boxes (GNOME's Adwaita) must not make it cover the row below.
void fitDropDowns(const DialogTemplate& dialogTemplate, std::vector<BuiltControl>& built,
                  const DialogUnits& units) {
    for (std::size_t i = 0; i < built.size(); ++i) {
        // Needs built and the template's controls in the same order and number.
        const ControlTemplate& control = dialogTemplate.controls[i];
        const int room =
            control.kind == ControlKind::DropDownList ? roomBelow(dialogTemplate, i) : -1;
        // Either not a drop-down list or nothing lies below it, so the height already set stays.
        if (room == -1) {
            continue;
        }
        // Both tops are converted before subtracting, so the result includes the rounding of each.
        // Tops at pixels 40 and 65 allow a height of 24: the box covers rows 40 to 63 and row 64
        // stays free.
        const int pixels = units.toPixelsY(control.y + room) - units.toPixelsY(control.y) - 1;
        QWidget& box = *built[i].widget;
        // The box is only ever made smaller, and never below one pixel.
        if (box.height() > pixels) {
            box.resize(box.width(), std::max(pixels, 1));
        }
    }
}

// Frames lie under the controls they surround and let the mouse through.
void sendFramesBack(std::vector<BuiltControl>& built) {
    // lower() puts a widget beneath all its siblings, so the last one lowered ends up at the
    // bottom. Walking backwards leaves the frames in template order: an outer frame listed first
    // lies under an inner one listed later.
    for (auto it = built.rbegin(); it != built.rend(); ++it) {
        if (isFrameKind(it->kind)) {
            it->widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            it->widget->lower();
        }
    }
}

}  // namespace

DialogBuilder::DialogBuilder(const DialogUnits& units, PictureLookup pictures, CommandSink commands)
    : units_(units), pictures_(std::move(pictures)), commands_(std::move(commands)) {}

std::vector<BuiltControl> DialogBuilder::build(const DialogTemplate& dialogTemplate,
                                               QDialog& dialog) const {
    std::vector<BuiltControl> built;
    built.reserve(dialogTemplate.controls.size());
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = makeWidget(control, dialog);
        // Controls with id -1 get no object name, as several may share that id; id 12 becomes
        // "ctl_12".
        if (control.id != -1) {
            widget->setObjectName(QStringLiteral("ctl_%1").arg(control.id));
        }
        if (control.style & StyleDisabled) {
            widget->setEnabled(false);
        }
        // The radio group starts null and is filled in by groupRadios() for the buttons that
        // belong to one.
        built.push_back({control.id, control.kind, widget, nullptr, control.text});
    }
    // The passes wait until every widget exists: a label's mnemonic, for one, needs the widgets
    // that come after it. They change widgets in place and keep the order of the list.
    groupRadios(dialogTemplate, built, dialog);
    fitDropDowns(dialogTemplate, built, units_);
    linkMnemonics(built);
    sendFramesBack(built);
    return built;
}

// Cases that break get the template's rectangle from placeWidget() at the end. Cases that return
// have set their own geometry, because lists, drop-downs and icons adapt the rectangle and
// makeButton() places its button itself.
QWidget* DialogBuilder::makeWidget(const ControlTemplate& control, QDialog& dialog) const {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Static:
            widget = makeStatic(control, dialog);
            break;
        case ControlKind::Edit:
            widget = makeEdit(control, dialog);
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::PictureButton:
        case ControlKind::Radio:
        case ControlKind::CheckBox:
            return makeButton(control, dialog);
        case ControlKind::GroupBox:
            widget = new GroupFrame(qText(control.text), &dialog);
            break;
        case ControlKind::ListBox:
            return makeList(control, dialog);
        case ControlKind::DropDownList:
            return makeDropDown(control, dialog);
        case ControlKind::ArrowPair:
            widget = makeArrows(control, dialog);
            break;
        case ControlKind::Icon:
            return makeIcon(control, dialog);
        case ControlKind::Shade:
            widget = makeShade(control, dialog);
            break;
        case ControlKind::Gauge:
        case ControlKind::ProgressMeter:
            widget = makeGauge(control.kind, dialog);
            break;
    }
    // Dereferences the widget, so a new control kind needs a case above that sets it or returns.
    placeWidget(control, *widget);
    return widget;
}

void DialogBuilder::placeWidget(const ControlTemplate& control, QWidget& widget) const {
    widget.setGeometry(units_.toPixels(control.x, control.y, control.width, control.height));
}

QWidget* DialogBuilder::makeButton(const ControlTemplate& control, QDialog& dialog) const {
    QAbstractButton* button = nullptr;
    if (control.kind == ControlKind::Radio) {
        button = new QRadioButton(&dialog);
    } else if (control.kind == ControlKind::CheckBox) {
        button = new QCheckBox(&dialog);
    } else {
        auto* push = control.kind == ControlKind::PictureButton ? new PictureButton(&dialog)
                                                                : new QPushButton(&dialog);
        // Enter is routed by the dialog, not by Qt's default-button logic.
        push->setAutoDefault(false);
        // With autoDefault off on the push buttons, the default mark stays on this one instead of
        // moving to whichever has the focus.
        push->setDefault(control.kind == ControlKind::DefPushButton);
        button = push;
    }
    placeWidget(control, *button);
    applyButtonFace(*button, control.kind, control.id, qText(control.text), pictures_);
    if (control.id != -1) {
        // The lambda holds copies of the sink and the id, so neither the builder nor the template
        // has to outlive the connection. It ends with the dialog, its context object. clicked is
        // not emitted when the program merely checks a radio button or check box.
        QObject::connect(button, &QAbstractButton::clicked, &dialog,
                         [sink = commands_, id = control.id] { sink(id, NotifyClicked); });
    }
    return button;
}

QWidget* DialogBuilder::makeEdit(const ControlTemplate& control, QDialog& dialog) const {
    const int id = control.id;
    if (control.style & StyleMultiLine) {
        auto* edit = new MultiLineEdit(&dialog);
        edit->setReadOnly(control.style & StyleReadOnly);
        edit->setUpperCase(control.style & StyleUpperCase);
        // A vertical bar that is asked for shows all the time here, unlike the horizontal bar and
        // those of a list box, which appear when needed.
        edit->setVerticalScrollBarPolicy((control.style & StyleVScroll) ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(scrollPolicy(control.style, StyleHScroll));
        edit->setRawText(qText(control.text));
        // Connected after the initial text is set, so filling the edit sends no change to the
        // sink.
        if (id != -1) {
            QObject::connect(edit, &MultiLineEdit::edited, &dialog,
                             [sink = commands_, id] { sink(id, NotifyEditChange); });
        }
        return edit;
    }
    auto* edit = new SingleLineEdit(&dialog);
    edit->setAlignment(horizontalAlignment(control.style) | Qt::AlignVCenter);
    edit->setReadOnly(control.style & StyleReadOnly);
    edit->setText(qText(control.text));
    if (control.style & StyleUpperCase) {
        typeInUpperCase(*edit);
    }
    if (id != -1) {
        // textEdited reports the user's changes only; textChanged would also report each setText()
        // by the program.
        QObject::connect(edit, &QLineEdit::textEdited, &dialog,
                         [sink = commands_, id] { sink(id, NotifyEditChange); });
    }
    return edit;
}

QWidget* DialogBuilder::makeList(const ControlTemplate& control, QDialog& dialog) const {
    auto* list = new ListBox(&dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // setItemDelegate() does not take ownership, so the list is made the delegate's parent to
    // delete it.
    list->setItemDelegate(new TabStopDelegate(list));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setVerticalScrollBarPolicy(scrollPolicy(control.style, StyleVScroll));
    list->setHorizontalScrollBarPolicy(scrollPolicy(control.style, StyleHScroll));
    if (control.id != -1) {
        const int id = control.id;
        // Told once the row is selected: a click makes the row current before it
        // selects it, so the current row's change comes too early for a reader.
        QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog,
                         [sink = commands_, id] { sink(id, NotifySelChange); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog,
                         [sink = commands_, id] { sink(id, NotifyDoubleClick); });
        // Scrolling is told after it has been carried out (queued).
        const auto scrolled = [sink = commands_, id, &dialog] {
            // The inner lambda copies the sink and id again because it runs later, from the event
            // loop. With the dialog as context, a call still queued when the dialog is destroyed
            // is dropped.
            QMetaObject::invokeMethod(
                &dialog, [sink, id] { sink(id, NotifyScroll); }, Qt::QueuedConnection);
        };
        // Both bars send the same notification, so the sink can't tell which direction was
        // scrolled.
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, &dialog, scrolled);
        QObject::connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, &dialog, scrolled);
    }
    // The style bit says no, the argument says yes: a list without StyleNoIntegralHeight passes
    // true.
    list->placeIn(units_.toPixels(control.x, control.y, control.width, control.height),
                  !(control.style & StyleNoIntegralHeight));
    return list;
}

QWidget* DialogBuilder::makeDropDown(const ControlTemplate& control, QDialog& dialog) const {
    auto* combo = new QComboBox(&dialog);
    // The template's height includes the dropped-down list; the closed box keeps
    // its own height and the list shows as many lines as that space holds.
    const QRect area = units_.toPixels(control.x, control.y, control.width, control.height);
    // With an area 120 pixels high, a size hint of 24 and lines of 16, the box gets 24 and the
    // list shows (120 - 24) / 16 = 6 lines. An area of only 20 gives a box of 20 and, through the
    // minimum below, one line. fitDropDowns() may shrink the box later without changing the number
    // of lines.
    const int boxHeight = std::min(area.height(), combo->sizeHint().height());
    combo->setGeometry(area.x(), area.y(), area.width(), std::max(boxHeight, 1));
    // At least 1, as it is the divisor in the next statement.
    const int lineHeight = std::max(combo->fontMetrics().height(), 1);
    combo->setMaxVisibleItems(std::max(1, (area.height() - boxHeight) / lineHeight));
    if (control.id != -1) {
        // activated is sent for the user's choice, even of the entry already current, and not when
        // the program sets the index.
        QObject::connect(combo, &QComboBox::activated, &dialog,
                         [sink = commands_, id = control.id] { sink(id, NotifySelChange); });
    }
    return combo;
}

QWidget* DialogBuilder::makeArrows(const ControlTemplate& control, QDialog& dialog) const {
    auto* arrows =
        new ArrowPair((control.style & StyleVertical) ? Qt::Vertical : Qt::Horizontal, &dialog);
    // Each arrow has its own code under the pair's single id, so the sink can tell them apart.
    if (control.id != -1) {
        const int id = control.id;
        QObject::connect(arrows, &ArrowPair::lineUp, &dialog,
                         [sink = commands_, id] { sink(id, NotifyLineUp); });
        QObject::connect(arrows, &ArrowPair::lineDown, &dialog,
                         [sink = commands_, id] { sink(id, NotifyLineDown); });
    }
    return arrows;
}

QWidget* DialogBuilder::makeIcon(const ControlTemplate& control, QDialog& dialog) const {
    auto* label = new QLabel(&dialog);
    QRect area = units_.toPixels(control.x, control.y, control.width, control.height);
    // With no lookup set, or a name it has no picture for, the label stays empty and keeps the
    // template's rectangle.
    const QPixmap picture = pictures_ ? pictures_(qText(control.text)) : QPixmap();
    if (!picture.isNull()) {
        label->setPixmap(picture);
        // An icon control takes the size of its icon.
        area.setSize(picture.size());
    }
    // Only the size may differ from the template: the top left corner stays where the template
    // puts it, and the picture is not scaled.
    label->setGeometry(area);
    return label;
}

}  // namespace platform
