/*
 * Supplies the view's default answers for when no design view is installed: a sprite that draws
 * nothing, and a setting applied by lifting, turning and dropping the part directly.
 */
#include "core/part_view.h"

#include "core/context.h"
#include "core/orientation.h"
#include "core/part.h"

std::unique_ptr<CPartSprite> CPartViewHost::CreateSprite(CPart*, const CRect&, uint32_t) {
    return std::make_unique<CPartSprite>();
}

void CPartViewHost::ApplyPartSetting(CPart* part, const std::string& setting, CCircuit* circuit) {
    if (!part) return;
    // Noted before the setting is applied, since a refused drop needs the old orientation to turn
    // back to.
    const int before = part->orientation;
    part->BeginMove(circuit, part->bounds.left, part->bounds.top, false);
    if (!setting.empty()) part->ApplyOrientationName(setting, circuit);
    if (part->CanDropHere(circuit)) {
        part->Drop(circuit);
    } else if (part->orientation != before) {
        // It may not go there: the part turns back and joins what it was
        // joined to before.
        part->ApplyOrientationName(OrientationName(before), circuit);
        if (part->CanDropHere(circuit)) part->Drop(circuit);
    }
    Ctx().drag.dragging = false;
}

CPartViewHost& ActiveViewHost() {
    // Built on the first call and shared by every caller that finds no view in the context.
    static CPartViewHost headless;
    CPartViewHost* view = Ctx().view;
    return view ? *view : headless;
}
