// Input and commands reach the design view through these calls. The
// view's mouse editing and command handlers are picked up wherever the
// view has them; where it has none yet, the plain behaviour below serves
// (placing a held design, selecting the part under a click).
#pragma once

#include "core/circuit.h"
#include "core/part_geometry.h"
#include "platform/services.h"
#include "shell/vexo_view.h"

namespace view_routing {

// Mouse flags as the view takes them.
constexpr unsigned kMouseLeft = 0x1;
constexpr unsigned kMouseRight = 0x2;
constexpr unsigned kMouseShift = 0x4;
constexpr unsigned kMouseControl = 0x8;
constexpr unsigned kMouseMiddle = 0x10;

template <class V>
void LButtonDown(V& v, unsigned flags, CPoint p) {
    if constexpr (requires { v.OnLButtonDown(flags, p); }) {
        v.OnLButtonDown(flags, p);
    } else {
        if (v.IsPlacingNewPart()) {
            v.OnPlacingPress(p);
            return;
        }
        CCircuit* design = v.GetDesign();
        if (!design) return;
        const CPoint logical = v.DeviceToLogical(p);
        CPart* part = CircuitFindPartAt(design, logical.x, logical.y, 0x1C0, 1, 0);
        if (!(flags & kMouseShift)) v.DeselectAll(false, true);
        if (part) v.SelectPart(part, true);
        v.Redraw(false);
    }
}

template <class V>
void LButtonUp(V& v, unsigned flags, CPoint p) {
    v.OnLButtonUp(flags, p);
}

template <class V>
void LButtonDblClk(V& v, unsigned flags, CPoint p) {
    if constexpr (requires { v.OnLButtonDblClk(flags, p); }) v.OnLButtonDblClk(flags, p);
    else LButtonDown(v, flags, p);
}

template <class V>
void RButtonDown(V& v, unsigned flags, CPoint p) {
    if constexpr (requires { v.OnRButtonDown(flags, p); }) v.OnRButtonDown(flags, p);
}

template <class V>
void RButtonUp(V& v, unsigned flags, CPoint p) {
    if constexpr (requires { v.OnRButtonUp(flags, p); }) v.OnRButtonUp(flags, p);
}

template <class V>
void MouseMove(V& v, unsigned flags, CPoint p) {
    if constexpr (requires { v.OnMouseMove(flags, p); }) {
        v.OnMouseMove(flags, p);
    } else {
        if (v.IsPlacingNewPart()) v.OnPlacingMove(p);
        v.UpdateCursor();
    }
}

// A named key by its virtual-key code (typed characters never come here).
template <class V>
void KeyDown(V& v, int key) {
    if constexpr (requires { v.OnKeyDownEdit(key); }) v.OnKeyDownEdit(key);
    v.OnKeyDown(key);
}

// A command from a menu, the toolbar or an accelerator; true when the view
// handled it.
template <class V>
bool Command(V& v, int id) {
    if constexpr (requires { { v.OnCommand(id) } -> std::convertible_to<bool>; }) return v.OnCommand(id);
    else return false;
}

// The command's state; true when the view decided it.
template <class V>
bool UpdateCommand(V& v, CmdUI& ui) {
    if constexpr (requires { { v.OnUpdateCommand(ui) } -> std::convertible_to<bool>; }) return v.OnUpdateCommand(ui);
    else return false;
}

}  // namespace view_routing
