/*
 * Models two kinds of lamp and a seven-segment display for the circuit solver. Stamp adds a part's
 * currents to the matrix, FindNextEvent looks for the point where a piecewise-linear model changes
 * segment, and AfterSolve turns the accepted voltages into light and a picture. The lamps pass
 * their result to linked panel copies of the same class. The display keeps its eight segments in
 * an array and lends them its own terminals, so they must be bound again whenever those terminals
 * change.
 */
#include "components/electronic/lamps.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/junctions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "graphics/visual/visual.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CBulb, CComponent, 2)
IMPLEMENT_SERIAL(CFilament, CComponent, 4)
IMPLEMENT_SERIAL(CSevenSegmentLED, CDiode, 1)
IMPLEMENT_SERIAL(CSevenSegmentDisplay, CComponent, 1)

namespace {

constexpr double kBulbConductance = 0.01;  // 100 ohms
constexpr uint32_t kProbeVoltageCurrentPower = 0x403;
constexpr int kDescribeWithPower = 1;
constexpr int kLightSource = 2;
constexpr uint16_t kKindPower = 5;
// The pictorial filament lamp is a low-voltage lamp: its brightness reads
// the voltage scaled up, and its current is scaled for that.
constexpr double kPictorialVoltageScale = 3.428;
constexpr double kPictorialCurrentPerWatt = 0.042626;
constexpr double kCurrentPerWatt = 0.0063239;
constexpr int kTopStep = 10;

// Guards the electrical methods of both lamps: a lamp without two usable terminals adds nothing
// and shows nothing new.
bool TwoTerminals(const CComponent& c) { return c.GetTerminalCount() >= 2 && c.GetTerminal(0) && c.GetTerminal(1); }

// Light value and brightness step from the lamp's voltage: light
// (d^2 - offset) x gain within 1 ... 1000 (0 below 1), step from the
// voltage above the first threshold, 0 below step 1 and 10 above 9.
void LampOutput(double d, double lightOffset, double lightGain, double stepScale, double stepOffset, int& step,
                double& light) {
    // The square makes the polarity irrelevant. For the bulb at 5 V this is (25 - 3) x 30 = 660,
    // and the step is (5 - 0.995) x 2 = 8.01, cut to 8.
    light = (d * d - lightOffset) * lightGain;
    // Written as a negated comparison so that a value that is not a number also becomes 0; the
    // step below is tested the same way.
    if (!(light >= 1.0)) light = 0.0;
    if (light > 1000.0) light = 1000.0;
    const double s = std::trunc((std::fabs(d) - stepOffset) * stepScale);
    if (!(s >= 1.0)) step = 0;
    else if (s > 9.0) step = kTopStep;
    else step = static_cast<int>(s);
}

// The lamp's state on itself and on every part linked to it (its panel
// copies), through the class's own operation.
template <class Lamp>
void ShowLampState(Lamp& lamp, int step, double light) {
    // Step and light are worked out once, on the lamp in the circuit, and the copies only receive
    // them. A linked part of another class is passed over.
    lamp.SetLampState(step, light);
    for (CPart* linked : lamp.GetLinks())
        if (auto* copy = dynamic_cast<Lamp*>(linked)) copy->SetLampState(step, light);
}

// The light value is stored on every call, since it can change within one brightness step; the
// picture is redrawn only when the step itself changes.
template <class Lamp>
void TakeLampState(Lamp& lamp, int step, double light) {
    lamp.light = light;
    const auto s = static_cast<uint16_t>(step);
    if (lamp.displayState != s) {
        lamp.displayState = s;
        lamp.Draw(DesignFlags(lamp.circuit));
    }
}

// A new lamp of the same class as a panel copy, with its default children,
// linked to the original.
template <class Lamp>
Lamp* NewLampCopy(Lamp& original, bool dropLabel) {
    auto* copy = new Lamp;
    // The form and the copy mark are set before the copy joins the circuit, so that whatever
    // attaching creates already sees them.
    if (original.IsPictorial()) copy->SetPictorial();
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(original.circuit);
    if (dropLabel) {
        // A panel copy shows the lamp only, without its power label.
        if (CPart* label = copy->firstChild) {
            // Taken out of the child list before it is deleted, so the list keeps no pointer to a
            // deleted part.
            copy->RemoveChild(label);
            delete label;
        }
    }
    LinkPartsByName(copy, &original);
    return copy;
}

}  // namespace

// --- CBulb ---

CBulb::CBulb() {
    ApplyClassTraits(*this, {"CBulb", 0x3, true, kRatingsBulb});
    isDummyArea = 1;
}

void CBulb::SetLampState(int step, double l) { TakeLampState(*this, step, l); }

void CBulb::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 1, CRect(-12, 0, 12, 24)); }

// A plain resistor: 10 V drives 0.1 A. The bulb has no segments to switch between, so it needs no
// event search.
void CBulb::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) m.AddConductance(kBulbConductance, GetTerminal(0), GetTerminal(1));
}

// The value is static so that the returned pointer stays valid after the call. Null is returned in
// the same case in which Stamp adds nothing.
const double* CBulb::KeptStampInput() {
    static const double conductance = kBulbConductance;
    return TwoTerminals(*this) ? &conductance : nullptr;
}

// The base step runs first because the lamp may be destroyed after it; a destroyed lamp gets no
// new light or picture here.
void CBulb::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    const double d = TerminalDifference(GetTerminal(0), GetTerminal(1));
    int step = 0;
    double l = 0.0;
    LampOutput(d, 3.0, 30.0, 2.0, 0.995, step, l);
    ShowLampState(*this, step, l);
}

void CBulb::ResetState() {
    light = 0.0;
    ResetDisplayState();
}

uint32_t CBulb::GetProbeQuantities(int, int) { return kProbeVoltageCurrentPower; }
int CBulb::LinkLightSource(CPart*) { return kLightSource; }
double CBulb::GetLightOutput() { return light; }

// The caller's string id is ignored and the lamp's own is passed on.
int CBulb::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    return CComponent::Describe(text, kDescribeWithPower, design, x, y);
}

CPart* CBulb::CreateBlockCopy() { return NewLampCopy(*this, false); }

std::string& CBulb::GetXmlClassName(std::string& out) { return out = "signal-lamp"; }

void CBulb::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CFilament ---

CFilament::CFilament() {
    ApplyClassTraits(*this, {"CFilament", 0x9, true, kRatingsFilament});
    // The line for 0 V.
    sqrtModel.m_input = 0.0;
    sqrtModel.SwitchState();
}

void CFilament::SetLampState(int step, double l) { TakeLampState(*this, step, l); }

// The label holds the power in watts that CurrentScale reads, so its starting value also sets how
// much current a new lamp draws.
void CFilament::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {IsPictorial() ? 1.0 : 10.0, 1.0, ' ', "W", kPlaceLeft, kKindPower});
}

void CFilament::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(-12, 0, 12, 24)); }

// The model's curve is the same for every lamp, and the power only scales its current: 10 W gives
// a factor of 0.063239, a pictorial lamp of 1 W gives 0.042626. A result that is not finite
// becomes 0, which keeps it out of the matrix.
double CFilament::CurrentScale() {
    const double watts = LabelValue(ValueLabelOf(*this));
    const double k = watts * (IsPictorial() ? kPictorialCurrentPerWatt : kCurrentPerWatt);
    return std::isfinite(k) ? k : 0.0;
}

void CFilament::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    const double k = CurrentScale();
    CTerminal* a = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    // Slope and intercept take the same factor, so the whole line is scaled and the voltages at
    // which the model changes segment stay where they are.
    m.AddBranch(k * sqrtModel.m_slope, k * sqrtModel.m_intercept, a, b, a, b);
}

// Uses the voltage in the solution being examined, not the terminals' own values, which belong to
// the last accepted step. No power factor is needed, because the model's input is a voltage.
void CFilament::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (!TwoTerminals(*this)) return;
    sqrtModel.FindTransition(earliest, fraction, NodeValue(s, GetTerminal(0)) - NodeValue(s, GetTerminal(1)));
}

void CFilament::AfterSolve() {
    CComponent::AfterSolve();
    // Done before the tests below, so the model is rebased after every accepted step, even for a
    // destroyed lamp.
    sqrtModel.BeginStep();
    if (IsDestroyed() || !TwoTerminals(*this)) return;
    double d = TerminalDifference(GetTerminal(0), GetTerminal(1));
    // Brings the low voltage onto the scale of the plain lamp: 3.5 V counts as 11.998 V, which
    // gives step 10 and a light value held at 1000.
    if (IsPictorial()) d *= kPictorialVoltageScale;
    int step = 0;
    double l = 0.0;
    // At 6 V the light is (36 - 8) x 7.4 = 207.2 and the step is 6 - 1.995 = 4.005, cut to 4.
    LampOutput(d, 8.0, 7.4, 1.0, 1.995, step, l);
    ShowLampState(*this, step, l);
}

void CFilament::ResetState() {
    light = 0.0;
    ResetDisplayState();
}

uint32_t CFilament::GetProbeQuantities(int, int) { return kProbeVoltageCurrentPower; }
int CFilament::LinkLightSource(CPart*) { return kLightSource; }
double CFilament::GetLightOutput() { return light; }

int CFilament::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    return CComponent::Describe(text, kDescribeWithPower, design, x, y);
}

CPart* CFilament::CreateBlockCopy() { return NewLampCopy(*this, true); }

std::string& CFilament::GetXmlClassName(std::string& out) {
    return out = XmlClassNameFor(*this, "filament-lamp", true);
}

void CFilament::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "power", ValueLabelOf(*this), 0); });
}

// --- CSevenSegmentLED ---

CSevenSegmentLED::CSevenSegmentLED() : CDiode("CSevenSegmentLED", 0x1, kRatingsSegment, kKnee) {
    // Two empty places, to be filled by BindTerminals once the display has terminals to lend.
    BorrowTerminals({nullptr, nullptr});
}

CSevenSegmentLED::~CSevenSegmentLED() {
    // The terminals are the display's: it frees and renumbers them.
    BorrowTerminals({});
}

// Position and size are relative to the display's top-left corner; DrawAt adds the corner. The
// kind is the number of the unlit picture, so the segment starts dark. The junction is put on its
// line for 0 V, with the input set before the switch that uses it.
void CSevenSegmentLED::Init(CPoint position, CSize size, CTerminal* anode, CTerminal* cathode, int kind,
                            CSevenSegmentDisplay* display) {
    bounds = CRect(position.x, position.y, position.x + size.cx, position.y + size.cy);
    baseImageKind = kind;
    displayState = static_cast<uint16_t>(kind);
    BindTerminals(anode, cathode);
    owner = display;
    model.m_knee = kKnee;
    model.m_input = 0.0;
    model.SwitchState();
    if (CVisual* v = GetVisual()) {
        v->SetOrientationMask(1);
        v->SetRotationKind(1);
    }
    LoadRatings(kRatingsSegment);
}

void CSevenSegmentLED::BindTerminals(CTerminal* anode, CTerminal* cathode) { BorrowTerminals({anode, cathode}); }

// Only the picture state is stored, without the base class's data, because the display rebuilds
// place, kind and terminals itself. Storing more here would change the file layout of every
// display.
void CSevenSegmentLED::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << displayState;
    else ar >> displayState;
}

// The dark picture is the kind, not 0, so the general reset would not do for a segment.
void CSevenSegmentLED::ResetDisplayState() { displayState = static_cast<uint16_t>(baseImageKind); }

// Checks one segment after an accepted step. The return value tells whether it was destroyed,
// `state` receives the picture to show, and `marker` receives the explosion mark if there is one;
// the caller then has to take the mark over.
bool CSevenSegmentLED::EvaluateSegment(CExplode*& marker, int& state) {
    bool exploded = false;
    CTerminal* anode = GetTerminal(0);
    CTerminal* cathode = GetTerminal(1);
    if (anode && cathode) {
        // The common cathode carries every segment's current: this
        // segment's check must not count the others'.
        const double saved = cathode->Current();
        cathode->SetCurrent(0.0);
        CComponent::AfterSolve();
        // Put back at once, since the next segment and the display still need the full cathode
        // current.
        cathode->SetCurrent(saved);
    }
    if (IsDestroyed()) {
        const CPoint origin = owner ? owner->bounds.TopLeft() : CPoint(0, 0);
        const int x = bounds.left + origin.x;
        const int y = bounds.top + origin.y;
        marker = dynamic_cast<CExplode*>(firstChild);
        if (marker) {
            RemoveChild(marker);
            // The mark will belong to the display, so its place is worked out from the display's
            // corner. With the display at (100, 100) and the segment at (20, 8), the box runs from
            // (92, 80) to (160, 148).
            marker->SetBounds(CRect(x - 28, y - 28, x + 40, y + 40));
        }
        exploded = true;
    }
    model.BeginStep();
    // Without both terminals the current counts as 0 and the segment stays dark.
    const double i = anode && cathode ? model.Evaluate(anode->Value() - cathode->Value()) : 0.0;
    // The lit picture lies three places after the dark one of the same kind. An exploded segment
    // is never shown lit.
    state = baseImageKind + (i >= kLitCurrent && !exploded ? 3 : 0);
    return exploded;
}

// Segments appear only while animation is on. The corner passed in is that of the display being
// drawn, since the bounds are relative to it.
void CSevenSegmentLED::DrawAt(uint32_t drawFlags, int x, int y) {
    if (!(drawFlags & kAnimation)) return;
    CVisual* v = GetVisual();
    if (!v) return;
    VisualDrawArgs args;
    args.destX = x + bounds.left;
    args.destY = y + bounds.top;
    args.frame = displayState;
    args.width = bounds.Width();
    args.height = bounds.Height();
    args.recolour = IsDestroyed() || (owner && owner->IsDestroyed()) ? 1 : 0;
    v->Draw(args);
}

// --- CSevenSegmentDisplay ---

namespace {

// One row per segment: where it lies in the display, which terminal feeds it and which shape it
// has. The row number is also the index in the segment array and the order in the file, so rows
// must not be rearranged.
struct SegmentPlace {
    CPoint position;
    CSize size;
    int anode;  // terminal index
    int kind;
};

// In the order the file stores them: a, b, c, d, e, f, g and the point.
// Terminal indices: g 0, f 1, e 2, d 3, v- 4, point 5, c 6, b 7, a 8.
constexpr SegmentPlace kSegmentPlaces[CSevenSegmentDisplay::kSegments] = {
    {{20, 8}, {12, 4}, 8, CSevenSegmentLED::kBarAcross},
    {{30, 12}, {6, 16}, 7, CSevenSegmentLED::kBar},
    {{27, 33}, {6, 16}, 6, CSevenSegmentLED::kBar},
    {{14, 50}, {12, 4}, 3, CSevenSegmentLED::kBarAcross},
    {{12, 33}, {6, 16}, 2, CSevenSegmentLED::kBar},
    {{15, 12}, {6, 16}, 1, CSevenSegmentLED::kBar},
    {{17, 29}, {12, 4}, 0, CSevenSegmentLED::kBarAcross},
    {{30, 50}, {6, 6}, 5, CSevenSegmentLED::kPoint},
};

}  // namespace

CSevenSegmentDisplay::CSevenSegmentDisplay() {
    SetVisual(ElectronicPictures("CSevenSegmentDisplay"));
    panelId = 1;
}

void CSevenSegmentDisplay::CreateDefaultChildren() {
    // The terminals have to exist first, because LayoutSegments ends by binding the segments to
    // them.
    CreateTerminals(0);
    LayoutSegments();
}

// Segment 0, for example, takes terminal 8 as its anode, and all eight share the cathode. A panel
// copy, or a display without exactly nine terminals, gets null for both, which removes any earlier
// binding.
void CSevenSegmentDisplay::BindSegments() {
    const bool own = !isBlockCopy && GetTerminalCount() == 9;
    for (int i = 0; i < kSegments; ++i) {
        const SegmentPlace& p = kSegmentPlaces[i];
        Segment(i).BindTerminals(own ? GetTerminal(p.anode) : nullptr, own ? GetTerminal(kCathode) : nullptr);
    }
}

// Init is given no terminals and clears the old ones; BindSegments must therefore come last. Init
// also sets each segment to its dark picture.
void CSevenSegmentDisplay::LayoutSegments() {
    SetCircuit(circuit);
    for (CSevenSegmentLED& s : segments) s.ResetState();
    for (int i = 0; i < kSegments; ++i) {
        const SegmentPlace& p = kSegmentPlaces[i];
        Segment(i).Init(p.position, p.size, nullptr, nullptr, p.kind, this);
    }
    BindSegments();
}

// The segments are held in an array, so the circuit is handed to them here along with the
// display's own.
void CSevenSegmentDisplay::SetCircuit(CCircuit* c) {
    CPartCircuit::SetCircuit(c);
    for (CSevenSegmentLED& s : segments) s.SetCircuit(c);
}

void CSevenSegmentDisplay::ResetDisplayState() {
    CComponent::ResetDisplayState();
    for (CSevenSegmentLED& s : segments) s.ResetDisplayState();
}

// Binds again after each pass, so the segments use the terminals as they stand then.
void CSevenSegmentDisplay::AfterLoad(CCircuit* c, int pass) {
    CComponent::AfterLoad(c, pass);
    BindSegments();
}

// Binding after the deletion leaves the segments with null instead of pointers to deleted
// terminals.
void CSevenSegmentDisplay::DeleteTerminals() {
    CComponent::DeleteTerminals();
    BindSegments();
}

void CSevenSegmentDisplay::Stamp(CMatrix& m) {
    if (GetTerminalCount() != 9) return;
    for (CSevenSegmentLED& s : segments) s.Stamp(m);
}

// The same two variables go through all segments, so they compete with each other and with the
// rest of the circuit for one next event.
void CSevenSegmentDisplay::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& sol) {
    if (GetTerminalCount() != 9) return;
    for (CSevenSegmentLED& s : segments) s.FindNextEvent(earliest, fraction, sol);
}

void CSevenSegmentDisplay::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() != 9) return;
    const uint32_t flags = DesignFlags(circuit);
    CExplode* marker = nullptr;
    bool exploded = false;
    // Stops at the first segment that explodes; the later ones are not evaluated in this step.
    for (int i = 0; i < kSegments && !IsDestroyed() && !exploded; ++i) {
        int state = 0;
        exploded = Segment(i).EvaluateSegment(marker, state);
        const auto s = static_cast<uint16_t>(state);
        // An unchanged segment is skipped for the copies too, so a copy is only touched when the
        // original changes.
        if (s == Segment(i).displayState) continue;
        Segment(i).displayState = s;
        Segment(i).DrawAt(flags, bounds.left, bounds.top);
        for (CPart* linked : GetLinks()) {
            auto* copy = dynamic_cast<CSevenSegmentDisplay*>(linked);
            if (!copy) continue;
            copy->Segment(i).displayState = s;
            copy->Segment(i).DrawAt(flags, copy->bounds.left, copy->bounds.top);
        }
    }
    if (exploded) {
        // Darkens the segments evaluated before the failure as well, so none stays lit on a
        // destroyed display.
        for (CSevenSegmentLED& s : segments) s.ResetDisplayState();
        // The segment's marker makes the whole display destroyed.
        if (marker) AddChild(marker);
        else Destroy(0.0, 0.0, kMsgPeakCurrent, 'A');
    }
}

// The body is drawn first and the segments on top. The suspended state is read from the circuit,
// not from the flags passed in, and then only the body appears.
void CSevenSegmentDisplay::Draw(uint32_t drawFlags) {
    CComponent::Draw(drawFlags);
    if (DesignFlags(circuit) & kEditSuspends) return;
    for (CSevenSegmentLED& s : segments) {
        if (IsDestroyed()) break;
        s.DrawAt(drawFlags, bounds.left, bounds.top);
    }
}

// Both outputs receive the cathode's voltage. When the cathode is missing or unconnected the
// method returns 0 and leaves them unchanged.
int CSevenSegmentDisplay::GetSupplyVoltage(double& positive, double& negative) {
    CTerminal* k = GetTerminal(kCathode);
    if (!k || !k->IsConnected()) return 0;
    positive = negative = k->Value();
    return 1;
}

void CSevenSegmentDisplay::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    // On loading, the layout must come before the segments are read: Init sets the dark picture
    // and would overwrite the states just loaded.
    if (ar.IsLoading()) LayoutSegments();
    for (CSevenSegmentLED& s : segments) s.Serialize(ar);
}

CPart* CSevenSegmentDisplay::CreateBlockCopy() {
    auto* copy = new CSevenSegmentDisplay;
    // Marked as a copy before it joins the circuit, because BindSegments tests this mark and
    // leaves a copy's segments without terminals; their pictures come from the original's
    // AfterSolve.
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(circuit);
    LinkPartsByName(copy, this);
    return copy;
}

std::string& CSevenSegmentDisplay::GetXmlClassName(std::string& out) { return out = "seven-segment-display"; }

void CSevenSegmentDisplay::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }
