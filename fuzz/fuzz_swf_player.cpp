// Fuzz target: a movie streamed in two blocks into a headless 100 by 75
// player, 30 frames painted (with their actions), anti-aliased and then
// not; the input's last quarter also arrives as a variables stream, and its
// last eighth, three bytes an event, drives the mouse and the keys between
// the frames.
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
    const size_t eventBytes = size / 8;
    const uint8_t* events = data + size - eventBytes;
    size_t next = 0;
    for (int i = 0; i < 30; ++i) {
        player.highQuality = i < 15;
        player.OnTimer(kFrameTimerId);
        for (int e = 0; e < 4 && next + 3 <= eventBytes; ++e, next += 3) {
            const uint8_t op = events[next] % 8, a = events[next + 1], b = events[next + 2];
            const int x = a % 110 - 5, y = b % 85 - 5;
            switch (op) {
                case 0: player.MouseMove(x, y, false); break;
                case 1: player.MouseDown(x, y); break;
                case 2: player.MouseUp(x, y); break;
                case 3: player.MouseMove(x, y, true); break;
                case 4: player.HandleKey(1 + a % 19, b & 3); break;
                case 5: player.HandleKey(a < 20 ? a + 20 : a, 0); break;
                case 6: player.MouseLeave(b & 1); break;
                default: player.OnTimer(kCursorTimerId); break;
            }
        }
        const int period = player.Root() ? player.Root()->FramePeriod() : 1;
        clock.Advance(static_cast<uint64_t>(period > 0 ? period : 1));
    }
    return 0;
}
