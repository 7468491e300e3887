// Fuzz target: a movie streamed in two blocks into a headless 100 by 75
// player, 30 frames painted (with their actions), anti-aliased and then
// not; the input's last quarter also arrives as a variables stream.
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/services.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace swf;
    ManualClock clock;
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(100, 75);
    CNativePlayer player(host);
    player.StreamInNew("fuzz");
    const size_t half = size / 2;
    player.StreamInWrite(data, half);
    player.StreamInWrite(data + half, size - half);
    player.StreamInDestroy();
    LoadRequest variables;
    variables.level = 0;
    variables.variables = true;
    PlayerStream* stream = player.StreamInNew("fuzz.txt", &variables);
    const size_t tail = size / 4;
    player.StreamInWrite(stream, data + size - tail, tail);
    player.StreamInDestroy(stream);
    player.Start();
    for (int i = 0; i < 30; ++i) {
        player.highQuality = i < 15;
        player.OnTimer(kFrameTimerId);
        const int period = player.Root() ? player.Root()->FramePeriod() : 1;
        clock.Advance(static_cast<uint64_t>(period > 0 ? period : 1));
    }
    return 0;
}
