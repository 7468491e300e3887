/*
 * Does the arithmetic behind the two sound dialogs on plain integers.
 */
#include "ui/sound_dialog_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "instruments/sound_output.h"

namespace {
constexpr int kAutoPlayMostMs = 999;
}  // namespace

std::string SampleLengthText(int samples, int rate) {
    const double seconds = rate > 0 ? static_cast<double>(samples) / rate : 0.0;
    return fmt::format("{:.3f} s", seconds);
}

int AutoPlayLimitMs(int samples, int rate) {
    if (rate <= 0 || samples <= 0) return 1;
    // Widened first, as samples times 1000 overflows an int above about 2.1 million; 20000 samples
    // at 22050 give 907.
    const int64_t ms = int64_t(samples) * 1000 / rate;
    return static_cast<int>(std::clamp<int64_t>(ms, 1, kAutoPlayMostMs));
}

int ClampAutoPlayMs(int milliseconds, int samples, int rate) {
    return std::clamp(milliseconds, 1, AutoPlayLimitMs(samples, rate));
}

bool CanSaveSelection(int selectionStart, int selectionEnd, int sampleCount) {
    if (selectionStart == kNoSoundSelection || selectionEnd == kNoSoundSelection) return false;
    // The ends may come in either order: 9 and 2 of 5 samples become 2 and 4, three samples.
    const int a = std::max(std::min(selectionStart, selectionEnd), 0);
    const int b = std::min(std::max(selectionStart, selectionEnd), sampleCount - 1);
    return b - a + 1 >= 2;
}
