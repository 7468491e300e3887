// Writes the seed inputs of the part-tree fuzz target: the sample part tree
// saved under each file-version word, in both forms, with and without its
// link section.
//
//   partgen DIRECTORY
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "components/electronic/lamps.h"
#include "components/electronic/loudspeaker.h"
#include "components/electronic/output_blocks.h"
#include "components/electronic/sensor_blocks.h"
#include "components/electronic/spaces.h"
#include "components/electronic/timer_opamp.h"
#include "core/part.h"
#include "swf/viewer/flash_viewer.h"
#include "support/core/part_fixtures.h"
#include "support/mechanical/electromech_designs.h"
#include "support/mechanical/mechanical_designs.h"
#include "components/mechanical/rotating.h"
#include "components/mechanical/gears.h"
#include "components/mechanical/rack.h"
#include "components/mechanical/electromech.h"
#include "components/mechanical/loads.h"
#include "components/mechanical/sliding.h"
#include "components/mechanical/springs.h"
#include "core/circuit.h"
#include "platform/file_io.h"
#include "platform/tool_output.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_read_write.h"
#include "programming/flowchart/flow_serial.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_variable_tests.h"
#include "programming/flowchart/flow_variables.h"
#include "programming/flowchart/flow_viewers.h"
#include "support/flowchart/chip_designs.h"
#include "support/flowchart/chip_io_designs.h"
#include "support/flowchart/flowchart_designs.h"
#include "support/mechanical/sliding_designs.h"

namespace {
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (WriteFileReplacing(path, bytes, error)) return true;
    std::fprintf(stderr, "partgen: %s\n", error.c_str());
    return false;
}

// Replaces a class name in its class record by another of the same length.
bool RenameClass(std::vector<uint8_t>& bytes, const std::string& from, const std::string& to) {
    auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (it == bytes.end()) return false;
    std::copy(to.begin(), to.end(), it);
    return true;
}
}  // namespace

int Run(int argc, char** argv) {
    constexpr const char* kUsage = "usage: partgen DIRECTORY\n";
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string dir = argv[1];
    int written = 0;
    for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
        for (int form = 0; form < 4; ++form) {
            bool topLevel = form & 1, withLinks = form & 2;
            auto tree = BuildSamplePartTree();
            auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), topLevel, withLinks,
                                             SavePartTree(*tree, kPartFuzzFileVersions[i], topLevel, withLinks));
            std::string name = fmt::format("tree-{:04x}-{}{}", kPartFuzzFileVersions[i], topLevel ? "top" : "nested",
                                           withLinks ? "-links" : "");
            if (!Write(dir + "/" + name + ".bin", input)) return 1;
            ++written;
            // The same tree naming a class this program does not know, for
            // the recovery of child lists.
            if (RenameClass(input, "CSpecial", "CSpecia_")) {
                if (!Write(dir + "/" + name + "-unknown.bin", input)) return 1;
                ++written;
            }
        }
    }
    // A resizable space under each word: its frame among the children in
    // later files, stored in place after its sizes in older ones.
    for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
        CGenericResizableSpace space;
        space.CreateDefaultChildren();
        auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, false,
                                         SavePartTree(space, kPartFuzzFileVersions[i], false, false));
        if (!Write(dir + "/" + fmt::format("space-{:04x}.bin", kPartFuzzFileVersions[i]), input)) return 1;
    }
    // A mechanical part (a flywheel with its shafts, partners, knob and
    // label) under each word, the older forms of its records included.
    FlywheelCouplingParts parts;
    const auto design = BuildFlywheelCoupling(&parts);
    for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
        auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, false,
                                         SavePartTree(*parts.first, kPartFuzzFileVersions[i], false, false));
        if (!Write(dir + "/" + fmt::format("flywheel-{:04x}.bin", kPartFuzzFileVersions[i]), input)) return 1;
        ++written;
    }
    // The gear drives and the loads under each word: knobs made for the
    // oldest forms, handles, keys and labels among the children.
    ChainAndGearsParts drives;
    const auto gears = BuildChainAndGears(&drives);
    const auto loads = BuildMechanicalLoadsSample();
    std::vector<std::pair<const char*, CPart*>> more = {{"cog-pair", drives.gears}, {"chain", drives.chain}};
    for (const char* name : {"CTorque", "CPulley", "CForce"}) {
        CPartIterator it(loads.get());
        while (CPart* p = it.Next())
            if (p->GetRuntimeClass() == CRuntimeClass::FromName(name)) more.push_back({name, p});
    }
    // The sliding parts and springs: a mass and its fixed spring, the carts,
    // and a two-ended spring.
    MassOnSpringParts swing;
    const auto swingDesign = BuildMassOnSpring(&swing);
    TwoMassesParts pair;
    const auto pairDesign = BuildTwoMassesOnSpring(&pair);
    CTrolleys* carts = nullptr;
    const auto cartsDesign = BuildCarts(&carts);
    more.insert(more.end(), {{"mass", swing.mass}, {"spring-fixed", swing.spring}, {"spring", pair.spring}, {"carts", carts}});
    // The rack and pinion, its four handles among the children.
    RackAndPinionParts racks;
    const auto rackDesign = BuildRackAndPinion(&racks);
    more.push_back({"rack-pinion", racks.rack});
    // The electromechanical parts: a motor, a solenoid and a micro switch in
    // their circuits.
    MotorCogTrainParts train;
    const auto trainDesign = BuildMotorCogTrain(&train);
    SolenoidParts pull;
    const auto pullDesign = BuildSolenoidOnRail(&pull);
    MicroSwitchParts press;
    const auto pressDesign = BuildMicroSwitchCircuit(5.0, 100.0, &press);
    more.insert(more.end(), {{"motor-em", train.motor}, {"solenoid", pull.solenoid}, {"microswitch", press.microswitch}});
    // The subroutine, read and write blocks and the flowchart text boxes
    // (the input box with its key and frame).
    SharedSubroutine flows = BuildSharedSubroutine(5.0, 1.0);
    more.insert(more.end(), {{"flow-gosub", flows.firstCall},
                             {"flow-substart", flows.sub},
                             {"flow-read", flows.read},
                             {"flow-write", flows.firstWrite},
                             {"flow-monitor", flows.monitor},
                             {"flow-writebox", flows.writeBox},
                             {"flow-inputbox", flows.inputBox}});
    // The blocks on a chip's ports and variables.
    const auto portBlocks = BuildPortBlocksSample();
    {
        int decisions = 0, outputs = 0;
        CPartIterator it(portBlocks.get());
        while (CPart* p = it.Next()) {
            if (dynamic_cast<CFlowDecision*>(p)) {
                if (decisions < 2) more.push_back({decisions ? "flow-decision-turned" : "flow-decision", p});
                ++decisions;
            }
            else if (dynamic_cast<CFlowVariable*>(p)) more.push_back({"flow-variable", p});
            else if (dynamic_cast<CFlowIncrement*>(p)) more.push_back({"flow-increment", p});
            else if (dynamic_cast<CFlowXanal*>(p)) more.push_back({"flow-analog-read", p});
            else if (dynamic_cast<CFlowOutput*>(p)) more.push_back({outputs++ ? "flow-output-legacy" : "flow-output", p});
            else if (dynamic_cast<CFlowMotor*>(p)) more.push_back({"flow-motor", p});
            else if (dynamic_cast<CFlowCheckVar*>(p)) more.push_back({"flow-check-var", p});
            else if (dynamic_cast<CFlowTestBit*>(p)) more.push_back({"flow-test-bit", p});
        }
    }
    // The blocks on a chip's pins, memory and serial line: each port type
    // of the read-input and write-output blocks, sound, random, send and
    // receive.
    const auto chipIo = BuildChipIoBlocksSample();
    {
        static const char* const readNames[] = {"flow-read-digital", "flow-read-analog", "flow-read-memory",
                                                "flow-read-pulse"};
        static const char* const writeNames[] = {"flow-write-digital", "flow-write-memory", "flow-write-pulse"};
        size_t reads = 0, writes = 0;
        CPartIterator it(chipIo.get());
        while (CPart* p = it.Next()) {
            if (dynamic_cast<CFlowReadInput*>(p) && reads < std::size(readNames)) more.push_back({readNames[reads++], p});
            else if (dynamic_cast<CFlowWriteOutput*>(p) && writes < std::size(writeNames))
                more.push_back({writeNames[writes++], p});
            else if (dynamic_cast<CFlowSound*>(p)) more.push_back({"flow-sound", p});
            else if (dynamic_cast<CFlowRandom*>(p)) more.push_back({"flow-random", p});
            else if (dynamic_cast<CFlowSend*>(p)) more.push_back({"flow-send", p});
            else if (dynamic_cast<CFlowReceive*>(p)) more.push_back({"flow-receive", p});
        }
    }
    for (const auto& [name, part] : more) {
        for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
            auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, false,
                                             SavePartTree(*part, kPartFuzzFileVersions[i], false, false));
            if (!Write(dir + "/" + fmt::format("{}-{:04x}.bin", name, kPartFuzzFileVersions[i]), input)) return 1;
            ++written;
        }
    }
    // A seven-segment display (its segment words after the component) and
    // an op-amp of each type (its type word, and the older files without
    // it) under each word.
    {
        CSevenSegmentDisplay display;
        display.AttachToCircuit(nullptr);
        display.Segment(0).displayState = 4;
        C741 op324, op741;
        op324.AttachToCircuit(nullptr);
        op741.AttachToCircuit(nullptr);
        op741.SetModelType(C741::k741, true);
        const std::pair<const char*, CPart*> parts[] = {{"display", &display}, {"opamp324", &op324}, {"opamp741", &op741}};
        for (const auto& [name, part] : parts)
            for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
                auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, true,
                                                 SavePartTree(*part, kPartFuzzFileVersions[i], false, true));
                if (!Write(dir + "/" + fmt::format("{}-{:04x}.bin", name, kPartFuzzFileVersions[i]), input)) return 1;
                ++written;
            }
    }
    // Sensor and output blocks under each word: the analogue sensors' mode
    // behind the version gate, environment handles among the children, the
    // sign's message child and the inverted shown state.
    {
        CTempSensor temp;
        temp.AttachToCircuit(nullptr);
        temp.SetMode(false);
        CLightSensor light;
        light.AttachToCircuit(nullptr);
        CPressureSensor pad;
        pad.AttachToCircuit(nullptr);
        pad.state = 1;
        CSystemMessage sign;
        sign.AttachToCircuit(nullptr);
        sign.message = "Exit";
        CSystemCan can;
        can.AttachToCircuit(nullptr);
        can.shownState = 1;
        const std::pair<const char*, CPart*> parts[] = {
            {"temp-sensor", &temp}, {"light-sensor", &light}, {"pressure-pad", &pad}, {"sign", &sign}, {"can", &can}};
        for (const auto& [name, part] : parts)
            for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
                auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, true,
                                                 SavePartTree(*part, kPartFuzzFileVersions[i], false, true));
                if (!Write(dir + "/" + fmt::format("{}-{:04x}.bin", name, kPartFuzzFileVersions[i]), input)) return 1;
                ++written;
            }
    }
    // A Flash viewer: its movie's name after the part (the movie itself is
    // not read from a seed).
    {
        CFlashViewer viewer;
        viewer.SetMovieName(".\\movie.swf");
        viewer.bounds = CRect(16, 24, 566, 424);
        for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
            auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, false,
                                             SavePartTree(viewer, kPartFuzzFileVersions[i], false, false));
            if (!Write(dir + "/" + fmt::format("flash-viewer-{:04x}.bin", kPartFuzzFileVersions[i]), input)) return 1;
            ++written;
        }
    }
    // A loudspeaker with its terminals and label: its setting after the
    // component, a double in the oldest files.
    {
        CLoudSpeaker speaker;
        speaker.AttachToCircuit(nullptr);
        speaker.CreateDefaultChildren();
        speaker.setting.SetValue(1.5);
        for (size_t i = 0; i < std::size(kPartFuzzFileVersions); ++i) {
            auto input = EncodePartFuzzInput(static_cast<uint8_t>(i), false, true,
                                             SavePartTree(speaker, kPartFuzzFileVersions[i], false, true));
            if (!Write(dir + "/" + fmt::format("loudspeaker-{:04x}.bin", kPartFuzzFileVersions[i]), input)) return 1;
            ++written;
        }
    }
    std::printf("partgen: %d inputs in %s\n", written, dir.c_str());
    return 0;
}

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("partgen", 1, 1, [&] { return Run(argc, argv); });
}
