/*
 * Applies colour transforms to lanes, palettes and colour words, and folds nested transforms into
 * one. The apply and concat routines choose their path from the flags word and not from the terms,
 * so code that edits a term must call CxUpdateFlags before the transform is used. Channel results
 * are clamped to 0..255 before they are narrowed.
 */
#include "swf/color.h"

#include <algorithm>

namespace swf {

ColorTransform CxIdentity() { return ColorTransform{}; }

void CxUpdateFlags(ColorTransform& cx) {
    cx.flags = 0;
    if (cx.alphaMul != 256 || cx.redMul != 256 || cx.greenMul != 256 || cx.blueMul != 256) cx.flags |= kCxHasMultiply;
    if (cx.alphaAdd != 0 || cx.redAdd != 0 || cx.greenAdd != 0 || cx.blueAdd != 0) cx.flags |= kCxHasAdd;
}

bool CxEqual(const ColorTransform& a, const ColorTransform& b) { return a == b; }

// Value 200 with multiplier 128 and add 10 gives (25600 >> 8) + 10 = 110. The clamp comes last, so
// a negative add can still pull back a product above 255.
int CxChannel(int value, int mul, int add) { return std::clamp(add + ((value * mul) >> 8), 0, 255); }

int CxChannelAdd(int value, int add) { return std::clamp(value + add, 0, 255); }

void CxApplyLanes(const ColorTransform& cx, Lanes* colours, size_t count) {
    if (cx.flags & kCxHasMultiply) {
        for (size_t i = 0; i < count; ++i) {
            Lanes& c = colours[i];
            c.blue = static_cast<uint16_t>(CxChannel(c.blue, cx.blueMul, cx.blueAdd));
            c.green = static_cast<uint16_t>(CxChannel(c.green, cx.greenMul, cx.greenAdd));
            c.red = static_cast<uint16_t>(CxChannel(c.red, cx.redMul, cx.redAdd));
            c.alpha = static_cast<uint16_t>(CxChannel(c.alpha, cx.alphaMul, cx.alphaAdd));
        }
    } else if (cx.flags & kCxHasAdd) {
        // Without the multiply flag the multipliers are 256 and would return the value unchanged,
        // so only the add is done.
        for (size_t i = 0; i < count; ++i) {
            Lanes& c = colours[i];
            c.blue = static_cast<uint16_t>(CxChannelAdd(c.blue, cx.blueAdd));
            c.green = static_cast<uint16_t>(CxChannelAdd(c.green, cx.greenAdd));
            c.red = static_cast<uint16_t>(CxChannelAdd(c.red, cx.redAdd));
            c.alpha = static_cast<uint16_t>(CxChannelAdd(c.alpha, cx.alphaAdd));
        }
    }
}

void CxApplyPalette(const ColorTransform& cx, uint8_t* entries, size_t count) {
    if (cx.flags == 0) return;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* e = entries + 4 * i;
        e[0] = static_cast<uint8_t>(CxChannel(e[0], cx.redMul, cx.redAdd));
        e[1] = static_cast<uint8_t>(CxChannel(e[1], cx.greenMul, cx.greenAdd));
        e[2] = static_cast<uint8_t>(CxChannel(e[2], cx.blueMul, cx.blueAdd));
        e[3] = static_cast<uint8_t>(CxChannel(e[3], cx.alphaMul, cx.alphaAdd));
    }
}

uint32_t CxApplyColor(const ColorTransform& cx, uint32_t colour) {
    if (cx.flags == 0) return colour;
    return ColorWord(CxChannel(WordRed(colour), cx.redMul, cx.redAdd),
                     CxChannel(WordGreen(colour), cx.greenMul, cx.greenAdd),
                     CxChannel(WordBlue(colour), cx.blueMul, cx.blueAdd),
                     CxChannel(WordAlpha(colour), cx.alphaMul, cx.alphaAdd));
}

// With inherited 128 and +10, and own 128 and +40, the result is multiplier 64 and add 10 + 20 =
// 30. Value 100 then gives 25 + 30 = 55, the same as own (90) followed by inherited.
ColorTransform CxConcat(const ColorTransform& inherited, const ColorTransform& own) {
    if (own.flags == 0) return inherited;
    if (inherited.flags == 0) return own;
    ColorTransform out = inherited;
    auto channel = [](int16_t& mul, int16_t& add, int16_t ownMul, int16_t ownAdd) {
        // The add needs the inherited multiplier, so it is worked out before mul is overwritten.
        add = static_cast<int16_t>(add + ((mul * ownAdd) >> 8));
        mul = static_cast<int16_t>((mul * ownMul) >> 8);
    };
    channel(out.alphaMul, out.alphaAdd, own.alphaMul, own.alphaAdd);
    channel(out.redMul, out.redAdd, own.redMul, own.redAdd);
    channel(out.greenMul, out.greenAdd, own.greenMul, own.greenAdd);
    channel(out.blueMul, out.blueAdd, own.blueMul, own.blueAdd);
    // The products can come back to the identity, as 512 with 128 does, so the copied flags may no
    // longer hold.
    CxUpdateFlags(out);
    return out;
}

}  // namespace swf
