// The drawing layer's sprite for a part: what a design view hands out as
// the drag image of a part or the image of an explosion (core/part_view.h).
// It renders the part once (with its children) and moves it over the view
// without redrawing the design: the screen under it is saved, and each move
// restores the old background, saves the new one and draws the image
// masked at the new place. It needs the drawing context entered.
#pragma once

#include <cstdint>
#include <memory>

#include "core/part_view.h"
#include "graphics/sprite.h"

class CPart;

class CPartSpriteSource : public CSpriteSource {
public:
    explicit CPartSpriteSource(CPart* part) : part_(part) {}
    // The part's bounds united with its children's, block members left out.
    CRect GetSpriteBounds() override;
    void DrawSprite(uint32_t drawState) override;
    void OffsetSprite(CSize offset) override;

private:
    CPart* part_;  // not owned
};

class CAnimatedPartSprite : public CPartSprite {
public:
    // Renders the part and saves the screen under it at once. Raises
    // CResourceException (leaving the drawing context) when its bitmaps
    // cannot be made.
    CAnimatedPartSprite(CPart* part, uint32_t drawFlags);
    // Puts the screen under the sprite back.
    ~CAnimatedPartSprite() override;

    void Redraw(uint32_t drawFlags) override;
    void Update(uint32_t drawFlags) override;
    // The first call only notes the point; each later one moves the sprite
    // (and the part) by the step from the point before.
    void MoveTo(CPoint point) override;

    const CAnimate& Animate() const { return *animate_; }

private:
    CPartSpriteSource source_;
    std::unique_ptr<CAnimate> animate_;
    CPoint last_;
    bool placed_ = false;
};
