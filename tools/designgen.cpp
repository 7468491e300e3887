// Writes the seed inputs of the design-file fuzz target: a byte fixture of
// every stored layout the reader knows, the two refused ones, and a design
// built in code and saved by the program. With --classroom it writes
// instead the benchmarks' classroom design of DESKS desks (11 parts a
// desk, each desk a circuit of its own, and a 555 astable of 10 parts),
// and with --bench the step benchmarks' generated design of that kind and
// size at 1000 steps a second (rc, grid, diodes, dladder, rladder; see
// bench/step_bench.cpp), saved by the program, to FILE.
//
//   designgen DIRECTORY
//   designgen --classroom DESKS FILE
//   designgen --bench KIND N FILE
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "components/electronic/contacts.h"
#include "components/electronic/generators.h"
#include "components/electronic/meters.h"
#include "components/electronic/reactive.h"
#include "components/electronic/sources.h"
#include "components/electronic/spaces.h"
#include "components/mechanical/electromech.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "instruments/probe.h"
#include "platform/file_io.h"
#include "platform/tool_output.h"
#include "programming/basic/basic_viewer.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/design_fixtures.h"
#include "support/core/step_designs.h"
#include "support/electronic/block_designs.h"
#include "support/electronic/classroom_design.h"
#include "support/electronic/electronic_designs.h"
#include "support/electronic/ic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "support/electronic/system_block_designs.h"
#include "support/flowchart/chip_designs.h"
#include "support/flowchart/chip_io_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "support/mechanical/electromech_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "support/mechanical/sliding_designs.h"

namespace {

// A design of the meters, the buzzer, the motor, the generators, the
// resistor network, a resizable space and the two containers, each on its
// own, saved by the program.
NamedDesignFile OutputPartsSeed() {
    auto design = NewElectronicDesign();
    design->SetTitle("Output parts");
    ElectronicLayout lay(*design);
    int x = 96;
    auto place = [&](CComponent* part) {
        lay.Place(part, CPoint(x, 96));
        x += 96;
    };
    place(new CAmmeter);
    place(new CVoltmeter);
    place(new CBuzzer);
    place(new CMotor);
    place(new CVPulse);
    place(new CCurrent);
    place(new CResistors);
    auto* space = new CGenericResizableSpace;
    space->AttachToCircuit(design.get());
    space->Offset(CSize(96, 320));
    design->AddChild(space);
    design->AddChild(new COptoContainerList);
    design->AddChild(new COptoContainer);
    return {"output-parts", SaveDesignToBytes(*design)};
}


// A design of every capacitor, inductor, transformer, switch and relay
// class, wired in a chain (each part's last terminal tied to the next
// one's first along a row of its own) and saved by the program (with a charge, closed
// contacts and a ringing partner's worth of state).
std::vector<uint8_t> ReactiveAndContactsSeed() {
    auto design = NewElectronicDesign();
    ElectronicLayout lay(*design);
    CComponent* parts[] = {new CBattery,   new CCapacitor,   new CECapacitor, new CInductor, new CTransformer,
                           new CSPST,      new CSPDT,        new CDPST,       new CDPDT,     new CPushMake,
                           new CPushBreak, new CFloatSwitch, new CRelaySPDT,  new CRelayDPDT, new CEarth};
    CPoint at(96, 96);
    CComponent* previous = nullptr;
    for (CComponent* part : parts) {
        lay.Place(part, at);
        if (previous) lay.Tie(*previous, previous->GetTerminalCount() - 1, *part, 0);
        at = CPoint(at.x + 96, at.y);
        previous = part;
    }
    if (auto* c = dynamic_cast<CCapacitor*>(parts[1])) c->charge = 2.5e-6;
    parts[5]->displayState = 1;
    parts[12]->displayState = 1;
    return SaveDesignToBytes(*design);
}
}  // namespace

constexpr const char* kUsage =
    "usage: designgen DIRECTORY\n       designgen --classroom DESKS FILE\n"
    "       designgen --bench KIND N FILE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A count from 1 to 2000, or 0.
int ParseCount(std::string_view text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 2000 ? n : 0;
}

int WriteOne(std::unique_ptr<CCircuit> design, const std::string& path) {
    if (!design) return Usage();
    RaiseTestFault("designgen");
    std::string error;
    if (!SaveDesignFile(*design, path, &error)) {
        std::fprintf(stderr, "designgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("designgen: %s written\n", path.c_str());
    return 0;
}

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc == 4 && std::string_view(argv[1]) == "--classroom") {
        const int desks = ParseCount(argv[2]);
        return desks ? WriteOne(BuildClassroom(desks), argv[3]) : Usage();
    }
    if (argc == 5 && std::string_view(argv[1]) == "--bench") {
        const int n = ParseCount(argv[3]);
        return n ? WriteOne(MakeStepDesign(argv[2], n, 1000.0), argv[4]) : Usage();
    }
    if (argc != 2) return Usage();
    int written = 0;
    std::vector<NamedDesignFile> seeds = DesignFileSeeds();
    seeds.push_back(OutputPartsSeed());
    // Flowcharts sharing a subroutine, with read and write blocks and the
    // three text boxes: as built, and saved during the calls.
    {
        SharedSubroutine flows = BuildSharedSubroutine(5.0, 1.0);
        seeds.push_back({"flowchart-subroutine-viewers", SaveDesignToBytes(*flows.design)});
        HeadlessRun run(*flows.design);
        flows.first->Start();
        flows.second->Start();
        flows.reader->Start();
        run.Run(5);
        seeds.push_back({"flowchart-during-calls", SaveDesignToBytes(*flows.design)});
    }
    // A control block with contents, rails and a panel copy.
    seeds.push_back({"control-block", SaveDesignToBytes(*BuildBlockPotentiometerDesign())});
    // Probes: four colours on the lamps and chips, one on a wire's end.
    {
        auto d = BuildLampsAndICsSample();
        int placed = 0;
        CPartIterator it(d.get());
        std::vector<CPart*> parts;
        while (CPart* p = it.Next()) parts.push_back(p);
        for (CPart* p : parts)
            if (placed < 4 && !p->bounds.IsRectEmpty() && AddProbeAt(*d, p->bounds.CenterPoint())) ++placed;
        seeds.push_back({"probes", SaveDesignToBytes(*d)});
    }
    // Mechanical designs: the examples and a design of the loads, saved by
    // the program, and the same in the stored forms of version 3.
    {
        FlywheelCouplingParts flywheels;
        auto coupling = BuildFlywheelCoupling(&flywheels);
        auto gears = BuildChainAndGears();
        auto loads = BuildMechanicalLoadsSample();
        seeds.push_back({"mechanical-chain-and-gears", SaveDesignToBytes(*gears)});
        seeds.push_back({"mechanical-loads", SaveDesignToBytes(*loads)});
        seeds.push_back({"version-3-flywheel-coupling", SaveVersion3Design(*coupling)});
        seeds.push_back({"version-3-chain-and-gears", SaveVersion3Design(*gears)});
        seeds.push_back({"version-3-mechanical-loads", SaveVersion3Design(*loads)});
    }
    // Sliding parts and springs: the two examples and two masses on a spring.
    seeds.push_back({"mass-on-spring", SaveDesignToBytes(*BuildMassOnSpring())});
    seeds.push_back({"carts", SaveDesignToBytes(*BuildCarts())});
    seeds.push_back({"two-masses-spring", SaveDesignToBytes(*BuildTwoMassesOnSpring())});
    // The rack and pinion example, and in the stored form of version 3.
    {
        auto rack = BuildRackAndPinion();
        seeds.push_back({"rack-and-pinion", SaveDesignToBytes(*rack)});
        seeds.push_back({"version-3-rack-and-pinion", SaveVersion3Design(*rack)});
    }
    // The electromechanical examples, and in the stored forms of version 3.
    {
        auto train = BuildMotorCogTrain();
        auto pull = BuildSolenoidOnRail();
        seeds.push_back({"motor-cog-train", SaveDesignToBytes(*train)});
        seeds.push_back({"solenoid", SaveDesignToBytes(*pull)});
        seeds.push_back({"microswitch", SaveDesignToBytes(*BuildMicroSwitchCircuit(5.0, 100.0))});
        // A generator on its own, its shaft made with its terminals.
        auto generator = NewElectronicDesign();
        ElectronicLayout(*generator).Place(new CGenerator, CPoint(200, 200), 0, kMotorShaft);
        seeds.push_back({"generator", SaveDesignToBytes(*generator)});
        seeds.push_back({"version-3-motor-cog-train", SaveVersion3Design(*train)});
        seeds.push_back({"version-3-solenoid", SaveVersion3Design(*pull)});
    }
    // Microcontroller chips: every type, and one wired to an LED beside its flowchart.
    seeds.push_back({"chip-types", SaveDesignToBytes(*BuildChipTypesSample())});
    seeds.push_back({"chip-led", SaveDesignToBytes(*BuildChipLedExample())});
    // The blocks on a chip's ports and variables, and the blinking LED
    // saved while it runs.
    seeds.push_back({"flow-port-blocks", SaveDesignToBytes(*BuildPortBlocksSample())});
    {
        BlinkFlowchart blink = BuildBlinkFlowchart(50.0, 0.5);
        HeadlessRun run(*blink.design);
        blink.start->Start();
        run.Run(20);
        seeds.push_back({"flowchart-blink-running", SaveDesignToBytes(*blink.design)});
    }
    // The blocks on a chip's pins, memory and serial line, and two chips
    // saved while a packet is on its way between them.
    seeds.push_back({"flow-chip-io-blocks", SaveDesignToBytes(*BuildChipIoBlocksSample())});
    {
        SerialPair pair = BuildSerialPair(100.0, true, true);
        HeadlessRun run(*pair.design);
        pair.senderHead->Start();
        pair.receiverHead->Start();
        run.Run(100);
        seeds.push_back({"flowchart-serial-sending", SaveDesignToBytes(*pair.design)});
    }
    // The blinking LED's program in two BASIC viewers, one of each dialect.
    {
        BlinkFlowchart blink = BuildBlinkFlowchart(50.0, 0.5);
        for (const char* language : {"BASIC (STAMP)", "BASIC (Revolution)"}) {
            auto* viewer = AddTextPart(*blink.design, new CPBasicViewer, CRect(400, 0, 700, 300));
            viewer->flowchartName = blink.start->name;
            viewer->language = language;
        }
        blink.start->RefreshBasicViewers(1);
        seeds.push_back({"basic-viewers", SaveDesignToBytes(*blink.design)});
    }
    for (const NamedDesignFile& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name + ".wzn";
        std::string error;
        if (!WriteFileReplacing(path, seed.bytes, error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    // Junction devices and transistors, saved by the program.
    {
        const std::string path = std::string(argv[1]) + "/junction-parts.wzn";
        std::string error;
        if (!SaveDesignFile(*BuildJunctionPartsSample(), path, &error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    // Lamps, the seven-segment display, the timer, the op-amps and the
    // drivers, saved by the program.
    {
        const std::string path = std::string(argv[1]) + "/lamps-and-ics.wzn";
        std::string error;
        if (!SaveDesignFile(*BuildLampsAndICsSample(), path, &error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    {
        const std::string path = std::string(argv[1]) + "/electronic-reactive-contacts.wzn";
        const std::vector<uint8_t> bytes = ReactiveAndContactsSeed();
        std::string error;
        if (!WriteFileReplacing(path, bytes, error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    // One part of each logic class, saved by the program.
    {
        const std::string path = std::string(argv[1]) + "/logic-parts.wzn";
        std::string error;
        if (!SaveDesignFile(*BuildLogicPartsSample(), path, &error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    // One part of each sensor and output block, saved by the program.
    {
        const std::string path = std::string(argv[1]) + "/system-blocks.wzn";
        std::string error;
        if (!SaveDesignFile(*BuildSystemBlocksSample(), path, &error)) {
            std::fprintf(stderr, "designgen: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("designgen: %d designs written\n", written);
    return 0;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("designgen", 1, 1, [&] { return Run(argc, argv); });
}
