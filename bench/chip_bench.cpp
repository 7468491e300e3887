// A flowchart's request to its chip: every request walks the whole design
// to find the chip by the flowchart's name. SetChipOutput (a toggle)
// through a head in designs of 10, 100 and 1000 parts (the head, the chip
// and resistors).
#include <benchmark/benchmark.h>

#include <memory>

#include "components/electronic/resistive.h"
#include "core/circuit.h"
#include "platform/services.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_start.h"
#include "support/electronic/electronic_designs.h"

namespace {

void SetChipOutput(benchmark::State& state) {
    UiService quiet;
    ServiceScope scope(&quiet);
    auto design = NewElectronicDesign();
    ElectronicLayout lay(*design);
    auto* head = new CFlowStart;
    head->AttachToCircuit(design.get());
    design->AddChild(head);
    head->name = "Flowchart 1";
    auto* chip = new KX_CHIP::CChip;
    chip->AttachToCircuit(design.get());
    design->AddChild(chip);
    chip->flowchartName = "Flowchart 1";
    for (int64_t n = 2; n < state.range(0); ++n)
        lay.Place(new CResistor, CPoint(96 + 64 * static_cast<int>(n % 30), 400 + 96 * static_cast<int>(n / 30)));
    for (auto _ : state) benchmark::DoNotOptimize(head->SetChipOutput("Output3", 2));
    state.counters["parts"] = static_cast<double>(state.range(0));
}

BENCHMARK(SetChipOutput)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
