// The destroyed-part marker: the first child of a component that exceeded
// one of its ratings. While it is the first child the component counts as
// destroyed; it plays a short explosion over the component and keeps what
// was measured, the rating, a message id and a unit letter, so that a click
// on the destroyed component can explain what happened and offer to
// replace or delete it. It is stored with the design.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/part.h"

class CPartSprite;

// Answers of AskReplace.
enum ExplodeAnswer : int { kExplodeReplace = 6, kExplodeDelete = 7, kExplodeKeep = 2 };

// Texts of the replace-or-delete questions.
constexpr int kIdsMaximumRating = 16;
constexpr int kIdsReplaceDestroyed = 43;
constexpr int kIdsDeleteDestroyed = 44;
constexpr int kIdsReplaceBlock = 87;

// The picture set of the explosion (resources/pictures).
constexpr int kExplosionPictureSet = 20;

class CExplode : public CPart {
public:
    DECLARE_SERIAL(CExplode)

    // A marker as loading creates it: finished (no animation).
    CExplode();
    // A new marker over the bounds; it sets the design's explosion hold.
    CExplode(CCircuit* circuit, const CRect& bounds, double measured, double rating, int messageId, char unit);
    ~CExplode() override;

    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    bool IsExploding() override;
    // Played out, the marker covers nothing, as one that finished playing
    // has no bounds left (a loaded one keeps those it was stored with): a
    // press there is on the destroyed part.
    CPart* HitTestExcluding(CPoint point, CPart* excluded) override;
    void SetBounds(const CRect& rect) override;
    void Draw(uint32_t drawFlags) override;

    // One step of the animation, before the design's hold is recomputed.
    void Animate(uint32_t drawFlags);
    // The following step: answers 1 while the marker still animates.
    int Advance(CPart* owner, uint32_t drawFlags);
    // The picture frame shown for the current count (-1 when none).
    int GetAnimationFrame() const;
    // Asks whether to replace (6) or delete (7) the destroyed part, or keep
    // it destroyed (2).
    int AskReplace(bool askDelete, bool block);
    // The explanation shown by AskReplace (without the block flag).
    std::string GetReplaceText() const;
    // Where the click area goes: the explosion picture's size, centred on
    // the marker's bounds.
    CRect ClickAreaRect() const;

    double rating = 0.0;
    double measured = 0.0;
    uint16_t messageId = 0;
    char unit = 'V';
    uint16_t frameCounter = 0;

private:
    std::unique_ptr<CPartSprite> sprite_;
    CPart* clickArea_ = nullptr;  // a child while the animation runs
};
