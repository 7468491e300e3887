// The component base: terminals array, ratings and their check, display
// state, numbering, information, stored form.
#include "core/component.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/explode.h"
#include "core/flat_ratings.h"
#include "core/part_archive.h"
#include "core/terminal.h"
#include "graphics/visual/visual.h"
#include "platform/engineering_format.h"
#include "platform/services.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CComponent, CPartCircuit, 2)

namespace {
constexpr double kVoltageMargin = 0.005;
constexpr double kCurrentMargin = 0.0005;
constexpr int kLogicKind = 7;
constexpr int kValueControl = 40011;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct HookInstaller {
    HookInstaller() { InstallComponentHooks(); }
};
const HookInstaller installHooks;
}  // namespace

void InstallComponentHooks() {
    CircuitPartHooks& h = GetCircuitPartHooks();
    h.elementKind = [](CPart* p) {
        auto* c = dynamic_cast<CComponent*>(p);
        return c ? c->GetElementKind() : 0;
    };
    h.resetState = [](CPart* p) {
        if (auto* c = dynamic_cast<CComponent*>(p)) c->ResetState();
    };
    h.onSoundEvent = [](CPart* p, int code) {
        if (auto* c = dynamic_cast<CComponent*>(p)) c->OnSoundEvent(code);
    };
    h.componentNumber = [](const CPart* p, uint32_t* number) {
        auto* c = dynamic_cast<const CComponent*>(p);
        if (!c) return false;
        *number = c->componentNumber;
        return true;
    };
}

// --- Construction and destruction ---

CComponent::CComponent() = default;

CComponent::~CComponent() {
    // Not while the whole design is being torn down (it has no groups
    // then): nobody is left to renumber.
    CPart* design = DesignAsPart(circuit);
    if (design && design->firstChild) ReleaseTerminalNodes();
    terminals_.clear();
}

void CComponent::ReleaseTerminalNodes() {
    // Node numbers stay dense: each number the terminals hold goes back to
    // the design, whose highest number moves into it.
    if (!circuit) return;
    std::vector<bool> done(terminals_.size(), false);
    for (size_t i = 0; i < terminals_.size(); ++i) {
        if (done[i]) continue;
        const int a = terminals_[i]->node;
        if (a == 0 || a >= circuit->GetNextFreeNode()) continue;
        // Terminals of the same number share the net: it goes once.
        for (size_t j = i; j < terminals_.size(); ++j)
            if (terminals_[j]->node == a) done[j] = true;
        const int top = circuit->GetNextFreeNode() - 1;
        circuit->FreeNode(a);
        // The design renumbers its own parts; this component may have left it.
        for (size_t j = 0; j < terminals_.size(); ++j)
            if (!done[j] && terminals_[j]->node == top && top != a) {
                terminals_[j]->node = static_cast<uint16_t>(a);
                NoteDesignChange();
            }
    }
}

void CComponent::ForgetPart(CPart* gone) {
    terminals_.erase(std::remove(terminals_.begin(), terminals_.end(), gone), terminals_.end());
    CPartCircuit::ForgetPart(gone);
}

// --- Terminals ---

CTerminal* CComponent::GetTerminal(int index) const {
    return index >= 0 && index < GetTerminalCount() ? terminals_[static_cast<size_t>(index)] : nullptr;
}

CTerminal* CComponent::GetFirstTerminal() { return terminals_.empty() ? nullptr : terminals_.front(); }

CTerminal* CComponent::GetSecondTerminal() { return terminals_.size() >= 2 ? terminals_[1] : GetFirstTerminal(); }

void CComponent::BuildTerminalArray(CTerminal* first) {
    for (CTerminal* t : terminals_) ReleaseReference(t);
    terminals_.clear();
    if (!first || !HasChild(first)) {
        storedTerminalCount_ = 0;
        return;
    }
    // The terminals follow each other at the end of the chain; a damaged
    // file may promise more than there are.
    for (CPart* p = first; p && terminals_.size() < storedTerminalCount_; p = p->next)
        if (auto* t = dynamic_cast<CTerminal*>(p)) {
            terminals_.push_back(t);
            HoldReference(t);
            t->SetOwner(this);
        }
    storedTerminalCount_ = static_cast<uint16_t>(terminals_.size());
    if (terminalRelBounds.IsRectNull()) {
        const CPoint n = first->GetNearEnd();
        CRect rel = bounds;
        rel.OffsetRect(-n.x, -n.y);
        // A terminal a damaged file put far from its part gives no layout a
        // file can hold: the part then keeps none, as a file without one.
        if (FitsInt16(rel)) terminalRelBounds = rel;
    }
}

CTerminal* CComponent::AddTerminal(int side, int x, int y, int kind, int ownerTag) {
    int node = circuit ? circuit->AllocateNode() : 0;
    if (node < 0) node = 0;
    CTerminal* t = CTerminal::CreateAt(side, CPoint(x, y), node, kind, ownerTag);
    AddChild(t);
    t->SetOwner(this);
    ++storedTerminalCount_;
    return t;
}

void CComponent::DeleteTerminals() {
    for (CTerminal* t : terminals_) t->DetachConnections(circuit);
    ReleaseTerminalNodes();
    for (CTerminal* t : terminals_) ReleaseReference(t);
    terminals_.clear();
    for (CPart* c = firstChild; c;) {
        CPart* following = c->next;
        if (c->IsTerminal()) {
            RemoveChild(c);
            delete c;
        }
        c = following;
    }
    storedTerminalCount_ = 0;
}

// --- Ratings ---

bool CComponent::ParseRating(std::string_view text, std::string_view key, double& value) {
    if (key.empty()) return false;
    for (size_t pos = text.find(key); pos != std::string_view::npos; pos = text.find(key, pos + 1)) {
        const size_t after = pos + key.size();
        if ((pos > 0 && !IsBlank(text[pos - 1])) || after >= text.size() || text[after] != '=') continue;
        const char* p = text.data() + after + 1;
        const char* end = text.data() + text.size();
        while (p < end && IsBlank(*p)) ++p;
        if (p < end && *p == '+') ++p;
        double v = 0.0;
        auto [stop, ec] = std::from_chars(p, end, v);
        if (ec == std::errc() && stop != p) value = v;
        return true;
    }
    return false;
}

void CComponent::LoadRatingsFromText(std::string_view text) {
    ParseRating(text, "MaxI", maxI);
    ParseRating(text, "MaxV", maxV);
    ParseRating(text, "MaxP", maxP);
    if (!ParseRating(text, "MaxRV", maxRV)) maxRV = maxV;
}

void CComponent::LoadRatings(int stringId) { LoadRatingsFromText(LoadStringResource(stringId)); }

void CComponent::Destroy(double measured, double rating, int messageId, char unit) {
    AddChild(new CExplode(circuit, bounds, measured, rating, messageId, unit));
}

void CComponent::AfterSolve() {
    // A whole part with two terminals, the second its reference, fed from
    // no supply, takes the plain check, which gives what the whole one
    // gives or answers false with nothing changed.
    if (FlatStepData() && !IsDestroyed())
        if (const int plain = HasPlainRatings(); plain && CheckPlainRatings(plain == 2)) return;
    CheckRatings(nullptr);
}

void CComponent::CheckRatings(bool (*rated)(const CTerminal& terminal)) {
    const int elementKind = GetElementKind();
    auto counts = [rated](CTerminal* t) { return t && t->IsConnected() && (!rated || rated(*t)); };
    const size_t n = terminals_.size();
    if ((DesignFlags(circuit) & kIndestructible) || pictorial) {
        power = 0.0;
        if (elementKind == 0)
            for (CTerminal* t : terminals_)
                if (counts(t)) power += t->Value() * t->Current();
    } else {
        // Whether the part is destroyed is asked once, and again only after
        // a rating destroyed it.
        bool destroyed = IsDestroyed();
        auto destroy = [&](double measured, double rating, int messageId, char unit) {
            Destroy(measured, rating, messageId, unit);
            destroyed = IsDestroyed();
        };
        double vref = 0.0;
        bool haveRef = false;
        bool absolute = false;
        // Whether the reference terminal counts is asked once (it is met
        // again in the walk over the terminals below).
        CTerminal* const reference = GetSecondTerminal();
        const bool referenceCounts = counts(reference);
        if (referenceCounts) {
            vref = reference->Value();
            haveRef = true;
            absolute = n > 2;
        }
        double vPlus = 0.0, vMinus = 0.0;
        const bool supply = GetSupplyVoltage(vPlus, vMinus) == 1;
        if (!haveRef && !supply && n > 2)
            for (CTerminal* t : terminals_)
                if (counts(t)) {
                    vref = t->Value();
                    haveRef = true;
                    absolute = true;
                    break;
                }
        if (supply) {
            if (vPlus - vMinus > maxV + kVoltageMargin) destroy(vPlus - vMinus, maxV, kMsgSupplyVoltage, 'V');
            else if (vMinus - vPlus > maxRV + kVoltageMargin) destroy(vMinus - vPlus, maxRV, kMsgSupplyReversed, 'V');
        }
        double p = 0.0;
        for (CTerminal* t : terminals_) {
            if (destroyed || !(t == reference ? referenceCounts : counts(t))) continue;
            if (supply) {
                if (t->Value() - vPlus > maxRV + kVoltageMargin) destroy(t->Value() - vPlus, maxRV, kMsgAboveSupply, 'V');
                else if (vMinus - t->Value() > maxRV + kVoltageMargin) destroy(vMinus - t->Value(), maxRV, kMsgBelowSupply, 'V');
            } else if (haveRef) {
                double d = t->Value() - vref;
                if (absolute) d = std::fabs(d);
                if (d > maxV + kVoltageMargin) destroy(d, maxV, kMsgPeakVoltage, 'V');
                else if (-d > maxRV + kVoltageMargin) destroy(-d, maxRV, kMsgPeakReverseVoltage, 'V');
            }
            if (!destroyed && std::fabs(t->Current()) > maxI + kCurrentMargin)
                destroy(std::fabs(t->Current()), maxI, kMsgPeakCurrent, 'A');
            if (elementKind == 0) p += t->Value() * t->Current();
        }
        power = p;
        if (p > maxP && !destroyed) {
            // Power has to exceed its rating on two accepted steps in a row.
            if (overPowerPending) {
                destroy(p, maxP, kMsgPower, 'W');
            } else {
                overPowerPending = 1;
                if (circuit) circuit->recording = 1;
            }
        } else if (p <= maxP) {
            overPowerPending = 0;
        }
    }
    if (IsSelected()) DrawSelectionFrame(DesignFlags(circuit));
    if (IsDestroyed()) power = 0.0;
}

int CComponent::HasPlainRatings() {
    double vPlus = 0.0, vMinus = 0.0;
    if (terminals_.size() != 2 || !terminals_[0] || !terminals_[1] || GetSecondTerminal() != terminals_[1] ||
        GetSupplyVoltage(vPlus, vMinus) == 1)
        return 0;
    return GetElementKind() == 0 ? 2 : 1;
}

namespace {
// The base rating check of a part with two terminals, the second its
// reference, fed from no supply, from its terminals' values and currents
// and whether each is joined, once the part is known not to be selected:
// true with the power and the pending mark set, false with nothing changed
// when a rating is exceeded.
bool SettlePlainRatings(CComponent& c, double va, double ia, double vb, double ib, bool countsA, bool countsB,
                        bool sumsPower, bool indestructible) {
    // The same sums in the same order as CheckRatings.
    double p = 0.0;
    if (indestructible || c.pictorial) {
        if (sumsPower && countsA) p += va * ia;
        if (sumsPower && countsB) p += vb * ib;
        c.power = p;
        return true;
    }
    const double vref = vb;
    const struct {
        double value, current;
        bool counts;
    } ends[2] = {{va, ia, countsA}, {vb, ib, countsB}};
    for (const auto& t : ends) {
        if (!t.counts) continue;
        if (countsB) {
            const double d = t.value - vref;
            if (d > c.maxV + kVoltageMargin || -d > c.maxRV + kVoltageMargin) return false;
        }
        if (std::fabs(t.current) > c.maxI + kCurrentMargin) return false;
        if (sumsPower) p += t.value * t.current;
    }
    if (p > c.maxP) return false;
    c.power = p;
    // As the whole check: a power or rating that is not a number leaves
    // the pending mark as it was.
    if (p <= c.maxP) c.overPowerPending = 0;
    return true;
}
}  // namespace

bool CComponent::CheckPlainRatings(bool sumsPower) {
    if (IsSelected()) return false;
    const CTerminal* const a = terminals_[0];
    const CTerminal* const b = terminals_[1];
    const bool countsA = a->IsConnected();
    const bool countsB = b->IsConnected();
    return SettlePlainRatings(*this, a->Value(), a->Current(), b->Value(), b->Current(), countsA, countsB, sumsPower,
                              (DesignFlags(circuit) & kIndestructible) != 0);
}

bool CheckFlatRating(const FlatRating& row, const NodeSolution& solution, bool indestructible) {
    CComponent& part = *row.part;
    if (part.IsSelected()) return false;
    const FlatBranch& x = row.numbers;
    double G;
    if (x.conductance) {
        G = *x.conductance;
    } else {
        const double ohms = *x.resistance;
        if (!(ohms > 0.0)) return false;  // a short, whose current is a link's
        G = 1.0 / ohms;
    }
    // What the branch-current pass adds to the terminals' emptied
    // accumulators (CMatrix::AddBranchCurrent), nothing for nodes beyond
    // the solution.
    const unsigned na = row.na, nb = row.nb;
    double ia = 0.0, ib = 0.0;
    if (na < solution.count && nb < solution.count && solution.values) {
        const double* v = solution.values;
        const double i = G * (v[na] - v[nb]) + (x.source ? *x.source : 0.0);
        ia += i;
        ib -= i;
        if (x.leak != 0.0) ib += x.leak * (v[nb] - v[0]) + 0.0;
    }
    return SettlePlainRatings(part, solution.At(na), ia, solution.At(nb), ib, row.countsA, row.countsB, row.sumsPower,
                                   indestructible);
}

// --- Simulation hooks ---

void CComponent::CountInternalNodes(uint16_t*) {}
void CComponent::PrepareStep() {}
void CComponent::Stamp(CMatrix&) {}
void CComponent::FindNextEvent(CState*&, double&, const NodeSolution&) {}
uint32_t CComponent::GetStepTraits() { return 0; }
void CComponent::ResetState() { ResetDisplayState(); }
void CComponent::ResetDisplayState() { displayState = 0; }

void CComponent::ReadTerminalResults(const NodeSolution& solution) {
    LogicLevels levels = circuit ? circuit->GetLogicLevels() : LogicLevels{};
    const bool destroyed = IsDestroyed();
    const uint32_t drawFlags = DesignFlags(circuit);
    for (CTerminal* t : terminals_) {
        const uint32_t redraw = t->AcceptResult(solution, destroyed, drawFlags, levels.lowInputLevel, levels.highInputLevel);
        if (redraw) t->RedrawParts(redraw, drawFlags);
    }
}

int CComponent::GetElementKind() { return 0; }

int CComponent::GetSupplyVoltage(double& positive, double& negative) {
    if (GetElementKind() != kLogicKind) return 0;
    positive = circuit ? circuit->GetLogicSupply() : 0.0;
    negative = 0.0;
    return 1;
}

void CComponent::StopSound() {}
void CComponent::OnSoundEvent(int) {}

int CComponent::GetRequiredSampleRate(double& rate) {
    rate = 0.0;
    return 0;
}

int CComponent::ReservedQuery() { return 7; }

std::string& CComponent::GetTypeName(std::string& out) {
    out = "Component";
    return out;
}

std::string& CComponent::GetXmlClassName(std::string& out) {
    out = "unknown";
    return out;
}

void CComponent::PaintImage(uint32_t drawFlags) {
    if (visual_) {
        // The display state picks the frame only while the design animates;
        // a state beyond the strip (a damaged file) shows the first frame.
        int frame = (drawFlags & kAnimation) ? displayState : 0;
        if (frame >= visual_->GetFrameCount()) frame = 0;
        // Destroyed: 1 the faded symbol, 2 the grey silhouette of a picture.
        const int variant = IsDestroyed() ? (pictorial != 0 ? 2 : 1) : 0;
        visual_->BlitOriented(bounds.left, bounds.top, frame, variant, orientation);
    }
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

// Parts read their value label and slider in every step: the classes are
// compared by record.
CPart* CComponent::GetValueChild() {
    static const ClassNamed value("CValue");
    for (CPart* c = firstChild; c && !c->IsTerminal(); c = c->next)
        if (value.IsKindOf(c)) return c;
    return nullptr;
}

CPart* CComponent::GetSliderChild() {
    static const ClassNamed slider("CSlider");
    static const ClassNamed mercury("CMercury");
    static const ClassNamed waterLevel("CWaterLevel");
    for (CPart* c = firstChild; c && !c->IsTerminal(); c = c->next)
        if (slider.IsKindOf(c) || mercury.IsKindOf(c) || waterLevel.IsKindOf(c)) return c;
    return nullptr;
}

// --- Part operations ---

int CComponent::AttachToCircuit(CCircuit* design) {
    SetCircuit(design);
    ResetState();
    return CPartCircuit::AttachToCircuit(design);
}

void CComponent::CreateDefaultChildren() { CreateTerminals(0); }

void CComponent::LoadImages() {
    CPartCircuit::LoadImages();
    if (visual_) visual_->LoadBitmaps();
}

bool CComponent::ForwardsClickToParent() { return isBlockCopy != 0; }

void CComponent::ChoosePropertyPage() {
    if (propertyPageId) return;
    if (pictorial) {
        propertyPageId = kPageLocksOnly;
        return;
    }
    if (!visual_) return;
    const bool oneOrientation = CountBits32(visual_->GetOrientationMask()) == 1;
    if (GetValueChild()) propertyPageId = oneOrientation ? kPageValueOnly : kPageValueAndRotation;
    else propertyPageId = oneOrientation ? kPageLocksOnly : kPageRotation;
}

uint32_t CComponent::GetProbeQuantities(int, int) { return terminals_.size() == 2 ? 3 : 2; }

double CComponent::GetProbeValue(uint32_t quantity, int, int) {
    CTerminal* first = GetFirstTerminal();
    switch (quantity) {
        case 1: return first ? first->Value() - GetSecondTerminal()->Value() : 0.0;
        case 2: return first ? first->Current() : 0.0;
        case 1024: return power;
        default: return 0.0;
    }
}

bool CComponent::AcceptsProbeAt(int, int) { return isDummyArea || (terminals_.size() == 2 && !IsDestroyed()); }

void CComponent::OnCircuitEdited() {
    ResetDisplayState();
    for (CTerminal* t : terminals_) t->OnCircuitEdited();
}

void CComponent::OnEditSuspendToggled() {
    for (CTerminal* t : terminals_) t->OnEditSuspendToggled();
}

bool CComponent::IsEditablePart() { return true; }

namespace {
// The destroyed-part marker heads the children of a destroyed component.
// Asked for every terminal at every step, so the class record is compared
// rather than going through a dynamic cast (the marker has no subclasses).
CExplode* DestroyedMarker(CPart* first) {
    return first && first->GetRuntimeClass() == RUNTIME_CLASS(CExplode) ? static_cast<CExplode*>(first) : nullptr;
}
}  // namespace

bool CComponent::IsDestroyed() { return DestroyedMarker(firstChild) != nullptr; }

bool CComponent::IsExploding() {
    CExplode* marker = DestroyedMarker(firstChild);
    return marker && marker->IsExploding();
}

bool CComponent::IsPictorial() { return pictorial != 0; }

void CComponent::SetPictorial() {
    pictorial = 1;
    if (visual_ && visual_->GetPictorial()) visual_ = visual_->GetPictorial();
}

bool CComponent::HasInfoAt(int, int) {
    if (IsDestroyed()) return false;
    return isDummyArea || terminals_.size() == 2 || isBlockCopy || (GetControlBlock() && panelId != 0);
}

int CComponent::Describe(std::string& text, int mode, CCircuit* design, int x, int y) {
    // A panel copy describes itself through its block, which answers for it.
    if (isBlockCopy) return 0;
    EngineeringFormat plain;
    const bool two = terminals_.size() == 2;
    if (two) {
        const double i = terminals_[0]->Current();
        if (i < -999) text += "----";
        else if (i > 999) text += "++++";
        else text += FormatEngineeringValue(i, plain);
        text += "A";
    }
    if (mode == 1) text += "," + FormatEngineeringValue(power, plain) + "W";
    if (!two) return 0;
    std::string scratch;
    return terminals_[0]->Describe(scratch, kIdsNoInformation, design, x, y);
}

uint32_t CComponent::GetHitClass() { return 2; }
int CComponent::GetLayer() { return pictorial ? 4 : 1; }

void CComponent::OnRemoved() {
    for (CPart* c = firstChild; c; c = c->next) c->OnRemoved();
}

void CComponent::Draw(uint32_t drawFlags) { PaintImage(drawFlags); }

void CComponent::Select(uint32_t drawFlags) {
    CPartCircuit::Select(drawFlags);
    for (CTerminal* t : terminals_) t->Select(drawFlags);
}

void CComponent::Deselect(uint32_t drawFlags) {
    CPartCircuit::Deselect(drawFlags);
    for (CPart* c = firstChild; c; c = c->next) c->Deselect(drawFlags);
}

void CComponent::DoPropertyExchange(PropertyExchange& dx) {
    CPartCircuit::DoPropertyExchange(dx);
    if (propertyPageId == kPageRotation || propertyPageId == kPageLocksOnly) return;
    CPart* value = GetValueChild();
    if (!value || !dx.HasControl(kValueControl)) return;
    if (!value->ExchangeHeldNumber(dx, kValueControl)) return;
    if (dx.IsSaving()) Redraw(DesignFlags(circuit));
}

void CComponent::InitPropertyPage(PropertyPageHost* page) {
    // The value label fills the unit text beside the value box.
    if (CPart* value = GetValueChild(); value && page) value->InitPropertyPage(page);
}

bool CComponent::AcceptsTextEdit(CPart* edited) {
    CPart* value = GetValueChild();
    return value ? value->AcceptsTextEdit(edited) : false;
}

bool CComponent::HasPropertyPage() { return true; }

CPoint CComponent::GetReferencePoint(CPoint& out) {
    // The offsets move the anchor within the picture; what the part base
    // adds for particular classes stays.
    CPoint base;
    CPart::GetReferencePoint(base);
    const int o = GetEffectiveOrientation();
    const CPoint zero = ReferencePointFor(bounds, o, 0, 0);
    const CPoint moved = ReferencePointFor(bounds, o, refOffsetX, refOffsetY);
    out = CPoint(base.x + moved.x - zero.x, base.y + moved.y - zero.y);
    return out;
}

void CComponent::SetImageVariants(uint32_t mask) {
    if (visual_) visual_->SetOrientationMask(mask);
}

void CComponent::AssignNumber(CCircuit* design) {
    if (design) componentNumber = design->FindFreeComponentNumber(this);
}

std::string CComponent::GetNumberTag() const { return fmt::format("[{}]", componentNumber); }

// --- Stored form ---

void CComponent::Serialize(CArchive& ar) {
    CPartCircuit::Serialize(ar);
    const uint16_t v = Ctx().fileVersion;
    if (ar.IsStoring()) {
        // What a reader of the same word reads (all of it for this build's).
        ar.WriteObject(GetFirstTerminal());
        ar << static_cast<uint16_t>(terminals_.size()) << displayState;
        if (v > 3) {
            WriteRectInt16(ar, terminalRelBounds);
            ar << static_cast<uint16_t>(pictorial);
        }
        if (IsFileVersionAtLeast(v, 0x10BF, 0x20BE)) ar << componentNumber;
        return;
    }
    auto* first = dynamic_cast<CTerminal*>(ar.ReadReference(RUNTIME_CLASS(CTerminal)));
    uint16_t count = 0;
    ar >> count >> displayState;
    storedTerminalCount_ = count;
    terminalRelBounds = CRect();
    BuildTerminalArray(count ? first : nullptr);
    if (count && terminals_.size() != count)
        ar.AddWarning(fmt::format("a component promises {} terminals and has {}", count, terminals_.size()));
    if (v > 3) {
        terminalRelBounds = ReadRectInt16(ar);
        uint16_t p = 0;
        ar >> p;
        pictorial = p;
        if (p == 1) SetPictorial();
    }
    numberFromFile_ = IsFileVersionAtLeast(v, 0x10BF, 0x20BE);
    if (numberFromFile_) ar >> componentNumber;
}

void CComponent::AfterLoad(CCircuit* design, int pass) {
    CPartCircuit::AfterLoad(design, pass);
    if (pass != 0) return;
    for (CTerminal* t : terminals_) t->SetOwner(this);
    // Files without component numbers: the lowest free number of the kind,
    // once the design's groups are there to look in.
    if (!numberFromFile_) {
        AssignNumber(circuit);
        numberFromFile_ = true;
    }
    if (refOffsetX == 99 && refOffsetY == 99) {
        const CPoint r = FindReferenceOffset();
        refOffsetX = r.x;
        refOffsetY = r.y;
    }
}
