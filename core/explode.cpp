/*
 * Plays a short explosion over a destroyed part, then stays as a finished marker that can explain
 * the failure and ask what to do next. The frame counter drives it: a new marker starts at 9, and
 * in each step Animate goes before Advance, which counts down. Animate creates the sprite and
 * click area at 9 and drops them below 2, while Advance resets the owner at 1. A loaded marker
 * starts at 0 and does not play.
 */
#include "core/explode.h"

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/component.h"
#include "core/part_view.h"
#include "graphics/drawing_context.h"
#include "graphics/visual/picture_library.h"
#include "platform/services.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CExplode, CPart, 3)

namespace {
constexpr uint16_t kFirstFrameCount = 9;
}  // namespace

CExplode::CExplode() = default;

CExplode::CExplode(CCircuit* circuit, const CRect& rect, double measuredValue, double ratingValue, int message,
                   char unitLetter)
    : rating(ratingValue),
      measured(measuredValue),
      messageId(static_cast<uint16_t>(message)),
      unit(unitLetter),
      frameCounter(kFirstFrameCount) {
    bounds = rect;
    // Editing waits until the explosion has played.
    if (circuit) circuit->explosionHold = 1;
}

// Defined here because the header only declares CPartSprite, and the unique_ptr needs the full
// type to delete it.
CExplode::~CExplode() { sprite_.reset(); }

bool CExplode::IsExploding() { return frameCounter > 1; }

CPart* CExplode::HitTestExcluding(CPoint point, CPart* excluded) {
    return IsExploding() ? CPart::HitTestExcluding(point, excluded) : nullptr;
}

void CExplode::SetBounds(const CRect& rect) { bounds = rect; }

int CExplode::GetAnimationFrame() const {
    // Counts 9 down to 5 show frames 0 to 4, then 4 down to 2 go back through 3, 2 and 1; a count
    // of 6 gives 9 - 6 = 3.
    const int c = frameCounter;
    if (c <= 1) return -1;
    return c > 4 ? 9 - c : c - 1;
}

void CExplode::Draw(uint32_t) {
    const int frame = GetAnimationFrame();
    CVisual* v = CPictureLibrary::Instance().FindSet(kExplosionPictureSet);
    if (frame < 0 || !v) return;
    // At the click area; a marker drawn before its first animation step has
    // none yet and shows where that area will be.
    const CPoint at = clickArea_ ? clickArea_->bounds.TopLeft() : ClickAreaRect().TopLeft();
    v->BlitTransparent(at.x, at.y, frame, 0, 0);
}

CRect CExplode::ClickAreaRect() const {
    int w = 32, h = 32;
    if (CVisual* v = CPictureLibrary::Instance().FindSet(kExplosionPictureSet)) {
        w = v->GetFrameWidth();
        h = v->GetFrameHeight();
    }
    // With bounds from 10 to 50 and a width of 32, the left edge is (60 - 32) / 2 = 14, so the
    // picture spans 14 to 46.
    return CRect(CPoint((bounds.left + bounds.right - w) / 2, (bounds.top + bounds.bottom - h) / 2), CSize(w, h));
}

void CExplode::Animate(uint32_t drawFlags) {
    if (sprite_) {
        if (frameCounter < 2) {
            sprite_.reset();
            if (clickArea_) {
                CPart* area = clickArea_;
                // The field is cleared and the child unlinked before the delete, so neither keeps
                // a pointer to the freed part.
                clickArea_ = nullptr;
                RemoveChild(area);
                delete area;
            }
        } else {
            sprite_->Redraw(drawFlags);
        }
        return;
    }
    if (frameCounter != kFirstFrameCount) return;
    // A click area the size of the explosion picture, centred on the part,
    // forwards clicks to the marker while it animates.
    const CRect area = ClickAreaRect();
    clickArea_ = AddChild(new CDummyPart(area, this));
    sprite_ = ActiveViewHost().CreateSprite(this, area, drawFlags);
}

// Eight calls answer 1 as the count falls from 9 to 1. Animate then drops the sprite, and the
// ninth call empties the bounds, resets an owner that is a component, redraws it and answers 0.
int CExplode::Advance(CPart* owner, uint32_t drawFlags) {
    if (frameCounter == 1) {
        bounds = CRect();
        frameCounter = 0;
        if (auto* component = dynamic_cast<CComponent*>(owner)) component->ResetState();
        if (owner) owner->Redraw(drawFlags);
    }
    if (!sprite_) return 0;
    sprite_->Update(drawFlags);
    if (frameCounter > 0) --frameCounter;
    return 1;
}

std::string CExplode::GetReplaceText() const {
    // Values are shown with five significant digits, so 12.34567 with unit V reads 12.346V.
    return LoadStringResource(messageId) + fmt::format(" {:.5g}{}.\n\n", measured, unit) +
           LoadStringResource(kIdsMaximumRating) + fmt::format(" {:.5g}{}.\n\n", rating, unit) +
           LoadStringResource(kIdsReplaceDestroyed);
}

int CExplode::AskReplace(bool askDelete, bool block) {
    const std::string text = block ? LoadStringResource(kIdsReplaceBlock) : GetReplaceText();
    // No drawing reaches the view while a question is open; it resumes
    // however the questions end.
    struct DrawingPaused {
        // A pause already under way is the caller's to end.
        bool mine = GetDrawingContext().currentDC && !GetDrawingContext().savedDC;
        DrawingPaused() {
            if (mine) SuspendDrawing();
        }
        ~DrawingPaused() {
            if (mine) ResumeDrawing();
        }
        DrawingPaused(const DrawingPaused&) = delete;
        DrawingPaused& operator=(const DrawingPaused&) = delete;
    } paused;
    UiService& ui = Ui();
    if (ui.MessageBox(text, MessageStyle::YesNo, MessageAnswer::Yes) == MessageAnswer::Yes) return kExplodeReplace;
    if (!askDelete) return kExplodeKeep;
    return ui.MessageBox(LoadStringResource(kIdsDeleteDestroyed), MessageStyle::YesNo, MessageAnswer::Yes) ==
                   MessageAnswer::Yes
               ? kExplodeDelete
               : kExplodeKeep;
}

void CExplode::AfterLoad(CCircuit* circuit, int pass) {
    CPart::AfterLoad(circuit, pass);
    // A marker stored while it played keeps no click area: it starts
    // finished.
    if (!sprite_)
        for (CPart* c = firstChild; c;) {
            // Taken first, because c may be deleted below and its next pointer could not be read
            // afterwards.
            CPart* following = c->next;
            if (dynamic_cast<CDummyPart*>(c)) {
                RemoveChild(c);
                delete c;
            }
            c = following;
        }
}

void CExplode::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    if (ar.IsStoring()) {
        ar << measured << rating << messageId << static_cast<uint8_t>(unit);
        return;
    }
    uint8_t u = 0;
    ar >> measured >> rating >> messageId >> u;
    unit = static_cast<char>(u);
    // The count is not stored, so a marker saved in mid-explosion comes back at 0: IsExploding
    // answers false, and Animate, which starts only at 9, leaves it alone.
    frameCounter = 0;
    sprite_.reset();
}
