/*
 * Simulates mechanical contacts as shorts between terminals in the solver's matrix. A handle child
 * or a relay coil sets displayState, and the next Stamp turns that state into the shorts, so the
 * picture and the circuit share one field. Switches change state as soon as their handle reports
 * it, while push keys may hold a later change back until a step has been solved. Relays work
 * within the step cycle: PrepareStep sets up the coil, Stamp adds coil and contacts, FindNextEvent
 * looks for a transition inside the step, and AfterSolve moves the contact for the step that
 * follows.
 */
#include "components/electronic/contacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "graphics/visual/visual.h"

IMPLEMENT_SERIAL(CSPST, CComponent, 2)
IMPLEMENT_SERIAL(CSPDT, CSPST, 2)
IMPLEMENT_SERIAL(CDPST, CSPST, 2)
IMPLEMENT_SERIAL(CDPDT, CSPST, 2)
IMPLEMENT_SERIAL(CPushMake, CComponent, 2)
IMPLEMENT_SERIAL(CPushBreak, CPushMake, 2)
IMPLEMENT_SERIAL(CFloatSwitch, CComponent, 4)
IMPLEMENT_SERIAL(CRelaySPDT, CComponent, 2)
IMPLEMENT_SERIAL(CRelayDPDT, CRelaySPDT, 2)

namespace {

// Handle sides: below the switch, or above it for a pictorial switch.
constexpr int kSideBelow = 2;
constexpr int kSideAbove = 0;

// Draw flag that shows the float switch's level.
constexpr uint32_t kShowLevel = 0x80;
// The float switch's picture area above its tank.
constexpr int kFloatWidth = 24;
constexpr int kFloatHeight = 14;

// A short between two terminals of the array, where both exist.
void Join(CMatrix& m, CComponent& c, int a, int b) {
    // Only the upper bound is checked: a pair with a terminal the part lacks is skipped silently,
    // and the indices must not be negative.
    if (a < c.GetTerminalCount() && b < c.GetTerminalCount()) m.AddShort(c.GetTerminal(a), c.GetTerminal(b));
}

void WriteState(CXmlExporter& xml, CComponent& c) {
    xml.WriteTextProperty(CXmlPropertyTag("state"), c.displayState != 0 ? "true" : "false");
}

// The first handle of the lever family among the children.
CToggle* FirstHandle(CComponent& c) {
    // The search ends at the first terminal, so a handle that stands behind a terminal in the
    // child list is not found.
    for (CPart* p = c.firstChild; p && !p->IsTerminal(); p = p->next)
        if (auto* t = dynamic_cast<CToggle*>(p)) return t;
    return nullptr;
}

// A whole pictorial copy whose handle and contact take over the original's.
CPart* PictorialCopyWithHandle(CComponent& original) {
    CComponent* copy = MakePictorialPanelCopy(original);
    if (!copy) return nullptr;
    CToggle* mine = FirstHandle(*copy);
    CToggle* theirs = FirstHandle(original);
    // Both the handle's position and the contact's state are carried over; with only one of them
    // the copy would show a lever that disagrees with its contact.
    if (mine && theirs) mine->state = theirs->state;
    copy->displayState = original.displayState;
    return copy;
}

void NotifyAndStep(CCircuit* design) {
    if (design) design->RunControl(CCircuit::kRunStopSounds);
}

}  // namespace

// --- CSPST ---

CSPST::CSPST() { ApplyClassTraits(*this, {"CSPST", 0x9, true, kRatingsSwitch}); }

CToggle* CSPST::GetToggle() { return FirstHandle(*this); }

void CSPST::CreateDefaultChildren() {
    CreateTerminals(0);
    if (IsPictorial()) AddChild(new CToggle(kSideAbove, this, 1));
    else AddChild(new CToggle(kSideBelow, this, 0));
}

void CSPST::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(0, -4, 24, 4)); }

// The new state is stored before the run control is called, so that a step stamped from there on
// sees the moved contact. Which handle reported the change makes no difference.
void CSPST::SetControlState(CPart*, int state) {
    displayState = static_cast<uint16_t>(state);
    Redraw(DesignFlags(circuit));
    NotifyAndStep(circuit);
}

// A pictorial switch is copied whole, since its picture includes the switch body; otherwise the
// panel gets the handle alone.
CPart* CSPST::CreateBlockCopy() {
    if (IsPictorial()) return PictorialCopyWithHandle(*this);
    return CopyHandleForPanel(GetToggle());
}

// Only state 1 closes the contact; an open contact adds nothing to the matrix.
void CSPST::Stamp(CMatrix& m) {
    if (displayState == 1) Join(m, *this, 0, 1);
}

void CSPST::ResetDisplayState() {
    // The switch stays where the user put it.
}

std::string& CSPST::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "spst", true); }

void CSPST::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteState(xml, *this); });
}

// --- CSPDT ---

CSPDT::CSPDT() {
    // The CSPST constructor has already applied its traits, so only the picture and its variants
    // are replaced here.
    SetVisual(ElectronicPictures("CSPDT"));
    SetImageVariants(0xF);
}

void CSPDT::CreateDefaultChildren() { CSPST::CreateDefaultChildren(); }

void CSPDT::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 2, CRect(0, -12, 24, 12)); }

CPart* CSPDT::CreateBlockCopy() { return CSPST::CreateBlockCopy(); }

// One throw is connected in either state. The common terminal depends on the picture: on a
// pictorial switch it is terminal 1, joined to 0 when on and 2 when off; otherwise it is terminal
// 0, joined to 1 when on and 2 when off.
void CSPDT::Stamp(CMatrix& m) {
    const bool on = displayState == 1;
    if (IsPictorial()) Join(m, *this, 1, on ? 0 : 2);
    else Join(m, *this, 0, on ? 1 : 2);
}

std::string& CSPDT::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "spdt", true); }

// --- CDPST ---

CDPST::CDPST() {
    SetVisual(ElectronicPictures("CDPST"));
    SetImageVariants(0x9);
}

// One handle drives both poles, and it sits below whichever picture is used.
void CDPST::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CToggle(kSideBelow, this, 0));
}

void CDPST::Stamp(CMatrix& m) {
    if (displayState != 1) return;
    Join(m, *this, 0, 3);  // pole 1
    Join(m, *this, 1, 2);  // pole 2
}

std::string& CDPST::GetXmlClassName(std::string& out) { return out = "dpst"; }

// --- CDPDT ---

CDPDT::CDPDT() {
    SetVisual(ElectronicPictures("CDPDT"));
    SetImageVariants(0xF);
}

void CDPDT::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CToggle(kSideBelow, this, 0));
}

// Both poles follow the one displayState, so they change over in the same step: on joins 0-4 and
// 1-2, off joins 0-5 and 1-3.
void CDPDT::Stamp(CMatrix& m) {
    const bool on = displayState == 1;
    Join(m, *this, 0, on ? 4 : 5);  // pole 1 to its t2 or t3
    Join(m, *this, 1, on ? 2 : 3);  // pole 2 to its t2 or t3
}

std::string& CDPDT::GetXmlClassName(std::string& out) { return out = "dpdt"; }

// --- CPushMake ---

CPushMake::CPushMake() { ApplyClassTraits(*this, {"CPushMake", 0x9, true, kRatingsSwitch}); }

void CPushMake::CreateDefaultChildren() {
    CreateTerminals(0);
    if (IsPictorial()) AddChild(new CKey(kSideAbove, this, 1));
    else AddChild(new CKey(kSideBelow, this, 0));
}

void CPushMake::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(0, -7, 24, 5)); }

// Keeps a quick tap from being lost between two steps. A press with nothing pending sets
// displayState to 1 at once; a release arriving before the step is solved only replaces
// pendingKey_ with 0, so that step still sees the contact pressed and AfterSolve then applies the
// release. Just the latest change is kept: press, release, press within one step ends as a single
// press.
void CPushMake::SetControlState(CPart*, int state) {
    const uint16_t previous = pendingKey_;
    pendingKey_ = static_cast<uint16_t>(state);
    // With nothing pending the key acts at once; otherwise the step that
    // is under way is accepted with the earlier key first.
    if (previous != kNothingPending) return;
    displayState = static_cast<uint16_t>(state);
    Redraw(DesignFlags(circuit));
    NotifyAndStep(circuit);
}

CPart* CPushMake::CreateBlockCopy() {
    if (IsPictorial()) return PictorialCopyWithHandle(*this);
    return CopyHandleForPanel(FirstHandle(*this));
}

void CPushMake::Stamp(CMatrix& m) {
    if (IsClosed()) Join(m, *this, 0, 1);
}

// Applies the key change that came in during the step; the contact it moves is stamped from the
// next step on. Clearing pendingKey_ lets the next key event act at once again, even when the
// pending state was already the displayed one.
void CPushMake::AfterSolve() {
    CComponent::AfterSolve();
    if (pendingKey_ == kNothingPending) return;
    if (pendingKey_ != displayState) {
        displayState = pendingKey_;
        Redraw(DesignFlags(circuit));
        RequestScopeRedraw(circuit);
    }
    pendingKey_ = kNothingPending;
}

void CPushMake::ResetDisplayState() {
    // The key's contact stays as it is.
}

std::string& CPushMake::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "pushmake", true); }

void CPushMake::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteState(xml, *this); });
}

// --- CPushBreak ---

CPushBreak::CPushBreak() {
    SetVisual(ElectronicPictures("CPushBreak"));
    SetImageVariants(0x9);
}

void CPushBreak::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CKey(kSideBelow, this, 0));
}

void CPushBreak::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(4, -4, 28, 6)); }

std::string& CPushBreak::GetXmlClassName(std::string& out) { return out = "pushbreak"; }

// --- CFloatSwitch ---

CFloatSwitch::CFloatSwitch() { ApplyClassTraits(*this, {"CFloatSwitch", 0x1, true, kRatingsFloatSwitch}); }

void CFloatSwitch::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CWaterLevel(0, 8, this));
    // The tank below belongs to the handle.
    bounds.bottom -= kFloatHeight;
}

// The state is stored even when nothing is drawn, as without a circuit or during explosionHold, so
// Stamp still follows the water.
void CFloatSwitch::SetControlState(CPart*, int state) {
    displayState = static_cast<uint16_t>(state);
    RequestStep(circuit);
    if (circuit && !circuit->explosionHold) Draw(DesignFlags(circuit));
}

void CFloatSwitch::Draw(uint32_t drawFlags) {
    if (CVisual* v = GetVisual()) {
        VisualDrawArgs args;
        args.destX = bounds.left;
        args.destY = bounds.top;
        args.frame = 0;
        // Without the level flag the first frame is shown. With it the level picks the frame,
        // limited to the last one: level 9 of an 8-frame picture shows frame 7.
        if (drawFlags & kShowLevel) args.frame = std::min<int>(displayState, v->GetFrameCount() - 1);
        args.width = kFloatWidth;
        args.height = kFloatHeight;
        args.recolour = IsDestroyed() ? 1 : 0;
        v->Draw(args);
    }
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

CPart* CFloatSwitch::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

// The comparison is strict: at kClosedAbove itself the contact is still open.
void CFloatSwitch::Stamp(CMatrix& m) {
    if (displayState > kClosedAbove) Join(m, *this, 0, 1);
}

void CFloatSwitch::ResetDisplayState() {
    // The contact follows the water, not the run.
}

std::string& CFloatSwitch::GetXmlClassName(std::string& out) { return out = "floatswitch"; }

void CFloatSwitch::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteState(xml, *this);
        // The handle counts downwards from the top, so state 0 is written as kHighestLevel and
        // state kHighestLevel as 0. Without a handle the property is left out.
        if (CToggle* level = SliderHandleOf(*this)) WriteNumberPropertyOf(xml, "level", kHighestLevel - level->state);
    });
}

// --- CRelaySPDT ---

CRelaySPDT::CRelaySPDT() { ApplyClassTraits(*this, {"CRelaySPDT", 0xF, false, kRatingsRelay}); }

// A missing circuit and a rate that is zero, negative, infinite or not a number all reach the coil
// as rate 0.
void CRelaySPDT::PrepareStep() {
    const double r = circuit ? circuit->sampleRate : 0.0;
    coil_.Prepare(kCoilInductance, std::isfinite(r) && r > 0.0 ? r : 0.0, false);
}

// The coil enters the matrix as a conductance with a current source, both taken from coil_ as
// PrepareStep and the last accepted step left them. The leak is added here only, so it is no part
// of the current UpdateContact compares with its thresholds.
void CRelaySPDT::StampCoil(CMatrix& m) {
    const int a = CoilTerminal();
    if (a + 1 >= GetTerminalCount()) return;
    CTerminal* t1 = GetTerminal(a);
    CTerminal* t2 = GetTerminal(a + 1);
    m.AddBranch(coil_.GetConductance() + kCoilLeak, coil_.GetSourceCurrent(), t1, t2, t1, t2);
}

// The contacts use terminals 0, 3 and 4: the common 0 goes to 3 when pulled in and to 4 when
// released.
void CRelaySPDT::Stamp(CMatrix& m) {
    StampCoil(m);
    Join(m, *this, 0, displayState == 1 ? 3 : 4);
}

// Reads the coil voltage from the solution passed in, not from the terminals' values as AfterSolve
// does, because the step may still be cut at an event.
void CRelaySPDT::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) {
    const int a = CoilTerminal();
    if (a + 1 >= GetTerminalCount()) return;
    const double v = solution.At(GetTerminal(a)->GetNode()) - solution.At(GetTerminal(a + 1)->GetNode());
    coil_.FindTransition(earliest, fraction, v);
}

void CRelaySPDT::AfterSolve() {
    CComponent::AfterSolve();
    const int a = CoilTerminal();
    // A destroyed relay keeps its last contact position, and its coil is no longer advanced.
    if (IsDestroyed() || a + 1 >= GetTerminalCount()) return;
    UpdateContact(GetTerminal(a)->Value() - GetTerminal(a + 1)->Value());
}

// Accept moves the coil's state on by one step, so this must run once per solved step. The sign of
// the current is dropped, so the coil works in either polarity. A contact change sets
// pendingRedraw_, and the following call draws it and passes it to the linked copies.
void CRelaySPDT::UpdateContact(double coilVoltage) {
    const double i = std::fabs(coil_.Accept(coilVoltage));
    const uint16_t s = displayState;
    // The picture shows the contact of the step before.
    if (pendingRedraw_) {
        SetContactState(circuit, s);
        const std::vector<CPart*> linked = GetLinks();
        for (CPart* p : linked)
            if (auto* copy = dynamic_cast<CRelaySPDT*>(p)) copy->SetContactState(circuit, s);
    }
    // The two thresholds give hysteresis: a current above kDropOut but not above kPullIn holds a
    // pulled-in contact at 1 and leaves a released one at 0, which stops it chattering around a
    // single limit.
    const uint16_t next = (s == 1 ? i > kDropOut : i > kPullIn) ? 1 : 0;
    pendingRedraw_ = next != s;
    displayState = next;
    RequestScopeRedraw(circuit);
}

// Draws with the flags of the design passed in, so linked copies are drawn with those of the relay
// that drives them.
void CRelaySPDT::SetContactState(CCircuit* design, int state) {
    displayState = static_cast<uint16_t>(state);
    Draw(DesignFlags(design));
}

// Clears the coil but not the contact: a relay left pulled in starts the next run at state 1 and
// releases in the first UpdateContact whose current is not above kDropOut.
void CRelaySPDT::ResetState() {
    coil_.Reset();
    pendingRedraw_ = 0;
    ResetDisplayState();
}

void CRelaySPDT::ResetDisplayState() {
    // The contact stays where the coil left it.
}

std::string& CRelaySPDT::GetXmlClassName(std::string& out) { return out = "spdt-relay"; }

void CRelaySPDT::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CRelayDPDT ---

CRelayDPDT::CRelayDPDT() {
    SetVisual(ElectronicPictures("CRelayDPDT"));
    SetImageVariants(0xF);
}

// Uses the inherited coil and its one displayState, so both poles switch together: pulled in joins
// 0-6 and 1-4, released joins 0-7 and 1-5.
void CRelayDPDT::Stamp(CMatrix& m) {
    StampCoil(m);
    const bool on = displayState == 1;
    Join(m, *this, 1, on ? 4 : 5);  // pole 2
    Join(m, *this, 0, on ? 6 : 7);  // pole 1
}

std::string& CRelayDPDT::GetXmlClassName(std::string& out) { return out = "dpdt-relay"; }
