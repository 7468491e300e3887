/*
 * Simulates two driver chips by their transistors: one a cascaded pair pulling its output to
 * ground, the other two outputs that each have a transistor to the supply and one to ground. The
 * transistor bases are internal nodes without terminals, so CountInternalNodes must have set
 * baseNode before Stamp, FindNextEvent or AfterSolve use it. Stamp and FindNextEvent must take
 * each junction between the same nodes. AfterSolve checks the voltage limits and rebases the
 * junctions; in the second chip it also stores the input levels that later stamps act on.
 */
#include "components/electronic/drivers.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/junctions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(C2803A, CComponent, 1)
IMPLEMENT_SERIAL(C293, CComponent, 1)

namespace {

constexpr double kJunctionKnee = 0.35;
// Ties a base to its emitter however little the junctions conduct; a base node with no conductance
// at all could make the matrix singular.
constexpr double kBaseLeak = 1e-9;
constexpr double kBaseShare = 0.01;            // gain 100
// The reverse counterpart of the base share: 0.2 of the current in the base means a reverse gain
// of 5.
constexpr double kCollectorJunctionShare = 0.2;
constexpr double kBaseToBase = 1.0 / 7200.0;
constexpr double kSecondBaseToGround = 1.0 / 3000.0;
constexpr double kInputResistor = 1.0 / 2700.0;
// In amperes; at a gain of 100 this base current supports about 0.6 A of collector current.
constexpr double kBaseDrive = 0.006;

bool Connected(const CTerminal* t) { return t && t->IsConnected(); }
bool Indestructible(const CComponent& c) { return (DesignFlags(c.circuit) & kIndestructible) != 0; }
// A null terminal is read as node 0.
unsigned NodeOf(const CTerminal* t) { return t ? t->node : 0u; }

// Destroys the part with message 10 when the measured voltage passes the
// rating, unless it is destroyed already.
void CheckPeak(CComponent& c, double measured, double rating) {
    // A voltage equal to the rating passes. Once the part is destroyed later checks do nothing, so
    // the order of the calls decides which limit is reported.
    if (!c.IsDestroyed() && measured > rating) c.Destroy(measured, rating, kMsgPeakVoltage, 'V');
}

double InputThreshold(const CComponent& c) {
    // A part outside a circuit falls back on the default logic levels.
    return c.circuit ? c.circuit->GetLogicLevels().inputThreshold : LogicLevels{}.inputThreshold;
}

}  // namespace

// Stamps one NPN transistor between bare nodes, so that its base may be internal. E is the
// base-emitter line and C the base-collector line. The terminal references stand for the two ends
// of each current, with null for the base.
void StampNodeTransistor(CMatrix& m, unsigned c, unsigned b, unsigned e, const CDiodeModel& E, const CDiodeModel& C,
                         TerminalRef collector, TerminalRef emitter) {
    m.AddConductanceNodes(kBaseLeak, b, e);
    m.Stamp(kBaseShare * E.m_slope, kBaseShare * E.m_intercept, b, e, b, e, nullptr, emitter);
    // The full junction current flows from collector to emitter, steered by the base-emitter
    // voltage, while the line above puts 1% of it through the base: 0.5 A here goes with 0.005 A
    // of base current.
    m.Stamp(E.m_slope, E.m_intercept, b, e, c, e, collector, emitter);
    m.Stamp(kCollectorJunctionShare * C.m_slope, kCollectorJunctionShare * C.m_intercept, b, c, b, c, nullptr,
            collector);
    // Reverse operation: when the base rises above the collector this current runs from emitter to
    // collector and counters the forward one, which limits the transistor in saturation.
    m.Stamp(C.m_slope, C.m_intercept, b, c, e, c, emitter, collector);
}

// --- C2803A ---

C2803A::C2803A() {
    ApplyClassTraits(*this, {"C2803A", 0xF, false, kRatings2803A});
    for (CDiodeModel* j : {&firstBaseEmitter, &firstBaseCollector, &secondBaseEmitter, &secondBaseCollector})
        StartJunction(*j, kJunctionKnee);
}

void C2803A::LoadRatings(int stringId) {
    CComponent::LoadRatings(stringId);
    const std::string text = LoadStringResource(stringId);
    ParseRating(text, "Vce", vceRating);
    ParseRating(text, "Vcb", vcbRating);
    ParseRating(text, "MaxInput", maxInput);
}

void C2803A::CountInternalNodes(uint16_t* counter) {
    // Claims two consecutive nodes: with the counter at 12 the first base is node 12, the second
    // 13, and the next part starts at 14.
    baseNode = *counter;
    *counter = static_cast<uint16_t>(*counter + 2);
}

void C2803A::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* in = GetTerminal(kInput);
    CTerminal* gnd = GetTerminal(kGnd);
    CTerminal* out = GetTerminal(kOutput);
    const unsigned a = in->node, g = gnd->node, o = out->node;
    const unsigned b1 = baseNode, b2 = baseNode + 1u;
    // The first transistor's emitter is the second one's base, so the two gains multiply; both
    // collectors sit on the output.
    StampNodeTransistor(m, o, b1, b2, firstBaseEmitter, firstBaseCollector, nullptr, nullptr);
    StampNodeTransistor(m, o, b2, g, secondBaseEmitter, secondBaseCollector, out, gnd);
    m.AddConductanceNodes(kBaseToBase, b1, b2);
    m.Stamp(kSecondBaseToGround, 0.0, b2, g, b2, g, nullptr, gnd);
    // With 5 V at the input and the first base at 1.4 V, 3.6 V across 2700 ohms feeds about 1.3 mA
    // into the base.
    m.Stamp(kInputResistor, 0.0, a, b1, a, b1, in, nullptr);
}

void C2803A::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double vb1 = s.At(baseNode), vb2 = s.At(baseNode + 1u);
    const double vo = s.At(NodeOf(GetTerminal(kOutput)));
    // Each difference is the controlling voltage of the matching junction in Stamp, base first.
    firstBaseEmitter.FindTransition(earliest, fraction, vb1 - vb2);
    firstBaseCollector.FindTransition(earliest, fraction, vb1 - vo);
    secondBaseEmitter.FindTransition(earliest, fraction, vb2 - s.At(NodeOf(GetTerminal(kGnd))));
    secondBaseCollector.FindTransition(earliest, fraction, vb2 - vo);
}

void C2803A::AfterSolve() {
    // The limits are checked before the base class runs, so it already sees a part destroyed in
    // this step.
    if (GetTerminalCount() >= 3 && !Indestructible(*this)) {
        const NodeSolution s = circuit ? circuit->GetSolution() : NodeSolution{};
        const double g = s.At(NodeOf(GetTerminal(kGnd)));
        const double o = s.At(NodeOf(GetTerminal(kOutput)));
        // Every limit is measured from the chip's own ground.
        if (Connected(GetTerminal(kGnd))) CheckPeak(*this, std::fabs(o - g), vceRating);
        CheckPeak(*this, std::fabs(o - s.At(baseNode)), vcbRating);
        // Signed, unlike the checks above: an input below ground does not count towards the limit.
        CheckPeak(*this, s.At(NodeOf(GetTerminal(kInput))) - g, maxInput);
    }
    CComponent::AfterSolve();
    RebaseJunctions({&firstBaseEmitter, &firstBaseCollector, &secondBaseEmitter, &secondBaseCollector});
}

std::string& C2803A::GetXmlClassName(std::string& out) { return out = "legacy-darlington-driver"; }

// --- C293 ---

C293::C293() {
    ApplyClassTraits(*this, {"C293", 0xF, false, kRatings293});
    // Entries 0 and 1 are the upper transistors of outputs 0 and 1, entries 2 and 3 the lower
    // ones; the internal nodes follow the same order.
    for (int k = 0; k < 4; ++k) {
        StartJunction(baseEmitter[static_cast<size_t>(k)], kJunctionKnee);
        StartJunction(baseCollector[static_cast<size_t>(k)], kJunctionKnee);
    }
}

void C293::LoadRatings(int stringId) {
    CComponent::LoadRatings(stringId);
    const std::string text = LoadStringResource(stringId);
    ParseRating(text, "Vce", vceRating);
    ParseRating(text, "Vcb", vcbRating);
    ParseRating(text, "MaxVcc1", logicSupplyLimit);
    ParseRating(text, "MaxVcc2", motorSupplyLimit);
}

void C293::CountInternalNodes(uint16_t* counter) {
    // Claims four nodes: with the counter at 20, output 1 has its upper base at 21 and its lower
    // base at 23.
    baseNode = *counter;
    *counter = static_cast<uint16_t>(*counter + 4);
}

void C293::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 7) return;
    CTerminal* vcc = GetTerminal(kVcc);
    CTerminal* gnd = GetTerminal(kGnd);
    // Without enable or either supply connection the transistors are still stamped, but no base
    // gets drive current, so neither side is turned on.
    const bool enabled = GetTerminal(kEnable)->Value() > InputThreshold(*this) && Connected(vcc) && Connected(gnd);
    for (int i = 0; i < 2; ++i) {
        CTerminal* out = Output(i);
        const unsigned upper = baseNode + static_cast<unsigned>(i);
        const unsigned lower = baseNode + 2u + static_cast<unsigned>(i);
        const size_t u = static_cast<size_t>(i), l = static_cast<size_t>(2 + i);
        StampNodeTransistor(m, vcc->node, upper, out->node, baseEmitter[u], baseCollector[u], vcc, out);
        StampNodeTransistor(m, out->node, lower, gnd->node, baseEmitter[l], baseCollector[l], out, gnd);
        if (enabled) {
            // Just one base of each pair is driven, so the supply and ground transistors of an
            // output are not turned on together.
            const unsigned x = drive[i] ? upper : lower;
            // With slope 0 this is a constant current from ground into the chosen base, whatever
            // the voltage between them.
            m.Stamp(0.0, kBaseDrive, gnd->node, x, gnd->node, x, nullptr, nullptr);
        }
    }
}

void C293::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 7) return;
    const double v = s.At(NodeOf(GetTerminal(kVcc)));
    const double gn = s.At(NodeOf(GetTerminal(kGnd)));
    for (int i = 0; i < 2; ++i) {
        const double out = s.At(NodeOf(Output(i)));
        const double vu = s.At(baseNode + static_cast<unsigned>(i));
        const double vl = s.At(baseNode + 2u + static_cast<unsigned>(i));
        const size_t u = static_cast<size_t>(i), l = static_cast<size_t>(2 + i);
        baseEmitter[u].FindTransition(earliest, fraction, vu - out);
        baseCollector[u].FindTransition(earliest, fraction, vu - v);
        baseEmitter[l].FindTransition(earliest, fraction, vl - gn);
        baseCollector[l].FindTransition(earliest, fraction, vl - out);
    }
}

void C293::AfterSolve() {
    if (GetTerminalCount() < 7) {
        // The base class still needs its step; the junctions and the drive stay as they were.
        CComponent::AfterSolve();
        return;
    }
    if (!Indestructible(*this)) {
        const NodeSolution s = circuit ? circuit->GetSolution() : NodeSolution{};
        auto at = [&](int pin) { return s.At(NodeOf(GetTerminal(pin))); };
        // Every limit is measured from the chip's own ground.
        const double gn = at(kGnd);
        for (int i = 0; i < 2; ++i) {
            CheckPeak(*this, at(kVcc) - gn, motorSupplyLimit);
            CheckPeak(*this, at(kInput1) - gn, logicSupplyLimit);
            CheckPeak(*this, at(kInput2) - gn, logicSupplyLimit);
            CheckPeak(*this, at(kEnable) - gn, logicSupplyLimit);
            const double out = s.At(NodeOf(Output(i)));
            CheckPeak(*this, std::fabs(out - gn), vceRating);
            // Taken at the lower transistor, whose collector is the output.
            CheckPeak(*this, std::fabs(out - s.At(baseNode + 2u + static_cast<unsigned>(i))), vcbRating);
        }
    }
    // Done for a destroyed part too; only the drive update below is skipped for it.
    for (size_t k = 0; k < 4; ++k) RebaseJunctions({&baseEmitter[k], &baseCollector[k]});
    CComponent::AfterSolve();
    if (IsDestroyed()) return;
    const double threshold = InputThreshold(*this);
    const bool enabled = GetTerminal(kEnable)->Value() > threshold;
    // The inputs are sampled after the solve and act from the next stamp on. With enable and input
    // 1 high and input 2 low this gives {1, 0}: output 0 is driven up and output 1 down. When
    // disabled both are 0, which does not pull the outputs low, since Stamp then drives no base.
    const int next[2] = {enabled && GetTerminal(kInput1)->Value() > threshold ? 1 : 0,
                         enabled && GetTerminal(kInput2)->Value() > threshold ? 1 : 0};
    // Compared before drive is overwritten, so that only a real change marks the recording.
    if (next[0] != drive[0] || next[1] != drive[1]) MarkRecordingChanged(circuit);
    drive[0] = next[0];
    drive[1] = next[1];
}

std::string& C293::GetXmlClassName(std::string& out) { return out = "half-h-driver"; }
