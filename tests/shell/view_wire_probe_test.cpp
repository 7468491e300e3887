// Probes on the wires of an RC charge: a probe on a wire records the value
// of the wire's node, as the terminals on that node read it, wherever on
// the net it lies (the probe as stored, dropped through the view on a
// wire's middle, on the segment that joins a terminal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/electronic/reactive.h"
#include "core/headless_run.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "instruments/probe.h"
#include "view_editing_fixture.h"

namespace {

CPoint TipOf(const CPart* probe) { return CPoint(probe->bounds.left - 1, probe->bounds.bottom); }

class ViewWireProbe : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        OpenCopy(std::string(VEXO_SOURCE_DIR) + "/fuzz/corpus/design/probe-on-wire.wzn");
    }
    std::vector<CProbe*> Probes() {
        std::vector<CProbe*> out;
        for (CPart* p = Design()->GetGroup(kGroupProbes)->firstChild; p; p = p->next)
            if (auto* probe = dynamic_cast<CProbe*>(p)) out.push_back(probe);
        return out;
    }
    // A probe added by its command and dropped with its tip at the point.
    CProbe* Drop(CPoint tip) {
        EXPECT_TRUE(view->OnCommand(kCmdProbe));
        auto* probe = dynamic_cast<CProbe*>(view->GetHeldNewPart());
        if (!probe) return nullptr;
        const CPoint at = Ctx().drag.lastPoint + CSize(tip.x - TipOf(probe).x, tip.y - TipOf(probe).y);
        Move(at);
        EXPECT_EQ(TipOf(probe), tip);
        Click(at);
        EXPECT_TRUE(Design()->ContainsPart(probe));
        return probe;
    }
};

// A terminal of a component on the node.
CTerminal* TerminalOn(CCircuit& design, unsigned node) {
    CPartIterator it(&design);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals())
                if (t->GetNode() == node) return t;
    return nullptr;
}

TEST_F(ViewWireProbe, AProbeOnAWireRecordsTheValueOfItsNode) {
    // The stored probe lies on the short wire that joins the resistor to
    // the capacitor, terminal to terminal; the battery's wire to the
    // resistor runs along the top, from (160, 160) to (256, 160).
    const std::vector<CProbe*> stored = Probes();
    ASSERT_EQ(stored.size(), 1u);
    struct Case {
        const char* where;
        CProbe* probe;
    };
    const Case cases[] = {
        {"on the wire joining two terminals (stored)", stored[0]},
        {"dropped on a wire's middle", Drop(CPoint(208, 160))},
        {"dropped near a wire's start", Drop(CPoint(176, 160))},
    };
    std::vector<CTerminal*> terminals;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_NE(c.probe, nullptr);
        ASSERT_NE(c.probe->Target(), nullptr);
        ASSERT_TRUE(c.probe->Target()->IsWire());
        EXPECT_EQ(c.probe->Mask() & 3u, 3u);
        terminals.push_back(TerminalOn(*Design(), static_cast<CWire*>(c.probe->Target())->node));
        ASSERT_NE(terminals.back(), nullptr);
    }

    HeadlessRun run(*Design());
    run.GetHost().scopeRecording = true;
    for (int step = 1; step <= 3; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        const int last = Design()->samplesRecorded - 1;
        ASSERT_GE(last, 0);
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].where);
            const double node = terminals[k]->Value();
            EXPECT_GT(node, 0.1) << "step " << step;
            EXPECT_DOUBLE_EQ(cases[k].probe->GetSample(last, 1), node) << "step " << step;
        }
    }
}

}  // namespace
