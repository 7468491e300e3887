/*
 * Keeps and draws one toothed wheel, whose turning is shown by a cycle of pictures covering a
 * single tooth pitch. SetTeeth builds the geometry and the sine tables and has to come first;
 * Place then moves the wheel into its part and SetPhase fixes the rest position. UpdateFrame turns
 * angle and speed into the frame numbers that Draw later chooses from. Serialize stores the
 * placement and frames, and on loading rebuilds the rest through SetTeeth.
 */
#include "components/mechanical/cog.h"

#include <fmt/format.h>

#include <cmath>

#include "components/mechanical/mechanical_conventions.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CCog, CObject, 4)

namespace {
constexpr double kSlowLimit = 1.178097245096175;  // rad per step and unit rate below which the handle shows

// Indexed by frame: how far right of and above the centre Draw starts the axle line, so that the
// line meets the picture of that frame.
constexpr int16_t kAxle8[16] = {14, 14, 14, 13, 12, 9, 9, 9, 9, 9, 9, 9, 12, 12, 14, 14};
constexpr int16_t kAxle16[16] = {26, 25, 26, 25, 24, 22, 20, 20, 20, 20, 20, 22, 24, 25, 26, 25};
constexpr int16_t kAxle24[16] = {37, 37, 37, 35, 35, 33, 32, 31, 31, 31, 32, 33, 35, 35, 37, 37};
constexpr int16_t kAxle40[16] = {60, 59, 60, 59, 58, 56, 54, 54, 54, 54, 54, 56, 58, 59, 60, 59};

struct Layout {
    int teeth;
    int layers;
    int firstSet;
    const int16_t* axle;
};
constexpr Layout kLayouts[] = {
    {8, 1, kCog8Set, kAxle8},
    {16, 2, kCog16FirstSet, kAxle16},
    {24, 2, kCog24FirstSet, kAxle24},
    {40, 4, kCog40FirstSet, kAxle40},
};

// The remainder of a negative number is negative in C++, so 16 is added before the second one: -6
// gives 10.
int Wrap16(int v) { return ((v % 16) + 16) % 16; }
}  // namespace

CCog::CCog() = default;

// An unknown size returns false and leaves the wheel untouched. For 16 teeth the radius is 32, the
// picture 70 pixels square and the handle's radius 22. The picture rectangle goes back to the
// origin, so the wheel must be placed again afterwards.
bool CCog::SetTeeth(int n) {
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts)
        if (l.teeth == n) layout = &l;
    if (!layout) return false;
    teeth = static_cast<uint16_t>(n);
    radius = static_cast<uint16_t>(2 * n);
    pitch = kTwoPi / n;
    layerCount = static_cast<int16_t>(layout->layers);
    // Clears all slots first, so a wheel that goes from 40 teeth to 8 keeps no pictures of the
    // larger size.
    sets.fill(nullptr);
    for (int k = 0; k < layout->layers; ++k) sets[static_cast<size_t>(k)] = MechanicalPictures(layout->firstSet + k);
    axleTable = layout->axle;
    // The picture of 4n + 6 pixels: the pitch circle, the teeth and a
    // margin of three.
    const int size = 4 * n + 6;
    pictureRect = CRect(0, 0, size, size);
    for (int i = 0; i < kFrames; ++i) {
        frameSin[static_cast<size_t>(i)] = std::sin(pitch * i / kFrames);
        frameCos[static_cast<size_t>(i)] = std::cos(pitch * i / kFrames);
    }
    toothSin.fill(0.0);
    toothCos.fill(0.0);
    for (int j = 0; j < n; ++j) {
        toothSin[static_cast<size_t>(j)] = std::sin(kTwoPi * j / n);
        toothCos[static_cast<size_t>(j)] = std::cos(kTwoPi * j / n);
    }
    handleRadius = 2 * n - 10;
    return true;
}

// Expects the rectangle as SetTeeth leaves it, because the offset is added to it while the centre
// is set outright. The centre lies 2n + 3 pixels in, half the picture: 8 teeth placed at 10 give a
// centre at 29.
void CCog::Place(int dx, int dy, int partTop, int partBottom) {
    pictureRect.OffsetRect(dx, dy);
    centre = CPoint(dx + 2 * teeth + 3, dy + 2 * teeth + 3);
    partHeight = partBottom - partTop;
    diagonalCrossing = centre.x + centre.y - partHeight;
}

int CCog::FrameOfAngle(double a) const {
    if (!std::isfinite(a) || !(pitch > 0.0)) return 0;
    // With 16 frames to a pitch, a thirty-second of it is half a frame, so the cut to a whole
    // number picks the nearest frame. For 8 teeth a frame is 2.8125 degrees: 2 degrees gives frame
    // 1, and 44 degrees wraps round to 0.
    const double f = ReduceAngle(a + pitch / 32.0, pitch);
    const int frame = static_cast<int>(f * kFrames / pitch);
    return frame >= kFrames || frame < 0 ? 0 : frame;
}

void CCog::PlaceHandle(int frame, double angle) {
    int j = 0;
    if (pitch > 0.0) {
        // Uses the same half-frame shift as FrameOfAngle, so that tooth and frame change over at
        // the same angle.
        j = static_cast<int>(std::floor(ReduceAngle(angle + pitch / 32.0, kTwoPi) / pitch));
        if (j >= teeth || j < 0) j = 0;
    }
    // Counts frames from the rest frame, so SetPhase must set restFrame before it calls this.
    const size_t i = static_cast<size_t>(Wrap16(frame - restFrame));
    const size_t t = static_cast<size_t>(j);
    // sin and cos of the tooth's angle plus the frame's share of a pitch.
    const double s = toothSin[t] * frameCos[i] + toothCos[t] * frameSin[i];
    const double c = toothCos[t] * frameCos[i] - toothSin[t] * frameSin[i];
    const double R = handleRadius;
    // Rounds to the nearest pixel. A sine of 0 and a cosine of 1 put the handle straight above the
    // centre: with a radius of 22 its point is 3 left of and 25 above it.
    handle = CPoint(centre.x + static_cast<int>(std::floor(0.5 - R * s)) - 3,
                    centre.y + static_cast<int>(std::floor(0.5 - R * c)) - 3);
}

void CCog::SetPhase(double angle) {
    const int f = FrameOfAngle(angle);
    animationFrame = restFrame = exactFrame = static_cast<uint16_t>(f);
    PlaceHandle(f, angle);
    phase = std::isfinite(angle) ? angle : 0.0;
}

void CCog::RestoreRest() {
    animationFrame = restFrame;
    PlaceHandle(restFrame, phase);
}

void CCog::UpdateFrame(double angle, double ph, double w, double rate) {
    const int exact = FrameOfAngle(angle + ph);
    PlaceHandle(exact, angle);
    slow = std::fabs(w) <= rate * kSlowLimit;
    exactFrame = static_cast<uint16_t>(exact);
    // The speed of six frames per unit of rate. Beyond it the picture advances by a fixed six
    // frames, because in a cycle of 16 a jump of more than eight would look like a turn the other
    // way. For 8 teeth and 16 frames the limit is about 0.295 times the rate.
    const double m = rate * pitch * 6.0 / kFrames;
    if (w > m) {
        animationFrame = static_cast<uint16_t>(Wrap16(animationFrame + 6));
        fast = 1;
    } else if (w < -m) {
        animationFrame = static_cast<uint16_t>(Wrap16(animationFrame - 6));
        fast = 1;
    } else {
        animationFrame = exactFrame;
        fast = 0;
    }
}

int CCog::ShownFrame(uint32_t flags) const {
    if (!(flags & 0x4)) return restFrame % kFrames;
    if (flags & 0x200) return exactFrame % kFrames;
    return animationFrame % kFrames;
}

// A frame of kFrames or more asks for the overlay and is not wrapped, so callers must reduce
// ordinary frames first. With 16 frames in two sets, frame 11 is picture 3 of the second set and
// the overlay is picture 8 of that set.
CVisual* CCog::PictureFor(int frame, int& local) const {
    const int layers = layerCount >= 1 && layerCount <= 4 ? layerCount : 1;
    const int perSet = kFrames / layers;
    if (frame >= kFrames) {
        // The overlay follows the last set's frames.
        local = perSet;
        return sets[static_cast<size_t>(layers - 1)];
    }
    frame = Wrap16(frame);
    local = frame % perSet;
    return sets[static_cast<size_t>(frame / perSet)];
}

int CCog::AxleDistance(int frame) const {
    // An override of 0 means none, and the table for the frame applies.
    if (axleOverride) return axleOverride;
    return axleTable ? axleTable[Wrap16(frame)] : 0;
}

void CCog::Draw(CPoint origin, bool withAxle, uint32_t flags, bool destroyed) {
    const int frame = ShownFrame(flags);
    if (visible) {
        const int x = origin.x + pictureRect.left, y = origin.y + pictureRect.top;
        int local = 0;
        // The overlay goes under the wheel's own picture, and only when ShownFrame has chosen the
        // animated frame: the two flag tests have to agree.
        if (fast && (flags & 0x4) && !(flags & 0x200))
            if (CVisual* overlay = PictureFor(kFrames, local)) overlay->BlitTransparent(x, y, local, destroyed ? 1 : 0, 0);
        if (CVisual* set = PictureFor(frame, local)) set->BlitTransparent(x, y, local, destroyed ? 1 : 0, 0);
    }
    if (withAxle) {
        const int d = AxleDistance(frame);
        const int cx = origin.x + centre.x, cy = origin.y + centre.y;
        // Both ends lie on one 45 degree diagonal through the centre. With a centre at 35, 35 and
        // a distance of 26 the line runs from 61, 9 to 71, -1, just above the part's top edge. It
        // is drawn even for an invisible wheel.
        DrawPaletteLine(cx + d, cy - d, origin.x + centre.x + centre.y + 1, origin.y - 1, destroyed);
    }
}

void CCog::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Numbers are stored as 16-bit words and read back as signed ones, so a coordinate of -5
        // survives as 65531. The order of the words must match the reads below.
        auto w = [&ar](int v) { ar << static_cast<uint16_t>(v); };
        w(teeth);
        w(centre.x);
        w(diagonalCrossing);
        w(centre.y);
        w(partHeight);
        w(animationFrame);
        w(restFrame);
        w(visible);
        w(handle.x);
        w(handle.y);
        w(handleRadius);
        w(axleOverride);
        w(fast);
        if (Ctx().fileVersion > 3) {
            w(slow);
            w(exactFrame);
        }
        return;
    }
    auto r = [&ar]() {
        int16_t v = 0;
        ar >> v;
        return static_cast<int>(v);
    };
    const int stored = static_cast<uint16_t>(r());
    const int cx = r();
    const int crossing = r();
    const int cy = r();
    const int height = r();
    const int anim = r();
    const int rest = r();
    const int vis = r();
    const int hx = r();
    const int hy = r();
    const int hr = r();
    const int axle = static_cast<uint16_t>(r());
    const int fst = r();
    // Files of version 3 or below lack these two words, so the wheel keeps its present values.
    int slw = slow, exact = exactFrame;
    if (Ctx().fileVersion > 3) {
        slw = r();
        exact = r();
    }
    // Must come before the assignments below, since it overwrites the handle radius and resets the
    // picture rectangle.
    if (!SetTeeth(stored)) {
        // Only the four sizes have pictures: the smallest wheel stands in.
        ar.AddWarning(fmt::format("a cog wheel with {} teeth is read as one of 8", stored));
        SetTeeth(8);
    }
    centre = CPoint(cx, cy);
    const int back = radius + 3;
    // Puts the rectangle's corner radius + 3 pixels left of and above the stored centre, wherever
    // it was before.
    pictureRect.OffsetRect(cx - back - pictureRect.left, cy - back - pictureRect.top);
    diagonalCrossing = crossing;
    partHeight = height;
    // Wrapping keeps a frame number from a damaged file within the 16 entries of the tables.
    animationFrame = static_cast<uint16_t>(Wrap16(anim));
    restFrame = static_cast<uint16_t>(Wrap16(rest));
    visible = vis;
    handle = CPoint(hx, hy);
    handleRadius = hr;
    axleOverride = static_cast<uint16_t>(axle);
    fast = fst;
    slow = slw;
    exactFrame = static_cast<uint16_t>(Wrap16(exact));
}
