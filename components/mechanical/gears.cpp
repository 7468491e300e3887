/*
 * Models and draws two-wheel gear drives on the shared mechanical network, one with meshing cogs
 * and one with a chain. In each step the base class readies the inertia and friction models,
 * stamps them on the two shaft nodes together with the ratio link, then takes the solved angles
 * back and picks the wheel pictures from them. Stamping reads what PrepareStep computed, and the
 * frames read what Accept stored, so that order has to hold. Knob drags work through a target
 * angle per wheel, which Stamp turns into a spring. The derived classes supply the layout, ratio,
 * knobs and drawing.
 */
#include "components/mechanical/gears.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/part_view.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"

IMPLEMENT_SERIAL(CTwoCogs, CMechComp, 4)
IMPLEMENT_SERIAL(CChain, CMechComp, 4)

namespace {
constexpr int kElementKindSource = 5;
constexpr int kTwoCogsCommand = 33921;
constexpr int kChainCommand = 33910;
// The position in this array is also the row in the page's lists: InitPropertyPage fills the rows
// in this order and DoPropertyExchange exchanges the row, not the count. Index 0, 8 teeth, is the
// fallback for a bad row.
constexpr int kTeethChoices[] = {8, 16, 24, 40};

// Gives 0 for a null circuit and for a rate that is zero, negative, infinite or not a number, so
// the models see either a usable rate or exactly 0.
double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }

// Grows with the fourth power of the tooth count: 8 teeth give 1.12e-9, 16 give 16 times that
// (1.792e-8), and 40 give 625 times that (7e-7).
double WheelInertia(int teeth) {
    const double q = teeth / 8.0;
    return q * q * q * q * 1.12e-9;
}

bool IsToothChoice(int n) { return std::find(std::begin(kTeethChoices), std::end(kTeethChoices), n) != std::end(kTeethChoices); }

// The chain picture's axle distances of the two sprockets by chain frame.
constexpr int kChainAxle8[16] = {14, 14, 14, 13, 12, 9, 9, 9, 9, 9, 9, 9, 12, 12, 14, 14};
// Both tables are indexed by the chain frame, so each needs an entry for every frame from 0 to 15.
constexpr int kChainAxle24[16] = {37, 37, 37, 36, 36, 35, 36, 35, 36, 35, 36, 36, 36, 37, 37, 37};
}  // namespace

// --- CGearDrive ---

CGearDrive::CGearDrive() {
    inertia1.SetMass(1.0);
    inertia2.SetMass(1.0);
    // The qualified call is deliberate: the derived part does not exist yet during this
    // constructor, so an override could not run. CChain therefore sets its masses again in its own
    // constructor.
    CGearDrive::ResetState();
}

// Searches the child list for the knob whose knobId equals the wheel index, 0 or 1. The result is
// null while no knobs exist, as during construction, so callers test it.
CRotateKnob* CGearDrive::Knob(int wheel) const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* k = KindOf<CRotateKnob>(c))
            if (k->knobId == wheel) return k;
    return nullptr;
}

void CGearDrive::DeleteKnobs() { DeleteRotateKnobs(*this); }

// Partners are the two ends of one shaft, the same pairs that Stamp shorts together. The link is
// set in both directions, and nothing is paired unless all four terminals exist.
void CGearDrive::PairTerminals() {
    CMechTerm* t[4] = {MechTerminal(0), MechTerminal(1), MechTerminal(2), MechTerminal(3)};
    if (!t[0] || !t[1] || !t[2] || !t[3]) return;
    t[0]->SetPartner(t[3]);
    t[3]->SetPartner(t[0]);
    t[1]->SetPartner(t[2]);
    t[2]->SetPartner(t[1]);
}

// The friction coefficients are set before Init. Both drags end here as well, so a knob held
// during a reset no longer pulls on its wheel.
void CGearDrive::ResetState() {
    CMechComp::ResetState();
    friction1.SetCoefficient(kFriction);
    friction2.SetCoefficient(kFriction);
    trapezoidal = 0;
    inertia1.Init();
    inertia2.Init();
    friction1.Init();
    friction2.Init();
    cog1.RestoreRest();
    cog2.RestoreRest();
    drag1 = drag2 = 0;
    ResetDisplayState();
}

void CGearDrive::ResetDisplayState() {
    inertia1.Rebase();
    inertia2.Rebase();
    friction1.Rebase();
    friction2.Rebase();
    for (int wheel = 0; wheel < 2; ++wheel)
        if (CRotateKnob* k = Knob(wheel)) k->state = 0;
}

int CGearDrive::GetElementKind() { return kElementKindSource; }

void CGearDrive::PrepareStep() {
    const double r = Rate(circuit);
    inertia1.Prepare(r, trapezoidal);
    inertia2.Prepare(r, trapezoidal);
    friction1.Prepare(r, trapezoidal);
    friction2.Prepare(r, trapezoidal);
}

// The wheel models sit on nodes 2 and 3 only; nodes 0 and 1 are tied to them by shorts, so a load
// on either end of a shaft acts on the same wheel. If any terminal is missing, nothing is stamped.
void CGearDrive::Stamp(CMatrix& m) {
    CTerminal* t0 = GetTerminal(0);
    CTerminal* t1 = GetTerminal(1);
    CTerminal* t2 = GetTerminal(2);
    CTerminal* t3 = GetTerminal(3);
    if (!t0 || !t1 || !t2 || !t3) return;
    StampToReference(m, inertia1.GetConductance(), inertia1.GetSource(), t2);
    StampToReference(m, inertia2.GetConductance(), inertia2.GetSource(), t3);
    // The order of the nodes matters: Ratio() is the angle of node 2 per angle of node 3. For an
    // 8:24 cog pair it is -3, so a quarter turn of wheel 2 turns wheel 1 three quarters the other
    // way.
    m.AddRatioLink(Ratio(), t3, t2);
    m.AddShort(t0, t3);
    m.AddShort(t1, t2);
    StampToReference(m, friction1.GetConductance(), friction1.GetSource(), t2);
    StampToReference(m, friction2.GetConductance(), friction2.GetSource(), t3);
    // The target begins as a position from GetPosition, so the model's offset is taken off to
    // express it in the node's own angle.
    if (drag1) StampDragSpring(m, t2, target1 - inertia1.offset);
    if (drag2) StampDragSpring(m, t3, target2 - inertia2.offset);
}

// The solved angles must reach the models before the frames are updated, since the frames come
// from the new positions and speeds. A missing terminal counts as angle 0.
void CGearDrive::AfterSolve() {
    CMechComp::AfterSolve();
    MarkRecordingChanged(circuit);
    const double r = Rate(circuit);
    CTerminal* t2 = GetTerminal(2);
    CTerminal* t3 = GetTerminal(3);
    const double a1 = t2 ? t2->Value() : 0.0;
    const double a2 = t3 ? t3->Value() : 0.0;
    inertia1.Accept(a1, r, trapezoidal);
    inertia2.Accept(a2, r, trapezoidal);
    friction1.Accept(a1);
    friction2.Accept(a2);
    cog1.UpdateFrame(inertia1.GetPosition(), 0.0, inertia1.GetVelocity(), r);
    cog2.UpdateFrame(inertia2.GetPosition(), SecondPhase(), inertia2.GetVelocity(), r);
    DrawMechanism(DesignFlags(circuit));
}

// Phase 0 starts a drag with the target at the wheel's present angle, so the spring does not jerk
// it; phase 1 adds each movement, skipping values that are not finite; any other phase lets go. An
// id other than 1 means wheel 1, index 0.
void CGearDrive::AccumulateInertia(CCircuit*, int phase, int id, double amount, int) {
    const int wheel = id == 1 ? 1 : 0;
    int32_t& drag = wheel == 0 ? drag1 : drag2;
    double& target = wheel == 0 ? target1 : target2;
    switch (phase) {
        case 0:
            drag = 1;
            target = AngleOf(wheel);
            break;
        case 1:
            if (std::isfinite(amount)) target += amount;
            break;
        default: drag = 0; break;
    }
}

// Halfway between the right edge of the first wheel's picture and the left edge of the second's,
// which relies on wheel 1 being laid out on the left.
int CGearDrive::SplitX() const { return (cog1.PictureRect().right + cog2.PictureRect().left) / 2; }

int CGearDrive::WheelAt(int x) const { return x - bounds.left < SplitX() ? 0 : 1; }

// The four bits 0x20, 0x40, 0x80 and 0x100 that GetProbeValue answers; a quantity added there
// needs its bit here.
uint32_t CGearDrive::GetProbeQuantities(int, int) { return 0x1E0; }

// Only x decides which wheel is measured. The 0x100 case is the kinetic energy of that wheel
// alone, half its inertia times its speed squared.
double CGearDrive::GetProbeValue(uint32_t quantity, int x, int) {
    CMomentOfInertia& j = Inertia(WheelAt(x));
    const double w = j.GetVelocity();
    switch (quantity) {
        case 0x20: return j.GetPosition();
        case 0x40: return w;
        case 0x80: return j.GetAcceleration();
        case 0x100: return j.GetMass() * w * w / 2.0;
        default: return 0.0;
    }
}

CRect CGearDrive::GetAttachRect(CRect& out, int x, int) {
    out = bounds;
    const int cut = bounds.left + SplitX();
    if (WheelAt(x) == 0) out.right = cut;
    else out.left = cut;
    return out;
}

bool CGearDrive::AcceptsProbeAt(int, int) { return true; }
bool CGearDrive::HasInfoAt(int, int) { return true; }

// Well inside a wheel's picture the text gives speed and angle, elsewhere the speed only. The
// inner rectangles are tried first, wheel 1 before wheel 2.
int CGearDrive::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    const CPoint p(x - bounds.left, y - bounds.top);
    for (int wheel = 0; wheel < 2; ++wheel) {
        CRect inner = Wheel(wheel).PictureRect();
        inner.InflateRect(-8, -8);
        if (inner.PtInRect(p)) {
            const double w = VelocityOf(wheel);
            text = FormatMechSpeed(w, kWireRotation, design) + ", " +
                   FormatMechPosition(AngleOf(wheel), kWireRotation, design);
            return GetMotionCode(w, kWireRotation);
        }
    }
    const CRect& first = cog1.PictureRect();
    // The split runs along a line of constant x + y because the shafts are drawn that way (80 and
    // 176 in the chain's drawing). A vertical cut would cross a shaft and could report the wrong
    // wheel along it.
    const int wheel = p.y + p.x >= (first.top + first.bottom) / 2 + SplitX() ? 1 : 0;
    const double w = VelocityOf(wheel);
    text = FormatMechSpeed(w, kWireRotation, design);
    return GetMotionCode(w, kWireRotation);
}

void CGearDrive::Draw(uint32_t flags) {
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) mt->SetOwnerSelected(selected);
    DrawMechanism(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

// A handle follows its wheel even when it is not drawn. Starting a drag on one wheel shows both
// handles, whatever the speed, so the held one does not vanish when its wheel spins fast.
void CGearDrive::DrawKnobs(uint32_t flags) {
    const bool dragging = drag1 || drag2;
    for (int wheel = 0; wheel < 2; ++wheel) {
        CRotateKnob* knob = Knob(wheel);
        if (!knob) continue;
        const CPoint h = Wheel(wheel).HandlePosition();
        knob->MoveTo(h.x, h.y);
        const bool held = wheel == 0 ? drag1 : drag2;
        knob->state = static_cast<uint16_t>(held ? 1 : 0);
        if (Wheel(wheel).slow || dragging) knob->DrawHandle(flags, held);
    }
}

void CGearDrive::DrawTerminals(uint32_t flags, bool destroyed) {
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) mt->DrawLinkage(flags, destroyed, 0.0);
}

// The order of the fields is the stored format: inertias, cogs, then frictions. The drag state and
// the trapezoidal flag are not written here.
void CGearDrive::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    inertia1.Serialize(ar);
    inertia2.Serialize(ar);
    cog1.Serialize(ar);
    cog2.Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= 3) {
        // Older files end here and hold no knobs.
        ResetState();
        // Clearing first keeps a part from ending up with two pairs of knobs. CreateKnobs needs
        // the cogs and bounds, which have been read by now.
        DeleteKnobs();
        CreateKnobs();
        return;
    }
    friction1.Serialize(ar);
    friction2.Serialize(ar);
}

// --- CTwoCogs ---

CTwoCogs::CTwoCogs() { propertyPageId = kPageTwoCogs; }

// The pair is laid out here rather than in CreateDefaultChildren, and only when it has no
// terminals, so a part that already has its layout keeps its tooth counts.
int CTwoCogs::AttachToCircuit(CCircuit* design) {
    const int answer = CMechComp::AttachToCircuit(design);
    if (GetTerminalCount() == 0) Build(8, 8);
    return answer;
}

void CTwoCogs::CreateDefaultChildren() {}

// Wheel 1's angle per angle of wheel 2, negative because meshing wheels turn in opposite senses.
// With no teeth on wheel 1 it falls back to -1 instead of dividing by zero.
double CTwoCogs::Ratio() const { return cog1.Teeth() ? -static_cast<double>(cog2.Teeth()) / cog1.Teeth() : -1.0; }

// Half a tooth pitch, so that a tooth of wheel 2 meets a gap of wheel 1. Build sets the same phase
// at rest, and the two must agree or the picture would jump at the first step.
double CTwoCogs::SecondPhase() const { return cog2.Pitch() / 2.0; }

// Only these four pairs, smaller wheel first, have an override; 16:8 or 8:8 gives 0.
int CTwoCogs::AxleOverrideFor(int a, int b) {
    if (a == 8 && b == 16) return 33;
    if (a == 8 && b == 24) return 51;
    if (a == 8 && b == 40) return 83;
    if (a == 16 && b == 40) return 76;
    return 0;
}

// Adds terminals and knobs without removing old ones, so callers start with none or delete them
// first. The layout is made from a corner at (0, 0) and then moved as a whole.
void CTwoCogs::Build(int na, int nb) {
    if (!IsToothChoice(na)) na = 8;
    if (!IsToothChoice(nb)) nb = 8;
    cog1 = CCog();
    cog2 = CCog();
    cog1.SetTeeth(na);
    cog2.SetTeeth(nb);
    const int r1 = 2 * na, r2 = 2 * nb;
    const CSize s1 = cog1.PictureRect().Size(), s2 = cog2.PictureRect().Size();
    // Puts both centres at one height and r1 + r2 apart, given pictures with equal margins. For
    // 8:24 the radii are 16 and 48: wheel 1 is lowered by 32, and the centres lie 64 apart.
    CPoint c1(s1.cx / 2, std::max(0, r2 - r1) + s1.cy / 2);
    CPoint c2(2 * r1 + s2.cx / 2, std::max(0, r1 - r2) + s2.cy / 2);
    const CSize start(2 * r1 + s2.cx, std::max(s1.cy, s2.cy));
    CSize size = start;
    CPoint pad;
    ShaftPoints p2, p1;
    PlaceShaftTerminals(c2.x, c2.y, size, pad, p2);
    // The size is restored so that both calls start from the same unpadded size; the pad and size
    // left by the second call are the ones used below.
    size = start;
    PlaceShaftTerminals(c1.x, c1.y, size, pad, p1);
    c1.Offset(pad.x, pad.y);
    c2.Offset(pad.x, pad.y);
    bounds = CRect(0, 0, size.cx, size.cy);
    cog1.Place(c1.x - (r1 + 3), c1.y - (r1 + 3), 0, size.cy);
    cog2.Place(c2.x - (r2 + 3), c2.y - (r2 + 3), 0, size.cy);
    cog1.SetPhase(0.0);
    cog2.SetPhase(cog2.Pitch() / 2.0);

    const CRect& q1 = cog1.PictureRect();
    const CRect& q2 = cog2.PictureRect();
    const int t2 = static_cast<int>(0.2929 * (q2.Width() / 2));
    const int t1 = static_cast<int>(0.2929 * (q1.Width() / 2) - 6);
    // The order of creation, wheel 2, 1, 1, 2, fixes the terminal indices that Stamp, AfterSolve
    // and PairTerminals use.
    AddMechTerminal(p2.lowerSide, kWireRotation, p2.lower.x, p2.lower.y, c2.x, c2.y, 1, q2.right - t2,
                    q2.bottom - t2, 1);
    AddMechTerminal(p1.lowerSide, kWireRotation, p1.lower.x, p1.lower.y, c1.x, c1.y, 1, q1.left + t1, q1.top + t1,
                    1);
    AddMechTerminal(p1.upperSide, kWireRotation, p1.upper.x, p1.upper.y, c1.x, c1.y, 0, 0, 0, 0);
    AddMechTerminal(p2.upperSide, kWireRotation, p2.upper.x, p2.upper.y, c2.x, c2.y, 0, 0, 0, 0);
    const CSize move(12 - p2.upper.x, -(p2.upper.y + 12));
    Offset(move);
    RebuildTerminalArray();
    PairTerminals();

    inertia1.SetMass(WheelInertia(na));
    inertia2.SetMass(WheelInertia(nb));
    cog1.axleOverride = static_cast<uint16_t>(AxleOverrideFor(na, nb));
    cog2.axleOverride = 0;
    // The bounds began at (0, 0), so after the move their corner equals move; the negated value is
    // the same offset CreateKnobs passes.
    AddChild(new CRotateKnob(c2.x, c2.y, -move.cx, -move.cy, 1, this));
    AddChild(new CRotateKnob(c1.x, c1.y, -move.cx, -move.cy, 0, this));
}

void CTwoCogs::CreateKnobs() {
    // At the wheels' centres, from the part's top-left corner.
    AddChild(new CRotateKnob(cog2.Centre().x, cog2.Centre().y, -bounds.left, -bounds.top, 1, this));
    AddChild(new CRotateKnob(cog1.Centre().x, cog1.Centre().y, -bounds.left, -bounds.top, 0, this));
}

int CTwoCogs::GetToolButtons(int, int) { return kTwoCogsCommand; }

void CTwoCogs::InitPropertyPage(PropertyPageHost* page) {
    if (page) {
        const int present[2] = {cog1.Teeth(), cog2.Teeth()};
        const int ids[2] = {kIdFirstCogCombo, kIdSecondCogCombo};
        for (int k = 0; k < 2; ++k) {
            if (!page->HasControl(ids[k])) continue;
            page->ClearList(ids[k]);
            int selection = -1;
            for (int i = 0; i < 4; ++i) {
                page->AddListItem(ids[k], std::to_string(kTeethChoices[i]), kTeethChoices[i]);
                if (kTeethChoices[i] == present[k]) selection = i;
            }
            page->SetListSelection(ids[k], selection);
        }
    }
    CMechComp::InitPropertyPage(page);
}

// When loading the page, this only shows the present rows. When saving, a row outside 0 to 3 is
// taken as 8 teeth.
void CTwoCogs::DoPropertyExchange(PropertyExchange& dx) {
    auto indexOf = [](int teeth) {
        for (int i = 0; i < 4; ++i)
            if (kTeethChoices[i] == teeth) return i;
        return 0;
    };
    int first = indexOf(cog1.Teeth()), second = indexOf(cog2.Teeth());
    dx.ExchangeInt(kIdFirstCogCombo, first);
    dx.ExchangeInt(kIdSecondCogCombo, second);
    CMechComp::DoPropertyExchange(dx);
    if (!dx.IsSaving()) return;
    const int na = kTeethChoices[first >= 0 && first < 4 ? first : 0];
    const int nb = kTeethChoices[second >= 0 && second < 4 ? second : 0];
    // A rebuild resets the pair's motion: only when a count changes.
    if (na == cog1.Teeth() && nb == cog2.Teeth()) return;
    ActiveViewHost().ApplyPartSetting(this, fmt::format("{}:{}", na, nb), circuit);
}

// The whole text is parsed before anything is deleted, so a refused text leaves the pair
// untouched. "16:40" is accepted, "8: 24" fails on the space, and "12:24" parses but builds 8:24
// because 12 is not a choice.
bool CTwoCogs::ApplyOrientationName(const std::string& text, CCircuit*) {
    // Exactly two whole numbers joined by ':'.
    int counts[2] = {0, 0};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int k = 0; k < 2; ++k) {
        const auto r = std::from_chars(p, end, counts[k]);
        if (r.ec != std::errc() || r.ptr == p) return false;
        p = r.ptr;
        if (k == 0) {
            if (p == end || *p != ':') return false;
            ++p;
        }
    }
    if (p != end) return false;
    const int na = IsToothChoice(counts[0]) ? counts[0] : 8;
    const int nb = IsToothChoice(counts[1]) ? counts[1] : 8;
    const CRect before = bounds;
    const bool secondKept = nb == cog2.Teeth();
    DeleteKnobs();
    DeleteTerminals();
    Build(na, nb);
    ResetState();
    // The top stays; the side of the wheel that kept its count stays.
    const int dx = secondKept ? before.right - bounds.right : before.left - bounds.left;
    Offset(CSize(dx, before.top - bounds.top));
    return true;
}

void CTwoCogs::DrawMechanism(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const CPoint origin(bounds.left, bounds.top);
    cog1.Draw(origin, true, flags, destroyed);
    cog2.Draw(origin, true, flags, destroyed);
    DrawKnobs(flags);
    DrawTerminals(flags, destroyed);
}

// --- CChain ---

CChain::CChain() {
    inertia1.SetMass(WheelInertia(8));
    inertia2.SetMass(WheelInertia(24));
}

// The masses are written again after the base reset, so an older file, whose loading ends in this
// virtual call, gets the chain's fixed inertias whatever it stored.
void CChain::ResetState() {
    CGearDrive::ResetState();
    inertia1.SetMass(WheelInertia(8));
    inertia2.SetMass(WheelInertia(24));
}

void CChain::CreateDefaultChildren() {
    CPoint pad;
    ShaftPoints big, small;
    CSize size(168, 103);
    PlaceShaftTerminals(115, 51, size, pad, big);
    size = CSize(168, 103);
    PlaceShaftTerminals(19, 51, size, pad, small);
    bounds = CRect(0, 0, 176, 112);
    const CPoint cBig(115 + pad.x, 51 + pad.y), cSmall(19 + pad.x, 51 + pad.y);
    AddMechTerminal(big.lowerSide, kWireRotation, big.lower.x, big.lower.y, cBig.x, cBig.y, 1, 159, 93, 1);
    AddMechTerminal(small.lowerSide, kWireRotation, small.lower.x, small.lower.y, cSmall.x, cSmall.y, 1, 6, 36, 1);
    AddMechTerminal(small.upperSide, kWireRotation, small.upper.x, small.upper.y, cSmall.x, cSmall.y, 0, 0, 0, 0);
    AddMechTerminal(big.upperSide, kWireRotation, big.upper.x, big.upper.y, cBig.x, cBig.y, 0, 0, 0, 0);
    const CSize move(-164, -12);
    Offset(move);
    RebuildTerminalArray();
    PairTerminals();
    cog1 = CCog();
    cog2 = CCog();
    cog1.SetTeeth(8);
    cog2.SetTeeth(24);
    cog1.Place(6, 36, 0, 112);
    cog2.Place(70, 4, 0, 112);
    // Both phases are 0: the chain turns the sprockets the same way and their teeth do not mesh,
    // so no half-pitch shift is needed.
    cog1.SetPhase(0.0);
    cog2.SetPhase(0.0);
    // The knob centres are the sprocket centres (115, 51) and (19, 51) moved by 6 and 4, the same
    // inset at which DrawMechanism places the chain picture.
    AddChild(new CRotateKnob(121, 55, -move.cx, -move.cy, 1, this));
    AddChild(new CRotateKnob(25, 55, -move.cx, -move.cy, 0, this));
}

void CChain::CreateKnobs() {
    // At the sprockets' centres, moved by the part's top-left corner and
    // one unit down.
    auto* big = new CRotateKnob(121, 55, 0, 0, 1, this);
    big->bounds.OffsetRect(bounds.left, bounds.top + 1);
    auto* small = new CRotateKnob(25, 55, 0, 0, 0, this);
    small->bounds.OffsetRect(bounds.left, bounds.top + 1);
    AddChild(big);
    AddChild(small);
}

int CChain::GetToolButtons(int, int) { return kChainCommand; }

int CChain::ChainFrame(uint32_t flags) const { return cog1.ShownFrame(flags); }

// Frame f is picture f % 4 of set f / 4, so frame 13 is picture 1 of the last set. The sprockets
// are drawn last and so cover the chain, axles and knobs.
void CChain::DrawMechanism(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const int recolour = destroyed ? 1 : 0;
    const int f = ChainFrame(flags);
    const int x = bounds.left, y = bounds.top;
    if (CVisual* set = MechanicalPictures(kChainFirstSet + f / 4)) set->BlitTransparent(x + 6, y + 4, f % 4, recolour, 0);
    if (cog1.fast && (flags & kAnimation) && !(flags & kEditSuspends))
        if (CVisual* last = MechanicalPictures(kChainFirstSet + 3)) last->BlitTransparent(x + 6, y + 4, 4, recolour, 0);
    // The table values move an axle's start along its own diagonal so that it meets the chain
    // picture. At frame 0 the small axle starts at (39, 41), at frame 5 at (34, 46); its far end
    // stays put.
    const int g = kChainAxle8[f], h = kChainAxle24[f];
    DrawPaletteLine(x + 25 + g, y + 55 - g, x + 45, y + 35, destroyed);
    DrawPaletteLine(x + 55, y + 25, x + 80, y + 0, destroyed);
    DrawPaletteLine(x + 121 + h, y + 55 - h, x + 176, y + 0, destroyed);
    DrawKnobs(flags);
    DrawTerminals(flags, destroyed);
    const CPoint origin(x, y);
    cog1.Draw(origin, false, flags, destroyed);
    cog2.Draw(origin, false, flags, destroyed);
}
