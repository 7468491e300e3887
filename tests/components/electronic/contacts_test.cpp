// Switches, push keys, the float switch and the relays: which terminals
// each contact state joins, keys that come and go within one step, the
// relay coil's pull-in and drop-out with its picture one step late, resets,
// panel copies, stored forms, retired classes and XML elements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "../../export/xml_check.h"
#include "components/electronic/contacts.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/reactive.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "core/registry.h"
#include "electronic_fixture.h"
#include "export/xml_exporter.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

using Pairs = std::set<std::pair<int, int>>;

// Fixture for the contact tests. The design, `Add`, `Find` and `RoundTrip` are used as they come
// from the shared electronic fixtures; what is added here is a way to measure which terminals a
// part connects, so the state table can compare connections instead of voltages.
class ContactsTest : public ElectronicTest {
protected:

    // The terminal pairs the part's stamp joins exactly: terminal i is fed
    // 2^i A and held to ground by 1 ohm, so that terminals at one potential
    // are joined (no two groups share a mean of powers of two).
    static Pairs Joined(CComponent& part) {
        StampRig rig(part);
        const int n = part.GetTerminalCount();
        // Node 0 is ground, so terminal i sits on node i + 1. A terminal left alone reads 2^i V; a
        // joined group of k terminals reads the sum of its currents divided by k. With terminals 0
        // and 2 joined, both read (1 + 4) / 2 = 2.5 V while terminal 1 alone reads 2 V.
        EXPECT_TRUE(rig.Solve([&](CMatrix& m) {
            for (int i = 0; i < n; ++i) {
                const TerminalRef node = TerminalRef::At(static_cast<uint16_t>(i + 1));
                m.AddBranch(0.0, std::ldexp(1.0, i), TerminalRef::At(0), TerminalRef::At(0), TerminalRef::At(0), node);
                m.AddConductance(1.0, node, TerminalRef::At(0));
            }
        }));
        Pairs pairs;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (rig.V(i) == rig.V(j)) pairs.insert({i, j});
        return pairs;
    }

};

// The state is written straight into the part, so this checks only the step from state to
// connections; how handles and coils reach a state is left to the tests further down.
TEST_F(ContactsTest, EachStateJoinsItsTerminals) {
    struct Case {
        const char* name;
        std::function<CComponent*()> make;
        bool pictorial;
        uint16_t state;
        Pairs joined;
    };
    // The common contact is the index that appears in both states of a changeover. For the SPDT it
    // is terminal 0 in the schematic form but terminal 1 in the pictorial form, which is why those
    // rows differ. The float switch rows 5 and 6 pin the code at which it closes. A relay's coil
    // terminals must not appear as a pair, since the coil is no exact join.
    const std::vector<Case> cases = {
        {"SPST off", [] { return new CSPST; }, false, 0, {}},
        {"SPST on", [] { return new CSPST; }, false, 1, {{0, 1}}},
        {"pictorial SPST on", [] { return new CSPST; }, true, 1, {{0, 1}}},
        {"SPDT off", [] { return new CSPDT; }, false, 0, {{0, 2}}},
        {"SPDT on", [] { return new CSPDT; }, false, 1, {{0, 1}}},
        {"pictorial SPDT off", [] { return new CSPDT; }, true, 0, {{1, 2}}},
        {"pictorial SPDT on", [] { return new CSPDT; }, true, 1, {{0, 1}}},
        {"DPST off", [] { return new CDPST; }, false, 0, {}},
        {"DPST on", [] { return new CDPST; }, false, 1, {{0, 3}, {1, 2}}},
        {"DPDT off", [] { return new CDPDT; }, false, 0, {{0, 5}, {1, 3}}},
        {"DPDT on", [] { return new CDPDT; }, false, 1, {{0, 4}, {1, 2}}},
        {"push-to-make released", [] { return new CPushMake; }, false, 0, {}},
        {"push-to-make pressed", [] { return new CPushMake; }, false, 1, {{0, 1}}},
        {"pictorial push-to-make pressed", [] { return new CPushMake; }, true, 1, {{0, 1}}},
        {"push-to-break released", [] { return new CPushBreak; }, false, 0, {{0, 1}}},
        {"push-to-break pressed", [] { return new CPushBreak; }, false, 1, {}},
        {"float switch at 1", [] { return new CFloatSwitch; }, false, 1, {}},
        {"float switch at 5", [] { return new CFloatSwitch; }, false, 5, {}},
        {"float switch at 6", [] { return new CFloatSwitch; }, false, 6, {{0, 1}}},
        {"float switch at 7", [] { return new CFloatSwitch; }, false, 7, {{0, 1}}},
        {"SPDT relay released", [] { return new CRelaySPDT; }, false, 0, {{0, 4}}},
        {"SPDT relay energised", [] { return new CRelaySPDT; }, false, 1, {{0, 3}}},
        {"DPDT relay released", [] { return new CRelayDPDT; }, false, 0, {{0, 7}, {1, 5}}},
        {"DPDT relay energised", [] { return new CRelayDPDT; }, false, 1, {{0, 6}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponent* part = c.make();
        if (c.pictorial) part->SetPictorial();
        Add(part);
        part->displayState = c.state;
        // The state has to be in place before this call, so that both the preparation and the
        // stamp solved in `Joined` work from the state of the case.
        part->PrepareStep();
        EXPECT_EQ(Joined(*part), c.joined);
    }
}

// Each part is first brought to a non-zero state (1, 7, 1 and 1), because a reset that wrongly
// cleared the contact could not be noticed from state 0.
TEST_F(ContactsTest, HandlesSetTheContactAndAResetKeepsIt) {
    auto* spst = Add(new CSPST);
    CToggle* lever = spst->GetToggle();
    ASSERT_NE(lever, nullptr);
    lever->OnMouseDown(design.get(), 0, 0);
    lever->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(spst->displayState, 1);
    auto* fl = Add(new CFloatSwitch);
    auto* water = dynamic_cast<CWaterLevel*>(fl->GetSliderChild());
    ASSERT_NE(water, nullptr);
    water->SetLevel(design.get(), 0);  // full tank: code 7
    EXPECT_EQ(fl->displayState, 7);
    auto* relay = Add(new CRelayDPDT);
    relay->displayState = 1;
    auto* key = Add(new CPushBreak);
    key->SetControlState(nullptr, 1);
    EXPECT_EQ(key->displayState, 1);
    // The element type is spelled out because the four pointers have different classes and a
    // braced list could not deduce a common one.
    for (CComponent* c : std::vector<CComponent*>{spst, fl, relay, key}) {
        const uint16_t before = c->displayState;
        c->ResetState();
        c->ResetDisplayState();
        EXPECT_EQ(c->displayState, before) << c->GetRuntimeClass()->m_lpszClassName;
    }
    // A reset must also leave no picture update waiting for the relay.
    EXPECT_FALSE(relay->IsRedrawPending());
}

// The press takes effect at once, while a release that arrives before any step has seen the press
// is kept as a pending state. The step therefore solves with the key closed and opens it
// afterwards; without that, a quick click would be lost between two steps.
TEST_F(ContactsTest, AKeyPressedAndReleasedWithinAStepClosesForExactlyThatStep) {
    // A 10 V rail through the key into 10 ohms to earth: the load's upper
    // end reads 10 V while the key is closed.
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(10.0);
    auto* key = lay.Place(new CPushMake, CPoint(300, 96));
    auto* load = lay.Place(new CResistor, CPoint(500, 96));
    SetLabelValue(*load, 10.0, kPrefixNone);
    auto* earth = lay.Place(new CEarth, CPoint(700, 96));
    lay.Tie(*rail, 0, *key, 0);
    lay.Tie(*key, 1, *load, 0);
    lay.Tie(*load, 1, *earth, 0);
    HeadlessRun run(*design);
    // This first step gives the reading with the key open and also arms the timer on which the
    // delayed release depends.
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(load->GetTerminal(0)->Value(), 0.0, 1e-9);
    // The run's timer is armed, so the key's changes wait for the next step.
    auto* handle = dynamic_cast<CKey*>(key->firstChild);
    ASSERT_NE(handle, nullptr);
    handle->OnMouseDown(design.get(), 0, 0);
    handle->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(key->displayState, 1);
    // Pending 0 means a release is waiting, which is different from `kNothingPending`; the contact
    // itself still shows 1.
    EXPECT_EQ(key->GetPendingKey(), 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(load->GetTerminal(0)->Value(), 10.0, 1e-9);
    // The load was solved with the key closed, yet the state already reads 0: the pending release
    // is applied within the same run, after the solution. The next step is the first one to solve
    // with the open contact.
    EXPECT_EQ(key->displayState, 0);
    EXPECT_EQ(key->GetPendingKey(), CPushMake::kNothingPending);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_NEAR(load->GetTerminal(0)->Value(), 0.0, 1e-9);
    // Held down over steps: closed until released.
    handle->OnMouseDown(design.get(), 0, 0);
    EXPECT_EQ(key->displayState, 1);
    // With the button still down, the pending state is 1, so applying it after a step leaves the
    // key closed however many steps follow.
    EXPECT_EQ(key->GetPendingKey(), 1);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(run.Run(1), 1);
        EXPECT_NEAR(load->GetTerminal(0)->Value(), 10.0, 1e-9) << n;
    }
    // Steps have already run with the key closed, so this release is not held back for another
    // one: the very next step solves with the contact open.
    handle->OnMouseUp(design.get(), 0, 0);
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(key->displayState, 0);
    EXPECT_NEAR(load->GetTerminal(0)->Value(), 0.0, 1e-9);
}

// Notes each contact state handed to the picture and then passes it on to the base class, so the
// relay behaves as usual. Comparing `shown` with `displayState` makes the delay between contact
// and picture visible.
class RecordingRelay : public CRelaySPDT {
public:
    void SetContactState(CCircuit* circuit, int state) override {
        shown.push_back(state);
        CRelaySPDT::SetContactState(circuit, state);
    }
    std::vector<int> shown;
};

// The supply goes through 5 V, 3 V and 1.5 V in one uninterrupted run, so the coil current and the
// contact carry over from each stage to the next. That carry-over is what the holding stage relies
// on.
TEST_F(ContactsTest, ARelayPullsInHoldsAndDropsOutWithItsPictureOneStepLate) {
    design->SetSampleRate(1000.0);
    ElectronicLayout lay(*design);
    auto* rail = lay.Place(new CVoltRail, CPoint(96, 96));
    ValueLabelOf(*rail)->number.SetValue(5.0);
    auto* relay = lay.Place(new RecordingRelay, CPoint(300, 96));
    auto* earth = lay.Place(new CEarth, CPoint(700, 96));
    lay.Tie(*rail, 0, *relay, 1);
    lay.Tie(*relay, 2, *earth, 0);
    HeadlessRun run(*design);
    // 5 V drives 5 / 102.5 A through the coil in the end; the contact pulls
    // in once the current passes 0.039 A.
    int steps = 0;
    // Steps are run singly so that the loop stops on the very step in which the contact changes,
    // before the picture has followed. The limit keeps a relay that fails to pull in from looping
    // forever; the assertion after the loop then reports it.
    while (relay->displayState == 0 && steps < 1000) {
        ASSERT_EQ(run.Run(1), 1);
        ++steps;
    }
    ASSERT_EQ(relay->displayState, 1);
    // The magnitude is compared because the sign of the coil current depends only on which way
    // round the coil is connected.
    EXPECT_GT(std::fabs(relay->GetCoil().m_i), CRelaySPDT::kPullIn);
    // The picture still shows the released contact; it follows a step later.
    EXPECT_TRUE(relay->shown.empty());
    EXPECT_TRUE(relay->IsRedrawPending());
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(relay->shown, std::vector<int>{1});
    EXPECT_FALSE(relay->IsRedrawPending());
    // Enough steps for the coil current to settle at 5 / 102.5 = 0.0488 A, well above the pull-in
    // current.
    ASSERT_EQ(run.Run(2000), 2000);
    EXPECT_NEAR(std::fabs(relay->GetCoil().m_i), 5.0 / 102.5, 1e-6);

    // 3 V: 0.029 A, between the two currents: it holds.
    ValueLabelOf(*rail)->number.SetValue(3.0);
    ASSERT_EQ(run.Run(2000), 2000);
    EXPECT_NEAR(std::fabs(relay->GetCoil().m_i), 3.0 / 102.5, 1e-6);
    // 0.029 A would be too little to pull a released relay in, so a contact still at 1 shows that
    // the result depends on the earlier state and not on the current alone.
    EXPECT_EQ(relay->displayState, 1);

    // 1.5 V: 0.0146 A, below the drop-out current.
    ValueLabelOf(*rail)->number.SetValue(1.5);
    // The list still holds the 1 from pulling in; it must be emptied for the check that the
    // drop-out has not been shown yet.
    relay->shown.clear();
    steps = 0;
    while (relay->displayState == 1 && steps < 2000) {
        ASSERT_EQ(run.Run(1), 1);
        ++steps;
    }
    ASSERT_EQ(relay->displayState, 0);
    EXPECT_LT(std::fabs(relay->GetCoil().m_i), CRelaySPDT::kDropOut);
    EXPECT_TRUE(relay->shown.empty());
    ASSERT_EQ(run.Run(1), 1);
    EXPECT_EQ(relay->shown, std::vector<int>{0});
}

// The caller owns what `CreateBlockCopy` returns, so each copy is held in a `unique_ptr` and goes
// at the end of the test body, while the design it is linked to still exists.
TEST_F(ContactsTest, APanelCopysHandleOperatesItsSwitch) {
    // Schematic: only the lever is copied, linked to the switch's lever.
    auto* spst = Add(new CSPST);
    std::unique_ptr<CPart> copy(spst->CreateBlockCopy());
    auto* lever = dynamic_cast<CToggle*>(copy.get());
    ASSERT_NE(lever, nullptr);
    // The copied lever has no owning switch, so the click below can reach the original only
    // through the link between the two levers.
    EXPECT_EQ(lever->GetOwner(), nullptr);
    lever->OnMouseDown(design.get(), 0, 0);
    lever->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(spst->displayState, 1);
    EXPECT_EQ(spst->GetToggle()->state, 1);

    // Pictorial: a whole copy whose lever works both.
    auto* pict = new CSPDT;
    pict->SetPictorial();
    Add(pict);
    // The switch is turned on before it is copied, so the checks on the copy show that it takes
    // over the present state and does not start at 0. Releasing the mouse is enough to flip the
    // lever.
    pict->GetToggle()->OnMouseUp(design.get(), 0, 0);
    ASSERT_EQ(pict->displayState, 1);
    std::unique_ptr<CPart> whole(pict->CreateBlockCopy());
    auto* twin = dynamic_cast<CSPDT*>(whole.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->IsPictorial());
    EXPECT_EQ(twin->isBlockCopy, 1);
    EXPECT_EQ(twin->GetToggle()->state, 1);
    EXPECT_EQ(twin->displayState, 1);
    // One click on the copy takes both parts from 1 to 0; the switch and its copy must not drift
    // apart.
    twin->GetToggle()->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(pict->displayState, 0);
    EXPECT_EQ(twin->displayState, 0);

    // The float switch copies its water level; relays have no copy.
    auto* fl = Add(new CFloatSwitch);
    std::unique_ptr<CPart> tank(fl->CreateBlockCopy());
    auto* water = dynamic_cast<CWaterLevel*>(tank.get());
    ASSERT_NE(water, nullptr);
    water->SetLevel(design.get(), 1);
    auto* linked = dynamic_cast<CWaterLevel*>(fl->GetSliderChild());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(water->GetLinks().size(), 1u);
    auto* relay = Add(new CRelaySPDT);
    // Null is the regular answer for a part that offers nothing to operate on a panel, so callers
    // have to allow for it.
    EXPECT_EQ(relay->CreateBlockCopy(), nullptr);
}

// All but the push key are saved in a non-zero state, so a state missing from the stored form
// would come back as 0 and be noticed. The float switch uses 6 to show that the whole code is kept
// and not just open or closed.
TEST_F(ContactsTest, SavingKeepsEveryContactState) {
    auto* spst = Add(new CSPST);
    spst->SetControlState(nullptr, 1);
    auto* dpdt = Add(new CDPDT);
    dpdt->SetControlState(nullptr, 1);
    auto* fl = Add(new CFloatSwitch);
    fl->SetControlState(nullptr, 6);
    auto* relay = Add(new CRelayDPDT);
    relay->displayState = 1;
    auto* pb = Add(new CPushBreak);
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Find<CSPST>(*loaded)->displayState, 1);
    EXPECT_EQ(Find<CDPDT>(*loaded)->displayState, 1);
    EXPECT_EQ(Find<CFloatSwitch>(*loaded)->displayState, 6);
    EXPECT_EQ(Find<CRelayDPDT>(*loaded)->displayState, 1);
    EXPECT_EQ(Find<CPushBreak>(*loaded)->displayState, 0);
    // The lever must exist after loading as well, or the restored switch could not be operated.
    EXPECT_NE(Find<CSPST>(*loaded)->GetToggle(), nullptr);
    (void)pb;
}

TEST_F(ContactsTest, RetiredSwitchesComeBackTurnedWithTheirBounds) {
    // The result is dropped: the call is made only so that the registry exists before classes are
    // looked up by their retired names.
    GetPartRegistry();
    struct Case {
        const char* retired;
        const char* made;
        int orientation;
        CRect bounds;
    };
    // Each retired class maps to a current one plus an orientation. The bounds are given in full
    // because a part that is turned correctly but shifted would no longer meet the wires of an old
    // drawing.
    for (const Case& k : {Case{"CSPSTV", "CSPST", 3, CRect(0, -4, 24, 4)},
                          Case{"CSPDTX", "CSPDT", 2, CRect(0, -12, 24, 12)},
                          Case{"CPushMakeV", "CPushMake", 3, CRect(0, -7, 24, 5)},
                          Case{"CPushBreakV", "CPushBreak", 3, CRect(4, -4, 28, 6)}})
        ExpectRetiredLayout(*design, k.retired, k.made, k.orientation, k.bounds);
}

TEST_F(ContactsTest, EachElementNamesItsClassAndPropertiesAndValidates) {
    struct Case {
        std::function<CComponent*()> make;
        bool pictorial;
        uint16_t state;
        const char* cls;
        // Fragments of the output, not bare names: they begin inside a tag and run into the value,
        // as in `state">true<`, so name and value are checked together. Terminal fragments include
        // the closing quote, which keeps `t1` from matching a longer name.
        std::vector<std::string> properties;  // in order
    };
    // The float switch at code 7 is written as closed with level 3, so the exported level is not
    // the raw state code.
    const std::vector<Case> cases = {
        {[] { return new CSPST; }, false, 1, "spst", {"state\">true<"}},
        {[] { return new CSPST; }, true, 0, "pictorial-spst", {"state\">false<"}},
        {[] { return new CSPDT; }, true, 1, "pictorial-spdt", {"state\">true<"}},
        {[] { return new CDPST; }, false, 0, "dpst", {"state\">false<"}},
        {[] { return new CDPDT; }, false, 1, "dpdt", {"state\">true<"}},
        {[] { return new CPushMake; }, true, 0, "pictorial-pushmake", {"state\">false<"}},
        {[] { return new CPushBreak; }, false, 0, "pushbreak", {"state\">false<"}},
        {[] { return new CFloatSwitch; }, false, 7, "floatswitch", {"state\">true<", "level\">3<"}},
        {[] { return new CRelaySPDT; }, false, 1, "spdt-relay", {",relay-t1\""}},
        {[] { return new CRelayDPDT; }, false, 0, "dpdt-relay", {",pole2-t3\""}},
        {[] { return new CCapacitor; }, false, 0, "capacitor", {"capacitance\">", "charge\">0<", ",t2\""}},
        {[] { return new CECapacitor; }, false, 0, "ecapacitor", {"capacitance\">0.0001<", "charge\">0<"}},
        {[] { return new CInductor; }, false, 0, "inductor", {"inductance\">0.01<", ",t1\""}},
        {[] { return new CTransformer; }, false, 0, "transformer", {"ratio\">20<", ",rightcoil-up\"", ",rightcoil-down\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // A fresh design for each case keeps parts of earlier cases out of the document, where
        // their properties could satisfy the search.
        design = NewElectronicDesign();
        CComponent* part = c.make();
        if (c.pictorial) part->SetPictorial();
        Add(part);
        part->displayState = c.state;
        std::ostringstream out, diagnostics;
        CXmlExporter xml(out, "test", design.get(), &diagnostics);
        EXPECT_EQ(xml.WriteDocument(), 0u);
        const std::string text = out.str();
        EXPECT_EQ(xmlcheck::Validate(text), "");
        size_t at = text.find(std::string("<part class=\"electronics/") + c.cls + "\">");
        ASSERT_NE(at, std::string::npos) << text;
        for (const std::string& p : c.properties) {
            const size_t next = text.find(p, at);
            ASSERT_NE(next, std::string::npos) << p << "\n" << text;
            // The next search starts where this fragment was found, which enforces the listed
            // order. It starts at the match and not behind it, so listing the same fragment twice
            // would not prove that it occurs twice.
            at = next;
        }
    }
}

}  // namespace
