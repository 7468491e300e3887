/*
 * Stamps the logic parts into the solver's matrix and carries their state from one accepted step
 * to the next. Stamp writes a part's present output, FindNextEvent offers the ramp models' next
 * transition to the solver, and AfterSolve takes over the accepted result: it rebases models,
 * flips the Schmitt hysteresis, advances the clock or shows a level. Gate models start on default
 * levels and take the design's in AfterLoad's pass 0 and in ResetState. Stamping and searching
 * read the same deciding inputs, thresholds and shifts, so a change to one needs the other changed
 * too.
 */
#include "components/electronic/logic_gates.h"

#include "components/electronic/ctrl_block.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/junctions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"

// The class name and the schema number (the last argument) go into the archive with MFC
// serialization, so both belong to the file format.
IMPLEMENT_SERIAL(CNAND, CComponent, 2)
IMPLEMENT_SERIAL(CNAND3, CNAND, 3)
IMPLEMENT_SERIAL(CNAND4, CNAND, 3)
IMPLEMENT_SERIAL(CAND, CNAND, 2)
IMPLEMENT_SERIAL(COR, CNAND, 2)
IMPLEMENT_SERIAL(CNOR, CNAND, 2)
IMPLEMENT_SERIAL(CInverter, CNAND, 2)
IMPLEMENT_SERIAL(CXOR, CComponent, 2)
IMPLEMENT_SERIAL(CSchmitt, CComponent, 3)
IMPLEMENT_SERIAL(CClock, CComponent, 3)
IMPLEMENT_SERIAL(CLogicIn, CComponent, 2)
IMPLEMENT_SERIAL(CLogicOut, CComponent, 3)

namespace {

constexpr uint32_t kLogicOrientations = 0xF;
// Bit k stands for input k, so 15 covers the four inputs of the widest gate, CNAND4; narrower
// gates use the same masks and are limited by their input count.
constexpr int kAllInputs = 15;
constexpr int kInputsTrueWhenHigh = 15;
constexpr int kInputsTrueWhenLow = 0;
constexpr int kKeySide = 3;  // the logic input's key sits on its left
// The schmitt inverter's switching span above its lower level.
constexpr double kSchmittSpan = 0.01;
// Files before this version word kept the indicator one unit lower.
constexpr uint16_t kIndicatorMovedVersion = 4;

void SetThresholdRamp(CTriState& model, const LogicLevels& levels) {
    model.SetLogicThresholdRamp(levels.inputThreshold, levels.highOutputCurrent);
}

void ReportLevelChange(CCircuit* circuit) { MarkRecordingChanged(circuit); }

}  // namespace

// --- The gate family ---

CNAND::CNAND() : CNAND("CNAND", 2, kInputsTrueWhenHigh, 0) {}

// The ramp starts on default levels because the part is not in a design yet; AfterLoad and
// ResetState replace them.
CNAND::CNAND(const char* pictureClass, int inputs, int inversion, int flag) {
    ApplyClassTraits(*this, {pictureClass, kLogicOrientations, false, kRatingsLogic});
    model.SetInputs(0, inputs, kAllInputs, inversion, flag);
    SetThresholdRamp(model, LogicLevels{});
}

CNAND3::CNAND3() : CNAND("CNAND3", 3, kInputsTrueWhenHigh, 0) {}
CNAND4::CNAND4() : CNAND("CNAND4", 4, kInputsTrueWhenHigh, 0) {}
CAND::CAND() : CNAND("CAND", 2, kInputsTrueWhenHigh, 1) {}
// By De Morgan, OR is the complement of "both inputs low": inputs 0 and 1 are not both low, so the
// condition fails and the complemented output is high. CNOR tests the same condition with flag 1,
// uncomplemented, and is high just for 0 and 0.
COR::COR() : CNAND("COR", 2, kInputsTrueWhenLow, 0) {}
CNOR::CNOR() : CNAND("CNOR", 2, kInputsTrueWhenLow, 1) {}
CInverter::CInverter() : CNAND("CInverter", 1, kInputsTrueWhenHigh, 0) {}

void CNAND::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) SetThresholdRamp(model, LogicLevelsOf(*this));
}

// The ramp is set from the threshold and the high output current here, while Stamp looks up the
// output conductance afresh; after a change of logic family this call brings the ramp into line.
void CNAND::ResetState() { SetThresholdRamp(model, LogicLevelsOf(*this)); }

void CNAND::Stamp(CMatrix& m) {
    const int n = GetTerminalCount();
    // The deciding input is used as a terminal index, so it is checked as well as the count; a
    // part without its full set of terminals stamps nothing.
    if (n < model.m_inputCount + 1 || model.m_deciding >= n) return;
    // The output is the last terminal whatever the number of inputs: 1 for the inverter, 2 for two
    // inputs, 4 for CNAND4.
    CTerminal* out = GetTerminal(n - 1);
    StampGate(m, model, GetTerminal(model.m_deciding), out);
    m.AddConductance(LogicLevelsOf(*this).outputConductance, out, nullptr);
}

void CNAND::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < model.m_inputCount + 1) return;
    // The model asks for node numbers by input index, which works because the inputs are the first
    // terminals, in order.
    model.FindInputTransitionBy(
        earliest, fraction, [this](int i) { return static_cast<unsigned>(GetTerminal(i)->GetNode()); }, s.values,
        LogicLevelsOf(*this).inputThreshold);
}

void CNAND::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(&model, 1);
}

void CNAND::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

std::string& CNAND::GetXmlClassName(std::string& out) { return out = XmlName(); }

void CNAND::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CXOR ---

CXOR::CXOR() {
    ApplyClassTraits(*this, {"CXOR", kLogicOrientations, false, kRatingsLogic});
    // Subtracting the NOR from the NAND gives, for inputs 00, 01 and 11, the currents 1 - 1 = 0, 1
    // - 0 = 1 and 0 - 0 = 0, in units of the high output current.
    models[0].SetInputs(0, 2, kAllInputs, kInputsTrueWhenHigh, 0);
    models[1].SetInputs(0, 2, kAllInputs, kInputsTrueWhenLow, 1);
    for (CLogic& m : models) SetThresholdRamp(m, LogicLevels{});
}

void CXOR::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) ResetState();
}

void CXOR::ResetState() {
    for (CLogic& m : models) SetThresholdRamp(m, LogicLevelsOf(*this));
}

void CXOR::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    CTerminal* out = GetTerminal(2);
    StampGate(m, models[0], GetTerminal(models[0].m_deciding), out);
    // The factor -1 subtracts the NOR. Each model has its own deciding input, so the two may
    // follow different terminals, but they share one output conductance; adding it per model would
    // halve the output voltage.
    StampGate(m, models[1], GetTerminal(models[1].m_deciding), out, -1.0);
    m.AddConductance(LogicLevelsOf(*this).outputConductance, out, nullptr);
}

void CXOR::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 3) return;
    const double T = LogicLevelsOf(*this).inputThreshold;
    auto node = [this](int i) { return static_cast<unsigned>(GetTerminal(i)->GetNode()); };
    // Both models work on the same earliest and fraction, so the second is weighed against what
    // the first found.
    for (CLogic& m : models) m.FindInputTransitionBy(earliest, fraction, node, s.values, T);
}

void CXOR::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(models, 2);
}

void CXOR::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

std::string& CXOR::GetXmlClassName(std::string& out) { return out = "xor"; }

void CXOR::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CSchmitt ---

CSchmitt::CSchmitt() {
    ApplyClassTraits(*this, {"CSchmitt", kLogicOrientations, false, kRatingsLogic});
    ResetState();
}

void CSchmitt::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass == 0) ResetState();
}

void CSchmitt::ResetState() {
    const LogicLevels& l = LogicLevelsOf(*this);
    // The current falls from its full value at the lower level to 0 at kSchmittSpan above it,
    // which makes the slope negative and the part an inverter.
    model.SetRamp(l.schmittLowerLevel, l.highOutputCurrent, l.schmittLowerLevel + kSchmittSpan, 0.0);
}

double CSchmitt::Shift() const { return hysteresis ? LogicLevelsOf(*this).schmittHysteresis : 0.0; }

void CSchmitt::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* out = GetTerminal(1);
    const double g = model.m_slope;
    // Shifting the input by s turns g * (v - s) + b into g * v + (b - g * s), so the hysteresis
    // changes only the constant term. With lower level L and hysteresis H, a high output starts to
    // fall at L + H and a low one is fully high again at L.
    m.AddBranch(g, model.m_intercept - g * Shift(), GetTerminal(0), nullptr, out, nullptr);
    m.AddConductance(LogicLevelsOf(*this).outputConductance, out, nullptr);
}

void CSchmitt::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (GetTerminalCount() < 2) return;
    // The same shift as in Stamp, or the transition would be sought at a voltage where the stamped
    // ramp has no corner.
    model.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(0)) - Shift());
}

void CSchmitt::AfterSolve() {
    CComponent::AfterSolve();
    RebaseModels(&model, 1);
    // State 0 is the high output and turns the shift on, state 1 the low output and turns it off;
    // on the ramp between them the old value stays. The change comes after the step, so the shift
    // holds still while a step is solved.
    if (model.m_state == 0) hysteresis = 1;
    else if (model.m_state == 1) hysteresis = 0;
}

void CSchmitt::Draw(uint32_t drawFlags) { DrawLogicSymbol(*this, drawFlags); }

std::string& CSchmitt::GetXmlClassName(std::string& out) { return out = "schmitt-inverter"; }

void CSchmitt::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CClock ---

CClock::CClock() { ApplyClassTraits(*this, {"CClock", kLogicOrientations, false, 0}); }

// The 5 must agree with the wrap in AfterSolve, which is written out separately.
int CClock::GetPeriodSteps(double& steps) {
    steps = 5.0;
    return 2;
}

void CClock::CreateDefaultChildren() { CreateTerminals(0); }

void CClock::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 1) return;
    const double supply = circuit ? circuit->GetLogicSupply() : 0.0;
    // Counts 0, 1 and 2 give 0 V, counts 3 and 4 the supply: three steps low, then two high.
    // Without a circuit the supply counts as 0.
    m.AddIdealSource(counter > 2 ? supply : 0.0, GetTerminal(0), nullptr);
}

void CClock::AfterSolve() {
    CComponent::AfterSolve();
    if (++counter >= 5) counter = 0;
    ReportLevelChange(circuit);
}

std::string& CClock::GetXmlClassName(std::string& out) { return out = "clock"; }

void CClock::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CLogicIn ---

CLogicIn::CLogicIn() {
    ApplyClassTraits(*this, {"CLogicIn", kLogicOrientations, true, 0});
    isDummyArea = 1;
}

// Children can be of other kinds, hence the cast on each; null when there is no key.
CLatchKey* CLogicIn::FindLatchKey() {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* key = dynamic_cast<CLatchKey*>(c)) return key;
    return nullptr;
}

void CLogicIn::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CLatchKey(kKeySide, this));
}

// The handle is ignored. The state is stored as the display state, which Stamp reads for the
// source voltage and ExportXml for the saved position.
void CLogicIn::SetControlState(CPart*, int state) {
    displayState = static_cast<uint16_t>(state);
    if (circuit) circuit->RunControl(CCircuit::kRunStopSounds);
}

void CLogicIn::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 1) return;
    const double supply = circuit ? circuit->GetLogicSupply() : 0.0;
    m.AddIdealSource(displayState ? supply : 0.0, GetTerminal(0), nullptr);
}

// The display state is the switch position itself, so clearing it would also change the terminal's
// voltage.
void CLogicIn::ResetDisplayState() {
    // The switch stays where the user put it.
}

// The panel gets a copy of the key, not of the whole input.
CPart* CLogicIn::CreateBlockCopy() { return CopyHandleForPanel(FindLatchKey()); }

int CLogicIn::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    return DescribeLogicTerminalPart(*this, text, stringId, design, x, y);
}

std::string& CLogicIn::GetXmlClassName(std::string& out) { return out = "latching-logic-input"; }

void CLogicIn::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        xml.WriteTextProperty(CXmlPropertyTag("state"), displayState ? "true" : "false");
    });
}

// --- CLogicOut ---

CLogicOut::CLogicOut() {
    ApplyClassTraits(*this, {"CLogicOut", kLogicOrientations, true, 0});
    isDummyArea = 1;
}

// With levels of 1.5 and 3.5 V, 3.5 gives 2, 2.0 gives 1 and exactly 1.5 gives 0. The high level
// is tested first.
int CLogicOut::LevelOf(double v, const LogicLevels& l) {
    if (v >= l.highInputLevel) return 2;
    if (v > l.lowInputLevel) return 1;
    return 0;
}

void CLogicOut::SetLevel(int level) {
    if (displayState == level) return;
    displayState = static_cast<uint16_t>(level);
    Draw(DesignFlags(circuit));
}

void CLogicOut::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    // Runs after the base class has read the bounds, and only on loading, so saving leaves the
    // position alone.
    if (ar.IsLoading() && Ctx().fileVersion < kIndicatorMovedVersion) bounds.OffsetRect(0, -1);
}

void CLogicOut::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 1) return;
    const int level = LevelOf(GetTerminal(0)->Value(), LogicLevelsOf(*this));
    SetLevel(level);
    // Links may hold other kinds of part, so each is checked before the cast. SetLevel does not
    // pass the level on, so parts linked to each other cannot loop.
    for (CPart* linked : GetLinks())
        if (linked->IsKindOf(RUNTIME_CLASS(CLogicOut))) static_cast<CLogicOut*>(linked)->SetLevel(level);
}

CPart* CLogicOut::CreateBlockCopy() {
    auto* copy = new CLogicOut;
    // Marked as a copy before it is attached, so that the attaching already sees it as one.
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(circuit);  // its default children
    LinkPartsByName(copy, this);
    // Lets the copy show the present level at once instead of waiting for the next solved step.
    copy->displayState = displayState;
    return copy;
}

int CLogicOut::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    return DescribeLogicTerminalPart(*this, text, stringId, design, x, y);
}

std::string& CLogicOut::GetXmlClassName(std::string& out) { return out = "logic-output"; }

void CLogicOut::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- Information texts ---

int DescribeLogicTerminalPart(CComponent& part, std::string& text, int stringId, CCircuit* design, int x, int y) {
    if (part.isBlockCopy) {
        text.clear();
        return DescribeThroughParent(&part, text, stringId, design ? design : part.circuit, x, y);
    }
    text = part.GetNumberTag();
    auto* block = dynamic_cast<CCtrlBlock*>(part.GetControlBlock());
    std::string name;
    // A panelId of 0 skips the name lookup. A part tagged 3 and named Run in its block reads "3 :
    // Run"; if no name is found, the tag stands alone.
    if (block && part.panelId != 0 && block->GetContentName(&part, name)) text += " : " + name;
    return 0;
}
