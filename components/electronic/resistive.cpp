#include "components/electronic/resistive.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/flat_branches.h"
#include "core/part_pictures.h"
#include "core/terminal.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CResistor, CComponent, 2)
IMPLEMENT_SERIAL(CVResistor, CComponent, 2)
IMPLEMENT_SERIAL(CPot, CComponent, 2)
IMPLEMENT_SERIAL(CFuse, CComponent, 3)
IMPLEMENT_SERIAL(CLDR, CComponent, 2)
IMPLEMENT_SERIAL(CLDR_Lamp, CComponent, 3)
IMPLEMENT_SERIAL(CThermistor, CComponent, 3)

namespace {

// Range kinds of the labels.
constexpr uint16_t kKindResistance = 5;
constexpr uint16_t kKindVariable = 10;

// Files up to this version word knew variable labels with another range.
constexpr uint16_t kOldRangeVersion = 3;

// Voltage, current and power.
constexpr uint32_t kProbeWithPower = 0x403;

// Describe's mode that adds the power.
constexpr int kDescribeWithPower = 1;

// The lamp LDR's resistances.
constexpr double kLampDarkMantissa = 1.0;     // with the mega prefix
constexpr double kLampOhmsPerStep = 400.0;
constexpr int kLampDark = 20;

constexpr int kMercuryKelvinAtTop = 314;
constexpr int kLampHighest = 23;

bool TwoTerminals(const CComponent& c) { return c.GetTerminalCount() >= 2; }

void DrawSelectionOn(CPart& part, const CRect& rect, uint32_t drawFlags) {
    if (part.IsSelectionVisible(drawFlags)) FrameRectHatched(rect, nullptr, kSelectionFrameBackground);
}

// The recolouring of a destroyed component's picture.
int DestroyedRecolour(CComponent& c) { return c.IsDestroyed() ? c.pictorial + 1 : 0; }


// A resistor's branch current follows its label's value.
const bool flatBranchRegistered = [] {
    RegisterFlatBranch(RUNTIME_CLASS(CResistor), [](CComponent& part, FlatBranch& out) {
        CValue* label = ValueLabelOf(part);
        if (!label || !TwoTerminals(part)) return false;
        out = FlatBranch{};
        out.resistance = label->number.GetValueAddress();
        return true;
    });
    return true;
}();
}  // namespace

// --- CResistor ---

CResistor::CResistor() { ApplyClassTraits(*this, {"CResistor", 0x3, false, kRatingsResistor}); }

void CResistor::CreateDefaultChildren() {
    CreateTerminals(0);
    if (IsPictorial()) AddValueLabel(*this, {680.0, 1.0, ' ', " ", kPlaceLeft, kKindResistance});
    else AddValueLabel(*this, {10000.0, 1.0, 'k', " ", kPlaceLeft, kKindResistance});
}

void CResistor::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 1, CRect(-4, 0, 4, 24)); }

uint32_t CResistor::GetProbeQuantities(int, int) { return kProbeWithPower; }

int CResistor::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    return CComponent::Describe(text, kDescribeWithPower, design, x, y);
}

void CResistor::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    StampResistance(m, LabelValue(ValueLabelOf(*this)), GetTerminal(0), GetTerminal(1));
}

const double* CResistor::KeptStampInput() {
    CValue* label = ValueLabelOf(*this);
    return label && TwoTerminals(*this) ? label->number.GetValueAddress() : nullptr;
}

std::string& CResistor::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "resistor", true); }

void CResistor::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "resistance", ValueLabelOf(*this), 0); });
}

// --- CVResistor ---

CVResistor::CVResistor() { ApplyClassTraits(*this, {"CVResistor", 0x3, true, kRatingsVariableResistor}); }

void CVResistor::CreateDefaultChildren() {
    CreateTerminals(0);
    if (IsPictorial()) {
        AddValueLabel(*this, {100.0, 0.5, ' ', " ", kPlaceLeft, kKindResistance});
        const CPoint lower(0, 6);
        AddChild(new CSlider(0, this, this, &lower, 1));
    } else {
        AddValueLabel(*this, {100.0, 0.5, ' ', " ", kPlaceLeft, kKindVariable});
        AddChild(new CSlider(1, this, this, nullptr, 0));
    }
}

void CVResistor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= kOldRangeVersion)
        if (CValue* label = ValueLabelOf(*this)) label->number.SetRangeKind(kKindVariable);
}

void CVResistor::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    // Designs that stored the label as the slider's owner leave the slider
    // without one (handles.cpp); it reports to the resistor again.
    if (CToggle* slider = SliderHandleOf(*this); slider && !slider->GetOwner()) slider->SetOwner(this);
}

void CVResistor::SetControlState(CPart* handle, int state) {
    if (CValue* label = ValueLabelOf(*this)) label->SetControlState(handle, state);
}

CPart* CVResistor::CreateBlockCopy() {
    if (IsPictorial()) return MakePictorialPanelCopy(*this);
    return CopyHandleForPanel(SliderHandleOf(*this));
}

uint32_t CVResistor::GetProbeQuantities(int, int) { return kProbeWithPower; }

int CVResistor::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    return CComponent::Describe(text, kDescribeWithPower, design, x, y);
}

void CVResistor::Stamp(CMatrix& m) {
    if (!TwoTerminals(*this)) return;
    // At the end of the track the display factor is exactly 0: an ideal
    // short, not a small resistance.
    StampResistance(m, EffectiveLabelValue(ValueLabelOf(*this)), GetTerminal(0), GetTerminal(1));
}

std::string& CVResistor::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "vresistor", true); }

void CVResistor::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        CValue* label = ValueLabelOf(*this);
        WriteValueProperty(xml, "resistance", label, 1);
        WriteValueProperty(xml, "resistance-max", label, 0);
        WriteValueProperty(xml, "resistance-frac", label, 2);
    });
}

// --- CPot ---

CPot::CPot() { ApplyClassTraits(*this, {"CPot", 0xF, true, kRatingsVariableResistor}); }

void CPot::CreateDefaultChildren() {
    CreateTerminals(0);
    const CPoint left(-22, 0);
    AddChild(new CSlider(1, this, this, &left, 0));
    displayState = kSteps / 2;
    AddValueLabel(*this, {10000.0, 1.0, 'k', " ", kPlaceLeft, kKindVariable});
}

void CPot::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= kOldRangeVersion)
        if (CValue* label = ValueLabelOf(*this)) label->number.SetRangeKind(kKindVariable);
}

int CPot::GetWiper() const { return std::min<int>(displayState, kSteps); }

void CPot::SetControlState(CPart*, int state) {
    if (auto* slider = dynamic_cast<CSlider*>(GetSliderChild())) slider->EraseTrack();
    displayState = static_cast<uint16_t>(std::clamp(state, 0, kSteps));
    Draw(DesignFlags(circuit));
    RequestStep(circuit);
}

CPart* CPot::GetSliderChild() {
    // The label comes first, then the slider (after the destroyed-part
    // marker when there is one).
    CPart* c = firstChild;
    if (c && IsDestroyed()) c = c->next;
    if (c && c->next && c->next->IsControlHandle()) return c->next;
    return CComponent::GetSliderChild();
}

void CPot::Draw(uint32_t drawFlags) {
    if (auto* slider = dynamic_cast<CSlider*>(GetSliderChild())) {
        slider->EraseTrack();
        slider->DrawHandle(drawFlags);
    }
    CVisual* v = GetVisual();
    // Only the 8-unit body strip of the picture is drawn; the slider shows
    // the rest.
    const int o = orientation & 3;
    const bool upright = IsUpright();
    CRect strip(bounds.left, bounds.top, bounds.left + (upright ? 8 : bounds.Width()),
                bounds.top + (upright ? bounds.Height() : 8));
    if (o == 2) strip.OffsetRect(24, 0);
    if (o == 3) strip.OffsetRect(0, 24);
    if (v) {
        VisualDrawArgs args;
        args.destX = bounds.left;
        args.destY = bounds.top;
        args.offsetX = strip.left - bounds.left;
        args.offsetY = strip.top - bounds.top;
        args.width = strip.Width();
        args.height = strip.Height();
        args.recolour = DestroyedRecolour(*this);
        args.orientation = orientation;
        v->Draw(args);
    }
    DrawSelectionOn(*this, strip, drawFlags);
}

void CPot::Deselect(uint32_t drawFlags) {
    if (IsSelected() && !(drawFlags & kDrawNoRedraw))
        DrawRectOutline(bounds.TopLeft(), CPoint(bounds.right - 1, bounds.bottom - 1), RGB(255, 255, 255), kSolidOutline, 1,
                        kSameColour);
    CComponent::Deselect(drawFlags);
}

int CPot::ApplyRotation(int newOrientation, int, int, int, CFloatPoint, int, int) {
    if (newOrientation == orientation) return 6;
    Erase();
    const CFloatPoint centre = GetTurnCentre();
    CTerminal* perSide[4];
    LayoutTerminals(newOrientation, centre, circuit, perSide);
    const int o = newOrientation & 3;
    static constexpr CPoint kSliderShift[4] = {{0, 22}, {-22, 0}, {0, -22}, {22, 0}};
    for (CPart* c = firstChild; c; c = c->next) {
        if (c->IsTerminal()) continue;
        CHandleLayout layout;
        c->GetHandleLayout(layout);
        if (layout.entry[0].pass == kLayoutSlider) {
            const int s = (o + 1) % 4;
            c->PlaceBeside(s, this, nullptr, &kSliderShift[s]);
        } else {
            c->PlaceBeside(o == 0 ? 3 : o - 1, this, nullptr, nullptr);
        }
    }
    orientation = newOrientation;
    return 0;
}

CPart* CPot::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

void CPot::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 3) return;
    const double r = LabelValue(ValueLabelOf(*this));
    const int w = GetWiper();
    const bool swapped = orientation == 2 || orientation == 3;
    CTerminal* a = GetTerminal(swapped ? 1 : 0);
    CTerminal* b = GetTerminal(swapped ? 0 : 1);
    CTerminal* wiper = GetTerminal(2);
    // w/20 of the track between A and the wiper, the rest between the
    // wiper and B; exact shorts at the ends (and for a track of 0 ohms or
    // less, which only a damaged file gives).
    if (w != 0 && r > 0.0) m.AddConductance(kSteps / (w * r), a, wiper);
    else m.AddShort(a, wiper);
    if (w == kSteps || !(r > 0.0)) m.AddShort(b, wiper);
    else m.AddConductance(kSteps / ((kSteps - w) * r), b, wiper);
}

void CPot::ResetDisplayState() {
    // The wiper keeps its position.
}

std::string& CPot::GetXmlClassName(std::string& out) { return out = "potentiometer"; }

void CPot::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteValueProperty(xml, "resistance", ValueLabelOf(*this), 0);
        // The same wiper the network sees, so a damaged stored position never
        // exports a fraction outside 0 to 1.
        WriteNumberPropertyOf(xml, "resistance-frac", static_cast<double>(GetWiper()) / kSteps);
    });
}

// --- CFuse ---

CFuse::CFuse() { ApplyClassTraits(*this, {"CFuse", 0x3, false, kRatingsDefaultFuse}); }

void CFuse::CreateDefaultChildren() {
    CreateTerminals(0);
    if (IsPictorial()) AddValueLabel(*this, {1.0, 1.0, ' ', "A", kPlaceAbove, kKindResistance});
    else AddValueLabel(*this, {13.0, 1.0, ' ', "A", kPlaceAbove, kKindResistance});
}

void CFuse::Draw(uint32_t drawFlags) {
    const bool destroyed = IsDestroyed();
    const int frame = ((drawFlags & kAnimation) && !destroyed) ? 1 : 0;
    if (CVisual* v = GetVisual()) v->BlitOriented(bounds.left, bounds.top, frame, destroyed ? 2 : 0, orientation);
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

void CFuse::Stamp(CMatrix& m) {
    // The fuse has no resistance.
    if (TwoTerminals(*this)) m.AddShort(GetTerminal(0), GetTerminal(1));
}

void CFuse::AfterSolve() {
    CTerminal* t1 = GetFirstTerminal();
    if (t1 && !(DesignFlags(circuit) & kIndestructible) && !IsDestroyed()) {
        const double rating = LabelValue(ValueLabelOf(*this));
        const double i = std::fabs(t1->Current());
        // No margin: the label's current decides.
        if (i > rating) {
            Destroy(i, rating, kMsgPeakCurrent, 'A');
            Draw(DesignFlags(circuit));
        }
    }
    CComponent::AfterSolve();
}

std::string& CFuse::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "fuse", true); }

void CFuse::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "max-i", ValueLabelOf(*this), 0); });
}

// --- CLDR ---

CLDR::CLDR() { ApplyClassTraits(*this, {"CLDR", 0x1, false, kRatingsLdr}); }

CLDR::~CLDR() { LinkLightSource(nullptr); }

void CLDR::ForgetPart(CPart* gone) {
    if (light_ == gone) {
        ReleaseReference(light_);
        light_ = nullptr;
    }
    CComponent::ForgetPart(gone);
}

int CLDR::LinkLightSource(CPart* source) {
    if (light_ != source) {
        ReleaseReference(light_);
        light_ = source;
        HoldReference(source);
    }
    return 1;  // a light sensor
}

void CLDR::SerializeLinks(CArchive& ar) {
    CComponent::SerializeLinks(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(light_);
        return;
    }
    LinkLightSource(static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
}

double CLDR::GetConductance() {
    double g = kDarkConductance;
    // The source must still cover the point it was found at: a source moved
    // away stops lighting the LDR at once.
    const CPoint seen((bounds.left + bounds.right) / 2 - 24, (bounds.top + bounds.bottom) / 2);
    if (light_ && light_->ContainsPoint(seen)) g = kDarkConductance + kConductancePerLight * light_->GetLightOutput();
    return g;
}

void CLDR::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) m.AddConductance(GetConductance(), GetTerminal(0), GetTerminal(1));
}

void CLDR::AfterSolve() {
    CComponent::AfterSolve();
    RequestScopeRedraw(circuit);
}

std::string& CLDR::GetXmlClassName(std::string& out) { return out = "ldr"; }

void CLDR::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CLDR_Lamp ---

CLDR_Lamp::CLDR_Lamp() { ApplyClassTraits(*this, {"CLDR_Lamp", 0x1, true, kRatingsLdr}); }

void CLDR_Lamp::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CLamp(-46, 6, this));
    CRect against = bounds;
    against.OffsetRect(0, 2);
    auto* label = new CFixedValue(1000000.0, 1.0, 'M', " ", kPlaceRight, against, kKindResistance);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CLDR_Lamp::SetControlState(CPart*, int state) {
    const int b = std::clamp(state, 0, kLampDark);
    if (CValue* label = ValueLabelOf(*this)) {
        if (b >= kLampDark) label->SetMantissa(kLampDarkMantissa, 6);
        else label->SetMantissa(kLampOhmsPerStep * b + kLampOhmsPerStep, 4);
        label->Redraw(DesignFlags(circuit));
    }
    displayState = static_cast<uint16_t>(kLampDark - b);
    Draw(DesignFlags(circuit));
    RequestStep(circuit);
}

void CLDR_Lamp::Draw(uint32_t drawFlags) {
    // The lit lamp grows from the bottom with the brightness; dark, frame 2.
    DrawLightBar(*this, drawFlags, displayState, 2);
}

int CLDR_Lamp::GetToolbarItems(CControlToolBarLayout& layout, int ignored) {
    const int answer = CComponent::GetToolbarItems(layout, ignored);
    for (int i = 0; i < 4; ++i) layout.items[static_cast<size_t>(i)].flags |= 2;
    return answer;
}

CPart* CLDR_Lamp::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

void CLDR_Lamp::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) StampResistance(m, LabelValue(ValueLabelOf(*this)), GetTerminal(0), GetTerminal(1));
}

void CLDR_Lamp::ResetDisplayState() {
    // The lamp picture follows the lamp slider, not the run.
}

std::string& CLDR_Lamp::GetXmlClassName(std::string& out) { return out = "ldr-with-lamp"; }

void CLDR_Lamp::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        if (CValue* label = ValueLabelOf(*this)) WriteValueProperty(xml, "resistance", label, 0);
        if (CToggle* lamp = SliderHandleOf(*this)) WriteNumberPropertyOf(xml, "level", kLampHighest - lamp->state);
        WriteNumberPropertyOf(xml, "resistance-dark", 1000000.0);
        WriteNumberPropertyOf(xml, "resistance-min", 400.0);
    });
}

// --- CThermistor ---

CThermistor::CThermistor() { ApplyClassTraits(*this, {"CThermistor", 0x1, true, kRatingsThermistor}); }

double CThermistor::FactorAt(double kelvin) { return std::exp(kBeta / kelvin - kBetaOver298); }

void CThermistor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CMercury(-60, -28, this));
    auto* label = new CThermValue(15000.0, 1.0, 'k', " ", kPlaceRight, bounds, kKindResistance);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CThermistor::SetControlState(CPart*, int kelvin) {
    // Only a temperature above absolute zero means anything.
    if (kelvin <= 0) return;
    if (CValue* label = ValueLabelOf(*this)) label->SetDisplayFactor(FactorAt(kelvin), DesignFlags(circuit));
    RequestStep(circuit);
}

int CThermistor::Describe(std::string& text, int, CCircuit* design, int x, int y) {
    return CComponent::Describe(text, kDescribeWithPower, design, x, y);
}

CPart* CThermistor::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

void CThermistor::Stamp(CMatrix& m) {
    if (TwoTerminals(*this)) StampResistance(m, EffectiveLabelValue(ValueLabelOf(*this)), GetTerminal(0), GetTerminal(1));
}

std::string& CThermistor::GetXmlClassName(std::string& out) { return out = "thermistor"; }

void CThermistor::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteValueProperty(xml, "resistance-298K", ValueLabelOf(*this), 0);
        if (CToggle* mercury = SliderHandleOf(*this))
            WriteNumberPropertyOf(xml, "temperature", kMercuryKelvinAtTop - mercury->state);
    });
}

// --- Property pages ---

void CResistor::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }
void CVResistor::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }
void CPot::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }
void CLDR_Lamp::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }
void CThermistor::InitPropertyPage(PropertyPageHost* page) { InitResistivePage(*this, page); }
