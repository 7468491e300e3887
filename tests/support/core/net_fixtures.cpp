/*
 * Builds small designs in memory for tests. Wires and parts are allocated here and handed to a
 * design, then moved and linked so that their ends meet at exact points. The sample design runs
 * through most of these helpers in turn, and the node search walks a finished design to list the
 * numbers in use.
 */
#include "support/core/net_fixtures.h"

#include <algorithm>

#include "core/component.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "support/core/test_components.h"

std::unique_ptr<CCircuit> NewTestDesign() {
    auto design = std::make_unique<CCircuit>();
    design->InitDefaults();
    return design;
}

CWire* AddTestWire(CCircuit& design, CPoint a, CPoint b, int node, int kind) {
    auto* w = new CWire;
    w->kind = kind;
    w->node = static_cast<uint16_t>(node);
    w->SetEnds(a, b);
    design.AddChild(w);
    return w;
}

// Each wire points at the other, so the two ends form a ring of two.
void LinkEnds(CWire* a, CWire* b, CPoint at) {
    a->SetLinkAt(at, b);
    b->SetLinkAt(at, a);
}

// Shifts the whole part by the gap between target and far end: an end at (30, 40) sent to (200,
// 200) moves it by (170, 160). A part without terminals stays put.
void MoveFirstFarEndTo(CComponent& c, CPoint point) {
    CTerminal* t = c.GetFirstTerminal();
    if (!t) return;
    const CPoint far = t->GetFarEnd();
    c.Offset(CSize(point.x - far.x, point.y - far.y));
}

CVisualBitmap PictureWithMarks(int w, int h, const std::vector<CPoint>& marks) {
    CVisualBitmap b(w, h, kPictureWhite);
    for (CPoint p : marks) b.Set(p.x, p.y, kPictureBlack);
    return b;
}

namespace {
// Depth first. A CTerminal is a CWire too, so the one cast also catches terminals.
void Collect(CPart* p, std::vector<int>& out) {
    if (auto* w = dynamic_cast<CWire*>(p)) out.push_back(w->node);
    for (CPart* c = p->firstChild; c; c = c->next) Collect(c, out);
}
}  // namespace

std::vector<int> NodesInUse(CCircuit& design) {
    std::vector<int> out;
    for (CPart* g = design.firstChild; g; g = g->next)
        for (CPart* p = g->firstChild; p; p = p->next) Collect(p, out);
    std::sort(out.begin(), out.end());
    // unique drops only neighbouring repeats, hence the sort: 3, 1, 3 becomes 1, 3, 3 and then 1,
    // 3.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::unique_ptr<CCircuit> BuildWiredSampleDesign() {
    RegisterTestPictures();
    auto design = NewTestDesign();
    CWire* up = AddTestWire(*design, {200, 200}, {200, 120}, design->AllocateNode());
    auto* r = new CTestConductance;
    r->conductance = 0.25;
    r->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*r, {200, 200});
    r->SetHighlight(r);  // as the view marks a part it places
    if (r->CanDropHere(design.get())) r->Drop(design.get());
    else design->AddChild(r);
    CWire* across = AddTestWire(*design, {160, 160}, {240, 160}, design->AllocateNode());
    new CCrossOver(200, 160, up, across);
    // Three ends meet at the top of the wire.
    CWire* branch = AddTestWire(*design, {200, 120}, {260, 120}, up->node);
    CWire* third = AddTestWire(*design, {140, 120}, {200, 120}, up->node);
    // The links run in a ring, up to branch to third and back to up. The wire third touches the
    // junction with its end, so it closes the ring through its end link.
    up->SetStartLink(branch);
    branch->SetStartLink(third);
    third->SetEndLink(up);
    auto* s = new CTestSource;
    s->volts = 9;
    s->SetPictorial();
    s->AttachToCircuit(design.get());
    MoveFirstFarEndTo(*s, {600, 200});
    s->SetHighlight(s);
    if (s->CanDropHere(design.get())) s->Drop(design.get());
    else design->AddChild(s);
    s->GetFirstTerminal()->SetValue(3.5);
    s->GetFirstTerminal()->SetCurrent(-0.25);
    s->Destroy(12.5, 9, 10, 'V');
    // As a loaded design has it (loading asks for an idle step).
    design->idleStepRequest = 1;
    return design;
}
