// The sound dialogs' rules: the sample length shown, the auto-play range,
// and when a selection may be saved.
#include "ui/sound_dialog_rules.h"

#include <gtest/gtest.h>

#include "instruments/sound_output.h"

namespace {

TEST(SoundDialogRules, LengthAndAutoPlayRange) {
    struct Case {
        int samples, rate;
        const char* text;
        int limit;
    } cases[] = {
        {9999, 11025, "0.907 s", 906}, {44100, 44100, "1.000 s", 999}, {5, 11025, "0.000 s", 1},
        {100, 0, "0.000 s", 1},        {0, 11025, "0.000 s", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SampleLengthText(c.samples, c.rate), c.text) << c.samples << " at " << c.rate;
        EXPECT_EQ(AutoPlayLimitMs(c.samples, c.rate), c.limit) << c.samples << " at " << c.rate;
    }
    EXPECT_EQ(ClampAutoPlayMs(0, 9999, 11025), 1);
    EXPECT_EQ(ClampAutoPlayMs(500, 9999, 11025), 500);
    EXPECT_EQ(ClampAutoPlayMs(5000, 9999, 11025), 906);
}

// Both ends count as selected and may come in either order, so 5..6 is two samples. Clamping to
// 0..99 comes first: -10..0 shrinks to sample 0 alone and is refused, while -10..1 keeps two.
TEST(SoundDialogRules, SelectionNeedsTwoSamples) {
    struct Case {
        int start, end, count;
        bool allowed;
    } cases[] = {
        {kNoSoundSelection, kNoSoundSelection, 100, false},
        {5, 5, 100, false},
        {5, 6, 100, true},
        {6, 5, 100, true},
        {99, 150, 100, false},  // one sample left once clamped
        {-10, 0, 100, false},
        {-10, 1, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanSaveSelection(c.start, c.end, c.count), c.allowed) << c.start << ".." << c.end;
}

}  // namespace
