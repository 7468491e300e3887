// Pictures of the component classes: every component class the registry
// can create has a picture, and makes the terminals its class expects; the
// turned pictures meet the turned terminals; handles find their picture
// sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "components/electronic/electronic_classes.h"
#include "components/electronic/handles.h"
#include "core/registry.h"
#include "electronic_fixture.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"

namespace {

using namespace electronic_test;

// The terminals each component class makes. A component class the registry
// can create, or the electronic library holds, that is missing here fails
// the test below: give it a row when it joins the program.
const std::map<std::string, int>& ExpectedTerminals() {
    static const std::map<std::string, int> table = {
        {"CResistor", 2}, {"CVResistor", 2}, {"CPot", 3},   {"CFuse", 2},      {"CLDR", 2},
        {"CLDR_Lamp", 2}, {"CThermistor", 2}, {"CBattery", 2}, {"CBattery9V", 2}, {"CVoltRail", 1},
        {"CVSlide", 1},   {"CVZero", 1},      {"CEarth", 1},   {"CRailThru", 2},  {"CCtrlBlockRail", 2},
        // Meters, buzzer and motor; generators; the resizable space.
        {"CAmmeter", 2}, {"CVoltmeter", 2}, {"CBuzzer", 2}, {"CMotor", 2}, {"CVPulse", 2}, {"CCurrent", 2},
        {"CResistors", 16}, {"CGenericResizableSpace", 0}, {"CLoudSpeaker", 2},
        // Junction devices and transistors.
        {"CDiode", 2}, {"CLED", 2}, {"CLED_G", 2}, {"CLED_Y", 2}, {"CZener", 2}, {"CThyristor", 3},
        {"CNPN", 3}, {"CPNP", 3}, {"CMOSFETn", 3}, {"CMOSFETp", 3}, {"CPhotoQ", 2}, {"CIsolator", 4},
        {"CCtrlBlock", 2},
        // Capacitors, inductor, transformer; switches and relays.
        {"CCapacitor", 2}, {"CECapacitor", 2}, {"CInductor", 2}, {"CTransformer", 4}, {"CSPST", 2}, {"CSPDT", 3},
        {"CDPST", 4}, {"CDPDT", 6}, {"CPushMake", 2}, {"CPushBreak", 2}, {"CFloatSwitch", 2}, {"CRelaySPDT", 5},
        {"CRelayDPDT", 8},
        // Flowchart blocks: heads have only an exit, stop blocks only an input.
        {"CFlowStart", 1}, {"CFlowStop", 1},  {"CFlowWait", 2}, {"CFlowBeep", 2},
        // Mechanical parts: their shafts are made in code.
        {"CVelSource", 1}, {"CFlywheel", 2}, {"CMechRotCouple", 2},
        // Sliding parts and springs: their rods are made in code.
        {"CMassComp", 2}, {"CTrolleys", 1}, {"CSpringFixed", 1}, {"CSpring", 2},
        {"CFlowGoSub", 2}, {"CFlowSubStart", 1}, {"CFlowReturn", 1},
        // Logic gates, clock, logic inputs and outputs; counters, flip-flops and decoders.
        {"CNAND", 3}, {"CNAND3", 4}, {"CNAND4", 5}, {"CAND", 3}, {"COR", 3}, {"CNOR", 3}, {"CInverter", 2},
        {"CXOR", 3}, {"CSchmitt", 2}, {"CClock", 1}, {"CLogicIn", 1}, {"CLogicOut", 1}, {"CCounter16", 7},
        {"CCounter10", 7}, {"CCounter10B", 13}, {"C4017", 14}, {"C4026", 14}, {"CDecoder", 14}, {"CDtype", 4},
        {"CJK", 7}, {"CRS", 4}, {"C4511", 14},
        // Gear drives and loads.
        {"CTwoCogs", 4}, {"CChain", 4}, {"CPulley", 1}, {"CForce", 1}, {"CTorque", 1},
        // The chip makes its pins from its model when it is placed: a
        // PICAXE18 has five inputs and eight outputs.
        {"CChip", 13},
        {"CFlowRead", 2}, {"CFlowWrite", 2},
        // The blocks on the chip's ports and variables; the two-exit blocks.
        {"CFlowVariable", 2}, {"CFlowIncrement", 2}, {"CFlowXanal", 2}, {"CFlowOutput", 2}, {"CFlowMotor", 2},
        {"CFlowDecision", 3}, {"CFlowCheckVar", 3}, {"CFlowTestBit", 3},
        // The blocks on the chip's pins, memory and serial line.
        {"CFlowReadInput", 2}, {"CFlowWriteOutput", 2}, {"CFlowSound", 2}, {"CFlowRandom", 2}, {"CFlowSend", 2},
        {"CFlowReceive", 2},
        // Lamps and the display; timer and op-amp; drivers.
        {"CBulb", 2}, {"CFilament", 2}, {"CSevenSegmentDisplay", 9}, {"C555", 8}, {"C741", 3}, {"C2803A", 3},
        {"C293", 7},
        // Rack and pinion.
        {"CRackPin", 4},
        // Electromechanical parts: the shaft, plunger or actuator is made in
        // code with the electric terminals.
        {"CMotorEM", 3}, {"CGenerator", 3}, {"CSolenoid", 3}, {"CMicroSwitch", 3},
        // Sensor and output blocks.
        {"CPressureSensor", 1}, {"CTempSensor", 1}, {"CLightSensor", 1}, {"CSoundSensor", 1}, {"CSwitchSensor", 1},
        {"CPushSwitchSensor", 1}, {"CCoinSensor", 1}, {"CReedSensor", 1}, {"CTiltSensor", 1}, {"CMoistureSensor", 1},
        {"CSystemHeater", 1}, {"CSystemLamp", 1}, {"CSystemAlarm", 1}, {"CSystemCan", 1}, {"CSystemMessage", 1},
        {"CSystemASend", 1}, {"CSystemAReceive", 1}, {"CSystemMotor", 2}, {"CSystem7SLED", 4},
    };
    return table;
}

// Classes that have no picture: the resizable space draws an outline only.
bool DrawsOutlineOnly(const std::string& name) { return name == "CGenericResizableSpace"; }
// Classes that draw themselves from lines and have no picture set: the
// control block's box grows with its terminals.
bool DrawnFromLines(const std::string& name) { return name == "CCtrlBlock" || name == "CChip"; }

// Classes without a picture set of their own, and the sets they draw.
const std::map<std::string, std::vector<int>>& DrawnFromSets() {
    static const std::map<std::string, std::vector<int>> table = {
        {"CTwoCogs", {500}},
        {"CChain", {7300, 7301, 7302, 7303, 500, 503, 504}},
        {"CPulley", {7306, 7307}},
        {"CRackPin", {8100, 500}},
    };
    return table;
}

class PicturesTest : public ElectronicTest {};

// The component classes a design can hold: those the part registry makes
// (a retired row makes its replacement) and those of the electronic
// library that no command makes (the control-block rail).
std::vector<const CRuntimeClass*> ComponentClasses() {
    std::vector<const CRuntimeClass*> classes;
    auto take = [&](const CRuntimeClass* cls) {
        if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CComponent))) return;
        if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
    };
    const CPartRegistry& registry = GetPartRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        const CPartRegistryEntry& row = registry.Row(i);
        take(row.Replacement() ? row.Replacement() : row.PartClass());
    }
    for (const CRuntimeClass* cls : ElectronicClassRecords()) take(cls);
    return classes;
}

TEST_F(PicturesTest, EveryRegisteredComponentClassHasAPictureAndItsTerminals) {
    const std::vector<const CRuntimeClass*> classes = ComponentClasses();
    for (const CRuntimeClass* cls : classes) {
        SCOPED_TRACE(cls->m_lpszClassName);
        std::unique_ptr<CObject> made(cls->CreateObject());
        auto* part = dynamic_cast<CComponent*>(made.get());
        ASSERT_NE(part, nullptr);
        if (DrawsOutlineOnly(cls->m_lpszClassName)) {
            EXPECT_EQ(part->GetVisual(), nullptr);
            part->AttachToCircuit(design.get());
            EXPECT_EQ(part->GetTerminalCount(), 0);
            continue;
        }
        if (DrawnFromLines(cls->m_lpszClassName)) {
            EXPECT_EQ(part->GetVisual(), nullptr);
            part->AttachToCircuit(design.get());
            EXPECT_EQ(part->GetTerminalCount(), ExpectedTerminals().at(cls->m_lpszClassName));
            continue;
        }
        if (auto sets = DrawnFromSets().find(cls->m_lpszClassName); sets != DrawnFromSets().end()) {
            EXPECT_EQ(part->GetVisual(), nullptr);
            for (int id : sets->second) {
                CVisual* set = CPictureLibrary::Instance().FindSet(id);
                ASSERT_NE(set, nullptr) << id;
                EXPECT_TRUE(set->LoadBitmaps()) << set->GetLoadError();
            }
            part->AttachToCircuit(design.get());
            EXPECT_EQ(part->GetTerminalCount(), ExpectedTerminals().at(cls->m_lpszClassName));
            continue;
        }
        CVisual* visual = part->GetVisual();
        ASSERT_NE(visual, nullptr);
        EXPECT_TRUE(visual->LoadBitmaps()) << visual->GetLoadError();
        for (int o = 0; o < 8; ++o) {
            if ((visual->GetOrientationMask() >> o) & 1) {
                EXPECT_NE(visual->GetBitmap(o), nullptr) << o;
            }
        }
        part->AttachToCircuit(design.get());
        auto expected = ExpectedTerminals().find(cls->m_lpszClassName);
        ASSERT_NE(expected, ExpectedTerminals().end()) << "no expected terminal count";
        EXPECT_EQ(part->GetTerminalCount(), expected->second);
        // A picture that makes its terminals carries one mark for each (and
        // its manifest entry, where it states a count, says as many); the
        // rails make theirs in code and their pictures carry none.
        const int stated = visual->GetDescription().terminalCount;
        const int marks = static_cast<int>(visual->FindMarks().size());
        if (stated == 0) {
            EXPECT_EQ(marks, 0);
        } else {
            EXPECT_EQ(marks, expected->second);
            if (stated > 0) {
                EXPECT_EQ(stated, expected->second);
            }
        }
        if (CVisual* pictorial = visual->GetPictorial()) {
            EXPECT_TRUE(pictorial->LoadBitmaps()) << pictorial->GetLoadError();
            EXPECT_EQ(pictorial->FindMarks().size(), visual->FindMarks().size());
        }
    }
    // Every class of the table is one of them: a class that lost its
    // registry row or its library record is noticed.
    for (const auto& [name, count] : ExpectedTerminals()) {
        const CRuntimeClass* cls = CRuntimeClass::FromName(name);
        EXPECT_NE(std::find(classes.begin(), classes.end(), cls), classes.end()) << name;
    }
}

TEST_F(PicturesTest, TurnedTerminalsMeetTheMarksOfTheTurnedPicture) {
    // As for every component: the mark lies at the terminal's near end or
    // the pixel just inside it, in every orientation the class allows.
    const CSize inwards[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (const auto& [name, count] : ExpectedTerminals()) {
        // The rails' terminals are not in their pictures, nor are the
        // mechanical parts' shafts.
        if (name == "CRailThru" || name == "CCtrlBlockRail" || DrawsOutlineOnly(name) || DrawnFromLines(name)) continue;
        SCOPED_TRACE(name);
        std::unique_ptr<CObject> made(CRuntimeClass::FromName(name)->CreateObject());
        auto* c = dynamic_cast<CComponent*>(made.get());
        ASSERT_NE(c, nullptr);
        if (IsKindOfClassNamed(c, "CMechComp")) continue;
        c->AttachToCircuit(design.get());
        CVisual* v = c->GetVisual();
        ASSERT_NE(v, nullptr);
        c->Offset(CSize(203, 197));
        for (int o = 0; o < 8; ++o) {
            if (!((v->GetOrientationMask() >> o) & 1)) continue;
            c->ApplyRotation(o, c->orientation, 0, 0, {}, 0, 0);
            // The float switch's bounds leave out the tank, which its
            // water-level handle draws below.
            const CSize frame = v->GetFrameSize(o);
            const int below = name == "CFloatSwitch" ? 14 : 0;
            EXPECT_EQ(c->bounds.Size(), CSize(frame.cx, frame.cy - below)) << o;
            for (CTerminal* t : c->Terminals()) {
                const CPoint n = t->GetNearEnd();
                const CPoint in = n + inwards[t->orientation & 3];
                const bool atNear = v->HitTestPixel(n.x - c->bounds.left, n.y - c->bounds.top, o);
                const bool inside = v->HitTestPixel(in.x - c->bounds.left, in.y - c->bounds.top, o);
                EXPECT_TRUE(atNear || inside) << "orientation " << o << " side " << t->orientation;
            }
        }
    }
}

TEST_F(PicturesTest, HandlesFindTheirPictureSets) {
    for (int id : {kToggleSet, kTogglePictorialSet, kKeySet, kKeyPictorialSet, kLatchKeySet, kSliderTrackSet,
                   kSliderKnobSet, kSliderWiperSet, kSliderLargeTrackSet, kSliderLargeKnobSet, kLampKnobSet,
                   kMercuryTrackSet, kMercuryKnobSet, kWaterTankSet, kWaterKnobSet}) {
        CVisual* v = HandlePictures(id);
        ASSERT_NE(v, nullptr) << id;
        EXPECT_TRUE(v->LoadBitmaps()) << id << ": " << v->GetLoadError();
        EXPECT_TRUE(v->FindMarks().empty()) << id;
    }
    // A lever is the size of its picture; its pictorial form of the other.
    CToggle plain(1, nullptr, 0);
    CToggle pictorial(1, nullptr, 1);
    EXPECT_EQ(plain.bounds.Size(), HandlePictures(kToggleSet)->GetFrameSize(0));
    EXPECT_EQ(pictorial.bounds.Size(), HandlePictures(kTogglePictorialSet)->GetFrameSize(0));
    EXPECT_EQ(pictorial.GetVisual(), HandlePictures(kTogglePictorialSet));
    // The slider's knob, track piece and wiper frames exist.
    EXPECT_EQ(HandlePictures(kSliderKnobSet)->GetFrameCount(), 3);
    EXPECT_EQ(HandlePictures(kWaterTankSet)->GetFrameCount(), 10);
}

}  // namespace
