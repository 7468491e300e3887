// Undo snapshots of a document holding a generated design of about 500
// parts (a grid of resistors with its wires): the time to write a
// snapshot, to read one back (redo), and the snapshot's size in bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "platform/services.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"

namespace {

// A quiet UI: no message reaches standard error.
struct QuietUi : UiService {
    MessageAnswer MessageBox(const std::string&, MessageStyle, MessageAnswer answer) override { return answer; }
};

// The document of the generated design, opened from its saved file as the
// program would meet it.
std::unique_ptr<CVexoDoc> OpenGenerated(int* parts) {
    LinkStepComponentClasses();
    auto made = MakeResistorGrid(17, 16);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "vexo-undo-bench.wzn";
    if (!made || !SaveDesignFile(*made, file.string())) return nullptr;
    auto doc = std::make_unique<CVexoDoc>();
    if (!doc->OnOpenDocument(file.string())) return nullptr;
    std::filesystem::remove(file);
    *parts = 0;
    CPartIterator it(doc->GetDesign());
    while (it.Next()) ++*parts;
    return doc;
}

// The opened document with its quiet UI.
struct Bench {
    QuietUi ui;
    ServiceScope scope{&ui};
    int parts = 0;
    std::unique_ptr<CVexoDoc> doc = OpenGenerated(&parts);
};

void BM_SaveUndoSnapshot(benchmark::State& state) {
    Bench b;
    if (!b.doc) {
        state.SkipWithError("no design");
        return;
    }
    CVexoItem* item = b.doc->GetItem();
    for (auto _ : state) benchmark::DoNotOptimize(item->SaveUndoSnapshot());
    state.counters["parts"] = b.parts;
    state.counters["bytes"] = static_cast<double>(item->CurrentSnapshot().size());
}
BENCHMARK(BM_SaveUndoSnapshot)->Unit(benchmark::kMicrosecond);

void BM_RestoreSnapshot(benchmark::State& state) {
    Bench b;
    if (!b.doc) {
        state.SkipWithError("no design");
        return;
    }
    CVexoItem* item = b.doc->GetItem();
    item->SaveUndoSnapshot();
    for (auto _ : state) benchmark::DoNotOptimize(item->RestoreSnapshot(false));
    state.counters["parts"] = b.parts;
    state.counters["bytes"] = static_cast<double>(item->CurrentSnapshot().size());
}
BENCHMARK(BM_RestoreSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
