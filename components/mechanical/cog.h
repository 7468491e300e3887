// The cog wheel that gear parts embed by value: the cogs of a pair, the
// sprockets of a chain, the pinion of a rack, the wheel of a flywheel.
//
// A wheel is not a part: it has no terminals and stamps nothing. It keeps
// its tooth count, its pictures (16 animation frames over one tooth pitch,
// spread over one, two or four picture sets, plus an overlay drawn while it
// spins too fast to animate frame by frame), its animation state, and the
// place of the rotation handle on its rim. Its coordinates are relative to
// the top-left corner of the part that owns it. The owner tells it the
// shaft's angle and speed after each step and asks it to draw itself.
#pragma once

#include <array>
#include <cstdint>

#include "platform/archive.h"
#include "platform/geometry.h"

class CVisual;

class CCog : public CObject {
public:
    DECLARE_SERIAL(CCog)

    static constexpr int kFrames = 16;

    CCog();

    // 8, 16, 24 or 40 teeth: radius, pitch, pictures, axle table, picture
    // rectangle, tables and handle radius. False (nothing changed) for any
    // other count.
    bool SetTeeth(int teeth);
    // Moves the picture by (dx, dy) and sets the centre.
    void Place(int dx, int dy, int partTop, int partBottom);
    // The frame (0-15) of an angle: 16 frames per pitch, each centred on its
    // angle. An angle that is not finite shows frame 0.
    int FrameOfAngle(double angle) const;
    // Puts the handle on the rim for the frame and the angle.
    void PlaceHandle(int frame, double angle);
    void SetPhase(double angle);
    void RestoreRest();
    // After an accepted step: the shaft's angle, the wheel's phase, its
    // angular velocity and the design's step rate.
    void UpdateFrame(double angle, double phase, double w, double rate);
    // The frame shown under the design's flags.
    int ShownFrame(uint32_t flags) const;
    // The picture set holding a frame (0-15, or 16 for the overlay) and the
    // frame's index within it; null when the wheel has no pictures.
    CVisual* PictureFor(int frame, int& local) const;
    // Draws at the owner's top-left corner `origin`: the overlay while fast,
    // the frame, and with `withAxle` the 45-degree axle to the part's top.
    void Draw(CPoint origin, bool withAxle, uint32_t flags, bool destroyed = false);

    void Serialize(CArchive& ar) override;

    int Teeth() const { return teeth; }
    int Radius() const { return radius; }
    double Pitch() const { return pitch; }
    CPoint Centre() const { return centre; }
    CPoint HandlePosition() const { return handle; }
    const CRect& PictureRect() const { return pictureRect; }
    int AxleDistance(int frame) const;

    uint16_t teeth = 8;
    CRect pictureRect;
    uint16_t radius = 16;
    double pitch = 0.78539816339745;
    int16_t layerCount = 1;
    std::array<CVisual*, 4> sets{};
    const int16_t* axleTable = nullptr;
    CPoint centre;
    int32_t diagonalCrossing = 0;
    int32_t partHeight = 0;
    uint16_t animationFrame = 0;
    int32_t fast = 0;
    uint16_t restFrame = 0;
    uint16_t axleOverride = 0;
    double phase = 0.0;
    CPoint handle;
    std::array<double, kFrames> frameSin{}, frameCos{};
    std::array<double, 40> toothSin{}, toothCos{};
    int32_t visible = 1;
    int32_t handleRadius = 6;
    int32_t slow = 1;
    uint16_t exactFrame = 0;
};
