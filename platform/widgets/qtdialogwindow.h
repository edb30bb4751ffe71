#pragma once

#include <vector>

#include <QPointer>

#include "platform/dialog.h"
#include "platform/dialogrules.h"
#include "platform/widgets/dialogbuilder.h"
#include "platform/widgets/dialogunits.h"
#include "platform/widgets/dialogwidget.h"
#include "platform/widgets/pictures.h"

class QAction;
class QMenuBar;
class QWidget;

namespace platform {

// A dialog built from its template as Qt widgets, run modally for its behaviour.
// Operations address controls by id; an id shared by two controls reaches the
// first in template order.
class QtDialogWindow final : public DialogWindow {
public:
    QtDialogWindow(const DialogTemplate& dialogTemplate, DialogBehaviour& behaviour,
                   PictureLookup pictures, QWidget* parent);
    ~QtDialogWindow() override;
    QtDialogWindow(const QtDialogWindow&) = delete;
    QtDialogWindow& operator=(const QtDialogWindow&) = delete;

    // onInit, the modal run (a nested event loop), onDestroy; returns end()'s value.
    int run();
    // onInit, then shown when `visible`; without the dialog keyboard handling
    // (Enter and Escape are no commands). onDestroy runs when the object goes.
    void startModeless(bool visible);
    DialogWidget& widget() const { return *dialog_; }

    const DialogTemplate& dialogTemplate() const override { return template_; }
    void setText(int id, std::string_view text) override;
    std::string text(int id) const override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isChecked(int id) const override;
    void setVisible(int id, bool visible) override;
    void setFocus(int id) override;
    void clearItems(int id) override;
    void addItem(int id, std::string_view text) override;
    std::vector<std::string> items(int id) const override;
    void setSelection(int id, int index) override;
    int selection(int id) const override;
    void setProperty(int id, std::string_view name, long value) override;
    long property(int id, std::string_view name) const override;
    void setEditSelection(int id, int start, int end) override;
    std::pair<int, int> editSelection(int id) const override;
    bool editModified(int id) const override;
    void setEditModified(int id, bool modified) override;
    void setTextLimit(int id, int maxBytes) override;
    void editCommand(int id, EditCommand command) override;
    bool clipboardHasText() const override;
    void setMenuItemEnabled(int id, bool enabled) override;
    bool isMenuItemEnabled(int id) const override;
    void setControlColors(int id, long textRgb, long backgroundRgb) override;
    void setBusyCursor(bool busy) override;
    void setCaption(std::string_view caption) override;
    void centerOnDesktop() override;
    void end(int result) override;
    void close() override;
    PixelSize frameSize() const override;
    PixelSize screenSize() const override;
    void moveTo(int x, int y) override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    void repaintNow() override;
    void setTabStop(int id, int dialogUnits) override;
    void setTopIndex(int id, int index) override;
    int topIndex(int id) const override;
    void setHorizontalExtent(int id, int pixels) override;
    int textWidth(int id, std::string_view text) const override;
    int dialogUnitsToPixelsX(int units) const override;

private:
    BuiltControl* find(int id);
    const BuiltControl* find(int id) const;
    const BuiltControl* findWidget(const QWidget* widget) const;
    void command(int id, int notify);
    void pressEnter();
    void pressEscape();
    void routeStepKeys();
    bool enabledAt(std::size_t index) const;
    void deliver(KeyOutcome outcome);
    void returnKeyboardToOwner();
    // The template's menu bar above the controls, which move down to make room.
    void buildMenuBar(int dialogWidth);
    QAction* menuItem(int id) const;

    DialogTemplate template_;
    DialogBehaviour& behaviour_;
    PictureLookup pictures_;
    QPointer<DialogWidget> dialog_;  // deleted with us, or earlier with its parent
    std::vector<BuiltControl> controls_;
    DialogUnits units_;
    QMenuBar* menuBar_ = nullptr;  // a child of the dialog
    std::vector<std::pair<int, QAction*>> menuItems_;
    bool running_ = false;
    bool modeless_ = false;
    bool centreWhenShown_ = false;  // the frame's size is known only once shown
    bool ended_ = false;
    bool busyCursor_ = false;
    int result_ = 0;
};

}  // namespace platform
