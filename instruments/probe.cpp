#include "instruments/probe.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/part_archive.h"
#include "core/part_geometry.h"
#include "core/part_pictures.h"
#include "core/wire.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "instruments/sound_sample.h"
#include "platform/engineering_format.h"
#include "platform/services.h"

IMPLEMENT_SERIAL(CProbe, CPart, 2)

namespace {
constexpr int kHitClassProbe = 4;
constexpr int kProbeLayer = 3;
constexpr int kProbeColours = 4;
constexpr int kProbeSizeForTip = CProbe::kPictureSize;
constexpr int kSoundProbeNumber = 4;
constexpr uint32_t kDrawPictures = 0x2;
constexpr uint32_t kSelectLinked = 0x80000;
// Before this file version the stored form ends after the design
// reference; such probes measure voltage and current.
constexpr uint16_t kLastShortFormVersion = 3;
constexpr uint32_t kShortFormMask = 0x3;

// Exactly the probe's own record: test stand-ins derive their records from
// it without being probes.
CProbe* AsProbe(CPart* p) { return p && p->GetRuntimeClass() == RUNTIME_CLASS(CProbe) ? static_cast<CProbe*>(p) : nullptr; }

int SnapToGrid(int v, int g) { return g > 0 ? g * ((v + g / 2) / g) : v; }

struct HookInstaller {
    HookInstaller() { InstallProbeHooks(); }
};
const HookInstaller installHooks;
}  // namespace

void InstallProbeHooks() {
    CircuitPartHooks& h = GetCircuitPartHooks();
    h.probeColour = [](CPart* p) {
        CProbe* probe = AsProbe(p);
        return probe ? probe->Number() : -1;
    };
    h.attachProbe = [](CPart* p) {
        if (CProbe* probe = AsProbe(p)) probe->AttachToTarget();
    };
    h.recordProbeSample = [](CPart* p, int index) {
        if (CProbe* probe = AsProbe(p)) probe->RecordSample(index);
    };
    h.probeSample = [](CPart* p, int index, uint32_t quantity) {
        CProbe* probe = AsProbe(p);
        return probe ? probe->GetSample(index, quantity) : 0.0;
    };
    h.probeQuantities = [](CPart* p) {
        CProbe* probe = AsProbe(p);
        return probe ? probe->Mask() : CProbe::kNoTarget;
    };
    h.probeTarget = [](CPart* p) {
        CProbe* probe = AsProbe(p);
        return probe ? probe->Target() : nullptr;
    };
}

CProbe* AddProbeAt(CCircuit& design, CPoint tip) {
    bool freeColour = false;
    for (int colour = 0; colour < kProbeColours && !freeColour; ++colour)
        freeColour = !design.IsProbeColourUsed(colour);
    if (!freeColour) return nullptr;
    auto* probe = new CProbe(&design);
    // The picture's tip lies just left of and below its bottom-left corner.
    probe->bounds = CRect(tip.x + 1, tip.y - kProbeSizeForTip, tip.x + 1 + kProbeSizeForTip, tip.y);
    design.AddChild(probe);
    probe->AttachToTarget();
    return probe;
}

// --- Construction and destruction ---

CProbe::CProbe() = default;

CProbe::CProbe(CCircuit* design) : circuit_(design) {
    bounds = CRect(-7, -7, kPictureSize - 7, kPictureSize - 7);
    number_ = static_cast<uint16_t>(design ? design->AllocateProbeColour() : 0);
    AllocatePlanes(1);
}

CProbe::CProbe(int number, std::nullptr_t) : number_(static_cast<uint16_t>(number)) {
    bounds = CRect(-7, -7, kPictureSize - 7, kPictureSize - 7);
}

CProbe::~CProbe() {
    SetTarget(nullptr);
    if (circuit_ && number_ < kProbeColours) {
        circuit_->FreeProbeColour(number_);
        // The scope of the design stops showing this probe's curves; a
        // probe that only leaves a selection takes its curves along.
        // Not while the whole design is torn down (it has no groups then).
        CPart* design = DesignAsPart(circuit_);
        if (design && design->firstChild && !circuit_->IsSelectionHolder()) {
            Host().ScopeDropProbeCurves(number_);
            Ui().UpdateSideBar();
        }
    }
}

void CProbe::SetTarget(CPart* target) {
    if (target == target_) return;
    ReleaseReference(target_);
    target_ = target;
    wireTarget_ = target && target->IsWire() ? dynamic_cast<CWire*>(target) : nullptr;
    HoldReference(target);
}

double CProbe::TargetValue(uint32_t quantity) {
    if (wireTarget_) return wireTarget_->GetProbeValueIn(RealDesign(circuit_), quantity);
    return target_ ? target_->GetProbeValue(quantity, bounds.left, bounds.top) : 0.0;
}

void CProbe::ForgetPart(CPart* gone) {
    if (gone == target_) {
        SetTarget(nullptr);
        wireNode_ = 0;
        mask_ = kNoTarget;
        marked_ = 0;
    }
    CPart::ForgetPart(gone);
}

int CProbe::PlanesFor(uint32_t mask) { return mask == kNoTarget ? 1 : std::popcount(mask); }

void CProbe::AllocatePlanes(int count) {
    planeCount_ = std::max(count, 1);
    samples_.assign(static_cast<size_t>(planeCount_) * kRingSize, 0.0);
}

// --- The constant answers ---

uint32_t CProbe::GetHitClass() { return kHitClassProbe; }
int CProbe::GetLayer() { return kProbeLayer; }
bool CProbe::HasPropertyPage() { return false; }
bool CProbe::IsEditablePart() { return true; }
bool CProbe::HasInfoAt(int, int) { return true; }

// --- Finding and attaching the target ---

CPoint CProbe::TipPoint() const {
    const int w = bounds.Width(), h = bounds.Height();
    const bool pictureSized = (w == 15 && h == 15) || (w == 16 && h == 16);
    if (pictureSized || !circuit_ || circuit_->IsSelectionHolder()) return CPoint(bounds.left - 1, bounds.bottom);
    return CPoint(bounds.left + w / 2, bounds.top + h / 2);
}

bool CProbe::FindTarget(CCircuit* circuit, CPart*& target, bool attachMode, CRect& attachRect) {
    target = nullptr;
    attachRect.SetRectEmpty();
    if (!circuit) return false;
    // A probe in a control block that the view does not show is left where
    // it is; any other must lie wholly in the area it may live in.
    if (IsInViewedBlock() || !GetControlBlock()) {
        CRect area = GetDropArea(this, circuit);
        CRect both;
        both.UnionRect(area, bounds);
        if (area.IsRectEmpty() || both != area) return RefuseDrop(DropRefusal::OutsidePage);
    }
    const CPoint tip = TipPoint();
    CPart* hit = CircuitFindPartAt(circuit, tip.x, tip.y, 2, 2, 2);
    if (hit && hit->IsControlHandle()) hit = hit->GetControlledPart();
    bool tookPart = false;
    bool pinTaken = false;
    if (hit && hit->AcceptsProbeAt(tip.x, tip.y)) {
        if (!hit->IsWire()) {
            int count = 0;
            if (!hit->FindAttachedPart(true, tip.x, tip.y, count, this)) {
                target = hit;
                hit->GetAttachRect(attachRect, tip.x, tip.y);
                tookPart = true;
            } else {
                pinTaken = true;
            }
        } else {
            target = hit;
        }
    }
    if (attachMode || tookPart) return true;
    // A pin that has its probe already takes no second one: dropped there,
    // the probe would look attached while it measures nothing.
    if (pinTaken) return RefuseDrop(DropRefusal::SecondProbe);
    // The click areas about terminals' ends are no parts: a probe whose tip
    // is on a short link between two parts covers theirs, and it is put
    // onto that net all the same.
    Ctx().terminalClickAreasOpen = true;
    const bool overlaps = OverlapsOtherParts(this, circuit);
    Ctx().terminalClickAreasOpen = false;
    if (overlaps) {
        target = nullptr;
        return RefuseDrop(DropRefusal::Overlap);
    }
    return true;
}

void CProbe::AttachToTarget() { AttachAt(true); }

void CProbe::AttachAt(bool place) {
    if (!circuit_) return;
    // Taken up by a press and put back where it was (a drag refused, or
    // let go where it began), it sits on its part as it did: the picture
    // about the pointer has its tip elsewhere.
    if (place && lifted_ && !pressedFrom_.IsRectEmpty() && bounds == pressedTo_) bounds = pressedFrom_;
    pressedFrom_.SetRectEmpty();
    pressedTo_.SetRectEmpty();
    CPart* found = nullptr;
    CRect attach;
    FindTarget(circuit_, found, true, attach);
    lifted_ = 0;
    if (place && !attach.IsRectEmpty()) {
        bounds = attach;
    } else if (place && CCircuit::IsNoDragAnimation()) {
        EraseRect(bounds);
        // To the nearest grid point, below zero as above it, so that a
        // probe on the grid stays where it is.
        const int g = DesignGrid(circuit_);
        const int left = g > 0 ? SnapToStep(bounds.left, g) + 1 : bounds.left;
        const int top = g > 0 ? SnapToStep(bounds.top, g) + 1 : bounds.top;
        // Only where the stored form can hold the moved frame.
        if (left >= INT16_MIN && top >= INT16_MIN && left + kPictureSize <= INT16_MAX && top + kPictureSize <= INT16_MAX) {
            const CRect before = bounds;
            bounds = CRect(left, top, left + kPictureSize, top + kPictureSize);
            // Mechanical links join terminals wherever they lie, off the
            // grid too: a probe on such a wire stays where its tip meets
            // it rather than land beside it and measure nothing.
            if (found) {
                CPart* there = nullptr;
                CRect unused;
                FindTarget(circuit_, there, true, unused);
                if (there != found) bounds = before;
            }
        }
    }
    MarkTarget(found, 0);
    const bool changed = found != target_;
    SetTarget(found);
    if (changed && found && !circuit_->IsSelectionHolder()) Host().ScopeRefreshTraces(true);
    if (!found) {
        wireNode_ = 0;
        mask_ = kNoTarget;
        // A probe on nothing records one plane of zeros, as when loaded.
        if (planeCount_ != PlanesFor(kNoTarget)) AllocatePlanes(PlanesFor(kNoTarget));
        return;
    }
    const uint32_t mask = found->GetProbeQuantities(bounds.left, bounds.top);
    if (mask == mask_) return;
    mask_ = mask;
    AllocatePlanes(PlanesFor(mask));
    wireNode_ = 0;
    if (found->IsWire())
        if (auto* wire = dynamic_cast<CWire*>(found)) wireNode_ = wire->node;
}

// --- Recording and reading ---

int CProbe::PhysicalPosition(int index) const {
    int p = index + (circuit_ ? circuit_->sampleWraps : 0);
    if (p >= kRingSize) p -= kRingSize;
    return p;
}

void CProbe::RecordSample(int index) {
    if (samples_.empty() || index < 0 || index >= kRingSize) return;
    const int p = PhysicalPosition(index);
    if (p < 0 || p >= kRingSize) return;
    double* slot = samples_.data() + p;
    if (!target_ && mask_ == kNoTarget) {
        *slot = 0.0;
        return;
    }
    int plane = 0;
    for (uint32_t rest = mask_; rest && plane < planeCount_; rest &= rest - 1, ++plane) {
        const uint32_t bit = rest & (~rest + 1);
        slot[static_cast<size_t>(plane) * kRingSize] = TargetValue(bit);
    }
}

int CProbe::PlaneOf(uint32_t quantity) const {
    if (mask_ == kNoTarget) return 0;
    if (!(mask_ & quantity)) return planeCount_ - 1;
    const uint32_t below = mask_ & ((quantity & (~quantity + 1)) * 2 - 1);
    return std::min(std::popcount(below) - 1, planeCount_ - 1);
}

double CProbe::GetSample(int index, uint32_t quantity) const {
    // The loudspeaker's probe reads the sound it recorded.
    if (soundSample) return soundSample->GetValue(index);
    if (samples_.empty() || index < 0 || index >= kRingSize) return 0.0;
    const int p = PhysicalPosition(index);
    if (p < 0 || p >= kRingSize) return 0.0;
    return samples_[static_cast<size_t>(PlaneOf(quantity)) * kRingSize + static_cast<size_t>(p)];
}

bool CProbe::IsSampleValid(int index) const {
    if (soundSample) return index >= 0 && index < soundSample->Count();
    if (index < 0 || index > kRingSize - 1) return false;
    return circuit_ && index < circuit_->samplesRecorded;
}

void CProbe::CopySamples(uint32_t quantity, std::vector<double>& out) const {
    CCircuit* design = circuit_ ? circuit_ : static_cast<CCircuit*>(const_cast<void*>(Host().ActiveDesign()));
    if (!design) return;
    const int n = std::clamp(design->samplesRecorded, 0, kRingSize);
    out.reserve(out.size() + static_cast<size_t>(n));
    // In time order: the oldest sample held first, whatever the ring start.
    for (int i = 0; i < n; ++i) out.push_back(GetSample(i, quantity));
}

// --- Drawing ---

void CProbe::Draw(uint32_t drawFlags) {
    const bool pictureSized = bounds.Width() == kPictureSize && bounds.Height() == kPictureSize;
    const bool dragging = !CCircuit::IsNoDragAnimation();
    if (drawFlags & kDrawPictures) {
        if (pictureSized && (!lifted_ || dragging)) {
            const int frame = number_ + (GetDrawingContext().colourDisplay ? 0 : 4);
            if (CVisual* v = SharedPictures(kPictureSet)) v->BlitOriented(bounds.left, bounds.top, frame, 0, 0);
        } else {
            if (!marked_ && !lifted_) DrawMarker(target_, 0);
            if ((drawFlags & kDrawBlockSelection) && !pictureSized) CPart::Draw(drawFlags);
        }
    }
    if (selected && (dragging || !target_ || target_->IsWire())) CPart::Draw(drawFlags);
}

void CProbe::DrawMarker(CPart* target, int erase) {
    if (!target || target->IsWire() || !(DesignFlags(circuit_) & kShowProbes)) return;
    const bool colour = GetDrawingContext().colourDisplay;
    CBrush brush = CBrush::MakeSolid(kWhite);
    COLORREF background = kBlack;
    if (!erase) {
        switch (number_) {
            case 0: brush = CBrush::MakeSolid(colour ? RGB(255, 0, 0) : kBlack); break;
            case 1:
                brush = colour ? CBrush::MakeSolid(RGB(0, 0, 255)) : CBrush::MakeHatch(HS_FDIAGONAL, kWhite);
                break;
            case 2: brush = CBrush::MakeSolid(colour ? RGB(255, 0, 255) : RGB(128, 128, 128)); break;
            case 3:
                if (colour) {
                    brush = CBrush::MakeSolid(RGB(0, 128, 0));
                } else {
                    brush = CBrush::MakeHatch(HS_FDIAGONAL, kWhite);
                    background = RGB(128, 128, 128);
                }
                break;
            default: break;
        }
    }
    FrameRectHatched(bounds, &brush, background);
}

void CProbe::MarkTarget(CPart* target, int clear) {
    marked_ = 0;
    if (!target || !IsKindOfClassNamed(target, "CMechComp")) return;
    for (CPart* c = target->firstChild; c; c = c->next) {
        if (IsKindOfClassNamed(c, "CKnob")) {
            CRect both;
            both.UnionRect(bounds, c->bounds);
            if (both == bounds) marked_ = clear ? 0 : 1;
        } else if (IsKindOfClassNamed(c, "CHand")) {
            marked_ = clear ? 0 : 1;
        }
    }
}

// --- Lifting and dropping ---

int CProbe::OnMouseDown(CCircuit* circuit, int x, int y) {
    if (target_ && !target_->IsWire() && circuit && circuit->CountSelected(nullptr, false) <= 1) {
        const int g = DesignGrid(circuit);
        const int sx = SnapToGrid(x, g), sy = SnapToGrid(y, g);
        pressedFrom_ = bounds;
        bounds = CRect(sx - 7, sy - 7, sx - 7 + kPictureSize, sy - 7 + kPictureSize);
        pressedTo_ = bounds;
        lifted_ = 1;
    }
    return CPart::OnMouseDown(circuit, x, y);
}

int CProbe::OnMouseUp(CCircuit* circuit, int x, int y) {
    if (CCircuit::IsNoDragAnimation() && target_ && !target_->IsWire()) {
        CRect r;
        bounds = target_->GetAttachRect(r, bounds.left, bounds.top);
        lifted_ = 0;
    }
    return CPart::OnMouseUp(circuit, x, y);
}

bool CProbe::CanDropHere(CCircuit* circuit) {
    CPart* found = nullptr;
    CRect attach;
    return FindTarget(circuit, found, false, attach);
}

void CProbe::Drop(CCircuit* circuit) {
    const bool hadHighlight = highlight != nullptr;
    CPart::Drop(circuit);
    if (hadHighlight) Ui().UpdateSideBar();
}

void CProbe::AfterLoad(CCircuit* circuit, int pass) {
    CPart::AfterLoad(circuit, pass);
    Ui().UpdateSideBar();
    CCircuit* own = circuit_ ? circuit_ : circuit;
    if (own && !own->IsSelectionHolder()) {
        circuit_ = own;
        // A probe that is moved while attaching (onto the grid, or onto its
        // target's frame) has its tip somewhere else; what lies under the
        // tip there is what the next load of the saved design would find,
        // so it is looked for again now, until the probe stays put. One
        // that keeps moving (a damaged file) stays where it was stored,
        // on what lies under its tip there.
        const CRect stored = bounds;
        bool settled = false;
        for (int tries = 0; tries < 4 && !settled; ++tries) {
            const CRect before = bounds;
            AttachAt(true);
            settled = bounds == before;
        }
        if (!settled) {
            bounds = stored;
            AttachAt(false);
        }
    }
}

void CProbe::SelectIfLinked(CCircuit* other) {
    if (other && other->FindProbeByColour(number_)) Select(DesignFlags(circuit_) | kSelectLinked);
}

// --- The tool tip ---

int CProbe::Describe(std::string& text, int, CCircuit* circuit, int, int) {
    CCircuit* design = circuit_ ? circuit_ : circuit;
    text.clear();
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t q = 1u << bit;
        if (!(mask_ & q)) continue;
        double v = TargetValue(q);
        if (design) v = design->ConvertQuantityForDisplay(v, q);
        text += FormatEngineeringValue(v);
        if (design) text += design->GetQuantityUnitText(q);
        text += ", ";
    }
    if (text.size() >= 2) text.resize(text.size() - 2);
    return 0;
}

// --- The stored form ---

void CProbe::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    if (ar.IsStoring()) {
        ar << number_ << wireNode_;
        ar.WriteObject(target_);
        ar.WriteObject(DesignAsPart(circuit_));
        ar << mask_ << static_cast<uint16_t>(planeCount_) << static_cast<uint16_t>(lifted_);
        return;
    }
    uint16_t number = 0, wireNode = 0, planes = 0, lifted = 0;
    ar >> number >> wireNode;
    SetTarget(static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
    circuit_ = DesignFromPart(ReadPartReferenceOfClass(ar, "CCircuit"));
    if (Ctx().fileVersion > kLastShortFormVersion) {
        ar >> mask_ >> planes >> lifted;
    } else {
        mask_ = kShortFormMask;
        lifted = 0;
    }
    wireNode_ = wireNode;
    lifted_ = lifted ? 1 : 0;
    // The stored plane count is not trusted: the mask says how many planes
    // the probe records.
    AllocatePlanes(PlanesFor(mask_));
    if (number > kSoundProbeNumber) {
        ar.AddWarning("a probe's colour number is out of range; it takes a free colour");
        number = static_cast<uint16_t>(circuit_ ? circuit_->FindFreeProbeColour() : 0);
    }
    number_ = number;
    if (circuit_) circuit_->MarkProbeColourUsed(number_);
}
