// Keys of the player: the key conditions of buttons, the keyboard focus
// moving between buttons and text fields, and pressing the focused button.
#include <algorithm>

#include "swf/player.h"

namespace swf {

namespace {

bool IsButton(const DisplayObject* o) { return o && o->character && o->character->type == kCharButton; }

// Reading order: left to right and top to bottom, rows weigh more.
int64_t ReadingKey(const Rect& r) { return r.xmin / 3 + 2 * static_cast<int64_t>(r.ymin); }

}  // namespace

// Built afresh on each call, as objects come, go and move between frames. A hidden object is left
// out with everything below it, while one with empty bounds is left out alone and its children are
// still visited.
std::vector<SPlayer::Focusable> SPlayer::FocusableObjects() {
    std::vector<Focusable> out;
    auto walk = [&](auto&& self, DisplayObject* parent) -> void {
        for (DisplayObject* c = parent->firstChild; c; c = c->next) {
            if (!c->visible) continue;
            if (IsButton(c) || IsFocusableField(c)) {
                const Rect b = display_.ButtonHitBounds(c);
                if (!RectIsEmpty(b)) out.push_back({c, b});
            }
            self(self, c);
        }
    };
    walk(walk, display_.Root());
    // Positions weigh x by a third and y by two: a corner at (300, 0) gives 100 and one at (0,
    // 100) gives 200, so the first comes earlier. The stable sort keeps the display list's order
    // for equal values.
    std::stable_sort(out.begin(), out.end(),
                     [](const Focusable& a, const Focusable& b) { return ReadingKey(a.bounds) < ReadingKey(b.bounds); });
    return out;
}

void SPlayer::SetButtonFocus(DisplayObject* o) {
    focusButton_ = o;
    // The bounds are read anew on each call, so calling this again for the same button moves the
    // rectangle to where the button is now.
    display_.SetFocusRect(o ? display_.ButtonHitBounds(o) : Rect{}, o);
}

void SPlayer::MoveFocus(DisplayObject* to) {
    // Both kinds of focus are dropped first, so a button and a text field do not hold it together
    // after a move.
    SetButtonFocus(nullptr);
    SetFieldFocus(nullptr);
    if (IsButton(to)) {
        SetButtonFocus(to);
    } else if (to) {
        SetFieldFocus(to);
    }
}

// Returns false when the key is not one for the focus, which lets HandleKey offer it to the text
// field. Tab works from either kind of focus; the other keys need a focused button.
bool SPlayer::FocusKey(int key, int modifiers) {
    if (key == kKeyTab) {
        const std::vector<Focusable> all = FocusableObjects();
        if (all.empty()) return false;
        DisplayObject* current = focusButton_ ? focusButton_ : focusField_;
        // The lowest value stands for no known position: if the current object is no longer in the
        // list, Tab takes the first entry and Shift+Tab wraps to the last.
        int64_t at = INT64_MIN;
        for (const Focusable& f : all) {
            if (f.object == current) at = ReadingKey(f.bounds);
        }
        const Focusable* pick = nullptr;
        if (modifiers & kModShift) {
            for (const Focusable& f : all) {
                // There is no break here: the list is sorted, so the last match is the nearest one
                // before the current object. With positions 100, 200 and 300 and the focus at 200,
                // this picks 100, while the forward search stops at 300.
                if (current && ReadingKey(f.bounds) < at) pick = &f;
            }
            if (!pick) pick = &all.back();
        } else {
            for (const Focusable& f : all) {
                if (!current || ReadingKey(f.bounds) > at) {
                    pick = &f;
                    break;
                }
            }
            if (!pick) pick = &all.front();
        }
        MoveFocus(pick->object);
        UpdateScreen();
        return true;
    }
    if (!focusButton_ || focusField_ || !display_.showFocusRect) return false;
    if (key == kKeyEnter || key == ' ') {
        DisplayObject* pressed = focusButton_;
        // Enter and space act as a full click: press and release are both sent before the actions
        // run.
        display_.DoButtonAction(pressed, kOverUpToOverDown);
        display_.DoButtonAction(pressed, kOverDownToOverUp);
        DoActions();
        // The focus stays where it was, or goes on when its button went.
        if (focusButton_) {
            // Setting the same button again refreshes the focus rectangle, since the actions may
            // have moved it.
            SetButtonFocus(focusButton_);
        } else {
            // Handled as a Tab: with nothing focused, it takes the first object in reading order.
            FocusKey(kKeyTab, 0);
        }
        UpdateScreen();
        return true;
    }
    int dx = 0, dy = 0;
    switch (key) {
        case kKeyLeft: dx = -1; break;
        case kKeyRight: dx = 1; break;
        case kKeyUp: dy = -1; break;
        case kKeyDown: dy = 1; break;
        default: return false;
    }
    const Rect cur = display_.ButtonHitBounds(focusButton_);
    // The sums are 64-bit because two large coordinates can overflow 32 bits before they are
    // halved.
    const int64_t cx = (int64_t(cur.xmin) + cur.xmax) / 2, cy = (int64_t(cur.ymin) + cur.ymax) / 2;
    DisplayObject* best = nullptr;
    bool bestOverlaps = false;
    int32_t bestGap = INT32_MAX;
    for (const Focusable& f : FocusableObjects()) {
        if (f.object == focusButton_) continue;
        const int64_t fx = (int64_t(f.bounds.xmin) + f.bounds.xmax) / 2;
        const int64_t fy = (int64_t(f.bounds.ymin) + f.bounds.ymax) / 2;
        // The candidate's centre must lie strictly on the side of the arrow. For Left, dx is -1:
        // from a centre at 100, one at 50 gives 50 and stays, one at 150 gives -50 and is dropped.
        if ((dx && (fx - cx) * dx <= 0) || (dy && (fy - cy) * dy <= 0)) continue;
        // Those in line with the current one come first, then the nearest.
        const bool overlaps = dx ? f.bounds.ymin < cur.ymax && cur.ymin < f.bounds.ymax
                                 : f.bounds.xmin < cur.xmax && cur.xmin < f.bounds.xmax;
        const int32_t gap = RectGap(cur, f.bounds);
        // Being in line outranks distance: an aligned object with a gap of 400 replaces an
        // unaligned one with a gap of 50. On a full tie the one earlier in reading order stays.
        if (!best || (overlaps && !bestOverlaps) || (overlaps == bestOverlaps && gap < bestGap)) {
            best = f.object;
            bestOverlaps = overlaps;
            bestGap = gap;
        }
    }
    if (best) {
        MoveFocus(best);
        UpdateScreen();
    }
    // An arrow key counts as used even when nothing lies in its direction.
    return true;
}

bool SPlayer::HandleKey(int key, int modifiers) {
    if (!MovieLoaded()) return false;
    // Buttons listening for the key.
    bool matched = false;
    // Every button that listens for the key gets it before the actions run once for all of them. A
    // match ends the handling, so such a key neither moves the focus nor reaches a text field.
    for (const Focusable& f : FocusableObjects()) {
        if (IsButton(f.object) && display_.DoButtonKeyAction(f.object, key)) matched = true;
    }
    if (matched) {
        DoActions();
        UpdateScreen();
        return true;
    }
    if (FocusKey(key, modifiers)) return true;
    return FieldKey(key, modifiers);
}

}  // namespace swf
