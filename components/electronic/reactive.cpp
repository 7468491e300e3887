#include "components/electronic/reactive.h"

#include <algorithm>
#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "core/circuit.h"
#include "core/companion_sources.h"
#include "core/context.h"
#include "core/flat_branches.h"
#include "core/terminal.h"
#include "graphics/visual/visual.h"
#include "platform/orientation.h"
#include "platform/property_page.h"
#include "platform/numbers/number.h"
#include "text/text_part.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CCapacitor, CComponent, 2)
IMPLEMENT_SERIAL(CECapacitor, CCapacitor, 2)
IMPLEMENT_SERIAL(CInductor, CComponent, 2)
IMPLEMENT_SERIAL(CTransformer, CComponent, 3)

namespace {

constexpr uint16_t kKindPositive = 5;

// Probe quantities: voltage and current, energy, charge.
constexpr uint32_t kCapacitorProbes = 0x303;
constexpr uint32_t kInductorProbes = 0x103;
constexpr uint32_t kProbeVoltage = 1;
constexpr uint32_t kProbeCurrent = 2;
constexpr uint32_t kProbeEnergy = 256;
constexpr uint32_t kProbeCharge = 512;

// Element kind of the capacitors: they come first in the component list
// and in the acceptance pass.
constexpr int kCapacitorKind = 1;

// Files up to this version word placed the inductor's picture 2 units
// further right.
constexpr uint16_t kOldInductorVersion = 3;

// The property page's unit label.
constexpr int kUnitLabelControl = 45518;

// Total energy of the pair from sample to sample: at least this much of
// the sample before, and at most that much.
constexpr double kLowestEnergyRatio = 0.6;
constexpr double kHighestEnergyRatio = 1.005;

double Finite(double x) { return std::isfinite(x) ? x : 0.0; }

// The sample rate the companion models integrate at; a rate that is not a
// positive number (a damaged file) integrates nothing.
double StepRate(CCircuit* design) {
    const double r = design ? design->sampleRate : 0.0;
    return std::isfinite(r) && r > 0.0 ? r : 0.0;
}

size_t HistorySlot(CCircuit* design) {
    return design ? static_cast<size_t>(design->historyIndex % 10) : 0;
}

double Across(CComponent& c, int a, int b) {
    CTerminal* ta = c.GetTerminal(a);
    CTerminal* tb = c.GetTerminal(b);
    return (ta ? ta->Value() : 0.0) - (tb ? tb->Value() : 0.0);
}

double AcrossIn(const NodeSolution& s, CComponent& c, int a, int b) {
    return s.At(c.GetTerminal(a)->GetNode()) - s.At(c.GetTerminal(b)->GetNode());
}

// Where a rectangle of the upright frame lands in the frame of an
// orientation: the frame turns about its middle, as the picture set turns
// its pictures.
CRect OrientedArea(const CRect& upright, CSize frame, int orientation) {
    if (orientation == 0) return upright;
    const CFloatPoint centre{frame.cx / 2.0f - 0.5f, frame.cy / 2.0f - 0.5f};
    const bool quarter = IsQuarterTurnedOrientation(orientation);
    const CFloatPoint target{(quarter ? frame.cy : frame.cx) / 2.0f - 0.5f, (quarter ? frame.cx : frame.cy) / 2.0f - 0.5f};
    auto turn = [&](int x, int y) {
        const CFloatPoint p =
            RotatePointInRectF(0, orientation, CFloatPoint{static_cast<float>(x), static_cast<float>(y)}, centre, true, -1);
        return CPoint(static_cast<int>(std::lround(p.x - centre.x + target.x)),
                      static_cast<int>(std::lround(p.y - centre.y + target.y)));
    };
    const CPoint a = turn(upright.left, upright.top);
    const CPoint b = turn(upright.right - 1, upright.bottom - 1);
    return CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
}

// The rows of the bars in the upright capacitor picture: bar 0 next to the
// plates, bar 1 outside it; one row above the upper plate and one below the
// lower plate each. The bars grow from the left.
constexpr int kBarRows[2][2] = {{7, 15}, {4, 18}};
constexpr int kBarHeight = 2;
constexpr int kBarLeft = 0;

// The capacitors' stamps follow their companion model's conductance and
// current (the leak to the reference adds nothing to the right-hand side).
const bool companionSourcesRegistered = [] {
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CCapacitor), RUNTIME_CLASS(CECapacitor)})
        RegisterCompanionSource(cls, [](CComponent& part, CompanionSource& out) {
            auto& capacitor = static_cast<CCapacitor&>(part);
            out = {&capacitor.conductance, &capacitor.sourceCurrent};
            return true;
        });
    return true;
}();

// The branch currents of the capacitors: the companion model's branch,
// then the leak to the reference.
const bool flatBranchesRegistered = [] {
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CCapacitor), RUNTIME_CLASS(CECapacitor)})
        RegisterFlatBranch(cls, [](CComponent& part, FlatBranch& out) {
            auto& capacitor = static_cast<CCapacitor&>(part);
            out = FlatBranch{};
            out.conductance = &capacitor.conductance;
            out.source = &capacitor.sourceCurrent;
            out.leak = CCapacitor::kLeakConductance;
            return true;
        });
    return true;
}();
}  // namespace

// --- CCapacitor ---

CCapacitor::CCapacitor() { ApplyClassTraits(*this, {"CCapacitor", 0x3, false, kRatingsCapacitor}); }

void CCapacitor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {1e-6, 1.0, kMicroSignByte, "F", kPlaceLeft, kKindPositive});
}

void CCapacitor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << charge;
        return;
    }
    ar >> charge;
    charge = Finite(charge);
    // The charge display is rebuilt on the first step.
    displayState = 0;
}

void CCapacitor::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 1, CRect(-12, 0, 12, 24)); }

uint32_t CCapacitor::GetProbeQuantities(int, int) { return kCapacitorProbes; }

double CCapacitor::GetProbeValue(uint32_t quantity, int, int) {
    if (GetTerminalCount() < 2) return 0.0;
    const double v = Across(*this, 0, 1);
    switch (quantity) {
        case kProbeVoltage: return v;
        case kProbeCurrent: return current;
        case kProbeEnergy: return v * charge * 0.5;
        case kProbeCharge: return charge;
        default: return 0.0;
    }
}

bool CCapacitor::AcceptsProbeAt(int, int) { return true; }

double CCapacitor::GetCapacitance() { return Finite(LabelValue(ValueLabelOf(*this))); }

void CCapacitor::PrepareStep() {
    const double r = StepRate(circuit);
    const double b = GetCapacitance() * r;
    if (trapezoidal) {
        conductance = 2.0 * b;
        sourceCurrent = -2.0 * r * charge - current;
    } else {
        conductance = b;
        sourceCurrent = -r * charge;
    }
}

void CCapacitor::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* t1 = GetTerminal(0);
    CTerminal* t2 = GetTerminal(1);
    m.AddBranch(conductance, sourceCurrent, t1, t2, t1, t2);
    // A capacitor joined to nothing else still has a defined potential.
    m.AddConductance(kLeakConductance, t2, GroundTerminal());
}

void CCapacitor::AfterSolve() {
    CComponent::AfterSolve();
    if (IsDestroyed() || GetTerminalCount() < 2) return;
    RequestScopeRedraw(circuit);
    const double v = Across(*this, 0, 1);
    current = conductance * v + sourceCurrent;
    charge = GetCapacitance() * v;
    energy[HistorySlot(circuit)] = v * charge * 0.5;
    trapezoidal = 0;
    UpdateChargeDisplay(displayState, firstBar, secondBar);
}

void CCapacitor::ResetState() {
    charge = 0.0;
    firstBar = secondBar = 0;
    current = 0.0;
    trapezoidal = 0;
    energy.fill(0.0);
    ResetDisplayState();
}

int CCapacitor::GetElementKind() { return kCapacitorKind; }

std::pair<int, int> CCapacitor::BarTargets(double q) {
    // The level in whole bars of charge, at most 12 (in floating point, so
    // that no charge overflows an integer).
    const double level = std::min(std::fabs(std::trunc(Finite(q) / kChargePerLevel)), double(kHighestLevel));
    const int n = static_cast<int>(level);
    return {n > 5 ? kBarLength : 4 * n, n < 7 ? 0 : 4 * n - kBarLength};
}

void CCapacitor::UpdateChargeDisplay(uint16_t& polarity, uint16_t& bar1, uint16_t& bar2) {
    const auto [target1, target2] = BarTargets(charge);
    const uint16_t p = charge > 0.0 ? 1 : 2;
    if (p != polarity) {
        // A new polarity: the plain picture again before any bar.
        if (CVisual* v = GetVisual()) v->BlitOriented(bounds.left, bounds.top, 0, IsDestroyed() ? 1 : 0, orientation);
        bar1 = bar2 = 0;
        polarity = p;
    }
    if (!(DesignFlags(circuit) & kAnimation)) return;
    uint16_t* stored[2] = {&bar1, &bar2};
    const int targets[2] = {target1, target2};
    for (int bar = 0; bar < 2; ++bar) {
        const int have = *stored[bar];
        const int want = targets[bar];
        if (have < want) DrawChargeBars(have, want - have, bar, p);
        else if (have > want) DrawChargeBars(want, have - want, bar, 0);
        *stored[bar] = static_cast<uint16_t>(want);
    }
}

void CCapacitor::DrawChargeBars(int start, int length, int bar, int polarity) {
    if (length <= 0 || bar < 0 || bar > 1) return;
    // The coloured bars come from the plain capacitor's pictures for every
    // capacitor; the plain picture to paint a bar back is the part's own.
    CVisual* v = polarity == 0 ? GetVisual() : ElectronicPictures("CCapacitor");
    if (!v) return;
    const CSize frame = v->GetFrameSize(0);
    const int from = std::clamp(start, 0, kBarLength);
    const int to = std::clamp(start + length, 0, kBarLength);
    if (to <= from) return;
    for (int row : kBarRows[bar]) {
        const CRect upright(kBarLeft + from, row, kBarLeft + to, row + kBarHeight);
        const CRect area = OrientedArea(upright, frame, orientation & 3);
        VisualDrawArgs args;
        args.destX = bounds.left;
        args.destY = bounds.top;
        args.frame = polarity;
        args.offsetX = area.left;
        args.offsetY = area.top;
        args.width = area.Width();
        args.height = area.Height();
        args.orientation = orientation;
        args.recolour = IsDestroyed() ? 1 : 0;
        v->Draw(args);
    }
}

void CCapacitor::Draw(uint32_t drawFlags) {
    // The whole picture and both bars afresh.
    uint16_t polarity = 0, bar1 = 0, bar2 = 0;
    UpdateChargeDisplay(polarity, bar1, bar2);
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

std::string& CCapacitor::GetXmlClassName(std::string& out) { return out = "capacitor"; }

void CCapacitor::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        WriteValueProperty(xml, "capacitance", ValueLabelOf(*this), 0);
        WriteNumberPropertyOf(xml, "charge", charge);
    });
}

// --- CECapacitor ---

CECapacitor::CECapacitor() { ApplyClassTraits(*this, {"CECapacitor", 0xF, false, kRatingsElectrolytic}); }

void CECapacitor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {1e-4, 1.0, kMicroSignByte, "F", kPlaceLeft, kKindPositive});
}

void CECapacitor::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    int o = 3;
    if (IsRetiredClass(retired, "CECapacitorU")) o = 0;
    else if (IsRetiredClass(retired, "CECapacitorR")) o = 1;
    else if (IsRetiredClass(retired, "CECapacitorD")) o = 2;
    AdoptCurrentLayout(*this, o, CRect(-12, 0, 12, 24));
}

std::string& CECapacitor::GetXmlClassName(std::string& out) { return out = "ecapacitor"; }

// --- CInductor ---

CInductor::CInductor() { ApplyClassTraits(*this, {"CInductor", 0x9, false, kRatingsInductor}); }

CInductor::~CInductor() { SetPartner(nullptr); }

void CInductor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddValueLabel(*this, {0.01, 1.0, 'm', "H", kPlaceLeft, kKindPositive}, CSize(-2, 0));
}

void CInductor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= kOldInductorVersion && orientation == 0) {
        // The old picture stood 2 units further right of its terminal line;
        // the terminals stay where the wires meet them.
        bounds.OffsetRect(-2, 0);
        terminalRelBounds = CRect(-2, 0, 6, 24);
    }
}

void CInductor::AdaptFromLegacyClass(const CRuntimeClass*) { AdoptCurrentLayout(*this, 3, CRect(-2, 0, 6, 24)); }

uint32_t CInductor::GetProbeQuantities(int, int) { return kInductorProbes; }

double CInductor::GetProbeValue(uint32_t quantity, int, int) {
    CTerminal* t1 = GetFirstTerminal();
    if (!t1 || GetTerminalCount() < 2) return 0.0;
    const double i = t1->Current();
    switch (quantity) {
        case kProbeVoltage: return Across(*this, 0, 1);
        case kProbeCurrent: return i;
        case kProbeEnergy: return std::max(GetInductance(), 0.0) * i * i * 0.5;
        default: return 0.0;
    }
}

bool CInductor::AcceptsProbeAt(int, int) { return true; }

double CInductor::GetInductance() { return Finite(LabelValue(ValueLabelOf(*this))); }

void CInductor::PrepareStep() {
    const double l = GetInductance();
    if (l > 0.0) model_.Prepare(l, StepRate(circuit), partner_ != nullptr);
}

void CInductor::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 2) return;
    CTerminal* t1 = GetTerminal(0);
    CTerminal* t2 = GetTerminal(1);
    // No inductance: an ideal short, never an infinite conductance.
    if (!(GetInductance() > 0.0)) {
        m.AddShort(t1, t2);
        return;
    }
    m.AddBranch(model_.GetConductance(), model_.GetSourceCurrent(), t1, t2, t1, t2);
}

void CInductor::FindNextEvent(CState*& earliest, double& fraction, const NodeSolution& solution) {
    if (GetTerminalCount() < 2 || !(GetInductance() > 0.0)) return;
    model_.FindTransition(earliest, fraction, AcrossIn(solution, *this, 0, 1));
}

void CInductor::AfterSolve() {
    CComponent::AfterSolve();
    if (GetTerminalCount() < 2) return;
    const double l = GetInductance();
    const double i = l > 0.0 ? model_.Accept(Across(*this, 0, 1)) : GetTerminal(0)->Current();
    energy[HistorySlot(circuit)] = l > 0.0 ? l * i * i * 0.5 : 0.0;
    RequestScopeRedraw(circuit);

    // The partner search: the partner found before while it still rings
    // with the inductor, else the first capacitor of the design that does.
    if (partner_ && IsResonantPartner(*partner_)) {
        partner_->trapezoidal = 1;
        return;
    }
    if (partner_) partner_->trapezoidal = 0;
    SetPartner(nullptr);
    for (CCapacitor* c : Candidates())
        if (IsResonantPartner(*c)) {
            SetPartner(c);
            c->trapezoidal = 1;
            return;
        }
}

const std::vector<CCapacitor*>& CInductor::Candidates() {
    const uint32_t version = circuit ? circuit->GetStepCapacitorsVersion() : 0;
    if (version != candidatesVersion_) {
        candidatesVersion_ = version;
        candidates_.clear();
        for (CComponent* c : circuit->GetStepCapacitors())
            if (auto* capacitor = dynamic_cast<CCapacitor*>(c)) candidates_.push_back(capacitor);
    }
    return candidates_;
}

bool CInductor::IsResonantPartner(const CCapacitor& capacitor) const {
    const size_t h = HistorySlot(circuit);
    const EnergyHistory& other = capacitor.GetEnergyHistory();
    int unchanged = 0;
    double previousL = 0.0, previousTotal = 0.0;
    // From the oldest sample to the newest.
    for (size_t k = 1; k <= 10; ++k) {
        const size_t at = (h + k) % 10;
        const double el = energy[at];
        const double total = el + other[at];
        if (k >= 2) {
            if (std::fabs(previousL - el) < kUnchangedEnergy) {
                if (++unchanged >= 2) return false;
            } else {
                unchanged = 0;
            }
            if (total < kLowestEnergyRatio * previousTotal || total > kHighestEnergyRatio * previousTotal) return false;
        }
        previousL = el;
        previousTotal = total;
    }
    return true;
}

void CInductor::SetPartner(CCapacitor* partner) {
    if (partner_ == partner) return;
    ReleaseReference(partner_);
    partner_ = partner;
    HoldReference(partner);
}

void CInductor::ForgetPart(CPart* gone) {
    if (partner_ == gone) {
        ReleaseReference(partner_);
        partner_ = nullptr;
    }
    // A capacitor that goes leaves the design's list, and so this one.
    candidatesVersion_ = 0;
    candidates_.clear();
    CComponent::ForgetPart(gone);
}

void CInductor::ResetState() {
    model_.Reset();
    SetPartner(nullptr);
    energy.fill(0.0);
}

std::string& CInductor::GetXmlClassName(std::string& out) { return out = "inductor"; }

void CInductor::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "inductance", ValueLabelOf(*this), 0); });
}

// --- CTransformer ---

CTransformer::CTransformer() { ApplyClassTraits(*this, {"CTransformer", 0x3, false, kRatingsTransformer}); }

void CTransformer::CreateDefaultChildren() {
    CreateTerminals(0);
    auto* one = new CText("1", kPlaceLeft, bounds);
    AddChild(one);
    one->SetCircuit(circuit);
    auto* label = new CValue(20.0, 1.0, ' ', ":", kPlaceLeft, one->bounds, kKindPositive);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CTransformer::InitPropertyPage(PropertyPageHost* page) {
    if (page && ValueLabelOf(*this)) page->SetControlText(kUnitLabelControl, ": 1");
}

bool CTransformer::RotatesAboutCentre() { return true; }

int CTransformer::ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre,
                                int ignored2, int ignored3) {
    const int before = orientation;
    const int answer =
        CComponent::ApplyRotation(newOrientation, oldOrientation, result, ignored, centre, ignored2, ignored3);
    if (orientation != before && orientation == 1)
        for (CPart* c = firstChild; c; c = c->next)
            if (!c->IsTerminal()) c->Offset(CSize(12, 0));
    return answer;
}

int CTransformer::GetToolbarItems(CControlToolBarLayout& layout, int ignored) {
    const int answer = CComponent::GetToolbarItems(layout, ignored);
    if (layout.count >= 0 && layout.count < CControlToolBarLayout::kMaxItems) {
        CControlToolBarItem& item = layout.items[static_cast<size_t>(layout.count++)];
        item.caption = ": 1";
        item.commandId = kRatioCommand;
        item.width = 30;
    }
    return answer;
}

double CTransformer::GetRatio() { return Finite(LabelValue(ValueLabelOf(*this))); }

void CTransformer::PrepareStep() { model_.Prepare(kMagnetisingInductance, StepRate(circuit), false); }

void CTransformer::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 4) return;
    CTerminal* rightUp = GetTerminal(0);
    CTerminal* leftUp = GetTerminal(1);
    CTerminal* leftDown = GetTerminal(2);
    CTerminal* rightDown = GetTerminal(3);
    const double n = GetRatio();
    // The admittances [[1, -n], [-n, n^2]] of an ideal n : 1 transformer
    // behind 1 ohm in the left coil, then the magnetising inductance.
    m.AddConductance(1.0, leftUp, leftDown);
    m.AddConductance(n * n, rightUp, rightDown);
    m.AddBranch(-n, 0.0, leftUp, leftDown, rightUp, rightDown);
    m.AddBranch(-n, 0.0, rightUp, rightDown, leftUp, leftDown);
    m.AddBranch(model_.GetConductance(), model_.GetSourceCurrent(), leftUp, leftDown, leftUp, leftDown);
}

void CTransformer::AfterSolve() {
    CComponent::AfterSolve();
    RequestScopeRedraw(circuit);
    if (GetTerminalCount() >= 4) model_.Accept(Across(*this, 1, 2));
}

void CTransformer::ResetState() {
    model_.Reset();
    ResetDisplayState();
}

std::string& CTransformer::GetXmlClassName(std::string& out) { return out = "transformer"; }

void CTransformer::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "ratio", ValueLabelOf(*this), 0); });
}
