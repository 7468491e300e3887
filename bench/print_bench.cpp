// Printing one page of a generated design of about 500 parts (a grid of
// resistors with its wires) at 300 dots per inch on A4: the page image
// drawn through the print loop's hooks, and written as a one-page PDF.
// The counters give the parts and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "graphics/pdf_sink.h"
#include "platform/services.h"
#include "shell/view_context.h"
#include "shell/view_print.h"
#include "shell/vexo_view.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/shell/recording_view_window.h"

namespace {

// Returns the answer the caller passed in, so a message box can't stop the run to wait for a user.
struct QuietUi : UiService {
    MessageAnswer MessageBox(const std::string&, MessageStyle, MessageAnswer answer) override { return answer; }
};

// Sends a generated grid through a design file into a document and attaches a view. If saving or
// opening fails, the constructor returns early with view null, which is what both benchmarks test
// before printing.
struct Bench {
    Bench() {
        LinkStepComponentClasses();
        auto made = MakeResistorGrid(17, 16);
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "vexo-print-bench.wzn";
        if (!made || !SaveDesignFile(*made, file.string())) return;
        doc = std::make_unique<CVexoDoc>();
        if (!doc->OnOpenDocument(file.string())) {
            doc.reset();
            return;
        }
        // The file has served its purpose once the document is open; the view below works from
        // doc.
        std::filesystem::remove(file);
        CPartIterator it(doc->GetDesign());
        while (it.Next()) ++parts;
        view = std::make_unique<CVexoView>(&window);
        view->SetDocument(doc.get());
        view->OnUpdate(1);
    }
    // The view goes first, while the document and window it was given still exist, and the view
    // context is reset only after that. The remaining members are destroyed after this body.
    ~Bench() {
        view.reset();
        ResetViewContext();
    }
    // Declaration order matters: scope takes the address of ui, and view that of window, so each
    // must be declared after what it points to.
    QuietUi ui;
    ServiceScope scope{&ui};
    RecordingViewWindow window{CSize(1280, 1024)};
    std::unique_ptr<CVexoDoc> doc;
    std::unique_ptr<CVexoView> view;
    int parts = 0;
};

// ru_maxrss is a high-water mark for the whole process, in kilobytes on Linux. It never falls, so
// a benchmark that runs second also reports the peak of the one before it.
double PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void BM_PrintOnePageImage(benchmark::State& state) {
    Bench b;
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    for (auto _ : state) {
        // A new bitmap for each iteration keeps the cost of creating the page image in the
        // measured time.
        CBitmap page;
        benchmark::DoNotOptimize(RenderPrintPage(*b.view, PageSetup(), 1, false, page));
    }
    state.counters["parts"] = b.parts;
    state.counters["pages"] = CountPrintPages(*b.view, PageSetup());
    state.counters["peak_rss_kB"] = PeakRssKb();
}
BENCHMARK(BM_PrintOnePageImage)->Unit(benchmark::kMillisecond);

void BM_PrintOnePagePdf(benchmark::State& state) {
    Bench b;
    if (!b.view) {
        state.SkipWithError("no design");
        return;
    }
    const std::string pdf = (std::filesystem::temp_directory_path() / "vexo-print-bench.pdf").string();
    for (auto _ : state) {
        // Opening and closing the sink are timed along with drawing. Each iteration writes to the
        // same path, so one file is left to measure and remove after the loop.
        CPdfPageSink sink;
        sink.Open(pdf, PageSetup());
        // The print loop hands each page image to the lambda, which passes it to the sink and
        // returns AddPage's result to the loop.
        RunPrintJob(*b.view, PageSetup(), [&](const CBitmap& page, int) { return sink.AddPage(page); }, false, 1);
        sink.Close();
    }
    state.counters["pdf_kB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1024.0;
    state.counters["peak_rss_kB"] = PeakRssKb();
    std::filesystem::remove(pdf);
}
BENCHMARK(BM_PrintOnePagePdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
