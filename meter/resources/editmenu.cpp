/*
 * Provides the single Edit menu of the log viewer as one shared constant, whose command ids the
 * viewer handles in its onCommand.
 */
#include "meter/resources/editmenu.h"

#include "meter/resources/editmenuids.h"

namespace meter::resources {

const platform::MenuTemplate& EditMenu() {
    using namespace editmenu;
    // Undo alone has its flag set, in keeping with its being unavailable at all times. In the
    // texts, & marks the access key and the tab sets off the shortcut.
    static const platform::MenuTemplate menu{"EditMenu",
                                             {{"&Edit",
                                               {
                                                   {kUndo, "&Undo\tCtrl+Z", true},
                                                   {kCut, "&Cut\tCtrl+X", false},
                                                   {kClear, "C&lear", false},
                                                   {kCopy, "&Copy\tCtrl+C", false},
                                                   {kPaste, "&Paste\tCtrl+V", false},
                                                   {kSelectAll, "&Select ALL", false},
                                                   {kDeselectAll, "&Deselect ALL", false},
                                               }}}};
    return menu;
}

}  // namespace meter::resources
