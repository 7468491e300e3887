// Buttons of the display list: the records each state shows, the tracker
// that turns mouse moves into transitions, the actions transitions and keys
// queue, the hit areas the mouse and the keyboard focus use, and the focus
// rectangle.
#include <algorithm>

#include "swf/display_list.h"
#include "swf/fill_color.h"

namespace swf {

namespace {

// One parsed record; cxform keeps its default when the tag supplies no transform for it.
struct ButtonRecord {
    // Bit 0x01 shows the record in the up state, 0x02 in over and 0x04 in down; 0x08 makes it part
    // of the hit area. One record may carry several bits.
    uint8_t flags = 0;
    uint16_t id = 0;
    uint16_t depth = 0;
    Matrix matrix;
    ColorTransform cxform;
};

// The records of a button character. DefineButton2 starts with its action
// offset and gives each record a colour transform; DefineButton takes them
// in order from its DefineButtonCxform tag, when there is one. The end of
// the records (after their 0 byte) goes to *after.
std::vector<ButtonRecord> ButtonRecords(const Character& c, size_t* after = nullptr) {
    std::vector<ButtonRecord> out;
    // Preset to the end of the tag, so records that break off without their 0 byte leave
    // DoButtonAction an empty action range.
    if (after) *after = c.dataEnd;
    if (!c.Bytes()) return out;
    const bool two = c.tagCode == kTagDefineButton2;
    TagReader r = c.Reader();
    if (two) r.GetWord();
    TagReader cxr;
    // Stays an empty reader for DefineButton2, whose transforms sit inside the records.
    if (!two && c.cxformData) cxr = TagReader(c.Bytes(), c.cxformData, c.cxformEnd);
    while (r.Remaining() > 0) {
        ButtonRecord b;
        b.flags = r.GetByte();
        if (r.Overrun()) break;
        if (b.flags == 0) {
            if (after) *after = r.Position();
            break;
        }
        b.id = r.GetWord();
        b.depth = r.GetWord();
        b.matrix = r.ReadMatrix();
        if (two) {
            b.cxform = r.ReadCxform(true);
        } else if (c.cxformData && cxr.Remaining() > 0) {
            // The reader moves on one transform per record, so pairing depends on reading every
            // record in file order, hit-area ones too. When the transforms run out, later records
            // keep the default.
            b.cxform = cxr.ReadCxform(false);
        }
        // A record cut off by the end of the data is dropped whole; those before it are kept.
        if (r.Overrun()) break;
        out.push_back(b);
    }
    return out;
}

// The record flag that each button state shows.
uint8_t StateMask(uint8_t state) {
    // Out-down (4) shares the over mask, so dragging off a pressed button shows its over records.
    // State 0 shows nothing.
    static constexpr uint8_t kMasks[] = {0, 0x01, 0x02, 0x04, 0x02};
    return state < 5 ? kMasks[state] : 0;
}

}  // namespace

// Works on the difference between the two masks. Going from up (0x01) to over (0x02), a record
// with flags 0x01 is removed, one with 0x02 is placed, and one with 0x03 stays untouched, so its
// object lives on through the change. Over to out-down has equal masks and changes only
// buttonState.
void DisplayList::UpdateButtonState(DisplayObject* button, uint8_t state) {
    if (!button || !button->character || button->character->type != kCharButton) return;
    if (button->buttonState == state) return;
    const uint8_t oldMask = StateMask(button->buttonState);
    const uint8_t newMask = StateMask(state);
    const std::vector<ButtonRecord> records = ButtonRecords(*button->character);
    for (const ButtonRecord& b : records) {
        // All removals run before any placement, so a depth that different records use in the two
        // states is vacated first.
        if ((b.flags & oldMask) && !(b.flags & newMask)) {
            // Children are found again by this depth sum, cut to 16 bits; it must stay the same
            // expression as the one used for placing below.
            RemoveObject(button, static_cast<uint16_t>(b.depth + button->depth));
        }
    }
    // A button that shows a button that shows the first nests without end:
    // a few levels are shown, no more.
    int nesting = 0;
    // The count includes the button itself, so it is 1 for a button inside no other. Past the
    // limit nothing new is placed, but the state is still recorded.
    for (const DisplayObject* o = button; o; o = o->parent) {
        nesting += o->character && o->character->type == kCharButton;
    }
    Timeline* owner = button->character->owner;
    for (const ButtonRecord& b : records) {
        if (nesting > kMaxButtonNesting) break;
        if (!(b.flags & newMask) || (b.flags & oldMask)) continue;
        Character* shown = owner ? owner->FindCharacter(b.id) : nullptr;
        // A button listing itself is skipped here; longer cycles through other characters are
        // stopped by the nesting count.
        if (!shown || shown == button->character) continue;
        PlaceInfo info;
        info.flags = kPlaceCharacter | kPlaceMatrix | kPlaceCxform;
        info.character = shown;
        info.depth = static_cast<uint16_t>(b.depth + button->depth);
        info.matrix = b.matrix;
        info.cxform = b.cxform;
        PlaceObject(button, info);
    }
    button->buttonState = state;
}


namespace {

bool IsButton(const DisplayObject* o) { return o && o->character && o->character->type == kCharButton; }

// Bit 0 of the flags of a DefineButton2. TrackButton lets such a button be entered with the mouse
// already down and drops it as soon as the pointer leaves.
bool TracksAsMenu(const DisplayObject* o) { return IsButton(o) && o->character->tagCode == kTagDefineButton2 && (o->character->flags & 1); }

// The condition records of a DefineButton2, each with its condition word
// and its actions; nothing outside the button's tag is read.
template <class F>
void ForEachCondition(const Character& c, F f) {
    if (!c.Bytes() || c.tagCode != kTagDefineButton2) return;
    TagReader r = c.Reader();
    const size_t start = c.data;
    const uint16_t offset = r.GetWord();
    if (r.Overrun() || offset == 0) return;
    // The offset counts from c.data. With offset 20 and a first size of 12, the size is at data +
    // 20, the condition at + 22, the actions run from + 24 to + 32, and the next record starts at
    // + 32.
    size_t at = start + offset;
    for (int guard = 0; at + 4 <= c.dataEnd && guard < 65536; ++guard) {
        r.SetPosition(at);
        const uint16_t size = r.GetWord();
        const uint16_t condition = r.GetWord();
        if (r.Overrun()) return;
        const size_t actions = at + 4;
        // Size 0 marks the last record, whose actions run to the end of the tag; an oversized
        // record is clamped there.
        const size_t end = size == 0 ? c.dataEnd : std::min<size_t>(at + size, c.dataEnd);
        if (end > actions) f(condition, static_cast<uint32_t>(actions), static_cast<uint32_t>(end));
        // A size below 4 cannot even cover the two header words, so the walk ends; every larger
        // size moves the position forward.
        if (size == 0 || size < 4) return;
        at += size;
    }
}

}  // namespace

// Queues actions as byte ranges for the button's timeline and runs none here. For DefineButton2
// the transition number is the bit number in the condition word, so transition 2 selects records
// with 0x0004 set, and several records may match.
void DisplayList::DoButtonAction(DisplayObject* button, int transition) {
    if (!IsButton(button) || transition < 0 || transition > 8) return;
    const Character& c = *button->character;
    Timeline* t = button->timeline;
    if (!t) return;
    if (c.tagCode == kTagDefineButton2) {
        const uint16_t bit = static_cast<uint16_t>(1u << transition);
        ForEachCondition(c, [&](uint16_t condition, uint32_t begin, uint32_t end) {
            if (condition & bit) actions_.Push({begin, end}, t);
        });
        return;
    }
    // A DefineButton has a single action list, placed after its records and queued only on release
    // over the button.
    if (transition != kOverDownToOverUp) return;
    size_t after = 0;
    // Called only for the end position; the records themselves are discarded.
    ButtonRecords(c, &after);
    if (after < c.dataEnd) actions_.Push({static_cast<uint32_t>(after), c.dataEnd}, t);
}

bool DisplayList::DoButtonKeyAction(DisplayObject* button, int key) {
    if (!IsButton(button) || !button->timeline || key <= 0) return false;
    bool any = false;
    ForEachCondition(*button->character, [&](uint16_t condition, uint32_t begin, uint32_t end) {
        // The top seven bits hold the key, so 0x1A00 answers key 13. Conditions without a key have
        // 0 there, which is why key 0 is refused above.
        if ((condition >> 9) == key) {
            actions_.Push({begin, end}, button->timeline);
            any = true;
        }
    });
    return any;
}

void DisplayList::DoButtonTransition(DisplayObject* button, int transition) {
    // Indexed by transition without a range check: callers must pass 0 to 8 and a non-null button.
    static constexpr int kNewState[] = {kTrackOverUp,   kTrackIdle,     kTrackOverDown,
                                        kTrackOverUp,   kTrackOutDown,  kTrackOverDown,
                                        kTrackIdle,     kTrackOverDown, kTrackIdle};
    const int state = kNewState[transition];
    // The button states 1 up, 2 over, 3 down and 4 out-down follow the
    // tracking states one for one.
    UpdateButtonState(button, static_cast<uint8_t>(state));
    DoButtonAction(button, transition);
    trackState_ = state;
    if (state == kTrackIdle) {
        tracked_ = nullptr;
        trackedParent_ = nullptr;
        trackedCharacter_ = nullptr;
        trackedDepth_ = trackedRatio_ = 0;
    } else {
        // The pointer and the four values describing the button are set and cleared together.
        tracked_ = button;
        trackedParent_ = button->parent;
        trackedCharacter_ = button->character;
        trackedDepth_ = button->depth;
        trackedRatio_ = button->ratio;
    }
}

// Answers whether any transition took place. A move from button A to button B with the mouse up
// takes two rounds: A goes idle, then B goes over-up. With the mouse down, B is entered in the
// second round only if it tracks as a menu.
bool DisplayList::TrackButton(DisplayObject* hit, bool down) {
    if (hit && !IsButton(hit)) hit = nullptr;
    for (int round = 0; round < 2; ++round) {
        // Without a tracked button any remembered state is stale, so tracking restarts from idle
        // before the switch.
        if (!tracked_) {
            trackState_ = kTrackIdle;
            trackedParent_ = nullptr;
            trackedCharacter_ = nullptr;
            trackedDepth_ = trackedRatio_ = 0;
        }
        const bool differs = hit != tracked_;
        int transition = -1;
        DisplayObject* button = tracked_;
        switch (trackState_) {
            case kTrackIdle:
                // A press that began elsewhere does not activate an ordinary button it is dragged
                // onto.
                if (hit && (!down || TracksAsMenu(hit))) {
                    button = hit;
                    transition = down ? kIdleToOverDown : kIdleToOverUp;
                }
                break;
            case kTrackOverUp:
                if (differs) {
                    transition = kOverUpToIdle;
                } else if (down) {
                    transition = kOverUpToOverDown;
                }
                break;
            case kTrackOverDown:
                if (differs) {
                    // An ordinary button stays tracked while the mouse is held outside it, waiting
                    // for a return or a release; a menu button lets go at once.
                    transition = TracksAsMenu(tracked_) ? kOverDownToIdle : kOverDownToOutDown;
                } else if (!down) {
                    transition = kOverDownToOverUp;
                }
                break;
            case kTrackOutDown:
                // Held outside, nothing changes. Release outside ends tracking without the release
                // action; coming back presses the button again.
                if (differs && down) break;
                transition = differs ? kOutDownToIdle : kOutDownToOverDown;
                break;
            default:
                break;
        }
        if (transition < 0 || !button) return round > 0;
        DoButtonTransition(button, transition);
        // Leaving one button and entering another in one move.
        if (tracked_ || !hit) return true;
    }
    return true;
}

// ---- hit areas

bool DisplayList::HitCharacter(Character* c, DisplayObject* parent, const Matrix& m, Point device) {
    if (!c) return false;
    if (c->type != kCharShape && c->type != kCharMorphShape && c->type != kCharText) {
        // Without edges of its own: its bounds.
        const int s = drawnAntialias_ ? 4 : 1;
        // The matrix gives plain pixels while the device point is scaled by 4 under antialiasing:
        // pixel 100 arrives as 400 and is divided back to 100.
        Rect b = TransformRect(m, c->bounds);
        return RectContains(b, {device.x / s, device.y / s});
    }
    // A temporary object, never linked into the tree, that borrows the list's shared allocators
    // just long enough to build and test edges.
    ListObject probe;
    probe.list = this;
    probe.parent = parent;
    probe.character = c;
    probe.timeline = parent ? parent->timeline : nullptr;
    probe.target.edgeAllocator = &edges_;
    probe.target.fillAllocator = &fills_;
    probe.target.rasterizer = &raster_;
    probe.builtMatrix = m;
    BuildEdges(&probe, m, CxIdentity(), drawnAntialias_, false);
    const bool hit = HitTestShape(&probe, m, device);
    // The result is held in a variable so that the edges are released before the probe goes out of
    // scope.
    ReleaseEdges(&probe);
    return hit;
}

bool DisplayList::ButtonHit(DisplayObject* button, const Matrix& m, Point device) {
    Timeline* owner = button->character->owner;
    if (!owner) return false;
    for (const ButtonRecord& b : ButtonRecords(*button->character)) {
        // Only hit-area records count, whatever state is showing, so the active area can differ
        // from what is visible.
        if (!(b.flags & 0x08)) continue;
        Character* c = owner->FindCharacter(b.id);
        if (!c || c == button->character || c->type == kCharButton) continue;
        if (HitCharacter(c, button, MatrixConcat(b.matrix, m), device)) return true;
    }
    return false;
}

// A selectable field is hit inside its bounds, edges included.
bool DisplayList::FieldHit(ListObject* o, const Matrix& m, Point device) {
    if (!o->editText || !o->editText->Selectable()) return false;
    const int s = drawnAntialias_ ? 4 : 1;
    // The point is taken into the field's own coordinates, so a rotated field is tested against
    // its true outline and not an enclosing upright box.
    const Point p = TransformPoint(MatrixInvert(m), {device.x / s, device.y / s});
    return RectContains(o->character->bounds, p);
}

void DisplayList::FindTargetTree(DisplayObject* parent, const Matrix& pm, Point device, DisplayObject*& hit) {
    // Later siblings and descendants overwrite an earlier hit, so the last match in list order
    // wins.
    for (DisplayObject* c = parent->firstChild; c; c = c->next) {
        auto* o = static_cast<ListObject*>(c);
        if (!o->visible) continue;
        const Matrix m = MatrixConcat(o->matrix, pm);
        if (o->clipDepth > 0) {
            // A clipping object is never a target itself. When the point misses its shape, the
            // following siblings up to clipDepth are passed over, which relies on the list being
            // sorted by depth.
            if (!HitTestShape(o, m, device)) {
                while (c->next && c->next->depth <= o->clipDepth) c = c->next;
            }
            continue;
        }
        if (IsButton(c)) {
            if (ButtonHit(c, m, device)) hit = c;
        } else if (o->editText && FieldHit(o, m, device)) {
            hit = c;
        }
        // Buttons are descended into as well, so a field or button inside one takes over the hit.
        FindTargetTree(c, m, device, hit);
    }
}

DisplayObject* DisplayList::FindMouseTarget(Point pixel) {
    if (pixel.x < 0 || pixel.y < 0 || pixel.x > windowWidth_ || pixel.y > windowHeight_) return nullptr;
    const int s = drawnAntialias_ ? 4 : 1;
    DisplayObject* hit = nullptr;
    // The point gets the same factor of 4 that the hit tests expect under antialiasing.
    FindTargetTree(&root_, camera_, {pixel.x * s, pixel.y * s}, hit);
    return hit;
}

Rect DisplayList::ButtonHitBounds(const DisplayObject* object) {
    Rect r;
    RectSetEmpty(r);
    if (!object || !object->character) return r;
    const Matrix m = FullMatrix(object);
    if (IsButton(object)) {
        Timeline* owner = object->character->owner;
        for (const ButtonRecord& b : ButtonRecords(*object->character)) {
            Character* c = (b.flags & 0x08) && owner ? owner->FindCharacter(b.id) : nullptr;
            // Uses the bounds of each hit record, not its edges; the result stays empty when no
            // record resolves to a character.
            if (c) r = RectUnion(r, TransformRect(MatrixConcat(b.matrix, m), c->bounds));
        }
    } else {
        r = TransformRect(m, object->character->bounds);
    }
    return r;
}

// ---- focus rectangle

void DisplayList::SetFocusRect(const Rect& pixels, const DisplayObject* owner) {
    // The old area is marked before it is overwritten, so the previous rectangle is repainted
    // away; the new area is marked afterwards.
    if (!RectIsEmpty(focusRect_)) dirty_.Add(focusRect_);
    focusRect_ = pixels;
    focusOwner_ = RectIsEmpty(pixels) ? nullptr : owner;
    if (!RectIsEmpty(focusRect_)) dirty_.Add(focusRect_);
}

// Four yellow bands three pixels wide inside the rectangle, above
// everything else.
void DisplayList::DrawFocusRect(const Rect& clip, bool antialias, EdgeTarget& target) {
    (void)clip;
    if (!showFocusRect || RectIsEmpty(focusRect_)) return;
    FillColor* f = target.NewFill();
    if (!f) return;
    InitSolidFill(*f, ColorWord(255, 255, 0));
    const int s = antialias ? 4 : 1;
    const Rect r{focusRect_.xmin * s, focusRect_.xmax * s, focusRect_.ymin * s, focusRect_.ymax * s};
    const int w = 3 * s;
    // The side bands run between the top and bottom ones, so corners are not covered twice. For a
    // height of 5 at scale 1, the top is 0 to 3, the bottom 2 to 5, and the sides 3 to 2, which
    // the check below drops.
    const Rect bands[] = {{r.xmin, r.xmax, r.ymin, std::min(r.ymin + w, r.ymax)},
                          {r.xmin, r.xmax, std::max(r.ymax - w, r.ymin), r.ymax},
                          {r.xmin, std::min(r.xmin + w, r.xmax), r.ymin + w, r.ymax - w},
                          {std::max(r.xmax - w, r.xmin), r.xmax, r.ymin + w, r.ymax - w}};
    for (const Rect& b : bands) {
        if (b.xmin < b.xmax && b.ymin < b.ymax) AddRectEdges(b, MatrixIdentity(), f, target, nullptr);
    }
}

}  // namespace swf
