// The movie player stepping and painting the many_shapes movie (550 x 400,
// 500 shapes, a third moving each frame): DoFrame with its screen update,
// anti-aliased and not, painting only what changed or everything each
// frame. Items are frames: items_per_second is the frame rate. Also the
// action interpreter's speed and a keystroke into a long text field.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/services.h"
#include "support/swf/action_assembler.h"
#include "support/swf/test_movies.h"
#include "swf/headless_host.h"
#include "swf/native_player.h"

namespace {

using namespace swf;

void PlayManyShapes(benchmark::State& state) {
    const bool high = state.range(0) != 0;
    const bool fullRepaint = state.range(1) != 0;
    ManualClock clock;
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(550, 400);
    CNativePlayer player(host);
    player.LoadMovie(gen::MakeTestMovie("many_shapes").bytes);
    player.highQuality = high;
    player.DoFrame();
    for (auto _ : state) {
        clock.Advance(static_cast<uint64_t>(player.Root()->FramePeriod()));
        if (fullRepaint) player.Display().InvalidateAll();
        player.DoFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlayManyShapes)
    ->ArgNames({"high", "full"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// A tight arithmetic loop that runs until the 200,000-action limit stops
// it. Items are actions: items_per_second is the interpreter's speed.
void ActionLoop(benchmark::State& state) {
    gen::ActionAssembler a;
    a.Push("i").Push("0").Op(gen::kActionSetVariable).Label("top");
    a.Push("i").Push("i").Op(gen::kActionGetVariable).Push("1").Op(gen::kActionAdd).Op(gen::kActionSetVariable);
    a.Jump("top");
    gen::MovieWriter m;
    m.Tag(gen::kDoAction, a.Finish());
    m.ShowFrame();
    const gen::Movie movie = m.Finish();
    ManualClock clock;
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(100, 75);
    for (auto _ : state) {
        CNativePlayer player(host);
        player.LoadMovie(movie.bytes);
        player.DoFrame();
        benchmark::DoNotOptimize(player.Aborted());
    }
    state.SetItemsProcessed(state.iterations() * kMaxActionsPerRun);
}
BENCHMARK(ActionLoop)->Unit(benchmark::kMillisecond);

// A word-wrapped field of 10,000 characters with the focus: each keystroke
// (a character typed, then taken back) lays the field out and paints it.
// Items are keystrokes.
void FieldKeystroke(benchmark::State& state) {
    gen::MovieWriter m;
    m.Tag(gen::kDefineFont2, gen::DefineFont2Body(1, "_sans", 0, {}, {}));
    gen::EditTextDef def;
    def.bounds = Rect{0, 10000, 0, 7000};
    def.flags = 0x8000 | 0x4000 | 0x2000 | 0x0100;  // text, word wrap, multiline, font
    def.fontId = 1;
    def.height = 240;
    def.variable = "text";
    for (int i = 0; def.text.size() < 10000; ++i) def.text += i % 7 == 6 ? "word " : "ab";
    def.text.resize(10000);
    m.Tag(gen::kDefineEditText, gen::DefineEditTextBody(2, def));
    m.Tag(gen::kPlaceObject2, gen::PlaceObject2Body(1, gen::Place2().Id(2)));
    gen::ActionAssembler stop;
    stop.Op(gen::kActionStop);
    m.Tag(gen::kDoAction, stop.Finish());
    m.ShowFrame();
    ManualClock clock;
    ServiceScope services(nullptr, &clock);
    HeadlessHost host(550, 400);
    CNativePlayer player(host);
    player.LoadMovie(m.Finish().bytes);
    player.DoFrame();
    player.MouseDown(10, 10);
    player.MouseUp(10, 10);
    bool typed = false;
    for (auto _ : state) {
        player.HandleKey(typed ? kKeyBackspace : 'x', 0);
        typed = !typed;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FieldKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
