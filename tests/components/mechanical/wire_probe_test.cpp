// Probes on mechanical links: a probe on a linear link (kind 2) records the
// velocity of what the link joins, one on a shaft link (kind 1) its angular
// velocity, shown in rpm or rad/s as the design chooses. Both go through the
// program's save path and are read back, as a user's design is, and the
// probe-data table the scope and Copy Probe Data share is read step by step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <string>

#include "components/mechanical/rotating.h"
#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "core/wire.h"
#include "instruments/probe.h"
#include "mechanical_fixture.h"
#include "support/electronic/electronic_designs.h"

namespace {

using namespace mechanical_test;
namespace fs = std::filesystem;

class MechanicalWireProbeTest : public MechanicalTest {
protected:
    void SetUp() override {
        MechanicalTest::SetUp();
        InstallProbeHooks();
        char pattern[] = "/tmp/vexo-mech-probe-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        MechanicalTest::TearDown();
    }

    // The rows of the probe-data table after each of `steps` steps, every
    // quantity the probes measure ticked.
    static std::vector<std::string> TableAfterEachStep(CCircuit& d, int steps) {
        HeadlessRun run(d);
        run.GetHost().scopeRecording = true;
        std::vector<std::string> tables;
        for (int n = 0; n < steps; ++n) {
            EXPECT_EQ(run.Run(1), 1);
            tables.push_back(d.BuildProbeDataText(d.MeasuredProbeQuantities()));
        }
        return tables;
    }

    std::string dir_;
};

// A force of 4 N pushes a mass of 1 kg through a linear link at 100 steps
// a second; the red probe on the link reads the mass's velocity, the
// backward difference of its position: 0.04 m/s more every step.
TEST_F(MechanicalWireProbeTest, AProbeOnALinearLinkRecordsTheVelocity) {
    DesignLoadResult loaded =
        LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/tests/components/mechanical/data/force-on-mass-probe.wzn");
    ASSERT_NE(loaded.design, nullptr) << loaded.error;
    CCircuit& d = *loaded.design;
    ASSERT_EQ(d.MeasuredProbeQuantities(), 0x8u);
    const std::vector<std::string> tables = TableAfterEachStep(d, 4);
    std::string expected = "Time (s)\tRed Probe (m/s)";
    const char* rows[] = {"0.01000000\t0.04000000", "0.02000000\t0.08000000", "0.03000000\t0.12000000",
                          "0.04000000\t0.16000000"};
    for (size_t n = 0; n < tables.size(); ++n) {
        expected += std::string("\r\n") + rows[n];
        EXPECT_EQ(tables[n], expected) << "after step " << n + 1;
    }
}

// A free motor set to 60 rpm turns its shaft link 2 pi rad/s from the
// first step on. The table shows the angular velocity negated (the sense
// the scope plots), in rpm or, when the design asks, in rad/s.
TEST_F(MechanicalWireProbeTest, AProbeOnAShaftLinkRecordsTheAngularVelocity) {
    ElectronicLayout lay(*design);
    auto* motor = new CVelSource;
    lay.Place(motor, CPoint(160, 160));
    motor->direction = 1;
    SetLabelValue(*motor, 60.0, 4);
    const CPoint from = ElectronicLayout::FarEnd(*motor, 0);
    lay.Wire(from, CPoint(from.x + 48, from.y), kWireRotation);
    ASSERT_NE(AddProbeAt(*design, CPoint(from.x + 24, from.y)), nullptr);
    const std::string path = dir_ + "/motor.wzn";
    std::string error;
    ASSERT_TRUE(SaveDesignFile(*design, path, &error)) << error;

    struct Case {
        int unit;  // the design's angular-speed unit: 0 rpm, 1 rad/s
        const char* header;
        const char* value;
    };
    for (const Case& c : {Case{0, "Time (s)\tRed Probe (rpm)", "-60.00000000"},
                          Case{1, "Time (s)\tRed Probe (rad/s)", "-6.28318531"}}) {
        SCOPED_TRACE(c.header);
        DesignLoadResult loaded = LoadDesignFile(path);
        ASSERT_NE(loaded.design, nullptr) << loaded.error;
        CCircuit& d = *loaded.design;
        d.angularSpeedUnit = static_cast<int16_t>(c.unit);
        ASSERT_EQ(d.MeasuredProbeQuantities(), 0x40u);
        const double rate = d.sampleRate;
        const std::vector<std::string> tables = TableAfterEachStep(d, 3);
        std::string expected = c.header;
        for (size_t n = 0; n < tables.size(); ++n) {
            expected += fmt::format("\r\n{:.8f}\t{}", (n + 1) / rate, c.value);
            EXPECT_EQ(tables[n], expected) << "after step " << n + 1;
        }
    }
}

}  // namespace
