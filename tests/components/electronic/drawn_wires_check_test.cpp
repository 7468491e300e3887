// A battery and a resistor wired with the mouse operations of the wires (a
// press on a terminal end, drags and releases), saved through the
// program's save path, then stepped by vexo-bench and converted by the
// program: the loop current is V/R and the document is valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../../core/solver/spice_network.h"
#include "../../export/xml_check.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "electronic_fixture.h"

namespace {

using namespace electronic_test;

class DrawnWiresCheck : public ElectronicTest {
protected:
    // Draws from the terminal's end out to a row of its own, then across
    // and along to the other end: two drags, the first ending in free space.
    void Connect(CTerminal* from, CPoint to, int row) {
        const CPoint a = from->GetFarEnd();
        ASSERT_EQ(from->OnMouseDown(design.get(), a.x, a.y), 1);
        from->OnMouseDrag(design.get(), a.x, row);
        ASSERT_EQ(from->OnMouseUp(design.get(), a.x, row), 3);  // goes on from the row
        from->OnMouseDrag(design.get(), to.x, to.y);
        ASSERT_EQ(from->OnMouseUp(design.get(), to.x, to.y), 7);
        EXPECT_EQ(Ctx().wireDraw.wire, nullptr);
    }
};

TEST_F(DrawnWiresCheck, ABatteryAndAResistorWiredByDrawingCarryVOverR) {
    struct Case {
        double volts;
        double ohms;
    };
    for (const Case& c : {Case{4.5, 100.0}, Case{1.5, 2200.0}}) {
        SCOPED_TRACE(::testing::Message() << c.volts << " V across " << c.ohms << " ohms");
        design = NewElectronicDesign();
        design->SetStoredFlags(design->GetStoredFlags() & ~uint32_t{kBatteryResistance});
        ElectronicLayout lay(*design);
        auto* battery = lay.Place(new CBattery, CPoint(96, 160));
        SetLabelValue(*battery, c.volts, kPrefixNone);
        auto* resistor = lay.Place(new CResistor, CPoint(296, 160));
        SetLabelValue(*resistor, c.ohms, kPrefixNone);
        CTerminal* b0 = battery->GetTerminal(0);
        CTerminal* b1 = battery->GetTerminal(1);
        CTerminal* r0 = resistor->GetTerminal(0);
        CTerminal* r1 = resistor->GetTerminal(1);
        const int top = std::min({b0->GetFarEnd().y, b1->GetFarEnd().y, r0->GetFarEnd().y, r1->GetFarEnd().y});
        const int bottom = std::max({b0->GetFarEnd().y, b1->GetFarEnd().y, r0->GetFarEnd().y, r1->GetFarEnd().y});
        // The ends on the top side go up, the others down.
        const auto row = [&](CTerminal* t) { return t->GetFarEnd().y == top ? top - 32 : bottom + 32; };
        Connect(b0, r0->GetFarEnd(), row(b0));
        Connect(b1, r1->GetFarEnd(), row(b1));
        ASSERT_EQ(b0->node, r0->node);
        ASSERT_EQ(b1->node, r1->node);
        ASSERT_NE(b0->node, b1->node);

        spicecheck::TempDir dir;
        ASSERT_TRUE(dir.Ok());
        const std::string path = (dir.Path() / "drawn.wzn").string();
        std::string error;
        ASSERT_TRUE(SaveDesignFile(*design, path, &error)) << error;

        const spicecheck::ProcessResult bench =
            spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-bench", path, "--steps", "1"}, dir.Path());
        ASSERT_TRUE(bench.started);
        ASSERT_EQ(bench.exitCode, 0) << bench.output;
        bool seen = false;
        for (const BenchTerminalLine& t : ParseBenchOutput(bench.output)) {
            if (std::get<0>(t.key) != "CResistor") continue;
            EXPECT_NEAR(std::fabs(t.current), c.volts / c.ohms, 1e-9) << bench.output;
            seen = true;
        }
        EXPECT_TRUE(seen) << bench.output;

        const spicecheck::ProcessResult xml =
            spicecheck::RunProcess({std::string(VEXO_BINARY_DIR) + "/vexo", path}, dir.Path());
        ASSERT_TRUE(xml.started);
        EXPECT_EQ(xml.exitCode, 0) << xml.output;
        EXPECT_EQ(xmlcheck::Validate(xml.output), "");
        EXPECT_NE(xml.output.find("resistor"), std::string::npos) << xml.output;
    }
}

}  // namespace
