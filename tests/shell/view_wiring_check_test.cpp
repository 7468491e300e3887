// A battery and a resistor added by their commands, wired by synthetic
// drags between their terminals through the view, the last wire undone and
// redone, saved through the document: the program converts the file to a
// document valid against the grammar with two links, and vexo-bench finds
// the current V/R in the resistor.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <string>

#include "../export/xml_check.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/terminal.h"
#include "support/electronic/electronic_designs.h"
#include "view_editing_fixture.h"

namespace fs = std::filesystem;

namespace {

class ViewWiringCheck : public shelltest::ViewEditingFixture {};

TEST_F(ViewWiringCheck, ABatteryAndAResistorWiredWithTheMouseCarryVOverR) {
    Design()->SetStoredFlags(Design()->GetStoredFlags() & ~uint32_t{kBatteryResistance});
    auto* battery = AddByCommand<CBattery>(32772, CPoint(96, 160));
    ASSERT_NE(battery, nullptr);
    auto* resistor = AddByCommand<CResistor>(32769, CPoint(320, 160));
    ASSERT_NE(resistor, nullptr);
    SetLabelValue(*battery, 4.5, 4);
    SetLabelValue(*resistor, 150.0, 4);
    const double volts = 4.5, ohms = 150.0;

    const CPoint b0 = battery->GetTerminal(0)->GetFarEnd(), b1 = battery->GetTerminal(1)->GetFarEnd();
    const CPoint r0 = resistor->GetTerminal(0)->GetFarEnd(), r1 = resistor->GetTerminal(1)->GetFarEnd();
    const int top = std::min({b0.y, b1.y, r0.y, r1.y}), bottom = std::max({b0.y, b1.y, r0.y, r1.y});
    const auto row = [&](CPoint p) { return p.y == top ? top - 32 : bottom + 32; };
    Connect(b0, r0, row(b0));
    Connect(b1, r1, row(b1));
    ASSERT_EQ(battery->GetTerminal(0)->node, resistor->GetTerminal(0)->node);
    ASSERT_EQ(battery->GetTerminal(1)->node, resistor->GetTerminal(1)->node);
    const int wires = WireCount();

    // The last wire undone and redone through the commands.
    ASSERT_EQ(Enabled(kCmdUndo), 1);
    ASSERT_TRUE(view->OnCommand(kCmdUndo));
    EXPECT_LT(WireCount(), wires);
    ASSERT_EQ(Enabled(kCmdRedo), 1);
    ASSERT_TRUE(view->OnCommand(kCmdRedo));
    EXPECT_EQ(WireCount(), wires);

    char folder[] = "/tmp/vexo-wiring-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/wired.wzn";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    std::string xml;
    ASSERT_EQ(xmlcheck::RunCapture(std::string(VEXO_BINARY_DIR) + "/vexo '" + path + "' 2>/dev/null", xml), 0) << xml;
    EXPECT_EQ(xmlcheck::Validate(xml), "");
    size_t links = 0;
    for (size_t at = xml.find("<link "); at != std::string::npos; at = xml.find("<link ", at + 1)) ++links;
    EXPECT_EQ(links, 2u) << xml;

    std::string bench;
    ASSERT_EQ(xmlcheck::RunCapture(std::string(VEXO_TOOLS_DIR) + "/vexo-bench '" + path + "' --steps 5", bench), 0) << bench;
    bool seen = false;
    for (const BenchTerminalLine& t : ParseBenchOutput(bench)) {
        if (std::get<0>(t.key) != "CResistor") continue;
        EXPECT_NEAR(std::fabs(t.current), volts / ohms, 1e-9) << bench;
        seen = true;
    }
    EXPECT_TRUE(seen) << bench;
    fs::remove_all(folder);
}

TEST_F(ViewWiringCheck, PressesAndReleasesAloneJoinTheTerminals) {
    auto* battery = AddByCommand<CBattery>(32772, CPoint(96, 160));
    ASSERT_NE(battery, nullptr);
    auto* resistor = AddByCommand<CResistor>(32769, CPoint(320, 160));
    ASSERT_NE(resistor, nullptr);
    const CPoint b0 = battery->GetTerminal(0)->GetFarEnd(), b1 = battery->GetTerminal(1)->GetFarEnd();
    const CPoint r0 = resistor->GetTerminal(0)->GetFarEnd(), r1 = resistor->GetTerminal(1)->GetFarEnd();
    const int top = std::min({b0.y, b1.y, r0.y, r1.y}), bottom = std::max({b0.y, b1.y, r0.y, r1.y});
    const auto row = [&](CPoint p) { return p.y == top ? top - 32 : bottom + 32; };
    Connect(b0, r0, row(b0), false);
    Connect(b1, r1, row(b1), false);
    EXPECT_EQ(battery->GetTerminal(0)->node, resistor->GetTerminal(0)->node);
    EXPECT_EQ(battery->GetTerminal(1)->node, resistor->GetTerminal(1)->node);
    EXPECT_NE(battery->GetTerminal(0)->node, battery->GetTerminal(1)->node);
}

// A click on a wire's body selects the wire and the Delete key deletes it.
TEST_F(ViewWiringCheck, AClickedWireIsDeletedByTheKey) {
    auto* battery = AddByCommand<CBattery>(32772, CPoint(96, 160));
    ASSERT_NE(battery, nullptr);
    auto* resistor = AddByCommand<CResistor>(32769, CPoint(320, 160));
    ASSERT_NE(resistor, nullptr);
    const CPoint b0 = battery->GetTerminal(0)->GetFarEnd(), b1 = battery->GetTerminal(1)->GetFarEnd();
    const CPoint r0 = resistor->GetTerminal(0)->GetFarEnd(), r1 = resistor->GetTerminal(1)->GetFarEnd();
    const int top = std::min({b0.y, b1.y, r0.y, r1.y}), bottom = std::max({b0.y, b1.y, r0.y, r1.y});
    const auto row = [&](CPoint p) { return p.y == top ? top - 32 : bottom + 32; };
    Connect(b0, r0, row(b0));
    Connect(b1, r1, row(b1));
    ASSERT_GT(WireCount(), 0);
    view->DeselectAll(true, true);

    // A click on a wire's body selects it; the Delete key deletes it.
    CWire* wire = static_cast<CWire*>(Design()->GetGroup(kGroupWires)->firstChild);
    ASSERT_NE(wire, nullptr);
    const CRect w = wire->bounds;
    const CPoint mid = w.Width() > w.Height() ? CPoint(w.left + w.Width() / 2, (w.top + w.bottom) / 2)
                                              : CPoint((w.left + w.right) / 2, w.top + w.Height() / 2);
    Click(mid);
    EXPECT_TRUE(wire->IsSelected()) << "wire " << w.left << "," << w.top << "-" << w.right << "," << w.bottom;
    const int before = WireCount();
    view->OnKeyDown(0x2E);
    // The wire goes with the run of segments it belongs to, up to the
    // terminals; the other run stays.
    EXPECT_LT(WireCount(), before);
    EXPECT_GT(WireCount(), 0);
    EXPECT_FALSE(Design()->ContainsPart(wire));
}

// The blown fuse of the example is repaired as the status bar says: a
// click on it, then the delete tool. Escape with the tool armed deletes
// nothing.
TEST_F(ViewWiringCheck, ABlownFuseIsRepairedWithTheDeleteTool) {
    doc.RemoveView(view.get());
    ASSERT_TRUE(doc.OnOpenDocument(std::string(VEXO_SOURCE_DIR) + "/examples/fuse-blows.wzn"));
    doc.AddView(view.get());
    view->OnUpdate(1);
    view->OnActivateView(true, view.get(), nullptr);
    CFuse* fuse = nullptr;
    CPartIterator it(Design());
    while (CPart* p = it.Next())
        if (auto* f = dynamic_cast<CFuse*>(p)) fuse = f;
    ASSERT_NE(fuse, nullptr);
    for (int i = 0; i < 400 && !fuse->IsDestroyed(); ++i) view->OnTimer(kStepTimerId);
    ASSERT_TRUE(fuse->IsDestroyed()) << "the example's fuse blows";
    // The explosion plays out.
    for (int i = 0; i < 200 && Design()->explosionHold; ++i) view->OnTimer(kStepTimerId);
    const int wires = WireCount();

    // Escape with the tool armed puts it away.
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    ASSERT_EQ(view->GetToolMode(), 1);
    view->OnKeyDown(0x1B);
    EXPECT_EQ(view->GetToolMode(), 0);
    EXPECT_TRUE(Design()->ContainsPart(fuse));

    Click(fuse->bounds.CenterPoint());
    for (int i = 0; i < 5; ++i) view->IdleStep(i);
    ASSERT_TRUE(fuse->IsSelected());
    ASSERT_TRUE(view->OnCommand(kCmdDelete));
    CFuse* now = nullptr;
    CPartIterator again(Design());
    while (CPart* p = again.Next())
        if (auto* f = dynamic_cast<CFuse*>(p)) now = f;
    ASSERT_NE(now, nullptr) << "the fuse is replaced, not deleted";
    EXPECT_FALSE(now->IsDestroyed());
    EXPECT_EQ(WireCount(), wires) << "its wires stay";
}

}  // namespace
