// Page settings that build a part anew where it stands (a cog pair's
// teeth, a motor or decision block turned, a chip's pins), applied while the
// part's terminals are joined to wires, linkages, other parts and probes:
// every join comes back on the terminal that took its terminal's place, the
// nets keep numbers of their own, the probes hold parts of the design, and
// the design saves, loads and converts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "components/mechanical/electromech.h"
#include "components/mechanical/gears.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "core/wire_net.h"
#include "export/xml_check.h"
#include "instruments/probe.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_decision.h"
#include "support/core/fake_property_page.h"
#include "support/core/file_text.h"
#include "view_editing_fixture.h"

namespace {

namespace fs = std::filesystem;

int Sign(int v) { return (v > 0) - (v < 0); }

class ViewRebuiltParts : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        char pattern[] = "/tmp/vexo-rebuilt-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        ViewEditingFixture::TearDown();
        fs::remove_all(folder);
    }

    // Opens a copy of an example in the fixture's document and view.
    void OpenExample(const std::string& name) {
        const std::string copy = folder + "/" + name;
        fs::copy_file(std::string(VEXO_SOURCE_DIR) + "/examples/" + name, copy);
        ASSERT_TRUE(doc.OnOpenDocument(copy));
        view->OnUpdate(1);
        view->OnActivateView(true, view.get(), nullptr);
    }
    template <typename T>
    T* FindPart() {
        CPartIterator it(Design());
        while (CPart* p = it.Next())
            if (auto* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }

    // A wire of the terminal's kind from its far end outwards to a free
    // end, joined to the terminal as a drawn wire is.
    void WireOut(CTerminal* t, int length = 32) {
        const CPoint f = t->GetFarEnd(), n = t->GetNearEnd();
        const CPoint q(f.x + Sign(f.x - n.x) * length, f.y + Sign(f.y - n.y) * length);
        CWire* w = AddTestWire(*Design(), f, q, Design()->AllocateNode(), t->kind);
        // The wire takes the terminal at the terminal's free far end.
        ASSERT_TRUE(w->JoinTo(t, Design()));
    }

    // What each terminal of the part is joined to through its net: the
    // other parts' terminals (class and index) and the free wire ends.
    using Joins = std::vector<std::set<std::string>>;
    Joins JoinsOf(CComponent* part) {
        Joins joins;
        for (CTerminal* t : part->Terminals()) {
            std::set<std::string> seen;
            std::set<CWire*> visited{t};
            std::vector<CWire*> stack{t};
            while (!stack.empty()) {
                CWire* w = stack.back();
                stack.pop_back();
                if (auto* other = dynamic_cast<CTerminal*>(w); other && other != t) {
                    CComponent* owner = other->GetOwner();
                    const auto& list = owner ? owner->Terminals() : std::vector<CTerminal*>{};
                    const auto at = std::find(list.begin(), list.end(), other) - list.begin();
                    seen.insert(fmt::format("{}{}:{}", owner == part ? "own " : "",
                                            owner ? owner->GetRuntimeClass()->m_lpszClassName : "?", at));
                }
                for (CPoint p : {w->GetStartPoint(), w->GetEndPoint()})
                    if (!w->IsTerminal() && !w->LinkAt(p)) seen.insert(fmt::format("free {},{}", p.x, p.y));
                for (CWire* l : {w->GetStartLink(), w->GetEndLink()})
                    if (l && visited.insert(l).second) stack.push_back(l);
            }
            joins.push_back(std::move(seen));
        }
        return joins;
    }

    // The design's wiring holds together: no stub is left, every net has
    // one number of its own, and every probe holds a part of the design.
    void ExpectSoundWiring(const char* when) {
        SCOPED_TRACE(when);
        for (CPart* p = Design()->GetGroup(kGroupWires)->firstChild; p; p = p->next) {
            auto* w = static_cast<CWire*>(p);
            EXPECT_NE(w->GetStartPoint(), w->GetEndPoint())
                << "a wire of no length at " << w->bounds.left << "," << w->bounds.top;
        }
        EXPECT_FALSE(RenumberNetsIfInconsistent(*Design())) << "two nets share a number, or a net has two";
        std::set<CPart*> parts;
        CPartIterator it(Design());
        while (CPart* p = it.Next()) {
            parts.insert(p);
            for (CPart* c = p->firstChild; c; c = c->next) parts.insert(c);
        }
        for (CPart* p = Design()->GetGroup(kGroupProbes)->firstChild; p; p = p->next) {
            auto* probe = static_cast<CProbe*>(p);
            EXPECT_NE(probe->Target(), nullptr) << "probe " << probe->Number() << " holds nothing";
            if (probe->Target()) {
                EXPECT_TRUE(parts.count(probe->Target())) << "probe " << probe->Number();
            }
        }
    }

    // The design saves, opens again and converts to a valid document;
    // answers the converter's exit code (its result flags) and what it
    // wrote to standard error.
    std::pair<int, std::string> SaveLoadAndConvert(const std::string& name) {
        const std::string path = folder + "/" + name + ".wzn", errors = folder + "/" + name + ".err";
        EXPECT_TRUE(doc.OnSaveDocument(path));
        CVexoDoc again;
        EXPECT_TRUE(again.OnOpenDocument(path));
        const CommandOutput run = RunShellCommand(std::string(VEXO_BINARY_DIR) + "/vexo '" + path + "' 2>'" + errors + "'");
        EXPECT_EQ(xmlcheck::Validate(run.out), "") << run.out;
        return {run.code, RunShellCommand("cat '" + errors + "'").out};
    }
    // After the settings the design converts as it did before them: the
    // same result flags and the same messages but for the places they name
    // (the free wire ends a test leaves on purpose), none about a link lost.
    void ExpectConvertsAsBefore(const std::pair<int, std::string>& before, const std::string& name) {
        const auto after = SaveLoadAndConvert(name);
        EXPECT_EQ(after.first, before.first) << after.second;
        const std::regex place(R"(\(-?\d+,-?\d+\))");
        EXPECT_EQ(std::regex_replace(after.second, place, "(x,y)"), std::regex_replace(before.second, place, "(x,y)"));
    }

    // A part added by its command, a wire or linkage out of each terminal
    // to a free end, a probe on the part (where it takes one) and one on a
    // wire.
    CComponent* WiredPart(int command) {
        auto* part = AddByCommand<CComponent>(command, CPoint(480, 400));
        if (!part) return nullptr;
        view->DeselectAll(true, true);
        EXPECT_GT(part->GetTerminalCount(), 0);
        for (CTerminal* t : std::vector<CTerminal*>(part->Terminals())) WireOut(t);
        const CPoint centre = part->bounds.CenterPoint();
        if (part->AcceptsProbeAt(centre.x, centre.y)) {
            partProbe = AddProbeAt(*Design(), centre);
            EXPECT_NE(partProbe, nullptr);
            EXPECT_TRUE(partProbe && partProbe->Target() == part);
        }
        auto* wire = static_cast<CWire*>(Design()->GetGroup(kGroupWires)->firstChild);
        EXPECT_NE(wire, nullptr);
        if (!wire) return nullptr;
        // On the wire's middle, where a probe's tip finds it.
        const CPoint a = wire->GetStartPoint(), b = wire->GetEndPoint();
        wireProbe = AddProbeAt(*Design(), CPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
        EXPECT_NE(wireProbe, nullptr);
        EXPECT_TRUE(wireProbe && wireProbe->Target());
        ExpectSoundWiring("wired");
        for (const auto& j : JoinsOf(part)) EXPECT_EQ(j.size(), 1u) << "each terminal has its own free wire end";
        return part;
    }
    // A part that a setting left held (it no longer fits where it stands)
    // is carried to free space and put down there by a click.
    void PutDownIfHeld(CPart* part) {
        if (Design()->ContainsPart(part)) return;
        const CPoint to(1200, 900);
        Move(to);
        Click(to);
        ASSERT_TRUE(Design()->ContainsPart(part)) << "the held part is put down in free space";
    }
    CProbe* partProbe = nullptr;
    CProbe* wireProbe = nullptr;

public:
    // Chooses teeth on the cog pair's page, as the two combo boxes do.
    static void ChooseTeeth(CComponent* part, int first, int second) {
        auto* pair = dynamic_cast<CTwoCogs*>(part);
        ASSERT_NE(pair, nullptr);
        FakePropertyPage page;
        page.AddControl(kIdFirstCogCombo);
        page.AddControl(kIdSecondCogCombo);
        pair->InitPropertyPage(&page);
        const auto index = [](int teeth) { return std::to_string(teeth == 8 ? 0 : teeth == 16 ? 1 : teeth == 24 ? 2 : 3); };
        page.text[kIdFirstCogCombo] = index(first);
        page.text[kIdSecondCogCombo] = index(second);
        page.saving = true;
        pair->DoPropertyExchange(page);
        ASSERT_EQ(pair->cog1.Teeth(), first);
        ASSERT_EQ(pair->cog2.Teeth(), second);
    }

protected:
    // Ticks or clears a check box of the chip's page.
    static void TickChipBox(KX_CHIP::CChip* chip, int id, bool on) {
        FakePropertyPage page;
        page.AddControl(id);
        page.SetCheck(id, on ? 1 : 0);
        chip->OnPropertyCommand(&page, id);
    }

    std::string folder;
};

// The example a user met the crash on: the large cog of the motor's train
// given 16 and then 24 teeth, the small one 24; the motor's shaft and the
// chain stay on the cogs whose shafts they were joined to.
TEST_F(ViewRebuiltParts, TheCogTrainsTeethChangeWithItsShaftsJoined) {
    OpenExample("motor-cog-train.wzn");
    auto* pair = FindPart<CTwoCogs>();
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->cog2.Teeth(), 40);
    const Joins before = JoinsOf(pair);
    int joined = 0;
    for (const auto& j : before) joined += !j.empty();
    ASSERT_GE(joined, 2) << "the motor and the chain are on the pair's shafts";
    const auto converted = SaveLoadAndConvert("cog-train-before");
    ASSERT_EQ(converted.second, "");
    view->SelectPart(pair, true);
    // 24:24 grows over the motor: the pair stays held and follows the
    // pointer until the user puts it down in free space.
    const struct {
        int first, second;
        bool fits;
    } steps[] = {{8, 16, true}, {8, 24, true}, {24, 24, false}, {8, 40, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(fmt::format("{}:{}", s.first, s.second));
        ChooseTeeth(pair, s.first, s.second);
        EXPECT_EQ(Design()->ContainsPart(pair), s.fits);
        PutDownIfHeld(pair);
        EXPECT_EQ(JoinsOf(pair), before);
        ExpectSoundWiring("after the teeth changed");
    }
    ExpectConvertsAsBefore(converted, "cog-train");
}

// Every part class whose page setting builds it anew, with a wire or
// linkage out of each terminal to a free end, a probe on the part and one on
// a wire: each setting in turn leaves every wire on the terminal that stands
// where its own stood.
struct RebuildCase {
    const char* name;
    int command;  // the part's adding command
    std::vector<std::function<void(CComponent*)>> settings;
};

void Turn(CComponent* part, int direction) { part->RotateByStep(direction); }

class RebuiltPartClass : public ViewRebuiltParts, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(RebuiltPartClass, KeepsEveryJoinThroughItsSettings) {
    const RebuildCase& c = GetParam();
    CComponent* part = WiredPart(c.command);
    ASSERT_NE(part, nullptr);
    const Joins before = JoinsOf(part);
    const auto converted = SaveLoadAndConvert(std::string(c.name) + "-before");
    int step = 0;
    for (const auto& setting : c.settings) {
        SCOPED_TRACE(fmt::format("{}, setting {}", c.name, ++step));
        const CRect was = part->bounds;
        const int orientation = part->orientation;
        view->SelectPart(part, true);
        setting(part);
        PutDownIfHeld(part);
        EXPECT_TRUE(part->bounds != was || part->orientation != orientation) << "the setting changed nothing";
        EXPECT_EQ(JoinsOf(part), before);
        ExpectSoundWiring("after the setting");
    }
    if (partProbe) {
        EXPECT_EQ(partProbe->Target(), part);
    }
    ExpectConvertsAsBefore(converted, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RebuiltPartClass,
    ::testing::Values(
        RebuildCase{"cogs",
                    33921,
                    {[](CComponent* p) { ViewRebuiltParts::ChooseTeeth(p, 8, 16); },
                     [](CComponent* p) { ViewRebuiltParts::ChooseTeeth(p, 24, 16); },
                     [](CComponent* p) { ViewRebuiltParts::ChooseTeeth(p, 24, 40); },
                     [](CComponent* p) { ViewRebuiltParts::ChooseTeeth(p, 8, 40); },
                     [](CComponent* p) { ViewRebuiltParts::ChooseTeeth(p, 8, 8); }}},
        RebuildCase{"motor",
                    33907,
                    {[](CComponent* p) { Turn(p, 1); }, [](CComponent* p) { Turn(p, 1); },
                     [](CComponent* p) { Turn(p, 0); }, [](CComponent* p) { Turn(p, 1); },
                     [](CComponent* p) { Turn(p, 1); }}},
        RebuildCase{"decision",
                    33856,
                    {[](CComponent* p) { Turn(p, 1); }, [](CComponent* p) { Turn(p, 1); },
                     [](CComponent* p) { Turn(p, 0); }, [](CComponent* p) { Turn(p, 1); }}}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

// A chip's pins are made again whenever its page changes a port: the
// wires of the pins that keep their places stay on them; a pin that goes,
// or moves to where another pin's wire ends, takes its wire along, as a
// deleted part's wires go.
TEST_F(ViewRebuiltParts, AChipKeepsTheWiresOfThePinsThatStay) {
    auto* chip = dynamic_cast<KX_CHIP::CChip*>(WiredPart(33865));
    ASSERT_NE(chip, nullptr);
    struct Pin {
        CPoint at;
        std::set<std::string> joins;
    };
    const auto byPort = [&] {
        std::map<std::string, Pin> pins;
        const Joins all = JoinsOf(chip);
        for (size_t k = 0; k < all.size(); ++k) {
            CTerminal* t = chip->Terminals()[k];
            pins[chip->PinPortName(t)] = {t->GetNearEnd(), all[k]};
        }
        return pins;
    };
    const auto freeEnds = [&] {
        std::set<std::string> ends;
        for (CPart* p = Design()->GetGroup(kGroupWires)->firstChild; p; p = p->next) {
            auto* w = static_cast<CWire*>(p);
            for (CPoint e : {w->GetStartPoint(), w->GetEndPoint()})
                if (!w->LinkAt(e)) ends.insert(fmt::format("free {},{}", e.x, e.y));
        }
        return ends;
    };
    // After a change: a pin in its old place has its old joins, a pin
    // elsewhere (or none) has none and its wire is gone.
    const auto expectKept = [&](const std::map<std::string, Pin>& before, const char* what) {
        SCOPED_TRACE(what);
        const auto now = byPort();
        const std::set<std::string> ends = freeEnds();
        int kept = 0;
        for (const auto& [name, pin] : before) {
            const auto it = now.find(name);
            const bool stayed = it != now.end() && it->second.at == pin.at;
            if (stayed) {
                EXPECT_EQ(it->second.joins, pin.joins) << name;
                ++kept;
            } else {
                if (it != now.end()) {
                    EXPECT_TRUE(it->second.joins.empty()) << name;
                }
                for (const std::string& end : pin.joins) EXPECT_FALSE(ends.count(end)) << name << ": its wire stays";
            }
        }
        ExpectSoundWiring(what);
        return kept;
    };
    const auto before = byPort();
    for (const auto& [name, pin] : before) ASSERT_EQ(pin.joins.size(), 1u) << name << " is wired and named by its label";
    const auto converted = SaveLoadAndConvert("chip-before");

    // The reset pin is added at the bottom: every pin stays, with its wire.
    view->SelectPart(chip, true);
    TickChipBox(chip, KX_CHIP::kChipResetBox, true);
    ASSERT_TRUE(Design()->ContainsPart(chip));
    EXPECT_EQ(chip->GetTerminalCount(), static_cast<int>(before.size()) + 1);
    EXPECT_EQ(expectKept(before, "the reset pin added"), static_cast<int>(before.size()));

    // The first input taken away: the inputs below it move up a place and
    // lose their wires; the outputs keep theirs.
    const auto withReset = byPort();
    const std::string first = chip->PinPortName(chip->InputTerminals().front());
    TickChipBox(chip, KX_CHIP::kChipInputCheckIds[0], false);
    ASSERT_TRUE(Design()->ContainsPart(chip));
    ASSERT_FALSE(byPort().count(first)) << first << " is taken away";
    const int kept = expectKept(withReset, "an input taken away");
    EXPECT_GE(kept, static_cast<int>(chip->OutputTerminals().size()));
    EXPECT_LT(kept, static_cast<int>(withReset.size()));

    // Given back, it has a pin again, without a wire.
    const auto without = byPort();
    TickChipBox(chip, KX_CHIP::kChipInputCheckIds[0], true);
    ASSERT_TRUE(Design()->ContainsPart(chip));
    EXPECT_TRUE(byPort().count(first));
    expectKept(without, "the input given back");

    const auto after = SaveLoadAndConvert("chip");
    EXPECT_EQ(after.first, converted.first) << after.second;
}

}  // namespace

namespace {

// A cog pair given teeth that no longer fit where it stands is held: it
// follows the pointer until the user puts it down. Whatever the user does
// meanwhile, the pair is never lost: it is held still or back in the design
// (with its new teeth, where it stood), and the saved file holds it; with
// the view gone, nothing is left in no design (the sanitizer build reports
// a part that was).
struct HeldPairCase {
    const char* name;
    std::function<void(class HeldPairAfterASetting&)> act;
    bool back;  // in the design after the action, rather than held
    int first = 24, second = 24;  // its teeth then
};

class HeldPairAfterASetting : public ViewRebuiltParts, public ::testing::WithParamInterface<HeldPairCase> {
public:
    void Do(int command) { view->OnCommand(command); }
    void Save() { ASSERT_TRUE(doc.OnSaveDocument(folder + "/saved.wzn")); }
    void CloseView() {
        doc.RemoveView(view.get());
        view.reset();
    }
    bool Held(CPart* part) {
        CCircuit* holder = view ? view->GetSelection() : nullptr;
        return holder && holder->ContainsPart(part) && !Design()->ContainsPart(part);
    }
    int PairsIn(CCircuit* design) {
        int n = 0;
        CPartIterator it(design);
        while (CPart* p = it.Next()) n += dynamic_cast<CTwoCogs*>(p) != nullptr;
        return n;
    }
};

TEST_P(HeldPairAfterASetting, IsHeldOrInTheDesignAndTheFileHoldsIt) {
    const HeldPairCase& c = GetParam();
    OpenExample("motor-cog-train.wzn");
    auto* pair = FindPart<CTwoCogs>();
    ASSERT_NE(pair, nullptr);
    view->SelectPart(pair, true);
    ChooseTeeth(pair, 8, 16);
    ChooseTeeth(pair, 8, 24);
    ASSERT_TRUE(Design()->ContainsPart(pair));
    // 24:24 grows over the motor.
    ChooseTeeth(pair, 24, 24);
    ASSERT_TRUE(Held(pair)) << "the pair that no longer fits is held";
    // The page's exchange saw the design change, as it does after any edit.
    Design()->MarkPendingChange();

    c.act(*this);
    if (!view) {
        EXPECT_EQ(PairsIn(Design()), 1) << "the pair is back in the design";
        return;
    }
    auto* now = FindPart<CTwoCogs>();
    if (c.back) {
        ASSERT_NE(now, nullptr) << "the pair is back in the design";
        EXPECT_EQ(now->cog1.Teeth(), c.first);
        EXPECT_EQ(now->cog2.Teeth(), c.second);
        EXPECT_FALSE(view->GetSelection() && view->GetSelection()->ContainsPart(now) && !Design()->ContainsPart(now));
    } else {
        EXPECT_TRUE(Held(pair)) << "the pair is held still";
    }
    Save();
    EXPECT_EQ(PairsIn(Design()), 1) << "saving puts the held pair back";
    CVexoDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument(folder + "/saved.wzn"));
    EXPECT_EQ(PairsIn(reloaded.GetDesign()), 1) << "the saved file holds the pair";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, HeldPairAfterASetting,
    ::testing::Values(HeldPairCase{"Nothing", [](HeldPairAfterASetting&) {}, false},
                      HeldPairCase{"Save", [](HeldPairAfterASetting& f) { f.Save(); }, true},
                      HeldPairCase{"Escape", [](HeldPairAfterASetting& f) { f.Do(36021); }, true},
                      HeldPairCase{"SelectAll", [](HeldPairAfterASetting& f) { f.Do(35008); }, true},
                      HeldPairCase{"Undo", [](HeldPairAfterASetting& f) { f.Do(57643); }, true, 8, 24},
                      HeldPairCase{"UndoThenRedo", [](HeldPairAfterASetting& f) { f.Do(57643); f.Do(57644); }, true},
                      HeldPairCase{"NewPart", [](HeldPairAfterASetting& f) { f.Do(32769); }, true},
                      HeldPairCase{"ViewClosed", [](HeldPairAfterASetting& f) { f.CloseView(); }, true}),
    [](const ::testing::TestParamInfo<HeldPairCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The example's cog pair stands over the chain drive's outline. A page
// setting builds the pair anew where it stands all the same, whichever
// wheel's teeth change: it stays on the sheet, joined to the chain and the
// flywheel as before, and nothing goes on following the pointer.
TEST_F(ViewRebuiltParts, ATeethSettingLeavesThePairWhereItStandsAndJoined) {
    OpenExample("chain-and-gears.wzn");
    auto* pair = FindPart<CTwoCogs>();
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->cog1.Teeth(), 8);
    ASSERT_EQ(pair->cog2.Teeth(), 40);
    const Joins before = JoinsOf(pair);
    int joined = 0;
    for (const auto& j : before) joined += !j.empty();
    ASSERT_GE(joined, 2) << "the chain and the flywheel are on the pair's shafts";
    const int top = pair->bounds.top;
    view->SelectPart(pair, true);
    const struct {
        int first, second;
    } steps[] = {{16, 40}, {8, 40}, {16, 40}, {8, 40}, {8, 24}};
    for (const auto& s : steps) {
        SCOPED_TRACE(fmt::format("{}:{}", s.first, s.second));
        ChooseTeeth(pair, s.first, s.second);
        EXPECT_TRUE(Design()->ContainsPart(pair)) << "the pair is on the sheet";
        EXPECT_EQ(view->GetLiftedPart(), nullptr) << "nothing is held";
        EXPECT_FALSE(Ctx().drag.dragging) << "nothing follows the pointer";
        EXPECT_EQ(pair->bounds.top, top) << "where it stood";
        EXPECT_EQ(JoinsOf(pair), before);
        ExpectSoundWiring("after the teeth changed");
        ExpectNetsAsStored("nets.wzn");
        // A move of the pointer carries nothing, and a click on free sheet
        // only deselects.
        const CRect place = pair->bounds;
        Move(CPoint(1400, 1000));
        Click(CPoint(1400, 1000));
        EXPECT_EQ(pair->bounds, place);
        EXPECT_TRUE(Design()->ContainsPart(pair));
        view->SelectPart(pair, true);
    }
}

}  // namespace
