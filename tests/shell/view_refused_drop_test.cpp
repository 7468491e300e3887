// A new part that may not land where it is released stays held: it follows
// the pointer, the pointer shows the refusal and the status bar says why.
// Escape then removes it and leaves the design as it was, with nothing
// recorded; moved to a free place it lands, and the saved file holds it. A
// part is never both in the design and held, nor neither. When a drop
// ends, the design is painted again without the drop targets' outlines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/part_geometry.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "instruments/probe.h"
#include "platform/string_table.h"
#include "shell/view_commands.h"
#include "shell/vexo_view.h"
#include "swf/viewer/flash_viewer.h"
#include "text/picture.h"
#include "text/text_part.h"
#include "view_editing_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCmdResistor = 32769;
constexpr int kCmdProbe = 32793;
constexpr int kCmdMass = 33915;
constexpr int kCmdSpring = 33908;
constexpr int kCmdSolenoid = 33911;
constexpr int kCursorNoDrop = 5;
constexpr int kIdsIdle = 57345;
constexpr int kIdsOverlap = 63080;
constexpr int kIdsTerminalOnWire = 63081;
constexpr int kIdsSecondProbe = 63083;

enum class Scene {
    SpringAgainstMass,
    SolenoidAgainstMass,
    ViewerOverPicture,
    ProbeOnWireMiddle,
    SecondProbeOnPin,
    ResistorAcrossWire,
    FreeResistor
};

struct DropCase {
    const char* name;
    Scene scene;
    const char* className;  // of the new part
    bool refused;           // where it is first released
    int reasonId;           // the status text then
};

// Where the held part is released: its point `from` is carried onto `to`.
struct Aim {
    CPoint from;
    CPoint to;
};

int CountOfClass(CCircuit* design, const std::string& name) {
    int n = 0;
    CPartIterator it(design);
    while (CPart* p = it.Next()) n += name == p->GetRuntimeClass()->m_lpszClassName ? 1 : 0;
    return n;
}

// The far end of the component's terminal of that kind that lies furthest
// left (direction -1) or right (+1).
CPoint EndOf(CPart* part, int direction, int kind) {
    auto* component = dynamic_cast<CComponent*>(part);
    CTerminal* best = nullptr;
    for (CTerminal* t : component ? component->Terminals() : std::vector<CTerminal*>{}) {
        if (t->kind != kind) continue;
        if (!best || (t->GetFarEnd().x - best->GetFarEnd().x) * direction > 0) best = t;
    }
    EXPECT_NE(best, nullptr) << "no terminal of kind " << kind;
    return best ? best->GetFarEnd() : CPoint();
}

// The probe's tip: just left of its picture's bottom-left corner.
CPoint TipOf(CPart* probe) { return CPoint(probe->bounds.left - 1, probe->bounds.bottom); }

class RefusedDropTest : public shelltest::ViewEditingFixture, public ::testing::WithParamInterface<DropCase> {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        char pattern[] = "/tmp/vexo-refused-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        ViewEditingFixture::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The parts the new one is dropped against.
    void Build(Scene scene) {
        switch (scene) {
            case Scene::SpringAgainstMass:
            case Scene::SolenoidAgainstMass:
                mass = AddByCommand<CComponent>(kCmdMass, CPoint(600, 400));
                break;
            case Scene::ViewerOverPicture:
                picture = new CPicture;
                picture->bounds = CRect(600, 400, 680, 460);
                Design()->AddChild(picture);
                break;
            case Scene::ProbeOnWireMiddle:
                AddWire(CPoint(400, 440), CPoint(720, 440));
                break;
            case Scene::SecondProbeOnPin: {
                pinned = AddByCommand<CComponent>(kCmdResistor, CPoint(600, 400));
                ASSERT_NE(pinned, nullptr);
                CProbe* first = AddProbeAt(*Design(), PinPoint());
                ASSERT_NE(first, nullptr);
                ASSERT_EQ(first->Target(), pinned);
                break;
            }
            case Scene::ResistorAcrossWire:
                AddWire(CPoint(560, 448), CPoint(720, 448));
                break;
            case Scene::FreeResistor:
                break;
        }
    }
    // Starts the new part (it follows the pointer) and answers where it is
    // to be released.
    CPart* Start(Scene scene, Aim& aim) {
        CPart* part = nullptr;
        switch (scene) {
            case Scene::SpringAgainstMass:
            case Scene::SolenoidAgainstMass:
                part = Command(scene == Scene::SpringAgainstMass ? kCmdSpring : kCmdSolenoid);
                // Its linear terminal's end on the end of the mass's.
                if (part) aim = {EndOf(part, +1, kWireLinear), EndOf(mass, -1, kWireLinear)};
                break;
            case Scene::ViewerOverPicture: {
                auto* viewer = new CFlashViewer;
                viewer->bounds = CRect(0, 0, 120, 96);
                EXPECT_TRUE(view->PlaceNewPart(viewer, 0, false, false, std::string()));
                part = view->GetHeldNewPart();
                if (part) aim = {part->bounds.TopLeft(), picture->bounds.TopLeft() + CSize(-40, -24)};
                break;
            }
            case Scene::ProbeOnWireMiddle:
                part = Command(kCmdProbe);
                if (part) aim = {TipOf(part), CPoint(560, 440)};
                break;
            case Scene::SecondProbeOnPin:
                part = Command(kCmdProbe);
                if (part) aim = {TipOf(part), PinPoint()};
                break;
            case Scene::ResistorAcrossWire:
                part = Command(kCmdResistor);
                // The wire crosses the middle of its upper terminal (the
                // new resistor stands upright).
                if (auto* resistor = dynamic_cast<CComponent*>(part)) {
                    CTerminal* top = resistor->Terminals().front();
                    for (CTerminal* t : resistor->Terminals())
                        if (t->GetFarEnd().y < top->GetFarEnd().y) top = t;
                    const CPoint mid = top->bounds.CenterPoint();
                    aim = {mid, CPoint(640, 448)};
                }
                break;
            case Scene::FreeResistor:
                part = Command(kCmdResistor);
                if (part) aim = {part->bounds.TopLeft(), CPoint(600, 400)};
                break;
        }
        return part;
    }
    // Where a probe goes onto the resistor (a two-terminal part takes it
    // on its body): a grid point inside it.
    CPoint PinPoint() { return SnapPointToGrid(pinned->bounds.CenterPoint(), Design()); }
    CPart* Command(int id) {
        EXPECT_TRUE(view->OnCommand(id));
        return view->GetHeldNewPart();
    }
    // Carries the held part so that the aim's `from` lands on its `to`;
    // answers the pointer's place.
    CPoint CarryTo(const Aim& aim) {
        const CPoint at = Ctx().drag.lastPoint + CSize(aim.to.x - aim.from.x, aim.to.y - aim.from.y);
        Move(at);
        return at;
    }
    std::string SavedBytes(const std::string& name) {
        const fs::path path = dir / name;
        EXPECT_TRUE(doc.OnSaveDocument(path.string()));
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Status() { return ui.status.empty() ? std::string() : ui.status.back(); }

    CPart* mass = nullptr;
    CPart* pinned = nullptr;  // a resistor with a probe on its left pin
    CPicture* picture = nullptr;
    fs::path dir;
};

TEST_P(RefusedDropTest, ThePartIsInTheDesignOrHeldAndEscapeLeavesTheDesignAsItWas) {
    const DropCase& c = GetParam();
    Build(c.scene);
    const std::string before = SavedBytes("before.wzn");
    ASSERT_FALSE(doc.IsModified());
    const std::vector<uint8_t> undoBefore = doc.GetItem()->CurrentSnapshot();
    const int classBefore = CountOfClass(Design(), c.className);

    // First insertion: released where it was aimed, then Escape.
    Aim aim;
    CPart* part = Start(c.scene, aim);
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(Design()->ContainsPart(part)) << "a new part is out of the design while it follows the pointer";
    CPoint pointer = CarryTo(aim);
    ui.status.clear();
    Click(pointer);
    const bool inDesign = Design()->ContainsPart(part);
    const bool held = view->GetHeldNewPart() == part;
    EXPECT_NE(inDesign, held) << "in the design " << inDesign << ", held " << held;
    EXPECT_EQ(held, c.refused);
    if (held) {
        EXPECT_EQ(Status(), LoadStringResource(c.reasonId));
        EXPECT_EQ(window.pointerShape, kCursorNoDrop);
        EXPECT_TRUE(window.HasCapture());
        // It follows the pointer.
        const CPoint was = part->bounds.TopLeft();
        pointer += CSize(48, 32);
        Move(pointer);
        EXPECT_EQ(part->bounds.TopLeft(), was + CSize(48, 32));
        EXPECT_FALSE(Design()->ContainsPart(part));
        EXPECT_TRUE(view->OnCommand(kCmdCancel));
        EXPECT_EQ(view->GetHeldNewPart(), nullptr);
        EXPECT_EQ(CountOfClass(Design(), c.className), classBefore);
        EXPECT_FALSE(window.HasCapture());
        EXPECT_EQ(Status(), LoadStringResource(kIdsIdle));
        // Nothing recorded: the document is as saved, the undo step the
        // one before the insertion.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), undoBefore);
        EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
        EXPECT_EQ(SavedBytes("escaped.wzn"), before);
    } else {
        EXPECT_EQ(CountOfClass(Design(), c.className), classBefore + 1);
    }

    // Second insertion (when the first landed, the next one lands beside
    // it): released where it is refused, then moved to a free place.
    if (held) {
        part = Start(c.scene, aim);
        ASSERT_NE(part, nullptr);
        pointer = CarryTo(aim);
        Click(pointer);
        ASSERT_EQ(view->GetHeldNewPart(), part);
        pointer = CarryTo({part->bounds.TopLeft(), CPoint(160, 160)});
        Click(pointer);
        EXPECT_TRUE(Design()->ContainsPart(part));
        EXPECT_EQ(view->GetHeldNewPart(), nullptr);
        EXPECT_EQ(Status(), LoadStringResource(kIdsIdle));
        EXPECT_EQ(CountOfClass(Design(), c.className), classBefore + 1);
    }
    SavedBytes("placed.wzn");
    CVexoDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument((dir / "placed.wzn").string()));
    EXPECT_EQ(CountOfClass(reloaded.GetDesign(), c.className), classBefore + 1) << "the saved file lacks the placed part";
}

const DropCase kCases[] = {
    {"SpringAgainstAMass", Scene::SpringAgainstMass, "CSpringFixed", true, kIdsOverlap},
    {"SolenoidAgainstAMass", Scene::SolenoidAgainstMass, "CSolenoid", false, 0},  // joins it
    {"ViewerOverAPicture", Scene::ViewerOverPicture, "CFlashViewer", true, kIdsOverlap},
    {"ProbeOnAWiresMiddle", Scene::ProbeOnWireMiddle, "CProbe", false, 0},
    {"SecondProbeOnOnePin", Scene::SecondProbeOnPin, "CProbe", true, kIdsSecondProbe},
    {"TerminalAcrossAWire", Scene::ResistorAcrossWire, "CResistor", true, kIdsTerminalOnWire},
    {"ResistorInFreeSpace", Scene::FreeResistor, "CResistor", false, 0},
};

INSTANTIATE_TEST_SUITE_P(Drops, RefusedDropTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

using ViewLeftWhileHolding = shelltest::ViewEditingFixture;

// Another design's view becoming active ends the drag of the view left:
// the new part held there goes, and that design is as it was.
TEST_F(ViewLeftWhileHolding, TheHeldNewPartGoesAndTheDesignIsAsItWas) {
    CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(400, 300));
    ASSERT_NE(standing, nullptr);
    char pattern[] = "/tmp/vexo-left-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const auto saved = [&](const char* name) {
        EXPECT_TRUE(doc.OnSaveDocument((dir / name).string()));
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = saved("before.wzn");
    ASSERT_TRUE(view->OnCommand(kCmdResistor));
    CPart* part = view->GetHeldNewPart();
    ASSERT_NE(part, nullptr);
    const CPoint at = Ctx().drag.lastPoint + CSize(standing->bounds.left - part->bounds.left,
                                                   standing->bounds.top - part->bounds.top);
    Move(at);
    Click(at);
    ASSERT_EQ(view->GetHeldNewPart(), part) << "the drop over the other resistor is refused";

    shelltest::OtherDesign other;
    other.view.OnActivateView(true, &other.view, view.get());
    EXPECT_EQ(view->GetHeldNewPart(), nullptr);
    EXPECT_FALSE(window.HasCapture());
    EXPECT_EQ(Ctx().drag.sprite, nullptr) << "the drag image still carries the part";
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    EXPECT_EQ(saved("left.wzn"), before);

    view->OnActivateView(true, view.get(), &other.view);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

using ViewDropOutlines = shelltest::ViewEditingFixture;

// While a part is carried, the parts' terminals and labels show dashed
// outlines (the places it may join). However the drop ends (a new part
// lands, or is refused and then taken away with Escape, or a part of the
// design is moved) the design is shown again without them: the view is
// marked for painting whole, and paints no outline.
TEST_F(ViewDropOutlines, TheOutlinesGoWhenTheDropEnds) {
    CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 200));
    ASSERT_NE(standing, nullptr);
    CComponent* moved = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 400));
    ASSERT_NE(moved, nullptr);
    // The label's outline: ink on the edge of its rectangle.
    CPart* label = nullptr;
    for (CPart* c = standing->firstChild; c && !label; c = c->next)
        if (!c->IsTerminal() && !c->bounds.IsRectEmpty()) label = c;
    ASSERT_NE(label, nullptr);
    const auto outlineInk = [&] {
        view->Paint();
        CBitmap& image = view->BackingImage();
        const CRect r(Dev(label->bounds.TopLeft()), Dev(label->bounds.BottomRight()));
        int n = 0;
        for (int x = r.left; x < r.right; ++x)
            for (int y : {r.top, r.bottom - 1}) n += (image.Row(y)[x] & 0xFFFFFFu) == 0;
        return n;
    };
    ASSERT_EQ(outlineInk(), 0) << "an outline shows before anything is carried";
    enum class Ending { Lands, RefusedThenEscape, MovedPartLands };
    const struct {
        const char* what;
        Ending ending;
    } cases[] = {
        {"a new part lands", Ending::Lands},
        {"a new part is refused, then Escape", Ending::RefusedThenEscape},
        {"a part of the design is moved", Ending::MovedPartLands},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPart* part = nullptr;
        CPoint at;
        if (c.ending == Ending::MovedPartLands) {
            view->DeselectAll(true, true);
            const CPoint grip = moved->bounds.CenterPoint();
            Press(grip);
            Move(grip + CSize(16, 8));
            at = grip + CSize(400, 16);
            Move(at);
            part = moved;
        } else {
            ASSERT_TRUE(view->OnCommand(kCmdResistor));
            part = view->GetHeldNewPart();
            ASSERT_NE(part, nullptr);
            // Over the standing resistor when it is to be refused.
            const CPoint to = c.ending == Ending::Lands ? CPoint(400, 200) : standing->bounds.TopLeft();
            at = Ctx().drag.lastPoint + CSize(to.x - part->bounds.left, to.y - part->bounds.top);
            Move(at);
        }
        ASSERT_NE(Design()->GetFlags() & kEditSuspends, 0u);
        EXPECT_GT(outlineInk(), 4) << "no outline is shown while the part is carried";
        if (c.ending == Ending::RefusedThenEscape) {
            Click(at);
            ASSERT_EQ(view->GetHeldNewPart(), part);
            window.invalidated.clear();
            EXPECT_TRUE(view->OnCommand(kCmdCancel));
            EXPECT_EQ(view->GetHeldNewPart(), nullptr);
        } else {
            window.invalidated.clear();
            if (c.ending == Ending::Lands) Click(at);
            else Release(at);
            ASSERT_TRUE(Design()->ContainsPart(part));
        }
        EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
        EXPECT_NE(std::find(window.invalidated.begin(), window.invalidated.end(), CRect(CPoint(0, 0), window.client)),
                  window.invalidated.end())
            << "the view is not painted again when the drop ends";
        EXPECT_EQ(outlineInk(), 0);
    }
}

using ViewProbeOnALink = shelltest::ViewEditingFixture;

// The example joins its switch to its resistor by their terminals alone. A
// probe whose tip is on that link goes onto the net: the click areas about
// the terminals' ends are no parts that it covers. One whose picture would
// cover the resistor's label stays held, and the status bar says why.
TEST_F(ViewProbeOnALink, AProbeOnTheLinkOfTwoTerminalsMeasuresItsNet) {
    doc.RemoveView(view.get());
    ASSERT_TRUE(doc.OnOpenDocument(std::string(VEXO_SOURCE_DIR) + "/examples/rc-probe.wzn"));
    doc.AddView(view.get());
    view->OnUpdate(1);
    view->OnActivateView(true, view.get(), nullptr);
    CPart* resistor = nullptr;
    CPartIterator it(Design());
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") resistor = p;
    ASSERT_NE(resistor, nullptr);
    // The link runs left from the resistor's left terminal end, along its
    // terminal and the switch's.
    const CPoint join = EndOf(resistor, -1, kWireElectrical);
    struct Case {
        const char* what;
        CPoint tip;
        bool lands;
    };
    const Case cases[] = {
        {"on the switch's terminal", join + CSize(-16, 0), true},
        {"under the resistor's label", join + CSize(16, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(view->OnCommand(kCmdProbe));
        auto* probe = dynamic_cast<CProbe*>(view->GetHeldNewPart());
        ASSERT_NE(probe, nullptr);
        const CPoint at = Ctx().drag.lastPoint + CSize(c.tip.x - TipOf(probe).x, c.tip.y - TipOf(probe).y);
        Move(at);
        ASSERT_EQ(TipOf(probe), c.tip);
        Click(at);
        EXPECT_EQ(Design()->ContainsPart(probe), c.lands);
        EXPECT_EQ(view->GetHeldNewPart() == probe, !c.lands);
        if (c.lands) {
            ASSERT_NE(probe->Target(), nullptr);
            EXPECT_TRUE(probe->Target()->IsWire()) << "the probe is on the link's net";
            EXPECT_EQ(probe->Mask() & 1u, 1u) << "it measures the net's voltage";
        } else {
            ASSERT_FALSE(ui.status.empty());
            EXPECT_EQ(ui.status.back(), LoadStringResource(kIdsOverlap));
            view->OnCommand(kCmdCancel);
            EXPECT_EQ(view->GetHeldNewPart(), nullptr);
        }
    }
}

// Several parts dragged where they may not land stay held: they follow the
// pointer until a click lands them or Escape takes them back. Whatever else
// the user does meanwhile, they are never lost: held still, or back where
// they stood with nothing recorded, and the saved file holds them; with the
// view gone, nothing is left in no design (the sanitizer build reports a
// part that was).
struct HeldSelectionCase {
    const char* name;
    std::function<void(class HeldSelection&)> act;
    bool back;           // where they stood after the action, rather than held
    int resistors = 3;   // in the design then
};

class HeldSelection : public shelltest::ViewEditingFixture, public ::testing::WithParamInterface<HeldSelectionCase> {
public:
    void Do(int command) { view->OnCommand(command); }
    void Save() { ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/saved.wzn")); }
    void ShowOther() {
        other = std::make_unique<shelltest::OtherDesign>();
        other->view.OnActivateView(true, &other->view, view.get());
    }
    void CloseView() {
        doc.RemoveView(view.get());
        view.reset();
    }
    bool Held() {
        CCircuit* holder = view ? view->GetSelection() : nullptr;
        return holder && !holder->IsSelectionHolder() && holder->GetFirstPart();
    }
    // The top-left corners of the design's resistors, in their order.
    std::vector<CPoint> Places(CCircuit* design) {
        std::vector<CPoint> places;
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (std::string(p->GetRuntimeClass()->m_lpszClassName) == "CResistor") places.push_back(p->bounds.TopLeft());
        return places;
    }
    // Drags the selection by one of its parts and lets go with that part
    // over the other.
    void DragOnto(CPart* part, CPart* other) {
        const CPoint from = part->bounds.CenterPoint();
        const CPoint to = from + CSize(other->bounds.left - part->bounds.left, other->bounds.top - part->bounds.top);
        Press(from);
        Move(from + CSize(8, 8));
        Move(to);
        Release(to);
    }
    void PutBackWiredBy(int command);
    std::unique_ptr<shelltest::OtherDesign> other;
};

TEST_P(HeldSelection, IsHeldOrBackWhereItStoodAndTheFileHoldsIt) {
    const HeldSelectionCase& c = GetParam();
    CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 400));
    CComponent* a = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 200));
    CComponent* b = AddByCommand<CComponent>(kCmdResistor, CPoint(320, 200));
    ASSERT_TRUE(standing && a && b);
    Click(a->bounds.CenterPoint());
    Click(b->bounds.CenterPoint(), shelltest::kMouseShiftFlag);
    ASSERT_TRUE(a->IsSelected() && b->IsSelected() && !standing->IsSelected());
    ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/before.wzn"));
    const std::vector<CPoint> before = Places(Design());
    ASSERT_EQ(before.size(), 3u);
    const std::vector<uint8_t> snapshot = doc.GetItem()->CurrentSnapshot();

    DragOnto(a, standing);
    ASSERT_TRUE(Held()) << "the drop over the standing resistor is refused";
    ASSERT_EQ(Places(Design()).size(), 1u);

    c.act(*this);
    if (!view) {
        EXPECT_EQ(Places(Design()), before) << "the two are back where they stood";
        return;
    }
    if (c.back) {
        EXPECT_FALSE(Held());
        if (c.resistors == 3) {
            EXPECT_EQ(Places(Design()), before) << "the two are back where they stood";
            EXPECT_FALSE(doc.IsModified());
            EXPECT_EQ(doc.GetItem()->CurrentSnapshot(), snapshot);
        }
        EXPECT_EQ(Places(Design()).size(), static_cast<size_t>(c.resistors));
        EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    } else {
        EXPECT_TRUE(Held()) << "the two are held still";
    }
    Save();
    EXPECT_EQ(Places(Design()).size(), static_cast<size_t>(c.resistors)) << "saving puts the held parts back";
    CVexoDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument(Folder() + "/saved.wzn"));
    EXPECT_EQ(Places(reloaded.GetDesign()).size(), static_cast<size_t>(c.resistors)) << "the saved file holds them";
    if (other) view->OnActivateView(true, view.get(), &other->view);
}

// Parts wired to one left standing take their wires with them when they
// are lifted. Taken back with Escape, or put back by another command, they
// stand where they stood; the wires they took are an edit, recorded as
// one: the document is marked, Undo brings the wires back, and the design
// never differs from its last step unmarked.
void HeldSelection::PutBackWiredBy(int command) {
    CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 400));
    CComponent* a = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 200));
    CComponent* b = AddByCommand<CComponent>(kCmdResistor, CPoint(320, 200));
    ASSERT_TRUE(standing && a && b);
    // The lower end of the one to the upper end of the standing one.
    const auto end = [](CComponent* c, int direction) {
        CPoint at = c->Terminals().front()->GetFarEnd();
        for (CTerminal* t : c->Terminals())
            if ((t->GetFarEnd().y - at.y) * direction > 0) at = t->GetFarEnd();
        return at;
    };
    const CPoint lower = end(a, 1), upper = end(standing, -1);
    Connect(lower, upper, lower.y + 48);
    const int wires = WireCount();
    ASSERT_GE(wires, 1);
    Click(a->bounds.CenterPoint());
    Click(b->bounds.CenterPoint(), shelltest::kMouseShiftFlag);
    ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/before.wzn"));
    const std::vector<CPoint> before = Places(Design());
    DragOnto(a, standing);
    ASSERT_TRUE(Held());
    Do(command);
    EXPECT_FALSE(Held());
    EXPECT_EQ(Design()->GetFlags() & kEditSuspends, 0u);
    EXPECT_EQ(Places(Design()), before);
    if (doc.IsModified()) {
        Do(57643);
        EXPECT_EQ(WireCount(), wires) << "Undo brings the wires back";
        EXPECT_EQ(Places(Design()), before);
    } else {
        // Unmarked, the design is as it was saved.
        ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/after.wzn"));
        std::ifstream x(Folder() + "/before.wzn", std::ios::binary), y(Folder() + "/after.wzn", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(x), {}), std::string(std::istreambuf_iterator<char>(y), {}))
            << "the design changed unmarked";
    }
}

TEST_F(HeldSelection, WiredPartsTakenBackByEscapeAreAsTheyWere) { PutBackWiredBy(kCmdCancel); }
TEST_F(HeldSelection, WiredPartsPutBackBySelectAllAreAsTheyWere) { PutBackWiredBy(35008); }

INSTANTIATE_TEST_SUITE_P(
    Actions, HeldSelection,
    ::testing::Values(HeldSelectionCase{"Nothing", [](HeldSelection&) {}, false},
                      HeldSelectionCase{"Escape", [](HeldSelection& f) { f.Do(kCmdCancel); }, true},
                      HeldSelectionCase{"Save", [](HeldSelection& f) { f.Save(); }, true},
                      HeldSelectionCase{"SelectAll", [](HeldSelection& f) { f.Do(35008); }, true},
                      HeldSelectionCase{"Delete", [](HeldSelection& f) { f.Do(35007); }, false},
                      HeldSelectionCase{"Undo", [](HeldSelection& f) { f.Do(57643); }, true, 2},
                      HeldSelectionCase{"NewPartThenEscape",
                                        [](HeldSelection& f) {
                                            f.Do(kCmdResistor);
                                            f.Do(kCmdCancel);
                                        },
                                        true},
                      HeldSelectionCase{"AnotherDesignShown", [](HeldSelection& f) { f.ShowOther(); }, true},
                      HeldSelectionCase{"ViewClosed", [](HeldSelection& f) { f.CloseView(); }, true}),
    [](const ::testing::TestParamInfo<HeldSelectionCase>& info) { return std::string(info.param.name); });

}  // namespace

// A text standing on the sheet by itself is no editable part: Delete leaves
// it, and so does a lift of everything. The lift carried a copy of it all
// the same, which landed beside it, or went in beside it when the lift was
// taken back: the design had the text twice.
TEST_F(HeldSelection, ATextTheLiftLeavesStandingIsNotCarriedToo) {
    const auto texts = [this] {
        int n = 0;
        CPartIterator it(Design());
        while (CPart* p = it.Next())
            if (p->GetRuntimeClass() == RUNTIME_CLASS(CText)) ++n;
        return n;
    };
    struct Case {
        const char* what;
        bool refused;  // let go over the standing resistor, then Escape
    };
    for (const Case& c : {Case{"landed", false}, Case{"taken back", true}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 400));
        CComponent* a = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 200));
        ASSERT_TRUE(standing && a);
        auto* note = new CText("A note", 0, CRect(400, 200, 480, 216));
        Design()->AddChild(note);
        ASSERT_EQ(texts(), 1);
        if (c.refused) {
            // The upper resistor and the text: the lower one stands.
            Do(kCmdSelectAll);
            Click(standing->bounds.CenterPoint(), shelltest::kMouseShiftFlag);
            ASSERT_TRUE(a->IsSelected() && note->IsSelected() && !standing->IsSelected());
            DragOnto(a, standing);
            ASSERT_TRUE(Held());
            Do(kCmdCancel);
        } else {
            Do(kCmdSelectAll);
            const CPoint from = a->bounds.CenterPoint();
            Press(from);
            Move(from + CSize(8, 8));
            Move(from + CSize(0, 96));
            Release(from + CSize(0, 96));
        }
        EXPECT_FALSE(Held());
        EXPECT_EQ(texts(), 1);
    }
}

// A wire may run over a pin's end without being joined to it (a design
// drawn so by an older version, or a damaged file). Parts lifted with that
// wire and then put back, by Escape or by a save while they are held, go
// back as they were: the wire joins no pin it did not join before, and the
// saved file has the pin free too.
TEST_F(HeldSelection, AWireOverAPinItNeverJoinedGoesBackWithoutJoiningIt) {
    const auto lowerEnd = [](CComponent* c) {
        CPoint at = c->Terminals().front()->GetFarEnd();
        for (CTerminal* t : c->Terminals())
            if (t->GetFarEnd().y > at.y) at = t->GetFarEnd();
        return at;
    };
    // The pin whose end is at the point, and whether a wire joins it.
    const auto pinJoined = [](CCircuit* design, CPoint at) {
        CPartIterator it(design);
        while (CPart* p = it.Next())
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (CTerminal* t : c->Terminals())
                    if (t->GetFarEnd() == at) return t->IsConnected() ? 1 : 0;
        return -1;
    };
    const auto wires = [](CCircuit* design) {
        int n = 0;
        for (CPart* w = design->GetGroup(kGroupWires)->firstChild; w; w = w->next) ++n;
        return n;
    };
    for (const int command : {static_cast<int>(kCmdCancel), 0}) {
        SCOPED_TRACE(command ? "Escape" : "a save");
        TearDown();
        SetUp();
        CComponent* standing = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 560));
        CComponent* a = AddByCommand<CComponent>(kCmdResistor, CPoint(200, 200));
        CComponent* c = AddByCommand<CComponent>(kCmdResistor, CPoint(328, 200));
        CComponent* d = AddByCommand<CComponent>(kCmdResistor, CPoint(600, 200));
        ASSERT_TRUE(standing && a && c && d);
        const CPoint from = lowerEnd(a), to = lowerEnd(c);
        ASSERT_EQ(from.y, to.y);
        const int row = from.y + 48;
        Connect(from, to, row);
        // The upper end of the fourth resistor on the wire's run across,
        // not joined to it.
        CPoint top = d->Terminals().front()->GetFarEnd();
        for (CTerminal* t : d->Terminals())
            if (t->GetFarEnd().y < top.y) top = t->GetFarEnd();
        const CPoint pin(from.x + 64, row);
        d->OffsetExceptBlocks(CSize(pin.x - top.x, pin.y - top.y), nullptr, 0);
        const int before = wires(Design());
        ASSERT_EQ(pinJoined(Design(), pin), 0);
        Do(kCmdSelectAll);
        Click(standing->bounds.CenterPoint(), shelltest::kMouseShiftFlag);
        ASSERT_TRUE(a->IsSelected() && d->IsSelected() && !standing->IsSelected());
        DragOnto(a, standing);
        ASSERT_TRUE(Held()) << "the drop over the standing resistor is refused";
        if (command) Do(command);
        else Save();
        EXPECT_FALSE(Held());
        EXPECT_EQ(wires(Design()), before) << "the wire was cut where it runs over the pin";
        EXPECT_EQ(pinJoined(Design(), pin), 0) << "the pin the wire runs over was joined to it";
        ASSERT_TRUE(doc.OnSaveDocument(Folder() + "/saved.wzn"));
        CVexoDoc reloaded;
        ASSERT_TRUE(reloaded.OnOpenDocument(Folder() + "/saved.wzn"));
        EXPECT_EQ(wires(reloaded.GetDesign()), before);
        EXPECT_EQ(pinJoined(reloaded.GetDesign(), pin), 0);
    }
}
