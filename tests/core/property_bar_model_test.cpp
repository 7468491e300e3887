// What the property bar reads of a part: its display name, the value box
// 40011 with its SI prefix, and the notice every part gives as it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/registry.h"
#include "platform/services.h"
#include "support/core/fake_property_page.h"
#include "support/core/test_components.h"
#include "text/value_label.h"

namespace {

std::unique_ptr<CPart> Create(int commandId) {
    return std::unique_ptr<CPart>(static_cast<CPart*>(GetPartRegistry().CreateById(commandId, nullptr, nullptr)));
}

TEST(PropertyBarModelTest, DisplayNameIsTheCommandsShortNameCapitalised) {
    struct Case {
        int command;
        const char* name;
    };
    // 32779 "Add a red LED.\nred LED"; 32769 "Add a resistor.\nresistor".
    for (const Case& c : {Case{32779, "Red LED"}, Case{32769, "Resistor"}, Case{32781, "Variable resistor"}}) {
        auto part = Create(c.command);
        ASSERT_TRUE(part) << c.command;
        EXPECT_EQ(part->GetDisplayName(), c.name);
    }
    // A design is a multi-selection.
    CCircuit design;
    EXPECT_EQ(design.GetDisplayName(), "Multiple Select");
    // A class without a part-adding command gets its default name.
    CTestConductance unregistered;
    std::string fallback;
    EXPECT_EQ(unregistered.GetDisplayName(), unregistered.GetDefaultName(fallback));
}

TEST(PropertyBarModelTest, CommandTextWithoutALineBreakIsUsedWhole) {
    EXPECT_EQ(DisplayNameFromCommandText("Add a red LED.\nred LED"), "Red LED");
    EXPECT_EQ(DisplayNameFromCommandText("lamp"), "Lamp");
    EXPECT_EQ(DisplayNameFromCommandText("First\nsecond\nthird"), "Second\nthird");
    EXPECT_EQ(DisplayNameFromCommandText("x\n"), "");
    EXPECT_EQ(DisplayNameFromCommandText("\xC3\xA9tude"), "\xC3\xA9tude");  // not ASCII: left alone
}

// The voltage divider's first resistor, as the desktop shows it.
class ValueBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        loaded = LoadDesignFile(std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn");
        ASSERT_TRUE(loaded.design) << loaded.error;
        CPartIterator it(loaded.design.get());
        while (CPart* p = it.Next())
            if (p->GetDisplayName() == "Resistor") {
                resistor = static_cast<CComponent*>(p);
                break;
            }
        ASSERT_NE(resistor, nullptr);
        ASSERT_NE(resistor->GetValueChild(), nullptr);
        page.AddControl(40011);
    }
    void TearDown() override {
        loaded.design.reset();
        ResetCoreContext();
    }
    CValue& Value() { return *static_cast<CValue*>(resistor->GetValueChild()); }

    DesignLoadResult loaded;
    CComponent* resistor = nullptr;
    FakePropertyPage page;
};

TEST_F(ValueBoxTest, ValueShowsItsMantissaAndPrefixAndTakesATypedOne) {
    Value().number.SetValue(4700.0);
    resistor->DoPropertyExchange(page);
    EXPECT_EQ(page.text[40011], "4.7");
    EXPECT_EQ(page.prefix[40011], "k");

    page.saving = true;
    page.Type(40011, "22");
    resistor->DoPropertyExchange(page);
    EXPECT_DOUBLE_EQ(Value().number.GetValue(), 22000.0);

    // The prefix field alone changes the scale.
    page.saving = false;
    resistor->DoPropertyExchange(page);
    page.saving = true;
    page.Type(40011, "M", true);
    resistor->DoPropertyExchange(page);
    EXPECT_DOUBLE_EQ(Value().number.GetValue(), 22e6);
    EXPECT_FALSE(page.IsRed(40011));

    // The page shows the unit beside the box.
    page.AddControl(45518);
    resistor->InitPropertyPage(&page);
    EXPECT_EQ(page.GetControlText(45518), Value().number.GetUnitText());
}

// Records the parts the property bar is told are gone.
class GoneRecorder : public UiService {
public:
    std::vector<const void*> gone;
    void HidePartPropertiesFor(const void* part) override { gone.push_back(part); }
};

TEST(PropertyBarModelTest, EveryPartTellsThePropertyBarItGoesSelectedOrNot) {
    GoneRecorder ui;
    ServiceScope scope{&ui, nullptr, nullptr};
    auto* unselected = new CTestConductance;
    const void* address = unselected;
    delete unselected;
    EXPECT_NE(std::find(ui.gone.begin(), ui.gone.end(), address), ui.gone.end());
}

}  // namespace
