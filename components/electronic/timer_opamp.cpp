/*
 * Simulates a 555 timer and two op-amp models, the 741 and the 324. The timer is a pair of flags
 * set from the solved voltages in AfterSolve and turned into conductances by the next Stamp. An
 * op-amp is a chain of three piecewise linear stages: Stamp enters their present segments in the
 * matrix, FindNextEvent looks for the first stage to leave its segment, and AfterSolve keeps the
 * filter's state for the next step. C741 owns the model and passes the solver's calls on to it.
 * The supply voltages live in the part's label, so ConfigureSupplies has to run again whenever the
 * label or the model changes.
 */
#include "components/electronic/timer_opamp.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/junctions.h"
#include "components/electronic/transistors.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "export/xml_exporter.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/numbers/number.h"
#include "platform/numbers/number_exchange.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(C555, CComponent, 2)
IMPLEMENT_SERIAL(C741, CComponent, 2)

namespace {

// 555: output and discharge switches, internal divider, supply load.
constexpr double kOutputConductance = 0.08;
constexpr double kDischargeConductance = 0.1;
// These are 5 and 10 kilohms, so an unloaded control pin rests at two thirds of the supply: 6 V on
// 9 V.
constexpr double kDividerUpper = 0.0002;
constexpr double kDividerLower = 0.0001;
constexpr double kSupplyConductance = 0.0006;
constexpr double kPoweredVolts = 2.5;

constexpr int kElementKindOpamp = 8;
constexpr uint16_t kNegativeSupplyRange = 4;
constexpr double kMinimumSwing = 1e-6;
constexpr uint32_t kIecStyleOff = kAnalogNonIec;
// Files before this word kept no model type (every op-amp a 741) and
// placed the part a little differently.
constexpr uint16_t kTypeWordSibling = 0x10BF;
constexpr uint16_t kTypeWordThis = 0x20BE;
constexpr uint16_t kOldLayoutVersion = 4;

bool Connected(const CTerminal* t) { return t && t->IsConnected(); }
double V(const CTerminal* t) { return t ? t->Value() : 0.0; }

}  // namespace

// --- C555 ---

C555::C555() { ApplyClassTraits(*this, {"C555", 0xF, false, kRatings555}); }

// Uses the flags from the last AfterSolve. An unpowered chip leaves its output and discharge pins
// open, and the discharge pin is also open while the output is high. The divider and the supply
// load are stamped in either case, so that the control pin keeps its level.
void C555::Stamp(CMatrix& mx) {
    if (GetTerminalCount() < kPins) return;
    CTerminal* vcc = GetTerminal(kVcc);
    CTerminal* gnd = GetTerminal(kGround);
    CTerminal* out = GetTerminal(kOutput);
    CTerminal* control = GetTerminal(kControl);
    if (powered) {
        if (outputHigh) {
            mx.AddConductance(kOutputConductance, out, vcc);
        } else {
            mx.AddConductance(kOutputConductance, out, gnd);
            mx.AddConductance(kDischargeConductance, GetTerminal(kDischarge), gnd);
        }
    }
    mx.AddConductance(kDividerUpper, vcc, control);
    mx.AddConductance(kDividerLower, control, gnd);
    mx.AddConductance(kSupplyConductance, vcc, gnd);
}

void C555::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < kPins) return;
    const double ground = V(GetTerminal(kGround));
    const double control = V(GetTerminal(kControl));
    // A supply of exactly 2.5 V still counts as unpowered.
    powered = V(GetTerminal(kVcc)) - ground > kPoweredVolts ? 1 : 0;
    // Reset before trigger before threshold; the trigger level is half the
    // control voltage, the threshold level the control voltage itself.
    const double half = (ground + control) / 2.0;
    // On a 9 V supply with ground at 0 V, control is 6 V and half is 3 V: reset below 3 V forces
    // the output low, otherwise trigger below 3 V sets it high, otherwise threshold above 6 V sets
    // it low. When none of these holds, the output keeps its state, which is the timer's memory.
    if (half > V(GetTerminal(kReset))) outputHigh = 0;
    else if (half > V(GetTerminal(kTrigger))) outputHigh = 1;
    else if (V(GetTerminal(kThreshold)) > control) outputHigh = 0;
    MarkRecordingChanged(circuit);
}

void C555::ResetState() {
    // The output state survives a reset: only the picture returns.
    ResetDisplayState();
}

// Answers 0 and leaves both results untouched when neither supply pin is connected. With ground
// connected, the positive limit is at least maxV above it: if maxV were 16, a 9 V supply would
// give 16 V. With only Vcc connected, the negative limit is placed maxV below it.
int C555::GetSupplyVoltage(double& positive, double& negative) {
    CTerminal* vcc = GetTerminal(kVcc);
    CTerminal* gnd = GetTerminal(kGround);
    const bool vccOn = Connected(vcc), gndOn = Connected(gnd);
    if (!vccOn && !gndOn) return 0;
    positive = V(vcc);
    negative = V(gnd);
    if (gndOn) positive = std::max(V(vcc), V(gnd) + maxV);
    else negative = V(vcc) - maxV;
    return 1;
}

std::string& C555::GetXmlClassName(std::string& out) { return out = "555-timer"; }

void C555::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- opampImpl ---

opampImpl::opampImpl(C741* o, CCircuit* c, double plateau, double outputLimit) : owner(o), circuit(c) {
    const double d = plateau;
    // The input is the noninverting minus the inverting voltage. The line falls from d at -0.08 V
    // to -d at 0.08 V, a slope of -d / 0.08, and is flat outside; the swing stage turns the sign
    // back.
    inputStage.SetFromFourPoints(-1.0, d, -0.08, d, 0.08, -d, 1.0, -d);
    // The slope is 1 / kScale, so the stage acts as an output resistance until the current reaches
    // outputLimit.
    outputStage.SetRamp(-kScale * outputLimit, -outputLimit, kScale * outputLimit, outputLimit);
}

opampImpl::~opampImpl() = default;

// The owner's design is asked for each time, as it can differ from the one given at construction;
// that one serves only a model without an owner.
CCircuit* opampImpl::Design() const { return owner ? owner->circuit : circuit; }

// The filter's time constant counted in time steps. A new value is (c * old + input) / (c + 1), so
// with c = 9 each step covers a tenth of the remaining distance. A missing design or an unusable
// rate gives 0, which means no filtering and keeps the divisor at 1 or more.
double opampImpl::FilterFactor() const {
    const CCircuit* design = Design();
    const double rate = design ? design->sampleRate : 0.0;
    const double c = rate * kPoleSeconds;
    return std::isfinite(c) && c > 0.0 ? c : 0.0;
}

void opampImpl::Stamp(CMatrix& mx) {
    if (!owner || owner->GetTerminalCount() < 3) return;
    CTerminal* inverting = owner->GetTerminal(0);
    CTerminal* noninverting = owner->GetTerminal(1);
    CTerminal* output = owner->GetTerminal(2);
    // In another state the output has reached its current limit and no longer follows the inputs,
    // so only the output stage's own line is stamped.
    if (outputStage.m_state == 2) {
        // m moves the output's centre to the midpoint of the supplies. It and the stage values are
        // currents, voltages divided by kScale with the sign reversed.
        double a = m + swingStage.m_intercept;
        double b = 0.0;
        // On its ramp the swing stage has slope -1 / kScale, which cancels the -kScale applied to
        // its input, so the filtered input stage goes in directly. Off the ramp only the swing
        // stage's constant counts, and the inputs drop out.
        if (swingStage.m_state == 2) {
            const double c = FilterFactor();
            a += (c * y + inputStage.m_intercept) / (c + 1.0);
            b = inputStage.m_slope / (c + 1.0);
        }
        // With the output stage's 1/75 this makes the output the swing
        // stage's target voltage behind 75 ohms.
        mx.AddBranch(b, a, noninverting, inverting, output, nullptr);
    }
    mx.AddBranch(outputStage.m_slope, outputStage.m_intercept, output, nullptr, output, nullptr);
}

// Works out the input of each stage from the solution given, with the same segments and filter as
// Stamp, so the two must be changed together. The stages share earliest and fraction, which carry
// the first transition found so far from one call to the next.
void opampImpl::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (!owner || owner->GetTerminalCount() < 3) return;
    const double x1 = NodeValue(s, owner->GetTerminal(1)) - NodeValue(s, owner->GetTerminal(0));
    inputStage.FindTransition(earliest, fraction, x1);
    const double c = FilterFactor();
    const double x2 = -kScale * (x1 * inputStage.m_slope + c * y + inputStage.m_intercept) / (c + 1.0);
    swingStage.FindTransition(earliest, fraction, x2);
    // Comes to the output voltage minus the target voltage, which is the voltage across the output
    // resistance.
    const double x3 =
        NodeValue(s, owner->GetTerminal(2)) + kScale * (x2 * swingStage.m_slope + m + swingStage.m_intercept);
    outputStage.FindTransition(earliest, fraction, x3);
}

void opampImpl::AfterSolve() {
    // The filter's memory is taken after the swing limit. It therefore does not build up beyond
    // the limit while the output is held there, and the output can leave the limit without first
    // working off an excess.
    y = swingStage.m_input * swingStage.m_slope + swingStage.m_intercept;
    MarkRecordingChanged(Design());
    for (CTriState* stage : {&inputStage, &swingStage, &outputStage}) stage->BeginStep();
}

COpampSupply* opampImpl::CreateSupplyLabel() { return new COpampSupply(owner); }

// --- opampImpl741 ---

opampImpl741::opampImpl741(C741* o, CCircuit* c) : opampImpl(o, c, 1600.0 / kScale, 0.025) {
    if (owner) owner->LoadRatings(kRatings741);
}

// The output stays 2 V inside both supplies. With +12 V and 0 V, mid is 6 and b is 4, so it swings
// from 2 V to 10 V.
void opampImpl741::ConfigureSupplies() {
    double plus = 0.0, minus = 0.0;
    if (owner) owner->GetSupplyVoltage(plus, minus);
    const double mid = (plus + minus) / 2.0;
    double b = plus - mid - 2.0;
    // Written as a negated comparison so that a NaN, as from infinite supplies, is also replaced.
    // The ramp must keep some width to have a slope.
    if (!(b >= kMinimumSwing)) b = kMinimumSwing;
    swingStage.SetRamp(-b, b / kScale, b, -b / kScale);
    m = std::isfinite(mid) ? -mid / kScale : 0.0;
}

// --- opampImpl324 ---

opampImpl324::opampImpl324(C741* o, CCircuit* c) : opampImpl(o, c, 8000.0 / kScale, 0.04) {
    if (!owner) return;
    owner->LoadRatings(kRatings324);
    const std::string text = LoadStringResource(kRatings324);
    CComponent::ParseRating(text, "MaxLocalRV", localReverseRating);
    CComponent::ParseRating(text, "MaxV", maxInputVoltage);
}

// Unlike the 741, the output reaches the negative supply. With +9 V and 0 V, mid and h are 4.5 and
// top is 3, so it swings from 0 V to 7.5 V.
void opampImpl324::ConfigureSupplies() {
    double plus = 0.0, minus = 0.0;
    if (owner) owner->GetSupplyVoltage(plus, minus);
    const double mid = (plus + minus) / 2.0;
    double h = plus - mid;
    if (!std::isfinite(h)) h = 0.0;
    // The top of the window lies 1.5 V below the positive supply; with
    // supplies closer than that the ramp is held at its smallest width
    // rather than turned inside out.
    double top = h - 1.5;
    if (top < -h + kMinimumSwing) top = -h + kMinimumSwing;
    swingStage.SetRamp(-h, h / kScale, top, -top / kScale);
    m = std::isfinite(mid) ? -mid / kScale : 0.0;
}

// Checks the connected terminals, the output included, unless the design is marked indestructible.
// The upper limit is measured from ground, the lower one from the negative supply, both with 5 mV
// to spare. The loop stops once the part is destroyed, so only the first breach is reported. The
// base step follows in any case, as the filter state must advance.
void opampImpl324::AfterSolve() {
    if (owner && !(DesignFlags(Design()) & kIndestructible)) {
        double plus = 0.0, minus = 0.0;
        owner->GetSupplyVoltage(plus, minus);
        for (CTerminal* t : owner->Terminals()) {
            if (owner->IsDestroyed()) break;
            if (!Connected(t)) continue;
            const double v = t->Value();
            if (v > maxInputVoltage + 0.005)
                owner->Destroy(v, maxInputVoltage, kMsgAboveMaximumInput, 'V');
            else if (minus - v > localReverseRating + 0.005)
                owner->Destroy(minus - v, localReverseRating, kMsgBelowSupply, 'V');
        }
    }
    opampImpl::AfterSolve();
}

COpampSupply* opampImpl324::CreateSupplyLabel() {
    COpampSupply* label = opampImpl::CreateSupplyLabel();
    label->negativeSupply.Set(0.0, kPrefixNone, "V", kNegativeSupplyRange);
    return label;
}

// --- C741 ---

C741::C741() {
    // No ratings are named here, because each model loads its own when SetModelType builds it.
    ApplyClassTraits(*this, {"C741", 0xFF, false, 0});
    propertyPageId = kPageOpamp;
}

C741::~C741() = default;

// Does nothing for the type already set, so the label and its supplies then stay as they are. A
// type that is neither model is remembered and saved again, but leaves the part without a model,
// and the solver's calls then have no effect beyond the base class.
void C741::SetModelType(int type, bool replaceLabel) {
    if (type == type_) return;
    model_.reset();
    type_ = type;
    // A model loads only the ratings its text names: the others must not
    // stay from the model before.
    maxP = maxI = maxV = maxRV = kUnrated;
    if (type == k741) model_ = std::make_unique<opampImpl741>(this, circuit);
    else if (type == k324) model_ = std::make_unique<opampImpl324>(this, circuit);
    else return;
    if (replaceLabel) {
        if (CPart* old = GetValueChild()) {
            RemoveChild(old);
            delete old;
        }
        COpampSupply* label = model_->CreateSupplyLabel();
        AddChild(label);
        label->SetCircuit(circuit);
    }
    // Comes last because the model reads the supplies from the label that may just have been
    // replaced.
    model_->ConfigureSupplies();
}

// Relies on the label being the first child, or the second once the part is destroyed. With
// another child in front the result is null, and GetSupplyVoltage then reports 0 V for both
// supplies.
COpampSupply* C741::GetSupplyLabel() {
    CPart* c = firstChild;
    if (c && IsDestroyed()) c = c->next;
    return dynamic_cast<COpampSupply*>(c);
}

void C741::CreateDefaultChildren() {
    CreateTerminals(0);
    SetModelType(k324, true);
    SetControlState(nullptr, 0);
}

// Both arguments are ignored: any report means that the supplies may have changed, and the model
// reads them afresh.
void C741::SetControlState(CPart*, int) {
    if (model_) model_->ConfigureSupplies();
}

void C741::Stamp(CMatrix& mx) {
    if (model_) model_->Stamp(mx);
}

void C741::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& s) {
    if (model_) model_->FindNextEvent(earliest, fraction, s);
}

void C741::AfterSolve() {
    CComponent::AfterSolve();
    if (model_) model_->AfterSolve();
}

int C741::GetElementKind() { return kElementKindOpamp; }

int C741::GetSupplyVoltage(double& positive, double& negative) {
    COpampSupply* label = GetSupplyLabel();
    positive = label ? label->number.GetValue() : 0.0;
    negative = label ? label->negativeSupply.GetValue() : 0.0;
    return 1;
}

void C741::SerializeLinks(CArchive& ar) {
    CComponent::SerializeLinks(ar);
    // The loaded label's supplies take effect.
    if (ar.IsLoading()) SetControlState(nullptr, 0);
}

void C741::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    const uint16_t version = Ctx().fileVersion;
    if (ar.IsStoring()) {
        if (IsFileVersionAtLeast(version, kTypeWordSibling, kTypeWordThis)) ar << static_cast<uint16_t>(type_);
        return;
    }
    int type = k741;
    if (IsFileVersionAtLeast(version, kTypeWordSibling, kTypeWordThis)) {
        uint16_t word = 0;
        ar >> word;
        type = word;
    }
    // The label is not replaced, since that would discard the supply voltages loaded with the
    // part.
    SetModelType(type, false);
    if (version < kOldLayoutVersion) {
        // A top edge at 100 moves to 98 for a part from a retired class and to 101 for any other.
        const int dy = legacyClass ? -2 : 1;
        bounds.OffsetRect(0, dy);
    }
}

void C741::Draw(uint32_t drawFlags) {
    if (drawFlags & kIecStyleOff) {
        CComponent::Draw(drawFlags);
        return;
    }
    if (CVisual* v = GetVisual()) v->BlitOriented(bounds.left, bounds.top, 1, IsDestroyed() ? 1 : 0, orientation);
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

void C741::InitPropertyPage(PropertyPageHost* page) {
    CComponent::InitPropertyPage(page);
    if (!page) return;
    page->ClearList(kOpampTypeCombo);
    // The order matters: DoPropertyExchange takes entry 0 as the 741 and entry 1 as the 324.
    page->AddListItem(kOpampTypeCombo, LoadStringResource(kString741), k741);
    page->AddListItem(kOpampTypeCombo, LoadStringResource(kString324), k324);
    page->SetListSelection(kOpampTypeCombo, type_ == k741 ? 0 : type_ == k324 ? 1 : -1);
    page->EnableControl(kOpampNegativeSupplyBox, type_ == k741);
    page->ReplaceWithPanelButton(kFlipVerticalButton, kFlipVerticalBitmap, 0);
    page->ReplaceWithPanelButton(kFlipHorizontalButton, kFlipHorizontalBitmap, 0);
}

// Notes the supplies, exchanges them with the page, and on saving applies the type and then any
// change of supply. An exchange that is not a property page has no type list, so the selection is
// -1 and the type stays.
void C741::DoPropertyExchange(PropertyExchange& dx) {
    double plusBefore = 0.0, minusBefore = 0.0;
    if (COpampSupply* label = GetSupplyLabel()) {
        plusBefore = label->number.GetValue() * label->number.GetDisplayFactor();
        minusBefore = label->negativeSupply.GetValue();
        DDX_NumberBox(dx, kOpampNegativeSupplyBox, label->negativeSupply, label);
        DDX_ValueBox(dx, kOpampPositiveSupplyBox, *label);
    }
    auto* page = dynamic_cast<PropertyPageHost*>(&dx);
    if (dx.IsSaving()) {
        const int selection = page ? page->GetListSelection(kOpampTypeCombo) : -1;
        if (selection == 0) SetModelType(k741, true);
        else if (selection == 1) SetModelType(k324, true);
        if (page) page->EnableControl(kOpampNegativeSupplyBox, type_ == k741);
        Redraw(DesignFlags(circuit));
        // The label is looked up again because SetModelType may have deleted the earlier one and
        // put a new one in its place.
        if (COpampSupply* label = GetSupplyLabel()) {
            const double plus = label->number.GetValue() * label->number.GetDisplayFactor();
            if (plus != plusBefore || label->negativeSupply.GetValue() != minusBefore) SetControlState(nullptr, 0);
        }
    } else if (page && page->HasControl(kOpampTypeCombo)) {
        page->SetListSelection(kOpampTypeCombo, type_ == k741 ? 0 : type_ == k324 ? 1 : -1);
    }
    CPartCircuit::DoPropertyExchange(dx);
}

int C741::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kOpampNegativeSupplyBox) {
        ui.Enable(type_ == k741);
        return 1;
    }
    return CComponent::OnUpdatePropertyControl(ui);
}

void C741::RotateByStep(int direction) { RotateByTransistorTable(*this, direction); }

void C741::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 6, CRect(0, -6, 24, 23)); }

std::string& C741::GetXmlClassName(std::string& out) { return out = "opamp"; }

void C741::ExportXml(CXmlExporter& xml) {
    xml.OpenPart("opamp");
    xml.WriteTextProperty(CXmlPropertyTag("type"), type_ == k741 ? "741" : "324");
    // Without a supply label, the element holds only the type and the common component data.
    if (COpampSupply* label = dynamic_cast<COpampSupply*>(GetValueChild())) {
        WriteValueProperty(xml, "positive-supply", label, 0);
        WriteNumberPropertyOf(xml, "negative-supply", label->negativeSupply.GetValue());
    }
    xml.WriteComponentPart(*this, false);
    xml.ClosePart();
}
