// What the part model asks of the design view while a part is picked up,
// dragged, dropped or given a setting: repainting, the drag sprite, the
// cursor, and the window's logical origin. The desktop view implements it
// and installs itself in the core context (Ctx().view); without a view a
// headless host answers, which draws nothing and applies settings directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"

class CCircuit;
class CPart;

// Cursor codes of the view's cursor table that parts ask for.
constexpr int kCursorNone = 0;
constexpr int kCursorMove = 3;
// Wire drawing: the path may be dropped, or it may not.
constexpr int kCursorWirePath = 12;
constexpr int kCursorWireNoPath = 13;

// An off-screen image of a part moved over the view (a dragged part, an
// explosion). The headless sprite does nothing.
class CPartSprite {
public:
    virtual ~CPartSprite() = default;
    // Draws the part's image at the sprite's place again.
    virtual void Redraw(uint32_t drawFlags) { (void)drawFlags; }
    // Measures and renders the part anew, then draws it.
    virtual void Update(uint32_t drawFlags) { (void)drawFlags; }
    // Moves the sprite so that its reference lands on the point.
    virtual void MoveTo(CPoint point) { (void)point; }
};

class CPartViewHost {
public:
    virtual ~CPartViewHost() = default;
    // The view repaints its page background (a drag is starting).
    virtual void RepaintBackground() {}
    // A sprite of the part over the rectangle.
    virtual std::unique_ptr<CPartSprite> CreateSprite(CPart* part, const CRect& rect, uint32_t drawFlags);
    // The cursor that tells whether the dragged part may be dropped.
    virtual void ShowDropCursor(bool dropAllowed) { (void)dropAllowed; }
    // The logical coordinates of the window's top-left corner.
    virtual CPoint GetLogicalOrigin() const { return {0, 0}; }
    // The view's zoom factor (1 or 2).
    virtual float GetZoomFactor() const { return 1.0f; }
    // Lifts the part, applies a setting text such as "Orient:3" and drops
    // it again where it may be dropped; otherwise the setting is undone.
    virtual void ApplyPartSetting(CPart* part, const std::string& setting, CCircuit* circuit);
    // The view's selected part (the first of its selection), and whether
    // more than one part is selected; null when nothing is.
    virtual CPart* GetSelectedPart(bool& several) {
        several = false;
        return nullptr;
    }
    // A cursor asked for at a priority (a higher one wins) until released.
    virtual void RequestCursor(int code, int priority) {
        (void)code;
        (void)priority;
    }
    virtual void ReleaseCursorRequest(int priority) { (void)priority; }
};

// The installed view, or the headless host.
CPartViewHost& ActiveViewHost();
