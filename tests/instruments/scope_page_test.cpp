// The scope settings' property page on the headless page, with the scope
// bound to the RC probe example (one red probe on a capacitor).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/headless_run.h"
#include "instruments/quantities.h"
#include "instruments/scope.h"
#include "platform/services.h"
#include "support/core/fake_cmd_ui.h"
#include "support/core/fake_property_page.h"

namespace {

class ScopePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesignLoadResult loaded = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/rc-probe.wzn");
        ASSERT_TRUE(loaded.design) << loaded.error;
        design = std::move(loaded.design);
        host.design = design.get();
        services = std::make_unique<ServiceScope>(nullptr, nullptr, &host);
        scope.Create(nullptr);
        scope.Bind(design.get());
        scope.StopRecording(false);
    }
    void TearDown() override {
        scope.Bind(nullptr);
        services.reset();
    }

    CScopeToolbar& Settings() { return scope.Settings(); }
    // Opens the page and writes the settings into it.
    void Open() {
        Settings().InitPropertyPage(&page);
        page.saving = false;
        Settings().DoPropertyExchange(page);
    }
    void Save() {
        page.saving = true;
        Settings().DoPropertyExchange(page);
    }
    int Enabled(int id) {
        FakeCmdUI ui(id);
        Settings().OnUpdatePropertyControl(ui);
        return ui.enabled;
    }
    // Selects the list item whose text is `text`; false when there is none.
    bool Choose(int id, const std::string& text) {
        for (int i = 0; i < page.GetListCount(id); ++i)
            if (page.GetListItemText(id, i) == text) {
                page.SetListSelection(id, i);
                return true;
            }
        return false;
    }

    std::unique_ptr<CCircuit> design;
    HeadlessStepHost host;
    std::unique_ptr<ServiceScope> services;
    CScope scope;
    FakePropertyPage page;
};

TEST_F(ScopePageTest, ANewUnitKeepsTheMantissas) {
    Open();
    // The y prefix list names the unit of the axis' quantity.
    EXPECT_TRUE(Choose(45349, "mV"));
    ASSERT_TRUE(Choose(45348, "ms"));
    Save();
    const CScopeTrace& t = Settings().Trace(0);
    double m = 0;
    EXPECT_EQ(t.xMaximum.GetMantissa(m), 3);
    EXPECT_DOUBLE_EQ(m, 50);
    EXPECT_DOUBLE_EQ(t.xMaximum.GetValue(), 0.05);
    EXPECT_EQ(t.yMaximum.GetMantissa(m), 3);
    EXPECT_DOUBLE_EQ(m, 10);
    EXPECT_EQ(scope.AxisCaption(0, true), QuantityName(kQuantityTime) + " (ms)");
    // The graph took the new range.
    double lo, hi;
    scope.Model()->XRange(0, lo, hi);
    EXPECT_DOUBLE_EQ(hi, 0.05);
}

TEST_F(ScopePageTest, NoSamplesIsRefusedAndAChangedCountReachesTheDesign) {
    Open();
    page.Type(40112, "0");
    Save();
    EXPECT_TRUE(page.red[40112]);
    EXPECT_GE(Settings().GetSampleCount().GetValue(), 1.0);
    page.Type(40112, "500");
    Save();
    EXPECT_FALSE(page.red[40112]);
    EXPECT_DOUBLE_EQ(Settings().GetSampleCount().GetValue(), 500);
    EXPECT_EQ(design->soundSampleLength, 500);
}

TEST_F(ScopePageTest, TheXProbeListHoldsTheDesignsProbesAndAGoneProbeMoves) {
    Settings().Trace(0).xProbe = 2;  // no purple probe in the design
    Open();
    ASSERT_EQ(page.GetListCount(45353), 2);
    EXPECT_EQ(page.GetListItemData(45353, 0), kScopeNoXProbe);
    EXPECT_EQ(page.GetListItemText(45353, 1), ProbeColourName(0));
    EXPECT_EQ(Settings().GetTraceXProbe(0), 0);
    EXPECT_EQ(page.GetListCount(45324), 16);
    EXPECT_EQ(page.GetListCount(45356), 3);
}

TEST_F(ScopePageTest, EnablingRules) {
    enum Setup { kPlain, kLocked, kLockedValuesAllowed, kRecording, kTwoGraphs, kNoXMajor, kXVoltage, kXProbeRed,
                 kRedMinusBlue, kYAngle };
    struct Case {
        Setup setup;
        int id;
        int enabled;
    };
    const Case cases[] = {
        {kPlain, 40112, 1},                  // number of samples
        {kRecording, 40112, 0},
        {kLocked, 45008, 0},                 // lock boxes need an unlocked design
        {kLockedValuesAllowed, 45008, 0},
        {kLocked, 40100, 0},                 // x minimum
        {kLockedValuesAllowed, 40100, 1},
        {kPlain, 40106, 0},                  // trace 1 needs "Two graphs"
        {kTwoGraphs, 40106, 1},
        {kPlain, 40102, 1},                  // grid step needs its major check
        {kNoXMajor, 40102, 0},
        {kNoXMajor, 45316, 0},
        {kPlain, 45353, 0},                  // x probe list: not for time
        {kXVoltage, 45353, 1},
        {kPlain, 45324, 0},                  // x quantity list needs an x probe
        {kXProbeRed, 45324, 1},
        {kPlain, 45326, 1},                  // red: accepted
        {kYAngle, 45326, 0},                 // a capacitor has no angle
        {kRedMinusBlue, 45326, 0},           // covered by red - blue
        {kPlain, 45328, 1},                  // blue: no such probe
        {kPlain, 45330, 1},                  // red - blue on trace 0
        {kYAngle, 45330, 0},
        {kTwoGraphs, 45335, 1},              // on trace 1 when it plots against time
        {kPlain, 45335, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setup " << c.setup << " control " << c.id);
        Settings().CopySettingsFrom(CScopeToolbar());
        Settings().options = 0;
        design->SetStoredFlags(design->GetStoredFlags() & ~kFileLocked);
        switch (c.setup) {
            case kPlain: break;
            case kLocked: design->SetStoredFlags(design->GetStoredFlags() | kFileLocked); break;
            case kLockedValuesAllowed:
                design->SetStoredFlags(design->GetStoredFlags() | kFileLocked);
                Settings().options = kPartMayChangeValueWhenLocked;
                break;
            case kRecording: scope.StartRecording(false, false); break;
            case kTwoGraphs: Settings().Trace(1).enabled = 1; break;
            case kNoXMajor: Settings().Trace(0).xMajor = 0; break;
            case kXVoltage: Settings().Trace(0).xQuantity = kQuantityVoltage; break;
            case kXProbeRed: Settings().Trace(0).xProbe = 0; break;
            case kRedMinusBlue: Settings().Trace(0).curves[kScopeCurveRedMinusBlue] = 1; break;
            case kYAngle: Settings().Trace(0).yQuantity = kQuantityAngle; break;
        }
        EXPECT_EQ(Enabled(c.id), c.enabled);
        scope.StopRecording(false);
    }
    // Group boxes are left as they are.
    FakeCmdUI group(46001);
    EXPECT_EQ(Settings().OnUpdatePropertyControl(group), 0);
    EXPECT_EQ(group.enabled, -1);
}

}  // namespace
