#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A dialog template is data: the dialog's size in dialog units, its caption and
// font, and its controls with their ids. One builder per face turns it into a
// window (Qt widgets, or a recording dialog in tests).

enum class ControlKind {
    Static,  // text; style may say centred or right-aligned
    Edit,    // single or multi-line, read-only, upper case, alignment by style
    PushButton,
    DefPushButton,  // the button Enter presses
    PictureButton,  // a push button showing a picture (text names the picture;
                    // dialogrules.h names the one shown while pressed)
    Radio,
    CheckBox,
    GroupBox,
    ListBox,
    DropDownList,
    ArrowPair,      // two arrows; each press is a line-up or line-down command
    Icon,           // text names the icon
    Shade,          // a frame or a rule
    Gauge,          // properties Max, Value, BarColor
    ProgressMeter,  // the installer's progress bar
};

// Style bits a template may give a control (combine with |).
enum ControlStyle : unsigned {
    StyleNone = 0,
    StyleCentre = 1u << 0,
    StyleRight = 1u << 1,
    StyleMultiLine = 1u << 2,
    StyleReadOnly = 1u << 3,
    StyleUpperCase = 1u << 4,
    StyleVertical = 1u << 5,  // ArrowPair: up/down instead of left/right
    StyleDisabled = 1u << 6,
    StyleGroup = 1u << 7,  // first control of a radio group
    StyleVScroll = 1u << 8,
    StyleHScroll = 1u << 9,
    StyleRule = 1u << 10,  // Shade: a line instead of a frame
    StyleSunken = 1u << 11,
    StyleNoIntegralHeight = 1u << 12,  // ListBox: keep the template's height exactly
    // Static: a text too long for the control wraps onto the lines its height
    // holds, the last one ending in "…"; the whole text is then its tooltip.
    StyleEndEllipsis = 1u << 13,
};

struct ControlTemplate {
    int id = -1;  // -1: a control without id (static text the code never addresses)
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    unsigned style = StyleNone;
};

// A dialog's menu bar as data: pop-ups of items. An item's text may carry a key
// name after a tab ("&Copy\tCtrl+C"); it is shown only, no key is bound to it.
struct MenuItemTemplate {
    int id = -1;
    std::string text;
    bool grayed = false;  // unavailable until the behaviour enables it
};

struct MenuPopupTemplate {
    std::string text;
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    std::string name;  // resource name, e.g. "EditMenu"; empty: no menu bar
    std::vector<MenuPopupTemplate> popups;
};

struct DialogTemplate {
    std::string name;  // resource name, e.g. "DialogUpdate"
    std::string caption;
    int width = 0, height = 0;  // dialog units
    std::string fontName = "MS Sans Serif";
    int pointSize = 8;
    bool systemMenu = true;
    bool captionBar = true;  // false: a bare frame without title
    std::vector<ControlTemplate> controls;
    MenuTemplate menu;  // the menu bar above the controls, if any
};

// What the edit commands of a menu do to an edit's selection, as the edit
// control's own cut, copy, paste and clear do.
enum class EditCommand { Cut, Copy, Paste, Clear };

// Notification codes a command may carry.
enum ControlNotify : int {
    NotifyClicked = 0,
    NotifySelChange = 1,
    NotifyDoubleClick = 2,
    NotifyEditChange = 0x300,
    NotifyLineUp = 10,    // ArrowPair: first arrow
    NotifyLineDown = 11,  // ArrowPair: second arrow
    NotifyScroll = 12,    // ListBox: scrolled by its scroll bars (sent after the scroll)
};

// A size in screen pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
};

// A running dialog as its behaviour and the engine see it: controls by id only.
// Calls naming an id the dialog lacks do nothing (reads return empty/false/0).
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual const DialogTemplate& dialogTemplate() const = 0;

    virtual void setText(int id, std::string_view text) = 0;
    virtual std::string text(int id) const = 0;
    virtual void setEnabled(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool isChecked(int id) const = 0;
    virtual void setVisible(int id, bool visible) = 0;
    virtual void setFocus(int id) = 0;

    // List boxes and drop-down lists.
    virtual void clearItems(int id) = 0;
    virtual void addItem(int id, std::string_view text) = 0;
    virtual std::vector<std::string> items(int id) const = 0;
    virtual void setSelection(int id, int index) = 0;  // -1: none
    virtual int selection(int id) const = 0;

    // Gauges: properties "Max", "Value", "BarColor" (0xRRGGBB).
    virtual void setProperty(int id, std::string_view name, long value) = 0;
    virtual long property(int id, std::string_view name) const = 0;

    // Edits. Positions count characters of the text, each CR and LF one; an end
    // of -1 or past the text means its end. The modified flag is set by the user's
    // changes (typing, cut, paste, clear) and cleared by setText.
    virtual void setEditSelection(int id, int start, int end) = 0;
    virtual std::pair<int, int> editSelection(int id) const = 0;  // start, end
    virtual bool editModified(int id) const = 0;
    virtual void setEditModified(int id, bool modified) = 0;
    // The user cannot make the text longer than `maxBytes` bytes: input beyond
    // it is refused with a beep. Texts set by setText are not cut.
    virtual void setTextLimit(int id, int maxBytes) = 0;
    virtual void editCommand(int id, EditCommand command) = 0;
    // Whether the clipboard holds text that a paste would insert.
    virtual bool clipboardHasText() const = 0;

    // Items of the menu bar, by command id.
    virtual void setMenuItemEnabled(int id, bool enabled) = 0;
    virtual bool isMenuItemEnabled(int id) const = 0;

    // A control's own text and background colours (0xRRGGBB), instead of the
    // dialog's.
    virtual void setControlColors(int id, long textRgb, long backgroundRgb) = 0;

    // The busy (hourglass) cursor over the program while set, as during a wait
    // that holds the program's only thread; cleared, the normal cursor returns.
    virtual void setBusyCursor(bool busy) = 0;

    virtual void setCaption(std::string_view caption) = 0;
    // Centres the dialog on the desktop without resizing or activating it.
    virtual void centerOnDesktop() = 0;
    // Ends the modal run; runModal returns `result`.
    virtual void end(int result) = 0;
    // Delivers the close request to the behaviour, as the system menu's Close does.
    virtual void close() = 0;

    // Placing: the dialog's outer size, the screen's size, and a move of the
    // dialog's top left corner to a point of the screen (size and Z order kept).
    virtual PixelSize frameSize() const { return {}; }
    virtual PixelSize screenSize() const { return {}; }
    virtual void moveTo(int /*x*/, int /*y*/) {}

    // Modeless dialogs: showing (the behaviour's onShow runs first), hiding, and
    // painting at once, before any message loop runs.
    virtual void show() {}
    virtual void hide() {}
    virtual bool isShown() const { return false; }
    virtual void repaintNow() {}

    // List boxes: the one tab stop (dialog units) that tabs in items expand to,
    // the first line shown, and the width in pixels the list scrolls across.
    virtual void setTabStop(int /*id*/, int /*dialogUnits*/) {}
    virtual void setTopIndex(int /*id*/, int /*index*/) {}
    virtual int topIndex(int /*id*/) const { return 0; }
    virtual void setHorizontalExtent(int /*id*/, int /*pixels*/) {}

    // Measures: a text's width in pixels in the control's font, and horizontal
    // dialog units of this dialog in pixels.
    virtual int textWidth(int /*id*/, std::string_view /*text*/) const { return 0; }
    virtual int dialogUnitsToPixelsX(int units) const { return units; }
};

// What a dialog does: the handlers of its dialog procedure.
class DialogBehaviour {
public:
    virtual ~DialogBehaviour() = default;
    // Once, before the dialog is shown.
    virtual void onInit(DialogWindow& dialog) = 0;
    // A control's command: a button press (also Enter on the default button, id 1),
    // a selection change, an edit change. Escape arrives as id 2 (IDCANCEL).
    virtual void onCommand(DialogWindow& dialog, int id, int notify) = 0;
    // Each time the user opens the menu bar, before its items show: the place
    // to set their states. Choosing an item arrives as onCommand (NotifyClicked).
    virtual void onInitMenu(DialogWindow&) {}
    // The close request (system menu Close, the window's close button).
    virtual void onClose(DialogWindow& dialog) { dialog.end(0); }
    // Once, when the modal run ends (a modeless dialog: when it is destroyed).
    virtual void onDestroy(DialogWindow&) {}
    // A modeless dialog is about to be shown (each time).
    virtual void onShow(DialogWindow&) {}
};

// Runs dialogs modally. A dialog run while another of the same host runs is
// owned by that one and stays on top of it. While one runs, the caller's timers
// and posted messages keep being delivered.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual int runModal(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour) = 0;

    // Runs a dialog modally, owned by `owner` (which may be modeless). -1 when it
    // cannot be shown.
    virtual int runModalOwnedBy(DialogWindow& /*owner*/, const DialogTemplate& dialogTemplate,
                                DialogBehaviour& behaviour) {
        return runModal(dialogTemplate, behaviour);
    }

    // Creates a modeless dialog without owner: onInit runs at once, and the dialog
    // is shown when `visible`. The dialog has no keyboard handling of its own:
    // Enter and Escape are not commands. It lives until the object goes (onDestroy
    // runs then). Null when it cannot be created.
    virtual std::unique_ptr<DialogWindow> createModeless(const DialogTemplate& /*dialogTemplate*/,
                                                         DialogBehaviour& /*behaviour*/,
                                                         bool /*visible*/) {
        return nullptr;
    }

    // Delivers every message waiting for the program's windows, then returns.
    virtual void pumpMessages() {}
};

enum DialogResult : int { IDOK = 1, IDCANCEL = 2 };

}  // namespace platform
