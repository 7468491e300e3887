// Painting a generated design of about 500 parts (a grid of resistors with
// its wires) through the design view into its 1280 x 1024 backing image:
// the whole client at zoom 1 and 2, and the repaint of one part's
// rectangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/shell/recording_view_window.h"

namespace {

struct QuietUi : UiService {
    MessageAnswer MessageBox(const std::string&, MessageStyle, MessageAnswer answer) override { return answer; }
};

// The generated design opened from its file, shown in a view.
struct Bench {
    explicit Bench(bool zoom) {
        LinkStepComponentClasses();
        auto made = MakeResistorGrid(17, 16);
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "vexo-view-bench.wzn";
        if (!made || !SaveDesignFile(*made, file.string())) return;
        doc = std::make_unique<CVexoDoc>();
        if (!doc->OnOpenDocument(file.string())) {
            doc.reset();
            return;
        }
        std::filesystem::remove(file);
        CPartIterator it(doc->GetDesign());
        while (it.Next()) ++parts;
        if (zoom) doc->GetDesign()->ToggleFlags(kZoomTwice);
        view = std::make_unique<CVexoView>(&window);
        view->SetDocument(doc.get());
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
        view->UpdateScrollSizes(true);
    }
    ~Bench() {
        view.reset();
        ResetViewContext();
    }
    QuietUi ui;
    ServiceScope scope{&ui};
    RecordingViewWindow window{CSize(1280, 1024)};
    std::unique_ptr<CVexoDoc> doc;
    std::unique_ptr<CVexoView> view;
    int parts = 0;
};

void BM_PaintClient(benchmark::State& state) {
    Bench b(state.range(0) == 2);
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    for (auto _ : state) b.view->Paint();
    state.counters["parts"] = b.parts;
}
BENCHMARK(BM_PaintClient)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RepaintOnePart(benchmark::State& state) {
    Bench b(false);
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    CPart* part = b.doc->GetDesign()->GetGroup(kGroupComponents)->firstChild;
    CRect r = part->bounds;
    const CPoint s = b.view->GetScrollPosition();
    r.OffsetRect(-s.x, -s.y);
    for (auto _ : state) b.view->Paint(&r);
    state.counters["parts"] = b.parts;
}
BENCHMARK(BM_RepaintOnePart)->Unit(benchmark::kMicrosecond);

// The pointer's device point of a logical one.
CPoint Device(CVexoView& view, CPoint logical) {
    const CPoint s = view.GetScrollPosition();
    return CPoint(logical.x - s.x, logical.y - s.y);
}

// One part pressed and dragged to and fro over the design: the time of one
// pointer move.
void BM_DragOnePartMove(benchmark::State& state) {
    Bench b(false);
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    CPart* part = b.doc->GetDesign()->GetGroup(kGroupComponents)->firstChild;
    const CPoint grip = part->bounds.CenterPoint();
    // The window reports the pointer where the events put it: a press the
    // window sees elsewhere is no press on the design.
    b.window.pointer = Device(*b.view, grip);
    b.view->OnLButtonDown(0, b.window.pointer);
    int step = 0;
    int64_t moved = 0;
    for (auto _ : state) {
        const int dx = 8 * (1 + step % 16);
        ++step;
        const CRect before = part->bounds;
        b.window.pointer = Device(*b.view, grip + CSize(dx, dx / 2));
        b.view->OnMouseMove(0, b.window.pointer);
        moved += part->bounds != before;
    }
    state.counters["moved"] = static_cast<double>(moved) / std::max(step, 1);
    b.view->CancelDrag();
    state.counters["parts"] = b.parts;
}
BENCHMARK(BM_DragOnePartMove)->Unit(benchmark::kMicrosecond);

// A wire drawn from a terminal's end across the design: the time of one
// pointer move.
void BM_DrawWireMove(benchmark::State& state) {
    Bench b(false);
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    CPart* part = b.doc->GetDesign()->GetGroup(kGroupComponents)->firstChild;
    CTerminal* terminal = nullptr;
    for (CPart* c = part->firstChild; c && !terminal; c = c->next) terminal = dynamic_cast<CTerminal*>(c);
    if (!terminal) {
        state.SkipWithError("no terminal");
        return;
    }
    b.window.pointer = Device(*b.view, terminal->GetFarEnd());
    b.view->OnLButtonDown(0, b.window.pointer);
    b.window.pointer = Device(*b.view, terminal->GetFarEnd() + CSize(0, 8));
    b.view->OnMouseMove(0, b.window.pointer);
    if (!Ctx().wireDraw.wire) {
        state.SkipWithError("no wire is drawn");
        return;
    }
    int step = 0;
    int64_t followed = 0;
    for (auto _ : state) {
        // Across the visible client, away from its edges (the window
        // reports the pointer where the move puts it, as the press above).
        const int d = 8 * (1 + step % 64);
        ++step;
        const CPoint before = Ctx().wireDraw.current;
        b.window.pointer = CPoint(100 + d, 100 + d);
        b.view->OnMouseMove(0, b.window.pointer);
        followed += Ctx().wireDraw.current != before;
    }
    b.view->CancelDrag();
    state.counters["parts"] = b.parts;
    // Every move must carry the wire's end along; one that does not did
    // no work and would make the figure meaningless.
    if (followed != step) state.SkipWithError("the wire's end did not follow every move");
}
BENCHMARK(BM_DrawWireMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
