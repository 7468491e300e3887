// Nets of wire segments: node numbers, joining, merging, detaching and the
// walk that gathers a net's value and current.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/wire_net.h"

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }

// Whether a point lies on the segment (an end or inside).
bool OnSegment(const CWire* w, CPoint p) { return w->SegmentIntersects(CRect(p.x, p.y, p.x + 1, p.y + 1)); }

// The link of a slot: true the start link.
CWire* SlotLink(const CWire* w, bool start) { return start ? w->GetStartLink() : w->GetEndLink(); }
void SetSlotLink(CWire* w, bool start, CWire* link) {
    if (start) w->SetStartLink(link);
    else w->SetEndLink(link);
}

// The slot of `w` that names `other` at the point: its start when the start
// point is there and the start link names it, else its end.
int SlotNaming(const CWire* w, CPoint p, const CWire* other) {
    if (w->GetStartPoint() == p && w->GetStartLink() == other) return 1;
    if (w->GetEndPoint() == p && w->GetEndLink() == other) return 0;
    return -1;
}
}  // namespace

// --- Node numbers ---

void CWire::SetNetNode(int n) {
    // Every segment reached through links, whatever the shape of the rings;
    // a terminal's near end names only itself, so the walk never enters a
    // component.
    GatherWalk seen;
    std::vector<CWire*> stack{this};
    seen.Visit(this);
    while (!stack.empty()) {
        CWire* w = stack.back();
        stack.pop_back();
        if (w->node != n) NoteDesignChange();
        w->node = static_cast<uint16_t>(n);
        for (CWire* l : {w->startLink_, w->endLink_})
            if (l && seen.Visit(l)) stack.push_back(l);
    }
}

void CWire::NumberNodes(int first, int& counter) {
    if (first < node && node <= counter) return;  // numbered in this pass
    ++counter;
    SetNetNode(counter);
}

// --- Links ---

void CWire::ReplaceLink(CWire* m, CWire* old, CWire* replacement) {
    if (!m) return;
    if (m->startLink_ == old) {
        m->SetStartLink(replacement);
        return;
    }
    if (m->endLink_ == old) {
        m->SetEndLink(replacement);
        return;
    }
    for (CWire* nb : {m->startLink_, m->endLink_}) {
        if (!nb) continue;
        CWire* to = replacement ? replacement : m;
        if (nb->startLink_ == old) {
            nb->SetStartLink(to);
            return;
        }
        if (nb->endLink_ == old) {
            nb->SetEndLink(to);
            return;
        }
    }
}

// --- Merging ---

bool CWire::MergeCollinear(CWire* n, CCircuit* circuit) {
    if (!n || n == this || IsTerminal() || n->IsTerminal()) return false;
    // The two must name each other at a shared end.
    bool atStart;
    if (startLink_ == n && SlotNaming(n, GetStartPoint(), this) >= 0) atStart = true;
    else if (endLink_ == n && SlotNaming(n, GetEndPoint(), this) >= 0) atStart = false;
    else return false;
    const CPoint p = atStart ? GetStartPoint() : GetEndPoint();
    const bool nStartAtP = SlotNaming(n, p, this) == 1;
    const CPoint far = nStartAtP ? n->GetEndPoint() : n->GetStartPoint();
    const CPoint mine = atStart ? GetEndPoint() : GetStartPoint();
    // On one line: both going the same way (a point-long segment goes any
    // way).
    const int ax = Sign(p.x - mine.x), ay = Sign(p.y - mine.y);
    const int bx = Sign(far.x - p.x), by = Sign(far.y - p.y);
    const bool thisPoint = ax == 0 && ay == 0, nPoint = bx == 0 && by == 0;
    if (!thisPoint && !nPoint && (ax != bx || ay != by)) return false;
    // N goes: only a segment the design holds may be taken out of it.
    if (!circuit || !circuit->ContainsPart(n)) return false;
    CWire* farLink = SlotLink(n, !nStartAtP);
    if (farLink == n) farLink = nullptr;
    // The member of the far ring that named N names this segment.
    CWire* before = farLink ? n->FindRingPredecessor(far) : nullptr;
    // The merged segment: from my far end to N's far end.
    CWire* myFarLink = atStart ? endLink_ : startLink_;
    const int code = thisPoint ? n->orientation : orientation;
    orientation = code;
    const CPoint s = atStart ? far : mine;
    const CPoint e = atStart ? mine : far;
    bounds = CRect(std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x) + 1, std::max(s.y, e.y) + 1);
    // With the new geometry the slots are found again by point.
    const bool farIsStart = GetStartPoint() == GetEndPoint() ? atStart : GetStartPoint() == far;
    SetSlotLink(this, farIsStart, farLink);
    SetSlotLink(this, !farIsStart, myFarLink);
    if (before && before != n && before != this) ReplaceLink(before, n, this);
    for (CCrossOver* x : n->CrossOvers()) x->MoveToWire(this);
    n->SetStartLink(nullptr);
    n->SetEndLink(nullptr);
    circuit->RemoveChild(n);
    delete n;
    return true;
}

// --- Joining ---

bool CWire::JoinTo(CWire* w, CCircuit* circuit) {
    if (!w || w == this) return false;
    bool wStart;
    if (!w->startLink_) wStart = true;
    else if (!w->endLink_) wStart = false;
    else return false;
    const CPoint p = wStart ? w->GetStartPoint() : w->GetEndPoint();
    const bool atMyStart = p == GetStartPoint(), atMyEnd = p == GetEndPoint();
    const bool inside = !atMyStart && !atMyEnd;
    if (inside && (IsTerminal() || !OnSegment(this, p))) return false;

    // 1. One net: this segment's number goes, or W's when this is the
    // reference net. The highest number moves into the one released.
    int keep = node != 0 ? w->node : 0;
    const int gone = node != 0 ? node : w->node;
    if (keep != gone) {
        SetNetNode(keep);
        w->SetNetNode(keep);
        if (circuit && gone > 0 && gone < circuit->GetNextFreeNode()) {
            circuit->RenumberNode(gone, keep);
            const int top = circuit->GetNextFreeNode() - 1;
            circuit->FreeNode(gone);
            if (keep == top) keep = gone;
        }
    }

    // 2. W takes this segment at P and merges with its other neighbour.
    if (wStart) {
        w->SetStartLink(this);
        if (w->endLink_ && w->endLink_ != this) w->MergeCollinear(w->endLink_, circuit);
    } else {
        w->SetEndLink(this);
        if (w->startLink_ && w->startLink_ != this) w->MergeCollinear(w->startLink_, circuit);
    }

    // 3. This segment takes W at P: into the ring there, or split at P.
    if (!inside) {
        CWire* link = atMyStart ? startLink_ : endLink_;
        if (link) {
            CWire* before = FindRingPredecessor(p);
            if (before) ReplaceLink(before, this, w);
            else SetSlotLink(this, atMyStart, w);
        } else {
            SetSlotLink(this, atMyStart, w);
        }
        // 4. The segment merges with its neighbour at the other end, and
        // with W when the two now continue each other.
        CWire* other = atMyStart ? endLink_ : startLink_;
        if (other && other != w && other != this) MergeCollinear(other, circuit);
        if (!w->IsTerminal()) MergeCollinear(w, circuit);
        SetNetNode(keep);
        return true;
    }

    // A new segment of the same kind and net takes the part from the old
    // start to P; it keeps the old start's place in its ring.
    const CPoint oldStart = GetStartPoint();
    CWire* before = startLink_ ? FindRingPredecessor(oldStart) : nullptr;
    auto* cut = new CWire;
    cut->kind = kind;
    cut->node = node;
    cut->orientation = orientation;
    cut->bounds = CRect(std::min(oldStart.x, p.x), std::min(oldStart.y, p.y), std::max(oldStart.x, p.x) + 1,
                        std::max(oldStart.y, p.y) + 1);
    cut->SetStartLink(startLink_ == this ? cut : startLink_);
    if (before && before != this) ReplaceLink(before, this, cut);
    cut->SetEndLink(w);
    SetStartPoint(p.x, p.y);
    SetStartLink(cut);
    if (circuit) {
        circuit->AddChild(cut);
        cut->UpdateBlockMembership(circuit);
    }
    // Cross-over markers on the part cut off go with it.
    for (CCrossOver* x : CrossOvers()) {
        const CPoint at(x->bounds.left + 2, x->bounds.top + 4);
        if (OnSegment(cut, at) && !(at == p)) x->MoveToWire(cut);
    }
    if (circuit) {
        circuit->ReplaceConnection(this, cut);
        if (circuit->linkedCircuit && circuit->linkedCircuit != circuit) circuit->linkedCircuit->ReplaceConnection(this, cut);
    }
    SetNetNode(keep);
    return true;
}

// --- Detaching ---

CWire* CWire::DetachRunBeyond(bool atStart, CCircuit* circuit, GatherWalk& seen, std::vector<CWire*>& doomed) {
    CWire* prev = this;
    CPoint pt = atStart ? GetStartPoint() : GetEndPoint();
    CWire* cur = atStart ? startLink_ : endLink_;
    while (cur && cur != prev) {
        const bool mutual = cur->LinkAt(pt) == prev;
        if (!mutual) {
            // A junction: the member that named the segment leaving names
            // the one that followed it, and the two merge when they now
            // continue each other.
            CWire* before = prev->FindRingPredecessor(pt);
            if (before && before != prev) {
                const int slot = SlotNaming(before, pt, prev);
                if (slot >= 0) SetSlotLink(before, slot == 1, cur);
            }
            const int mine = SlotNaming(prev, pt, cur);
            if (mine >= 0) SetSlotLink(prev, mine == 1, nullptr);
            if (before && before != cur && before != this && cur != this && seen.Visit(before) && seen.Visit(cur) &&
                before->LinkAt(pt) == cur && cur->LinkAt(pt) == before && !before->IsTerminal() && !cur->IsTerminal()) {
                before->MergeCollinear(cur, circuit);
                return before;
            }
            return cur;
        }
        if (cur->IsTerminal()) {
            cur->SetLinkAt(pt, nullptr);
            return cur;
        }
        // A segment of the run (only the design's own wires are deleted).
        if (cur == this || !seen.Visit(cur) || !circuit || !circuit->RemoveChild(cur)) {
            cur->SetLinkAt(pt, nullptr);
            return cur == this ? nullptr : cur;
        }
        doomed.push_back(cur);
        const int slotAtPt = SlotNaming(cur, pt, prev);
        const bool nextIsStart = slotAtPt != 1;
        const CPoint next = nextIsStart ? cur->GetStartPoint() : cur->GetEndPoint();
        CWire* nextLink = SlotLink(cur, nextIsStart);
        cur->Erase();
        prev = cur;
        pt = next;
        cur = nextLink;
    }
    return nullptr;
}

void CWire::DetachConnections(CCircuit* circuit) {
    GatherWalk seen;
    seen.Visit(this);
    std::vector<CWire*> doomed;
    CWire* remains[2] = {nullptr, nullptr};
    if (startLink_ && startLink_ != this) remains[0] = DetachRunBeyond(true, circuit, seen, doomed);
    if (endLink_ && endLink_ != this) remains[1] = DetachRunBeyond(false, circuit, seen, doomed);
    // What is left at each end must not be among the segments going.
    for (CWire*& r : remains)
        if (r && std::find(doomed.begin(), doomed.end(), r) != doomed.end()) r = nullptr;
    if (startLink_ != this) SetStartLink(nullptr);
    if (endLink_ != this) SetEndLink(nullptr);
    for (CWire* w : doomed) delete w;
    // Remaining references to deleted segments were cleared as they went.
    for (CWire*& r : remains)
        if (r && std::find(doomed.begin(), doomed.end(), r) != doomed.end()) r = nullptr;
    if (circuit) {
        const int old = node;
        if (remains[0] && remains[1]) {
            // The net is split: the part beyond the end takes a new number.
            const int fresh = circuit->AllocateNode();
            if (fresh > 0) remains[1]->SetNetNode(fresh);
        } else if (!remains[0] && !remains[1] && old > 0 && old < circuit->GetNextFreeNode()) {
            // Nothing of the net is left: its number goes back.
            node = 0;
            NoteDesignChange();
            circuit->FreeNode(old);
        }
    }
    Erase();
    DeleteChildren();
}

// --- Gathering the net's value and current ---

bool CWire::GatherNetValues(double& value, double& current, CWire* from, CWire* from2, const NodeSolution& solution,
                            GatherWalk* walk) {
    GatherWalk local;
    if (!walk) {
        walk = &local;
        walk->Visit(this);
    }
    const bool start = from == nullptr;
    const bool electrical = IsElectricalWireKind(kind);
    bool found = false;
    bool taken = false;
    double sum = 0.0;
    auto go = [&](CWire* link) {
        if (!link || link == from || link == from2 || link == this || !walk->Visit(link)) return false;
        double v = 0.0, i = 0.0;
        const bool f = link->GatherNetValues(v, i, this, from, solution, walk);
        if (electrical) {
            sum += i;
        } else if (f && !taken) {
            value = v;
            current = i;
            taken = true;
        }
        return f;
    };
    found = go(endLink_);
    if (!start) {
        if (electrical || !found) found = go(startLink_) || found;
    } else if (!electrical && !found) {
        found = go(startLink_);
    }
    if (electrical) {
        if (start) value = solution.At(node);
        current = sum;
    }
    return found;
}

// --- Checking a loaded design ---

namespace {
void CollectWires(CPart* p, std::vector<CWire*>& out) {
    if (auto* w = dynamic_cast<CWire*>(p)) out.push_back(w);
    for (CPart* c = p->firstChild; c; c = c->next) CollectWires(c, out);
}
}  // namespace

bool RenumberNetsIfInconsistent(CCircuit& circuit) {
    std::vector<CWire*> all;
    for (CPart* g = circuit.firstChild; g; g = g->next)
        for (CPart* p = g->firstChild; p; p = p->next) CollectWires(p, all);
    // The nets as the links join them.
    std::unordered_map<const CWire*, size_t> netOf;
    std::vector<std::vector<CWire*>> nets;
    for (CWire* w : all) {
        if (netOf.count(w)) continue;
        const size_t id = nets.size();
        nets.emplace_back();
        std::vector<CWire*> stack{w};
        netOf[w] = id;
        while (!stack.empty()) {
            CWire* x = stack.back();
            stack.pop_back();
            nets[id].push_back(x);
            for (CWire* l : {x->GetStartLink(), x->GetEndLink()})
                if (l && netOf.emplace(l, id).second) stack.push_back(l);
        }
    }
    const int counter = circuit.GetNextFreeNode();
    bool consistent = true;
    std::unordered_map<int, size_t> owner;
    for (size_t id = 0; id < nets.size() && consistent; ++id) {
        const int n = nets[id].front()->node;
        for (CWire* w : nets[id]) consistent = consistent && w->node == n;
        consistent = consistent && (n == 0 || n < counter);
        auto [it, added] = owner.emplace(n, id);
        consistent = consistent && (added || it->second == id);
    }
    if (consistent) return false;
    // New numbers from 1 up; the net that holds node 0 keeps it.
    int next = 1;
    bool zeroTaken = false;
    for (auto& net : nets) {
        bool hasZero = false;
        for (CWire* w : net) hasZero = hasZero || w->node == 0;
        int n;
        if (hasZero && !zeroTaken) {
            n = 0;
            zeroTaken = true;
        } else if (next < 0xFFFF) {
            n = next++;
        } else {
            n = 0;  // more nets than numbers: what is left shares the reference
        }
        for (CWire* w : net)
            if (w->node != n) {
                w->node = static_cast<uint16_t>(n);
                NoteDesignChange();
            }
    }
    circuit.SetNextFreeNode(next);
    return true;
}
