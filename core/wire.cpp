// Wire segments: geometry, connection rules, stored form, information
// bubbles and cross-over markers. The net operations are in wire_net.cpp.
#include "core/wire.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/part_pictures.h"
#include "core/terminal.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/engineering_format.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CWire, CPart, 2)
IMPLEMENT_SERIAL(CCrossOver, CPart, 2)

namespace {
constexpr int kIdsVolt = 36533;
constexpr int kIdsAmpere = 36534;
constexpr int kIdsRadPerSecond = 36535;
constexpr int kIdsRpm = 36573;
constexpr int kIdsMetrePerSecond = 36530;
constexpr double kTwoPi = 6.2831853071796;
constexpr double kNoCurrent = 5e-9;

bool IsRisingCode(int code) { return code == kWireRising || code == kWireRising18; }
}  // namespace

int OldWireDirection(int code) {
    for (int old = 0; old < 8; ++old)
        if (ConvertOldWireDirection(old) == code) return old;
    return code;
}

bool IsElectricalWireKind(int kind) { return kind == kWireElectrical || kind == kWireKind4 || kind == kWireKind5; }

bool WireKindsMayJoin(int a, int b) { return a == b || (IsElectricalWireKind(a) && IsElectricalWireKind(b)); }

NodeSolution (*CWire::currentSolution)(CCircuit*) = nullptr;

// --- Construction ---

CWire::CWire() { isDummyArea = 1; }

CWire::CWire(CPoint point, int n, int k) : kind(k), node(static_cast<uint16_t>(n)) {
    isDummyArea = 1;
    bounds = CRect(point.x, point.y, point.x + 1, point.y + 1);
}

CWire::~CWire() {
    SetStartLink(nullptr);
    SetEndLink(nullptr);
    // A drawing that went on from this wire (one the delete tool took, or
    // merged into another) no longer holds it: the next press reads none.
    CWireDrawState& draw = Ctx().wireDraw;
    if (draw.wire == this) draw.wire = nullptr;
    if (draw.clicked == this) draw.clicked = nullptr;
    if (draw.target == this) draw.target = nullptr;
}

void CWire::ForgetPart(CPart* gone) {
    if (startLink_ == gone) SetStartLink(nullptr);
    if (endLink_ == gone) SetEndLink(nullptr);
    CPart::ForgetPart(gone);
}

// --- Links ---

void CWire::SetStartLink(CWire* wire) {
    if (startLink_ == wire) return;
    ReleaseReference(startLink_);
    startLink_ = wire;
    HoldReference(wire);
}

void CWire::SetEndLink(CWire* wire) {
    if (endLink_ == wire) return;
    ReleaseReference(endLink_);
    endLink_ = wire;
    HoldReference(wire);
}

CWire* CWire::LinkAt(CPoint p) const {
    if (p == GetStartPoint()) return startLink_;
    if (p == GetEndPoint()) return endLink_;
    return nullptr;
}

void CWire::SetLinkAt(CPoint p, CWire* wire) {
    if (p == GetStartPoint()) SetStartLink(wire);
    else if (p == GetEndPoint()) SetEndLink(wire);
}

CWire* CWire::FindRingPredecessor(CPoint p) const {
    // A ring is short; the bound only guards against damaged rings that
    // never come back.
    const CWire* self = this;
    CWire* m = LinkAt(p);
    CWire* last = const_cast<CWire*>(self);
    for (int guard = 0; m && guard < 4096; ++guard) {
        if (m == self) return last;
        last = m;
        m = m->LinkAt(p);
    }
    return nullptr;
}

// --- Geometry ---

CPoint CWire::GetStartPoint() const {
    if (IsRisingCode(orientation)) return {bounds.left, bounds.bottom - 1};
    return {bounds.left, bounds.top};
}

CPoint CWire::GetEndPoint() const {
    if (IsRisingCode(orientation)) return {bounds.right - 1, bounds.top};
    return {bounds.right - 1, bounds.bottom - 1};
}

void CWire::SetStartPoint(int x, int y) {
    bounds.left = x;
    if (IsRisingCode(orientation)) bounds.bottom = y + 1;
    else bounds.top = y;
}

void CWire::SetEndPoint(int x, int y) {
    bounds.right = x + 1;
    if (IsRisingCode(orientation)) bounds.top = y;
    else bounds.bottom = y + 1;
}

int CWire::DirectionCode(CPoint p, CPoint q) const {
    if (std::abs(q.y - p.y) < std::abs(q.x - p.x)) return kWireHorizontal;
    return (kind == kWireRotation || kind == kWireLinear) ? kWireRising : kWireVertical;
}

int CWire::PerpendicularCode() const {
    const bool horizontal = IsHorizontal();
    if (kind == kWireRotation || kind == kWireLinear) return horizontal ? kWireRising : kWireHorizontal;
    return horizontal ? kWireVertical : kWireHorizontal;
}

CPoint CWire::GetOtherEnd(CPoint p) const { return p == GetStartPoint() ? GetEndPoint() : GetStartPoint(); }

void CWire::SetEnds(CPoint anchor, CPoint other) {
    if (!IsTerminal()) orientation = DirectionCode(anchor, other);
    // The start of a segment is its left end, its top end when vertical, and
    // its lower-left end for the rising codes; the anchor keeps the link
    // when it is the start ("forward"), else it takes the end.
    bool forward;
    if (anchor.x != other.x) forward = anchor.x < other.x;
    else if (IsRisingCode(orientation)) forward = anchor.y > other.y;
    else forward = anchor.y < other.y;
    if (forward) {
        if (!startLink_) SetStartLink(endLink_);
        SetEndLink(nullptr);
    } else {
        if (!endLink_) SetEndLink(startLink_);
        SetStartLink(nullptr);
    }
    bounds = CRect(std::min(anchor.x, other.x), std::min(anchor.y, other.y), std::max(anchor.x, other.x) + 1,
                   std::max(anchor.y, other.y) + 1);
}

bool CWire::SegmentIntersects(const CRect& r) const {
    if (bounds.IsRectNull()) return false;
    if (!IsRisingCode(orientation)) return bounds.Intersects(r);
    if (r.IsRectEmpty()) return false;
    // The rising diagonal against the rectangle, one unit off each end of
    // the rectangle's sides when they are longer than 2, so that lines that
    // only touch its edge do not count.
    CRect t = r;
    if (t.Width() > 2) {
        ++t.left;
        --t.right;
    }
    if (t.Height() > 2) {
        ++t.top;
        --t.bottom;
    }
    const CPoint a = GetStartPoint(), b = GetEndPoint();
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (steps == 0) return t.PtInRect(a);
    // Only the part of the line inside the rectangle's x range can meet it.
    for (int i = 0; i <= steps; ++i) {
        const int64_t x = a.x + static_cast<int64_t>(b.x - a.x) * i / steps;
        const int64_t y = a.y + static_cast<int64_t>(b.y - a.y) * i / steps;
        if (x >= t.left && x < t.right && y >= t.top && y < t.bottom) return true;
    }
    return false;
}

bool CWire::IntersectsRect(int left, int top, int right, int bottom) {
    for (CPart* c = firstChild; c; c = c->next)
        if (c->IntersectsRect(left, top, right, bottom)) return true;
    return SegmentIntersects(CRect(left, top, right, bottom));
}

bool CWire::ContainsPoint(CPoint p) { return IntersectsRect(p.x, p.y, p.x + 1, p.y + 1); }

bool CWire::HasEndAt(CPoint p) { return !IsEndPoint(p); }

bool CWire::TouchesWire(CPart*, CCircuit*, CPart*) { return false; }

// --- Kinds and answers ---

bool CWire::IsWire() { return true; }
bool CWire::IsEditablePart() { return true; }
bool CWire::HasInfoAt(int, int) { return kind != kWireKind3; }
bool CWire::AcceptsProbeAt(int, int) { return true; }

uint32_t CWire::GetProbeQuantities(int, int) {
    if (IsElectricalWireKind(kind)) return 3;
    if (kind == kWireRotation) return 64;
    if (kind == kWireLinear) return 8;
    return 0;
}

double CWire::GatheredValue(CCircuit* circuit, double* current) {
    NodeSolution solution = currentSolution ? currentSolution(circuit) : NodeSolution{};
    double value = 0.0, i = 0.0;
    GatherNetValues(value, i, nullptr, nullptr, solution);
    if (current) *current = i;
    return value;
}

double CWire::GetProbeValue(uint32_t quantity, int, int) { return GetProbeValueIn(nullptr, quantity); }

double CWire::GetProbeValueIn(CCircuit* design, uint32_t quantity) {
    double current = 0.0;
    double value = GatheredValue(design, &current);
    if (IsElectricalWireKind(kind)) {
        if (quantity == 1) return value;
        if (quantity == 2) return current;
        return 0.0;
    }
    return value;
}

int CWire::CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other) {
    if (!WireKindsMayJoin(kind, otherKind)) return kConnectRefused;
    if (IsTerminal()) {
        // While a wire is being drawn from a side, a terminal on that side
        // does not take it.
        const int s = Ctx().wireDrawStartSide;
        if (kind == kWireKind3 && s == 0 && orientation == 0) return kConnectRefused;
        if ((kind == kWireRotation || kind == kWireLinear) && s != 19 && s == orientation) return kConnectRefused;
    }
    auto atEnd = [&](CWire* link) {
        if (link == this) return kConnectRefused;  // a terminal's near end
        if (!link) return kind == kWireRotation ? kConnectJunction : kConnectFreeEnd;
        if (link->LinkAt(point) == this && kind != kWireRotation) return kConnectJunction;
        return kConnectRefused;
    };
    if (point == GetStartPoint()) return atEnd(startLink_);
    if (point == GetEndPoint()) return atEnd(endLink_);
    // A point inside the segment: a junction, unless a terminal would land
    // there, another wire lies at the point, or the link turns.
    if (kind == kWireRotation || (other && other->IsTerminal())) return kConnectRefused;
    if (CPart* wires = circuit ? circuit->GetGroup(kGroupWires) : nullptr)
        for (CPart* w = wires->firstChild; w; w = w->next)
            if (w != this && w != other && w->IsWire() && w->ContainsPoint(point)) return kConnectRefused;
    return kConnectJunction;
}

// --- Stored form ---

void CWire::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    const uint16_t v = Ctx().fileVersion;
    // The writer stores what a reader of the same word reads (this build
    // saves with its own word, where everything is present).
    if (ar.IsStoring()) {
        if (v >= 3) ar << static_cast<uint16_t>(kind);
        if (v == 3) ar << static_cast<uint16_t>(OldWireDirection(orientation));
        ar << node;
        if (HasProductNibble(v)) ar << uint16_t{0};
        return;
    }
    // A wire covers at least the pixels of its two ends: an extent that is
    // empty across (a damaged file) would put an end beside the wire or
    // terminal that its link names.
    if (bounds.Width() < 1 || bounds.Height() < 1) {
        ar.AddWarning(fmt::format("a wire's extent ({}, {}, {}, {}) is empty across; it is made one pixel wide",
                                  bounds.left, bounds.top, bounds.right, bounds.bottom));
        bounds.right = std::max(bounds.right, bounds.left + 1);
        bounds.bottom = std::max(bounds.bottom, bounds.top + 1);
    }
    uint16_t w = 0;
    kind = kWireElectrical;
    if (v >= 3) {
        ar >> w;
        kind = w;
    }
    if (v == 3) {
        ar >> w;
        orientation = ConvertOldWireDirection(w);
    }
    ar >> node;
    if (HasProductNibble(v)) ar >> w;  // reserved
    if (v < 3 && !IsTerminal()) orientation = DirectionCode({bounds.left, bounds.top}, {bounds.right - 1, bounds.bottom - 1});
}

void CWire::SerializeLinks(CArchive& ar) {
    // Exactly the two links; cross-over markers find their wire and partner
    // again after loading.
    if (ar.IsStoring()) {
        ar.WriteObject(startLink_);
        ar.WriteObject(endLink_);
        return;
    }
    SetStartLink(dynamic_cast<CWire*>(ar.ReadReference(RUNTIME_CLASS(CWire))));
    SetEndLink(dynamic_cast<CWire*>(ar.ReadReference(RUNTIME_CLASS(CWire))));
}

void CWire::AfterLoad(CCircuit* circuit, int pass) {
    bool unpaired = false;
    for (CCrossOver* x : CrossOvers()) {
        x->SetWire(this);
        unpaired = unpaired || (!x->GetPartner() && !x->pairingDone);
    }
    if (unpaired) CCrossOver::PairAfterLoad(circuit);
    CPart::AfterLoad(circuit, pass);
    if (pass == 0 && Ctx().fileVersion <= 2 && !IsTerminal() && orientation == kWireVertical && bounds.Width() == 1)
        CreateCrossOvers(GetStartPoint(), GetEndPoint(), circuit);
}

std::vector<CCrossOver*> CWire::CrossOvers() const {
    std::vector<CCrossOver*> out;
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* x = dynamic_cast<CCrossOver*>(c)) out.push_back(x);
    return out;
}

void CWire::CreateCrossOvers(CPoint start, CPoint end, CCircuit* circuit) {
    if (!circuit || circuit->gridSize == 0) return;
    CPart* wires = circuit->GetGroup(kGroupWires);
    if (!wires) return;
    const int g = circuit->gridSize;
    const int x = start.x;
    const int y0 = std::min(start.y, end.y), y1 = std::max(start.y, end.y);
    // Only straight crossings make markers: a horizontal wire whose inside
    // meets this vertical one at a grid point strictly between the ends.
    for (CPart* p = wires->firstChild; p; p = p->next) {
        auto* w = dynamic_cast<CWire*>(p);
        if (!w || w == this || w->IsTerminal() || !w->IsHorizontal()) continue;
        const CPoint cross(x, w->bounds.top);
        if (cross.y <= y0 || cross.y >= y1 || cross.y % g != 0) continue;
        if (!w->bounds.PtInRect(cross) || !w->HasEndAt(cross)) continue;
        new CCrossOver(cross.x, cross.y, this, w);
    }
}

// --- Information ---

int CWire::Describe(std::string& text, int, CCircuit* circuit, int, int) {
    double second = 0.0;
    double first = GatheredValue(circuit, &second);
    EngineeringFormat plain;
    if (IsElectricalWireKind(kind)) {
        text = FormatEngineeringValue(first, plain) + LoadStringResource(kIdsVolt) + ", ";
        text += (second > 999 || second < -999) ? std::string("++++") : FormatEngineeringValue(second, plain);
        text += LoadStringResource(kIdsAmpere);
        if (std::fabs(second) < kNoCurrent) return kBubbleNoCurrent;
        const bool across = IsHorizontal() || (IsTerminal() && (orientation == 1 || orientation == 3));
        if (across) return second > 0 ? kBubbleRight : kBubbleLeft;
        return second > 0 ? kBubbleDown : kBubbleUp;
    }
    const bool radians = circuit && circuit->angularSpeedUnit != 0;
    if (kind == kWireRotation) {
        // The angle is shown turning the other way round, in [0, 2 pi).
        double a = std::fmod(second, kTwoPi);
        if (a < 0) a += kTwoPi;
        second = kTwoPi - a;
        if (!(circuit && circuit->angleUnit != 0)) second = second * 360.0 / kTwoPi;
        if (!radians) first = first * 60.0 / kTwoPi;
    }
    text = FormatEngineeringValue(first, plain);
    if (kind == kWireRotation) text += LoadStringResource(radians ? kIdsRadPerSecond : kIdsRpm);
    else if (kind == kWireLinear) text += LoadStringResource(kIdsMetrePerSecond);
    if (std::fabs(first) < kNoCurrent) return kBubbleNoCurrent;
    if (kind == kWireLinear) return first > 0 ? 17 : 16;
    if (kind == kWireRotation) return first > 0 ? 15 : 14;
    return 1;
}

// --- Drawing ---

void CWire::SetEndMark(int on, CPoint point) {
    junction = on ? 1 : 0;
    if (on) {
        dotX = point.x - 3;
        dotY = point.y - 3;
    } else if (CVisual* dot = SharedPictures(kJunctionPictureSet)) {
        EraseRect(CRect(CPoint(dotX, dotY), dot->GetFrameSize(0)));
    }
    Draw(0);
}

void CWire::Draw(uint32_t) {
    // Kind 2 (linear links) is dotted; the end pixel is set on its own so
    // that the whole segment is drawn, both end points included.
    const int style = kind == kWireLinear ? PS_DOT : PS_SOLID;
    CPoint a, b;
    if (orientation == kWireRising || orientation == kWireRising18) {
        a = CPoint(bounds.left, bounds.bottom - 1);
        b = CPoint(bounds.right - 1, bounds.top);
    } else if (orientation % 2 == 0) {
        a = CPoint(bounds.left, bounds.top);
        b = CPoint(bounds.left, bounds.bottom - 1);
    } else {
        a = CPoint(bounds.left, bounds.top);
        b = CPoint(bounds.right - 1, bounds.top);
    }
    DrawLine(a.x, a.y, b.x, b.y, kBlack, style, 1);
    DrawLine(b.x, b.y, b.x, b.y, kBlack, style, 1);
    DrawJunction();
}

int CWire::DrawJunction() {
    if (junction)
        if (CVisual* dot = SharedPictures(kJunctionPictureSet)) dot->BlitTransparent(dotX, dotY, 0, 0, 0);
    return junction;
}

// --- Nodes (the simple ones; nets are in wire_net.cpp) ---

void CWire::RenumberNode(int from, int to) {
    if (node == from && from != to) {
        node = static_cast<uint16_t>(to);
        NoteDesignChange();
    }
    CPart::RenumberNode(from, to);
}

void CWire::RemapNodes(const std::vector<uint16_t>& to) {
    if (node < to.size() && to[node] != node) {
        node = to[node];
        NoteDesignChange();
    }
    CPart::RemapNodes(to);
}

void CWire::ClearNodeNumbers() {
    if (node != 0) NoteDesignChange();
    node = 0;
    CPart::ClearNodeNumbers();
}

// --- CCrossOver ---

CCrossOver::CCrossOver(int x, int y, CWire* wire, CWire* other) {
    const CRect r(x - 2, y - 4, x + 4, y + 4);
    bounds = r;
    auto* partner = new CCrossOver;
    partner->bounds = r;
    SetPartner(partner);
    partner->SetPartner(this);
    if (wire) wire->AddChild(this);
    SetWire(wire);
    if (other) other->AddChild(partner);
    partner->SetWire(other);
    UpdateStyle();
    partner->UpdateStyle();
}

CCrossOver::~CCrossOver() {
    if (wire_) wire_->RemoveChild(this);
    SetWire(nullptr);
    if (CCrossOver* p = partner_) {
        SetPartner(nullptr);
        p->SetPartner(nullptr);
        // The partner goes too when its wire holds it. One that its wire
        // does not hold (links from a damaged file) belongs to whatever
        // part does, and stays there.
        if (p->wire_ && p->wire_->HasChild(p)) delete p;
    }
}

void CCrossOver::ForgetPart(CPart* gone) {
    if (wire_ == gone) SetWire(nullptr);
    if (partner_ == gone) SetPartner(nullptr);
    CPart::ForgetPart(gone);
}

void CCrossOver::SetWire(CWire* wire) {
    if (wire_ == wire) return;
    ReleaseReference(wire_);
    wire_ = wire;
    HoldReference(wire);
}

void CCrossOver::SetPartner(CCrossOver* partner) {
    if (partner_ == partner) return;
    ReleaseReference(partner_);
    partner_ = partner;
    HoldReference(partner);
}

void CCrossOver::UpdateStyle() {
    style = 0;
    CWire* a = wire_;
    CWire* b = partner_ ? partner_->wire_ : nullptr;
    if (!a || !b || (a->kind == kWireElectrical && b->kind == kWireElectrical)) return;
    auto hides = [](CWire* w) {
        return (w->kind == kWireLinear && w->orientation == kWireRising) || (w->kind == kWireRotation && w->IsHorizontal());
    };
    if (hides(a) || hides(b)) {
        style = kHidden;
        return;
    }
    if (a->IsHorizontal() || b->IsHorizontal()) style = 2;
    else if (a->orientation == kWireRising || b->orientation == kWireRising) style = 1;
}

void CCrossOver::MoveToWire(CWire* wire) {
    if (wire_) wire_->RemoveChild(this);
    if (wire) wire->AddChild(this);
    SetWire(wire);
    UpdateStyle();
    if (partner_) partner_->UpdateStyle();
}

bool CCrossOver::HasEndAt(CPoint) { return false; }
int CCrossOver::OnMouseDown(CCircuit*, int, int) { return 0; }

void CCrossOver::Draw(uint32_t) {
    // The picture holds both wires where they cross, so it is copied
    // opaque: the hop replaces the plain crossing.
    if (style == kHidden) return;
    if (CVisual* v = SharedPictures(kCrossOverPictureSet)) v->BlitOriented(bounds.left + 1, bounds.top, style, 0, 0);
}

void CCrossOver::AfterLoad(CCircuit* circuit, int pass) {
    CPart::AfterLoad(circuit, pass);
    UpdateStyle();
}

void CCrossOver::Serialize(CArchive& ar) {
    const uint16_t v = Ctx().fileVersion;
    if (ar.IsStoring()) {
        // Older forms keep the marker 2 units further right and no style.
        if (v < 3) bounds.left += 2;
        try {
            CPart::Serialize(ar);
        } catch (...) {
            if (v < 3) bounds.left -= 2;
            throw;
        }
        if (v < 3) bounds.left -= 2;
        else ar << style;
        return;
    }
    CPart::Serialize(ar);
    if (v < 3) {
        bounds.left -= 2;
        style = 0;
        return;
    }
    ar >> style;
}

void CCrossOver::SerializeLinks(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(wire_);
        ar.WriteObject(partner_);
        return;
    }
    SetWire(dynamic_cast<CWire*>(ar.ReadReference(RUNTIME_CLASS(CWire))));
    SetPartner(dynamic_cast<CCrossOver*>(ar.ReadReference(RUNTIME_CLASS(CCrossOver))));
}

void CCrossOver::PairAfterLoad(CCircuit* circuit) {
    if (!circuit) return;
    CPart* wires = circuit->GetGroup(kGroupWires);
    if (!wires) return;
    // Every marker learns its wire; unpaired markers at the same place on two
    // different wires become partners, in the order the wires come.
    std::map<std::tuple<int, int, int, int>, std::vector<CCrossOver*>> waiting;
    for (CPart* p = wires->firstChild; p; p = p->next) {
        auto* w = dynamic_cast<CWire*>(p);
        if (!w) continue;
        for (CCrossOver* x : w->CrossOvers()) {
            x->SetWire(w);
            x->pairingDone = true;
            if (x->partner_ && x->partner_->partner_ == x && x->partner_->wire_ != w) continue;
            if (x->partner_) {
                // A one-sided or same-wire pairing from a damaged file does
                // not count.
                CCrossOver* p2 = x->partner_;
                x->SetPartner(nullptr);
                if (p2->partner_ == x) p2->SetPartner(nullptr);
            }
            auto& list = waiting[{x->bounds.left, x->bounds.top, x->bounds.right, x->bounds.bottom}];
            CCrossOver* match = nullptr;
            for (CCrossOver* candidate : list)
                if (candidate->wire_ != w) {
                    match = candidate;
                    break;
                }
            if (match) {
                list.erase(std::find(list.begin(), list.end(), match));
                x->SetPartner(match);
                match->SetPartner(x);
                x->UpdateStyle();
                match->UpdateStyle();
            } else {
                list.push_back(x);
            }
        }
    }
}
