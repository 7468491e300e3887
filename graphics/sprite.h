// Sprites: one drawable moving over the view without the view being
// redrawn. The drawable is rendered once into an image with a transparency
// mask; the screen under the sprite is saved, and each move restores the
// old background, saves the new one and draws the image masked at the new
// place. All operations draw through the drawing context and need it
// entered.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"
#include "platform/geometry.h"

// What a sprite shows: a part being dragged, an explosion. The sprite does
// not own it.
class CSpriteSource {
public:
    virtual ~CSpriteSource() = default;
    // The area the drawable covers, in the current context's logical units.
    virtual CRect GetSpriteBounds() = 0;
    // Draws the drawable at its own place on the drawing context's current
    // device context.
    virtual void DrawSprite(uint32_t drawState) = 0;
    // Moves the drawable (a moved sprite carries it along).
    virtual void OffsetSprite(CSize offset) = 0;
};

class CAnimate {
public:
    // Bitmaps for the source's bounds inflated by 2; with a non-zero state
    // the source is rendered and the background saved at once. Raises
    // CResourceException (leaving the drawing context) when the bitmaps
    // cannot be made.
    CAnimate(CSpriteSource* source, uint32_t drawState);
    // Restores the screen under the sprite (when a background was saved).
    ~CAnimate();
    CAnimate(const CAnimate&) = delete;
    CAnimate& operator=(const CAnimate&) = delete;

    // Draws the source on white into the image and derives the mask (1
    // where the image is white, that is transparent).
    void RenderPart(uint32_t drawState);
    // Copies the screen under the bounds (cut to the clip box) into the
    // background, and back.
    void SaveBackground();
    void RestoreBackground();
    // Draws the image at the bounds, transparent where the mask is set.
    void DrawMasked();
    void Redraw(uint32_t drawState);
    // Re-measures the source: with unchanged bounds saves the background and
    // draws the old image again; otherwise makes new bitmaps, renders, saves
    // and draws.
    void Update(uint32_t drawState);
    // Moves the sprite and its source. Where old and new place overlap the
    // screen is touched once, by one copy of their union.
    void MoveBy(CPoint offset, bool restore);

    const CRect& GetBounds() const { return bounds_; }
    CSpriteSource* GetSource() const { return source_; }
    bool HasSavedBackground() const { return backgroundSaved_; }

private:
    void CreateBitmaps();
    CRect MeasureBounds() const;
    CRect Visible(const CRect& r) const;

    CSpriteSource* source_;
    CRect bounds_;
    CBitmap background_;
    CBitmap image_;
    CBitmap mask_;
    bool backgroundSaved_ = false;
};
