/*
 * Lets the drawing layer's CAnimate treat a part as a sprite: it measures, draws and shifts the
 * part through a small adapter, which does nothing and gives a default rectangle when the part is
 * null. Rendering and saving the background happen at construction, so later redraws and moves
 * build on both.
 */
#include "core/part_sprite.h"

#include "core/part.h"

CRect CPartSpriteSource::GetSpriteBounds() {
    CRect r;
    if (part_) part_->UnionBoundsExceptBlocks(r, true, nullptr, 0);
    return r;
}

void CPartSpriteSource::DrawSprite(uint32_t drawState) {
    if (part_) part_->Refresh(drawState);
}

void CPartSpriteSource::OffsetSprite(CSize offset) {
    if (part_) part_->OffsetExceptBlocks(offset, nullptr, 0);
}

// CAnimate is given the address of source_, which is declared before animate_ and therefore is
// built first and destroyed last.
CAnimatedPartSprite::CAnimatedPartSprite(CPart* part, uint32_t drawFlags)
    : source_(part), animate_(std::make_unique<CAnimate>(&source_, 0)) {
    // Rendered whatever the flags are (a sprite made with state 0 would
    // wait for its first rendering).
    animate_->RenderPart(drawFlags);
    animate_->SaveBackground();
}

CAnimatedPartSprite::~CAnimatedPartSprite() = default;

void CAnimatedPartSprite::Redraw(uint32_t drawFlags) { animate_->Redraw(drawFlags); }

void CAnimatedPartSprite::Update(uint32_t drawFlags) { animate_->Update(drawFlags); }

void CAnimatedPartSprite::MoveTo(CPoint point) {
    // After a first point of (10,10), a call with (13,8) moves by (3,-2); an unchanged point moves
    // nothing.
    if (placed_ && point != last_) animate_->MoveBy(CPoint(point.x - last_.x, point.y - last_.y), true);
    last_ = point;
    placed_ = true;
}
