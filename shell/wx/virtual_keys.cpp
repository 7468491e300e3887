/*
 * Turns wxWidgets key codes into virtual-key codes through one switch, in which a keypad key gives
 * the same code as its twin on the main keys. The static_assert ties the design view's own kKey
 * constants to the kVk values, so a code returned here can go to the view unchanged, and a
 * mismatch stops the build.
 */
#include "shell/wx/virtual_keys.h"

#include <wx/defs.h>

#include "shell/vexo_view.h"
#include "swf/viewer/flash_control.h"

// The design view's keys are virtual-key codes too.
static_assert(kKeyPageUp == kVkPrior && kKeyPageDown == kVkNext && kKeyEnd == kVkEnd && kKeyHome == kVkHome &&
              kKeyLeft == kVkLeft && kKeyUp == kVkUp && kKeyRight == kVkRight && kKeyDown == kVkDown &&
              kKeyDelete == kVkDelete && kKeyBack == kVkBack && kKeyEscape == kVkEscape);

uint32_t VirtualKeyOf(int code) {
    switch (code) {
        case WXK_LEFT: case WXK_NUMPAD_LEFT: return kVkLeft;
        case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return kVkRight;
        case WXK_UP: case WXK_NUMPAD_UP: return kVkUp;
        case WXK_DOWN: case WXK_NUMPAD_DOWN: return kVkDown;
        case WXK_HOME: case WXK_NUMPAD_HOME: return kVkHome;
        case WXK_END: case WXK_NUMPAD_END: return kVkEnd;
        case WXK_INSERT: case WXK_NUMPAD_INSERT: return kVkInsert;
        case WXK_DELETE: case WXK_NUMPAD_DELETE: return kVkDelete;
        case WXK_BACK: return kVkBack;
        case WXK_RETURN: case WXK_NUMPAD_ENTER: return kVkReturn;
        case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return kVkPrior;
        case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return kVkNext;
        case WXK_TAB: case WXK_NUMPAD_TAB: return kVkTab;
        case WXK_ESCAPE: return kVkEscape;
        // Zero is the "no mapping" answer: CViewCanvas::OnKey tests for it and then sends the view
        // nothing.
        default: return 0;
    }
}
