/*
 * Simulates counters, flip-flops, latches and decoders that stamp their outputs into the circuit
 * matrix. The clocked parts read their inputs in AfterSolve and update plain fields there, and
 * Stamp turns those fields into output levels for the next solve. The RS latch and the decoders
 * hold gate models instead: FindNextEvent searches their inputs for transitions, Stamp senses each
 * model's deciding input, and AfterSolve rebases the models. The 4511 mixes both, as its latch
 * fields choose which models are stamped. Terminals are addressed by fixed position, so the
 * methods check the terminal count before they index.
 */
#include "components/electronic/logic_ics.h"

#include <algorithm>
#include <iterator>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/logic_gates.h"
#include "core/circuit.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"

IMPLEMENT_SERIAL(CCounter16, CComponent, 3)
IMPLEMENT_SERIAL(CCounter10, CCounter16, 3)
IMPLEMENT_SERIAL(CCounter10B, CCounter16, 3)
IMPLEMENT_SERIAL(C4017, CComponent, 1)
IMPLEMENT_SERIAL(C4026, CComponent, 1)
IMPLEMENT_SERIAL(CDecoder, CComponent, 3)
IMPLEMENT_SERIAL(CDtype, CComponent, 2)
IMPLEMENT_SERIAL(CJK, CComponent, 3)
IMPLEMENT_SERIAL(CRS, CComponent, 2)
IMPLEMENT_SERIAL(C4511, CComponent, 4)

const uint16_t C4026::kSegments[10] = {0x77, 0x60, 0x3B, 0x79, 0x6C, 0x5D, 0x4F, 0x70, 0x7F, 0x7C};

namespace {

constexpr uint32_t kLogicOrientations = 0xF;

void ApplyLogicTraits(CComponent& c, const char* pictureClass) {
    ApplyClassTraits(c, {pictureClass, kLogicOrientations, false, kRatingsLogic});
}

void SetRamps(CLogic* models, size_t count, const CComponent& owner) {
    const LogicLevels& l = LogicLevelsOf(owner);
    for (size_t i = 0; i < count; ++i) models[i].SetLogicThresholdRamp(l.inputThreshold, l.highOutputCurrent);
}

// The node of terminal i of a part (the models' inputs at terminals).
auto TerminalNodes(const CComponent& c) {
    // The returned function holds c by reference, so it is valid only while the part exists; the
    // callers here pass it straight into a search.
    return [&c](int i) { return static_cast<unsigned>(c.GetTerminal(i)->GetNode()); };
}

// One step of a counter's gating: counts on the gate's falling edge (or
// its rising edge), then a high reset or a count at the limit gives 0.
// Either marks the design's recording flag.
void CountStep(uint16_t& count, int32_t& previousGate, bool gate, bool onRisingEdge, bool reset, uint16_t limit,
               CCircuit* circuit) {
    // previousGate is the level at the last accepted step, so a gate that stays at one level
    // counts once at most. With gate levels 0, 1, 1, 0 the rising form counts at the second step
    // and the falling form at the fourth.
    const bool edge = onRisingEdge ? (!previousGate && gate) : (previousGate && !gate);
    if (edge) {
        ++count;
        MarkRecordingChanged(circuit);
    }
    // Reset is tested after the edge, so it wins when both come in one step: 5 becomes 6 and then
    // 0. The limit itself is not shown: with a limit of 10, an edge at 9 gives 10, which wraps to
    // 0 before the next Stamp.
    if (reset || count >= limit) {
        count = 0;
        MarkRecordingChanged(circuit);
    }
    // Stored under reset as well, so an edge that arrives while reset is high is used up and does
    // not count later.
    previousGate = gate;
}

// A model's gate stamp sensing its deciding input at a terminal.
void StampGateAtTerminals(CMatrix& m, const CComponent& c, const CLogic& model, TerminalRef out) {
    // m_deciding serves directly as a terminal number, so this fits only models whose inputs are
    // terminals.
    StampGate(m, model, c.GetTerminal(model.m_deciding), out);
}

}  // namespace

// --- The counters with enable ---

CCounter16::CCounter16() : CCounter16("CCounter16", 16) {}

// Shared with the decade counters, which differ in picture and limit and inherit the counting in
// AfterSolve.
CCounter16::CCounter16(const char* pictureClass, uint16_t countLimit) : limit(countLimit) {
    ApplyLogicTraits(*this, pictureClass);
}

CCounter10::CCounter10() : CCounter16("CCounter10", 10) {}

CCounter10B::CCounter10B() : CCounter16("CCounter10B", 10) {}

void CCounter16::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 3) return;
    // The edge is taken on the AND of both inputs, not on clk alone: dropping en while clk is high
    // counts as well.
    const bool gate = IsLogicHigh(*this, 0) && IsLogicHigh(*this, 1);
    CountStep(count, previousGate, gate, false, IsLogicHigh(*this, 2), limit, circuit);
}

void CCounter16::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 7) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    // Bit k goes to terminal 6 - k. A count of 6 (binary 0110) raises terminals 5 and 4 and leaves
    // 6 and 3 low.
    for (int k = 0; k < 4; ++k) StampLogicOutput(m, l, (count >> k) & 1, GetTerminal(6 - k));
}

// Replaces the binary outputs, while the counting stays that of CCounter16. Count 0 raises
// terminal 12 and count 9 raises terminal 3.
void CCounter10B::Stamp(CMatrix& m) {
    const int n = std::min<int>(limit, 10);
    if (GetTerminalCount() < 3 + n) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    for (int j = 0; j < n; ++j) StampLogicOutput(m, l, j == count, GetTerminal(12 - j));
}

int CCounter16::GetElementKind() { return kLogicElementKind; }

// XmlName is virtual, so the decade counters export under their own names through this one method.
std::string& CCounter16::GetXmlClassName(std::string& out) { return out = XmlName(); }

void CCounter16::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- C4017 ---

C4017::C4017() { ApplyLogicTraits(*this, "C4017"); }

void C4017::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 3) return;
    // The gate is high while en is low and clk is high, and its rise counts. Lowering en while clk
    // is already high therefore counts too.
    const bool gate = !IsLogicHigh(*this, 0) && IsLogicHigh(*this, 1);
    CountStep(count, previousGate, gate, true, IsLogicHigh(*this, 2), limit, circuit);
}

void C4017::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 14) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    for (int j = 0; j < 10; ++j) StampLogicOutput(m, l, j == count, GetTerminal(13 - j));
    // With the limit at 10 the second test stays false, so the carry falls at 5 and rises when the
    // count wraps to 0. That is one rising edge per ten counts, which can clock a following 4017.
    StampLogicOutput(m, l, count < 5 || count > 9, GetTerminal(3));
}

int C4017::GetElementKind() { return kLogicElementKind; }

std::string& C4017::GetXmlClassName(std::string& out) { return out = "decade-counter-4017"; }

void C4017::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- C4026 ---

C4026::C4026() { ApplyLogicTraits(*this, "C4026"); }

void C4026::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 4) return;
    const bool gate = !IsLogicHigh(*this, 1) && IsLogicHigh(*this, 2);
    CountStep(count, previousGate, gate, true, IsLogicHigh(*this, 0), limit, circuit);
    // dei changes what is shown, not the count. It is reduced to 0 or 1 so that the comparison
    // marks the recording only on a real change.
    const int32_t enabled = IsLogicHigh(*this, 3) ? 1 : 0;
    if (enabled != displayEnabled) MarkRecordingChanged(circuit);
    displayEnabled = enabled;
}

void C4026::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 14) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    // The range test keeps the read inside the table; a count beyond it gives an empty pattern.
    // Count 2 reads 0x3B, whose bits 0, 1, 3, 4 and 5 light d, e, g, a and b.
    const uint16_t pattern = count < std::size(kSegments) ? kSegments[count] : 0;
    StampLogicOutput(m, l, displayEnabled != 0, GetTerminal(4));
    for (int k = 0; k < 7; ++k) StampLogicOutput(m, l, displayEnabled && ((pattern >> k) & 1), GetTerminal(7 + k));
    // Bit 6 is segment c, which is unlit only for 2, so this output is low at count 2 alone.
    // Unlike the segments it does not depend on displayEnabled.
    StampLogicOutput(m, l, (pattern >> 6) & 1, GetTerminal(5));
    StampLogicOutput(m, l, count < 5, GetTerminal(6));
}

int C4026::GetElementKind() { return kLogicElementKind; }

std::string& C4026::GetXmlClassName(std::string& out) { return out = "decade-counter-4026"; }

void C4026::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CDecoder ---

CDecoder::CDecoder() {
    ApplyLogicTraits(*this, "CDecoder");
    // Model i compares the four terminals from 0, under mask 15, with the value i, and is high on
    // a match. Model 6 (0110) needs b and c high, a and d low.
    for (int i = 0; i < 10; ++i) digits[i].SetInputs(0, 4, 15, i, 1);
    SetRamps(digits, 10, *this);
}

// Pass 0 sets the ramps again, because the design's logic levels may differ from those the
// constructor found.
void CDecoder::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) ResetState();
}

void CDecoder::ResetState() { SetRamps(digits, 10, *this); }

void CDecoder::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 14) return;
    for (int i = 0; i < 10; ++i) StampGateAtTerminals(m, *this, digits[i], GetTerminal(13 - i));
    const double G = LogicLevelsOf(*this).outputConductance;
    // The gate stamps supply the output currents; this conductance completes each Norton output
    // and gives its node a defined voltage even with nothing connected.
    for (int t = 13; t >= 4; --t) m.AddConductance(G, GetTerminal(t), nullptr);
}

void CDecoder::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 14) return;
    const double T = LogicLevelsOf(*this).inputThreshold;
    // The models share earliest and fraction, so the result of one search is passed on to the
    // next. T has to be the threshold given to SetRamps, or the search would look for crossings
    // where the models do not switch.
    for (CLogic& d : digits) d.FindInputTransitionBy(earliest, fraction, TerminalNodes(*this), s.values, T);
}

void CDecoder::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(digits, 10);
}

int CDecoder::GetElementKind() { return kLogicElementKind; }

std::string& CDecoder::GetXmlClassName(std::string& out) { return out = "decoder"; }

void CDecoder::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CDtype ---

CDtype::CDtype() { ApplyLogicTraits(*this, "CDtype"); }

void CDtype::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 4) return;
    const bool c = IsLogicHigh(*this, 1);
    // previousClock starts at 0, so a clock already high at the first accepted step counts as a
    // rising edge. d is read from the solved voltages, which still hold the outputs from before
    // this edge: in a chain on one clock, each flip-flop takes its neighbour's old output.
    if (!previousClock && c) {
        q = IsLogicHigh(*this, 0) ? 1 : 0;
        MarkRecordingChanged(circuit);
    }
    previousClock = c;
}

void CDtype::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 4) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    StampLogicOutput(m, l, q != 0, GetTerminal(3));
    StampLogicOutput(m, l, q == 0, GetTerminal(2));
}

void CDtype::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

int CDtype::GetElementKind() { return kLogicElementKind; }

std::string& CDtype::GetXmlClassName(std::string& out) { return out = "dtype-flipflop"; }

void CDtype::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CJK ---

CJK::CJK() { ApplyLogicTraits(*this, "CJK"); }

void CJK::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 7) return;
    // Kept so that only the net result of the step marks the recording: a toggle from 0 to 1 that
    // r undoes leaves no mark.
    const int32_t old = q;
    const bool c = IsLogicHigh(*this, 2);
    if (!previousClock && c) {
        const bool j = IsLogicHigh(*this, 1), k = IsLogicHigh(*this, 3);
        if (j && k) q = !q;
        else if (j) q = 1;
        else if (k) q = 0;
    }
    previousClock = c;
    // These levels act without a clock edge and after it, so they override j and k. With both
    // high, q ends at 0.
    if (IsLogicHigh(*this, 0)) q = 1;
    if (IsLogicHigh(*this, 4)) q = 0;
    if (q != old) MarkRecordingChanged(circuit);
}

void CJK::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 7) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    StampLogicOutput(m, l, q != 0, GetTerminal(6));
    StampLogicOutput(m, l, q == 0, GetTerminal(5));
}

void CJK::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

int CJK::GetElementKind() { return kLogicElementKind; }

std::string& CJK::GetXmlClassName(std::string& out) { return out = "jk-flipflop"; }

void CJK::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CRS ---

CRS::CRS() {
    ApplyLogicTraits(*this, "CRS");
    // The mask counts from the model's first input. Mask 5 (binary 101) picks terminals 0 and 2
    // when starting at 0, and terminals 1 and 3 when starting at 1.
    models[0].SetInputs(0, 3, 5, 0, 1);  // r and ~q both low: q
    models[1].SetInputs(1, 3, 5, 0, 1);  // s and q both low: ~q
    SetRamps(models, 2, *this);
}

void CRS::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) ResetState();
}

void CRS::ResetState() { SetRamps(models, 2, *this); }

void CRS::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 4) return;
    // Each output terminal is also an input of the other model, so the feedback runs through node
    // voltages. With s high and r low, models[1] pulls ~q low; models[0] then finds both inputs
    // low and raises q, which keeps ~q low after s falls.
    StampGateAtTerminals(m, *this, models[1], GetTerminal(2));
    StampGateAtTerminals(m, *this, models[0], GetTerminal(3));
    const double G = LogicLevelsOf(*this).outputConductance;
    m.AddConductance(G, GetTerminal(2), nullptr);
    m.AddConductance(G, GetTerminal(3), nullptr);
}

void CRS::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 4) return;
    const double T = LogicLevelsOf(*this).inputThreshold;
    for (CLogic& model : models) model.FindInputTransitionBy(earliest, fraction, TerminalNodes(*this), s.values, T);
}

void CRS::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(models, 2);
}

void CRS::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

int CRS::GetElementKind() { return kLogicElementKind; }

std::string& CRS::GetXmlClassName(std::string& out) { return out = "rs-flipflop"; }

void CRS::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- C4511 ---

namespace {

// Segment models in terminal order d e f g a b c: first input node, count
// and the nodes (offsets from the first internal node) that light it.
struct SegmentInputs {
    int first;
    int count;
    // Bit n stands for node first + n. For g, 479 has bits 0 to 4 and 6 to 8 set, which from node
    // 2 gives nodes 2 to 6, 8, 9 and the lamp test at 10.
    int mask;
};
constexpr SegmentInputs kSegmentInputs[7] = {
    {0, 11, 1389},  // d: 0 2 3 5 6 8 and the lamp test
    {0, 11, 1349},  // e: 0 2 6 8
    {0, 11, 1905},  // f: 0 4 5 6 8 9
    {2, 9, 479},    // g: 2 3 4 5 6 8 9
    {0, 11, 1965},  // a: 0 2 3 5 7 8 9
    {0, 11, 1951},  // b: 0 1 2 3 4 7 8 9
    {0, 11, 2043},  // c: 0 1 3 4 5 6 7 8 9
};
// Comes right after the digit nodes 0 to 9 and ends the input range of every segment, so the lamp
// test can light them all.
constexpr int kLampTestNode = 10;
constexpr int kFirstSegmentTerminal = 7;

}  // namespace

C4511::C4511() {
    ApplyLogicTraits(*this, "C4511");
    // Mask 47 (101111) takes a, b, c, d and ~bi and leaves out ~lt. The value 32 + i asks for ~bi
    // high and the code i: digit 5 matches 37 (100101). With ~bi low no digit matches.
    for (int i = 0; i < 10; ++i) digits[i].SetInputs(0, 6, 47, 32 + i, 1);
    // The final 0 inverts the match, so the lamp test node is high while ~lt is low. blank ends in
    // 1 and simply follows ~bi.
    lampTest.SetInputs(4, 1, 1, 1, 0);
    blank.SetInputs(5, 1, 1, 1, 1);
    // A value of 0 with an inverted match makes an OR: a segment is off only while all the nodes
    // in its mask are low.
    for (int s = 0; s < 7; ++s) segments[s].SetInputs(kSegmentInputs[s].first, kSegmentInputs[s].count,
                                                      kSegmentInputs[s].mask, 0, 0);
    ResetState();
}

void C4511::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) ResetState();
}

void C4511::ResetState() {
    SetRamps(digits, 10, *this);
    SetRamps(&lampTest, 1, *this);
    SetRamps(&blank, 1, *this);
    SetRamps(segments, 7, *this);
}

// Reserves consecutive node numbers. With the counter at 20, the digits get 20 to 29, the lamp
// test gets 30 and the counter moves on to 31. It has to run before Stamp and FindNextEvent, which
// add their offsets to firstNode.
void C4511::CountInternalNodes(uint16_t* counter) {
    firstNode = *counter;
    *counter = static_cast<uint16_t>(*counter + kInternalNodes);
}

void C4511::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 14) return;
    const double G = LogicLevelsOf(*this).outputConductance;
    auto node = [this](int i) { return TerminalRef::At(static_cast<uint16_t>(firstNode + i)); };
    // While latched, a to d no longer matter. The held digit's node is driven by the blanking
    // model, so ~bi can still darken the display. A held code of 10 to 15 drives no digit node and
    // shows nothing.
    if (!latched) {
        for (int i = 0; i < 10; ++i) StampGateAtTerminals(m, *this, digits[i], node(i));
    } else if (latchedDigit < 10) {
        StampGateAtTerminals(m, *this, blank, node(latchedDigit));
    }
    // All ten nodes get the conductance, driven or not: when latched, at most one has a gate
    // stamp, and nothing else would hold the others at 0.
    for (int i = 0; i < 10; ++i) m.AddConductanceNodes(G, firstNode + i, 0);
    StampGateAtTerminals(m, *this, lampTest, node(kLampTestNode));
    m.AddConductanceNodes(G, firstNode + kLampTestNode, 0);
    // Here the deciding input is an offset into the internal nodes, not a terminal number.
    for (int s = 0; s < 7; ++s) StampGate(m, segments[s], node(segments[s].m_deciding), GetTerminal(kFirstSegmentTerminal + s));
    for (int t = 13; t >= kFirstSegmentTerminal; --t) m.AddConductance(G, GetTerminal(t), nullptr);
}

void C4511::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 14) return;
    const double T = LogicLevelsOf(*this).inputThreshold;
    for (CLogic& d : digits) d.FindInputTransitionBy(earliest, fraction, TerminalNodes(*this), s.values, T);
    lampTest.FindInputTransitionBy(earliest, fraction, TerminalNodes(*this), s.values, T);
    blank.FindInputTransitionBy(earliest, fraction, TerminalNodes(*this), s.values, T);
    // Segment inputs are internal nodes, so they need the node form of the search. A change of
    // code thus travels in two stages, first to the digit nodes and then to the segments.
    for (CLogic2& seg : segments) seg.FindInputTransitionAtNodes(earliest, fraction, firstNode, s.values, T);
}

void C4511::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(digits, 10);
    RebaseModels(&lampTest, 1);
    RebaseModels(&blank, 1);
    RebaseModels(segments, 7);
    if (GetTerminalCount() < 14) return;
    const bool e = IsLogicHigh(*this, 6);
    // The latch works on the edges of ~el: a fall opens it, a rise stores the code.
    // previousLatchEnable starts at 0, so a part whose ~el is high from the start latches at its
    // first accepted step.
    if (previousLatchEnable && !e) {
        latched = 0;
        MarkRecordingChanged(circuit);
    } else if (!previousLatchEnable && e) {
        // Input k gives bit k, so a and c high store 5.
        uint16_t code = 0;
        for (int k = 0; k < 4; ++k)
            if (IsLogicHigh(*this, k)) code = static_cast<uint16_t>(code | (1u << k));
        latchedDigit = code;
        latched = 1;
    }
    previousLatchEnable = e;
}

int C4511::GetElementKind() { return kLogicElementKind; }

std::string& C4511::GetXmlClassName(std::string& out) { return out = "decoder-4511"; }

void C4511::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }
