/*
 * Simulates rotating parts of a circuit: a source that drives a shaft at a set speed, a wheel that
 * stores energy in its inertia, and a coupling that ties two shaft ends. For the first two,
 * PrepareStep turns the value label and the sample rate into a target angle or an inertia model,
 * Stamp enters that in the matrix, and AfterSolve takes the solved angle from terminal 0 and
 * redraws. The order matters: Stamp uses what PrepareStep left, and the next step starts from what
 * AfterSolve stored. The coupling keeps no state here and only stamps a short. Files of version 3
 * or lower carry less state, so loading them falls back to the reset state.
 */
#include "components/mechanical/rotating.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/mechanical_handles.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CVelSource, CMechComp, 4)
IMPLEMENT_SERIAL(CFlywheel, CMechComp, 4)
IMPLEMENT_SERIAL(CMechRotCouple, CMechComp, 1)

namespace {
constexpr int kElementKindSource = 5;
constexpr uint16_t kRangeRpm = 9;
constexpr uint16_t kRangeInertia = 5;
// Turn per step, in radians, above which the rotor picture no longer follows the angle: about
// 0.955, so 95.5 rad/s at 100 samples per second.
constexpr double kRotorFastFactor = 15.278874536821919 / 16.0;
constexpr double kSixteenthTurnHalf = 0.1963495408493625;  // pi / 16
// The inertia used when a damaged label holds none.
constexpr double kFallbackInertia = 1e-6;
constexpr int kFlywheelCommand = 33916;
constexpr int kCouplingBitmap = 401;

// Gives 0 when there is no circuit or its rate is not a positive finite number, so callers need
// only test for 0.
double Rate(const CCircuit* c) { return c && c->sampleRate > 0.0 && std::isfinite(c->sampleRate) ? c->sampleRate : 0.0; }

void MarkChanged(CCircuit* c) {
    if (c) c->recording = 1;
}

double TerminalValue(CMechComp& part, int index) {
    CTerminal* t = part.GetTerminal(index);
    return t ? t->Value() : 0.0;
}
}  // namespace

// The terminal sits on the top right corner of a 24-unit square, and the offset then centres that
// square on the origin.
void LayOutShaftBody(CMechComp& part) {
    part.bounds = CRect(0, 0, 24, 24);
    part.AddMechTerminal(1, kWireRotation, 24, 0, 0, 0, 0, 0, 0, 0);
    part.Offset(CSize(-12, -12));
    part.RebuildTerminalArray();
}

void DeleteRotateKnobs(CPart& part) {
    for (CPart* c = part.firstChild; c;) {
        // The successor is read first because the delete below frees c. Unlinking before deleting
        // keeps the child list free of a dangling pointer.
        CPart* following = c->next;
        if (KindOf<CRotateKnob>(c)) {
            part.RemoveChild(c);
            delete c;
        }
        c = following;
    }
}

// --- CVelSource ---

CVelSource::CVelSource() {
    ApplyClassTraits(*this, {"CVelSource", 0x1, false, 0});
    propertyPageId = kPageVelSource;
}

int CVelSource::AttachToCircuit(CCircuit* design) {
    const int answer = CMechComp::AttachToCircuit(design);
    // A part that already has terminals keeps its layout, direction and label. The defaults below
    // are only for one without terminals, which is why CreateDefaultChildren stays empty.
    if (GetTerminalCount() > 0) return answer;
    direction = 0;
    LayOutShaftBody(*this);
    AddValueLabel(*this, {1.0, 1.0, ' ', LoadStringResource(36573).c_str(), kPlaceBelow, kRangeRpm});
    return answer;
}

void CVelSource::CreateDefaultChildren() {}

double CVelSource::SetSpeed() {
    const double rpm = LabelValue(ValueLabelOf(*this));
    // Direction 1 is the positive sense and anything else the negative. A label of 60 rpm gives 2
    // pi, about 6.28 rad/s, for direction 1 and -6.28 for direction 0.
    return (direction == 1 ? 1.0 : -1.0) * rpm * kTwoPi / 60.0;
}

// Moves the target on by one sample's worth of rotation. Without a usable rate or a finite label
// value the target stays put, so the source holds its angle.
void CVelSource::PrepareStep() {
    const double r = Rate(circuit);
    if (r <= 0.0) return;
    const double rpm = LabelValue(ValueLabelOf(*this));
    if (!std::isfinite(rpm)) return;
    targetAngle += rpm * kRadPerSecPerRpm * (direction == 1 ? 1.0 : -1.0) / r;
}

void CVelSource::Stamp(CMatrix& m) {
    // Acts as a stiff spring from the shaft to the target angle: the torque is proportional to how
    // far the shaft lags, and vanishes when it has arrived.
    if (CTerminal* t = GetTerminal(0)) StampToReference(m, kStiffness, -kStiffness * targetAngle, t);
}

int CVelSource::RotorFrame(double angle, double w, double rate) const {
    const double e = rate * kRotorFastFactor;
    // Too fast to follow: the picture jumps 6 frames on from the last one shown, or 10 on (6 back)
    // for negative speed, whatever the angle is.
    if (w > e) return (displayState + 6) % 16;
    if (w < -e) return (displayState + 10) % 16;
    // Adding half of a sixteenth turn makes the truncation below round to the nearest frame.
    // Frames run against the angle: a total of pi/2 gives 4.5, so k is 4 and the frame 12.
    const double a = ReduceAngle(angle + angleOffset + kSixteenthTurnHalf, kTwoPi);
    int k = static_cast<int>(a * 16.0 / kTwoPi);
    if (k < 0 || k > 15) k = 0;
    return k == 0 ? 0 : 16 - k;
}

void CVelSource::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    const double c = TerminalValue(*this, 0);
    const double r = Rate(circuit);
    // The speed comes from the difference to the previous angle, so it must be taken before
    // shaftAngle is overwritten.
    const double w = (c - shaftAngle) * r;
    shaftAngle = c;
    // The next target starts from the angle really reached, so lag under a heavy load does not
    // pile up from step to step.
    targetAngle = c;
    displayState = static_cast<uint16_t>(RotorFrame(c, w, r));
    Draw(DesignFlags(circuit));
}

void CVelSource::ResetState() {
    targetAngle = 0.0;
    displayState = 0;
    shaftAngle = 0.0;
    angleOffset = 0.0;
    // Comes last because it adds shaftAngle to angleOffset. With both already zero the offset
    // stays zero; called earlier, it would carry the old angle over.
    ResetDisplayState();
}

// Restarts the solver's angle at zero without changing the displayed one, which is the sum of
// offset and shaft angle: offset 1 and shaft 5 become offset 6 and shaft 0.
void CVelSource::ResetDisplayState() {
    angleOffset += shaftAngle;
    targetAngle = 0.0;
    shaftAngle = 0.0;
}

int CVelSource::GetElementKind() { return kElementKindSource; }

bool CVelSource::HasInfoAt(int, int) { return true; }

int CVelSource::Describe(std::string& text, int, CCircuit* design, int, int) {
    const double v = SetSpeed();
    text = FormatMechSpeed(v, kWireRotation, design) + ", " +
           FormatMechPosition(angleOffset + shaftAngle, kWireRotation, design);
    return GetMotionCode(v, kWireRotation);
}

void CVelSource::Draw(uint32_t flags) {
    auto* shaft = MechTerminal(0);
    if (shaft) shaft->SetOwnerSelected(selected);
    const bool destroyed = IsDestroyed();
    const bool animating = (flags & kAnimation) && !destroyed;
    if (CVisual* body = GetVisual()) body->BlitTransparent(bounds.left, bounds.top, animating ? direction + 1 : 0, destroyed ? 1 : 0, 0);
    if (CVisual* rotor = MechanicalPictures(kVelSourceRotorSet))
        rotor->BlitTransparent(bounds.left + 6, bounds.top + 7, animating ? displayState % 16 : 0, destroyed ? 1 : 0, 0);
    DrawPaletteLine(bounds.left + 24, bounds.top, bounds.left + 19, bounds.top + 5, destroyed);
    if (shaft) shaft->DrawLinkage(flags, destroyed, 0.0);
    if (IsSelected()) DrawSelectionFrame(flags);
}

// List positions equal the direction values, so the selection can be exchanged as a plain integer.
// Controls the page lacks are skipped.
void FillDirectionPage(PropertyPageHost* page, int direction, int captionId) {
    if (!page) return;
    if (page->HasControl(kIdDirectionCombo)) {
        page->ClearList(kIdDirectionCombo);
        page->AddListItem(kIdDirectionCombo, LoadStringResource(kIdsClockwise), 0);
        page->AddListItem(kIdDirectionCombo, LoadStringResource(kIdsAnticlockwise), 1);
        page->SetListSelection(kIdDirectionCombo, direction == 1 ? 1 : 0);
    }
    if (page->HasControl(kIdSpeedCaption)) page->SetControlText(kIdSpeedCaption, LoadStringResource(captionId));
}

void CVelSource::InitPropertyPage(PropertyPageHost* page) {
    FillDirectionPage(page, direction, kIdsAngularVelocity);
    CMechComp::InitPropertyPage(page);
}

void CVelSource::DoPropertyExchange(PropertyExchange& dx) {
    int choice = direction;
    dx.ExchangeInt(kIdDirectionCombo, choice);
    // Direction changes only on saving, and any choice other than 1 becomes 0.
    if (dx.IsSaving()) direction = choice == 1 ? 1 : 0;
    CMechComp::DoPropertyExchange(dx);
}

void CVelSource::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    // The file version decides the layout for storing and loading alike, and both branches must
    // keep the same field order.
    const bool full = Ctx().fileVersion > 3;
    if (ar.IsStoring()) {
        ar << direction;
        if (full) ar << angleOffset << shaftAngle << targetAngle;
        return;
    }
    ar >> direction;
    if (direction > 1) direction = 1;
    if (full) {
        ar >> angleOffset >> shaftAngle >> targetAngle;
        if (!std::isfinite(angleOffset)) angleOffset = 0.0;
        if (!std::isfinite(shaftAngle)) shaftAngle = 0.0;
        if (!std::isfinite(targetAngle)) targetAngle = 0.0;
    } else {
        ResetState();
    }
    if (CValue* label = ValueLabelOf(*this)) label->SetUnit(LoadStringResource(36573));
}

// --- CFlywheel ---

CFlywheel::CFlywheel() { ApplyClassTraits(*this, {"CFlywheel", 0x1, false, 0}); }

void CFlywheel::CreateDefaultChildren() {
    bounds = CRect(0, 0, 56, 56);
    wheel.SetTeeth(8);
    wheel.Place(9, 9, bounds.top, bounds.bottom);
    wheel.SetPhase(0.0);
    wheel.handleRadius = 7;
    // The handle has to be placed before its position is read, since the lower terminal's linkage
    // is laid out from it.
    wheel.PlaceHandle(wheel.animationFrame, 0.0);
    const CPoint h = wheel.HandlePosition();
    auto* lower = AddMechTerminal(2, kWireRotation, 0, 56, 28, 28, 1, h.x - 3, h.y - 3, 1);
    auto* upper = AddMechTerminal(0, kWireRotation, 56, 0, 28, 28, 0, 0, 0, 0);
    Offset(CSize(-44, -12));
    RebuildTerminalArray();
    lower->SetPartner(upper);
    upper->SetPartner(lower);
    AddChild(new CRotateKnob(28, 28, 44, 12, 0, this));
    AddValueLabel(*this, {100.0, 1.0, 'k', kUnitInertia, kPlaceBelow, kRangeInertia});
}

CRotateKnob* CFlywheel::Knob() const {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* k = KindOf<CRotateKnob>(c)) return k;
    return nullptr;
}

// Divides the label value by 1000, so 100 gives 0.1. Zero, negative or non-finite values give the
// fallback, which keeps the inertia above zero.
double CFlywheel::LabelInertia() {
    const double j = LabelValue(ValueLabelOf(*this)) / 1000.0;
    return j > 0.0 && std::isfinite(j) ? j : kFallbackInertia;
}

void CFlywheel::ResetState() {
    CMechComp::ResetState();
    // Holds only until PrepareStep, which sets the inertia from the label at every step and so
    // also picks up label edits.
    inertia.SetMass(0.1);
    trapezoidal = 0;
    inertia.Init();
    wheel.RestoreRest();
    dragTarget = 0.0;
    dragging = 0;
}

void CFlywheel::ResetDisplayState() { inertia.Rebase(); }

void CFlywheel::PrepareStep() {
    inertia.SetMass(LabelInertia());
    inertia.Prepare(Rate(circuit), trapezoidal);
}

void CFlywheel::Stamp(CMatrix& m) {
    CTerminal* a = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    if (!a) return;
    StampToReference(m, inertia.GetConductance(), inertia.GetSource(), a);
    if (b) m.AddShort(a, b);
    // The drag target is an absolute angle while the terminal works without the offset: target 5
    // with offset 3 pulls the terminal towards 2. The short passes the pull on to the other end.
    if (dragging) StampDragSpring(m, a, dragTarget - inertia.offset);
}

void CFlywheel::AfterSolve() {
    CMechComp::AfterSolve();
    MarkChanged(circuit);
    const double r = Rate(circuit);
    // The solved angle must be accepted first, as the frame update below reads position and
    // velocity from the inertia.
    inertia.Accept(TerminalValue(*this, 0), r, trapezoidal);
    wheel.UpdateFrame(inertia.GetPosition(), wheel.phase, inertia.GetVelocity(), r);
    DrawBody(DesignFlags(circuit));
}

int CFlywheel::GetElementKind() { return kElementKindSource; }

// Phase 0 grabs the wheel at its present angle, so it does not jump; phase 1 adds a movement; any
// other phase lets go. Grabbed at 2.0 and moved by 0.1 and 0.2, the target is 2.3, and the spring
// in Stamp pulls the wheel there.
void CFlywheel::AccumulateInertia(CCircuit*, int phase, int, double amount, int) {
    switch (phase) {
        case 0:
            dragging = 1;
            dragTarget = inertia.GetPosition();
            break;
        case 1:
            if (std::isfinite(amount)) dragTarget += amount;
            break;
        default: dragging = 0; break;
    }
}

// The mask is the sum of the four quantity bits that GetProbeValue answers, 0x20, 0x40, 0x80 and
// 0x100, so the two must change together.
uint32_t CFlywheel::GetProbeQuantities(int, int) { return 0x1E0; }

double CFlywheel::GetProbeValue(uint32_t quantity, int, int) {
    const double w = inertia.GetVelocity();
    switch (quantity) {
        case 0x20: return inertia.GetPosition();
        case 0x40: return w;
        case 0x80: return inertia.GetAcceleration();
        // Kinetic energy: an inertia of 0.1 at 10 rad/s gives 5.
        case 0x100: return inertia.GetMass() * w * w / 2.0;
        default: return 0.0;
    }
}

bool CFlywheel::AcceptsProbeAt(int, int) { return true; }
bool CFlywheel::HasInfoAt(int, int) { return true; }

int CFlywheel::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    const double w = inertia.GetVelocity();
    text = FormatMechSpeed(w, kWireRotation, design);
    CRect inner = bounds;
    // Shrinks the area by 8 units on each side, leaving 40 by 40 of the 56-unit square. The angle
    // is reported only there, the speed everywhere.
    inner.InflateRect(-8, -8);
    if (inner.PtInRect(CPoint(x, y))) text += ", " + FormatMechPosition(inertia.GetPosition(), kWireRotation, design);
    return GetMotionCode(w, kWireRotation);
}

void CFlywheel::Draw(uint32_t flags) {
    DrawBody(flags);
    if (IsSelected()) DrawSelectionFrame(flags);
}

void CFlywheel::DrawBody(uint32_t flags) {
    const bool destroyed = IsDestroyed();
    const int recolour = destroyed ? 1 : 0;
    if (CVisual* v = GetVisual()) {
        v->BlitTransparent(bounds.left + 5, bounds.top + 5, wheel.ShownFrame(flags), recolour, 0);
        // The picture after the last regular frame is laid over the wheel at high speed, but only
        // while animation runs and editing does not suspend it.
        if (wheel.fast && (flags & kAnimation) && !(flags & kEditSuspends))
            v->BlitTransparent(bounds.left + 5, bounds.top + 5, CCog::kFrames, recolour, 0);
    }
    DrawPaletteLine(bounds.right - 11, bounds.top + 11, bounds.right, bounds.top, destroyed);
    if (CRotateKnob* knob = Knob()) {
        const CPoint h = wheel.HandlePosition();
        // The knob follows the handle even when it is not drawn, which is the case while the wheel
        // is not slow and nobody drags it.
        knob->MoveTo(h.x, h.y);
        knob->state = static_cast<uint16_t>(dragging ? 1 : 0);
        if (wheel.slow || dragging) knob->DrawHandle(flags, dragging);
    }
    for (CTerminal* t : Terminals())
        if (auto* mt = KindOf<CMechTerm>(t)) {
            mt->SetOwnerSelected(selected);
            mt->DrawLinkage(flags, destroyed, 0.0);
        }
    wheel.Draw(CPoint(bounds.left, bounds.top), false, flags, destroyed);
}

int CFlywheel::GetToolButtons(int, int) { return kFlywheelCommand; }

void CFlywheel::Serialize(CArchive& ar) {
    CMechComp::Serialize(ar);
    inertia.Serialize(ar);
    wheel.Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= 3) {
        // Older files had no knob: the rest as after a reset, a knob added
        // behind the first child. A knob such a file holds all the same
        // goes, so that the wheel has one.
        ResetState();
        DeleteRotateKnobs(*this);
        if (CPart* front = firstChild) {
            // The first child is taken off and put back after the knob, so that it stays first
            // with the knob right behind it.
            RemoveChild(front);
            auto* knob = new CRotateKnob(28, 28, 44, 12, 0, this);
            // The knob is built for a part whose left edge is at -44, as in CreateDefaultChildren.
            // A part with its left edge at 100 therefore needs it shifted by 144.
            knob->bounds.OffsetRect(bounds.left + 44, bounds.top + 14);
            AddChild(knob);
            AddChild(front);
        }
    }
}

// --- CMechRotCouple ---

CMechRotCouple::CMechRotCouple() { SetVisual(MechanicalPictures(kCouplingSet)); }

void CMechRotCouple::CreateDefaultChildren() {
    bounds = CRect(-10, -10, 10, 10);
    AddMechTerminal(1, kWireRotation, 8, -8, 0, 0, 0, 0, 0, 0);
    AddMechTerminal(3, kWireRotation, -8, 8, 0, 0, 0, 0, 0, 0);
    RebuildTerminalArray();
    Offset(CSize(-12, 4));
}

// The short forces one common angle on both shaft ends; the coupling adds no inertia or friction
// of its own.
void CMechRotCouple::Stamp(CMatrix& m) {
    CTerminal* a = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    if (a && b) m.AddShort(a, b);
}

int CMechRotCouple::GetToolButtons(int, int) { return kCouplingBitmap; }
