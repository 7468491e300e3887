#include "ui/space_page.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "instruments/sound_output.h"
#include "shell/view_editing_fixture.h"
#include "support/core/fake_property_page.h"
#include "text/question_range.h"

namespace sp = space_page;

namespace {

// The view the page is bound to, as a list of what it was asked.
class FakeView : public SpacePageView {
public:
    explicit FakeView(CCircuit* design) : design_(design) {}
    CCircuit* Design() override { return design_; }
    void UpdateFrameTitle() override { calls.push_back("title " + design_->GetTitle()); }
    void ResetMouseState(bool redraw) override { calls.push_back(redraw ? "reset mouse, redraw" : "reset mouse"); }
    void RefreshRootLayout() override { calls.push_back("layout"); }
    void ApplyPageSize(int width, int height) override {
        calls.push_back("page " + std::to_string(width) + "x" + std::to_string(height));
        design_->SetExtent(CRect(0, 0, width, height));
    }
    void Redraw() override {}
    void Invalidate() override {}
    void StepOnce() override {}
    void UpdateAxisTitles() override { calls.push_back("axis titles"); }
    bool ChooseLinkFile(std::string& path) override {
        calls.push_back("browse from " + path);
        if (chosenFile.empty()) return false;
        path = chosenFile;
        return true;
    }
    void ChooseDefaultFont() override { calls.push_back("font"); }

    std::vector<std::string> calls;
    std::string chosenFile;

private:
    CCircuit* design_;
};

// The page window: the one headless page, with the rules' exchange as its
// UpdateData.
class FakeWindow : public SpacePageWindow {
public:
    FakeWindow() {
        int count = 0;
        const int* ids = sp::PageControls(count);
        for (int i = 0; i < count; ++i) page.AddControl(ids[i]);
    }
    PropertyExchange& Exchange() override { return page; }
    PropertyPageHost& Page() override { return page; }
    void UpdateData(bool save) override {
        page.saving = save;
        rules->DoDataExchange();
        page.saving = false;
    }
    bool ControlsCreated() const override { return true; }
    void CollapseGroups() override { ++collapses; }
    void InvalidateControl(int) override {}

    FakePropertyPage page;
    CSpacePage* rules = nullptr;
    int collapses = 0;
};

// Answers whether a rate plays, and notes the rates checked.
class FakeSound : public SoundOutput {
public:
    bool IsRateSupported(int rate) override { return rate != 44100; }
    void CheckSampleRate(int rate) override { checked.push_back(rate); }
    std::vector<int> checked;
};

class SpacePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        design.InitDefaults();
        design.SetExtent(CRect(0, 0, 1600, 1400));
        window.rules = &page;
        previousSound = SetSoundOutput(&sound);
        page.Bind(&view);
        page.ResetPageSize();
    }
    void TearDown() override { SetSoundOutput(previousSound); }

    // The user ticks or clears a check box or radio button, and the page
    // saves (what a control's command does).
    void Tick(int id, bool on = true) {
        window.page.controls[id].check = on ? 1 : 0;
        page.OnControlCommand(id);
    }
    void Choose(std::initializer_list<int> group, int id) {
        for (int other : group) window.page.controls[other].check = other == id ? 1 : 0;
        page.OnControlCommand(id);
    }
    void Type(int id, const std::string& text) {
        window.page.Type(id, text);
        page.OnControlCommand(id);
    }
    int Check(int id) { return window.page.controls[id].check; }

    CCircuit design;
    FakeView view{&design};
    FakeWindow window;
    CSpacePage page{window};
    FakeSound sound;
    SoundOutput* previousSound = nullptr;
};

TEST_F(SpacePageTest, RoundGravityMovesOnlyBetweenTheTwoRoundedValues) {
    struct Case {
        double gravity;
        bool tick;
        double expected;
        int shown;  // the box after the save
    };
    const Case cases[] = {
        {9.81, true, 10.0, 1},
        {10.0, false, 9.81, 0},
        {9.5, true, 9.5, 0},
        {9.5, false, 9.5, 0},
    };
    for (const Case& c : cases) {
        design.gravity = c.gravity;
        window.UpdateData(false);
        Tick(sp::kRoundGravity, c.tick);
        EXPECT_EQ(design.gravity, c.expected) << c.gravity << (c.tick ? " ticked" : " cleared");
        EXPECT_EQ(Check(sp::kRoundGravity), c.shown) << c.gravity;
    }
}

TEST_F(SpacePageTest, ANewSoundRateKeepsTheAutoPlayDurationAndAsksTheOutput) {
    design.soundSampleRate = 11025;
    design.autoPlayLength = 11025;
    window.UpdateData(false);
    EXPECT_EQ(Check(sp::kRate11025), 1);
    Choose({sp::kRate11025, sp::kRate22050, sp::kRate44100}, sp::kRate22050);
    EXPECT_EQ(design.soundSampleRate, 22050);
    EXPECT_EQ(design.autoPlayLength, 22050);
    EXPECT_EQ(sound.checked, std::vector<int>{22050});
    // A rate the output cannot play is offered disabled.
    EXPECT_TRUE(window.page.IsEnabled(sp::kRate22050));
    EXPECT_FALSE(window.page.IsEnabled(sp::kRate44100));

    struct Case {
        int length, oldRate, newRate, expected;
    };
    const Case cases[] = {
        {11025, 11025, 44100, 44100},
        {INT_MAX, 11025, 44100, INT_MAX},  // saturates, no wrap
        {1000000000, 22050, 44100, 2000000000},
        {552, 0, 22050, 552},              // a stored rate of 0 keeps the length
        {552, -5, 22050, 552},
        {3, 44100, 11025, 0},              // truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(sp::RescaleAutoPlayLength(c.length, c.oldRate, c.newRate), c.expected)
            << c.length << " at " << c.oldRate << " -> " << c.newRate;
}

TEST_F(SpacePageTest, LogicFamilyTakesTheSupplyItsBoxShows) {
    design.SetLogicFamily(1, 3.3, false);
    window.UpdateData(false);
    EXPECT_EQ(window.page.text[sp::kSupply74Hc], "3.3");
    EXPECT_EQ(window.page.text[sp::kSupply4000B], "5");
    EXPECT_TRUE(window.page.IsEnabled(sp::kSupply74Hc));
    EXPECT_FALSE(window.page.IsEnabled(sp::kSupply4000B));

    Choose({sp::kFamily74Act, sp::kFamily74Hc, sp::kFamily4000B}, sp::kFamily4000B);
    EXPECT_EQ(design.GetLogicFamily(), 2);
    EXPECT_EQ(design.GetLogicSupply(), 5.0);

    // 7 V is beyond what 74HC takes: refused, the supply stays as it was
    // and the box shows red; 6 V, the limit, is taken.
    Choose({sp::kFamily74Act, sp::kFamily74Hc, sp::kFamily4000B}, sp::kFamily74Hc);
    Type(sp::kSupply74Hc, "7");
    EXPECT_EQ(design.GetLogicFamily(), 1);
    EXPECT_EQ(design.GetLogicSupply(), 5.0);
    EXPECT_TRUE(window.page.IsRed(sp::kSupply74Hc));
    Type(sp::kSupply74Hc, "6");
    EXPECT_EQ(design.GetLogicSupply(), 6.0);
    EXPECT_FALSE(window.page.IsRed(sp::kSupply74Hc));
}

TEST_F(SpacePageTest, RangeOfVariableValuesLiftsTheAnalogLimit) {
    design.chipSettingFirst = 255;
    design.chipSetting = 255;
    window.UpdateData(false);
    EXPECT_EQ(Check(sp::kNumberOfVariables), 1);

    Type(sp::kAnalogRange, "1000");
    EXPECT_EQ(design.chipSetting, 255);
    EXPECT_TRUE(window.page.IsRed(sp::kAnalogRange));

    window.page.controls[sp::kNumberOfVariables].check = 0;
    window.page.controls[sp::kRangeOfValues].check = 1;
    Type(sp::kAnalogRange, "1000");
    EXPECT_EQ(design.chipSettingFirst, 65535);
    EXPECT_EQ(design.chipSetting, 1000);
    EXPECT_FALSE(window.page.IsRed(sp::kAnalogRange));
}

TEST_F(SpacePageTest, FlagBoxesToggleOnlyTheBitsTheyChanged) {
    // Animation off: the six animation boxes read clear and are disabled,
    // while their stored bits stay.
    design.SetStoredFlags((design.GetStoredFlags() & ~kAnimation) | kCurrentArrows | kLogicSignals | kForceArrows);
    design.SetStoredFlags((design.GetStoredFlags() & ~(kMetersDc | kLogicNonIec)) | kAnalogNonIec);
    window.UpdateData(false);
    for (int id : {sp::kCurrentArrows, sp::kLogicSignals, sp::kBarVoltmeters, sp::kHandles, sp::kForceArrows,
                   sp::kTorqueArrows}) {
        EXPECT_EQ(Check(id), 0) << id;
        EXPECT_FALSE(window.page.IsEnabled(id)) << id;
    }
    // RMS and the IEC symbols are ticked while their bits are clear.
    EXPECT_EQ(Check(sp::kRmsMeasurement), 1);
    EXPECT_EQ(Check(sp::kIecLogic), 1);
    EXPECT_EQ(Check(sp::kIecAnalog), 0);
    EXPECT_TRUE(window.page.IsEnabled(sp::kMeterSamples));

    const uint32_t before = design.GetStoredFlags();
    Tick(sp::kZoom, (before & kZoomTwice) == 0);
    EXPECT_EQ(design.GetStoredFlags(), before ^ kZoomTwice);
    Tick(sp::kRmsMeasurement, false);
    EXPECT_EQ(design.GetStoredFlags(), before ^ kZoomTwice ^ kMetersDc);
    EXPECT_FALSE(window.page.IsEnabled(sp::kMeterSamples));
    Tick(sp::kInformationBubbles, (before & kInformationBubbles) == 0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"layout", "reset mouse"}));

    // Animation on again: the stored arrows show at once.
    Tick(sp::kAnimation, true);
    EXPECT_EQ(Check(sp::kCurrentArrows), 1);
    EXPECT_TRUE(window.page.IsEnabled(sp::kCurrentArrows));
    EXPECT_FALSE(window.page.IsEnabled(sp::kBarVoltmeters));  // logic signals shown
}

TEST_F(SpacePageTest, UnitsRefreshTheScopeCaptionsOnlyWhenTheyChange) {
    window.UpdateData(false);
    Tick(sp::kSlowMotion, false);
    EXPECT_TRUE(view.calls.empty());
    Choose({sp::kRpm, sp::kRadiansPerSecond}, sp::kRadiansPerSecond);
    EXPECT_EQ(design.angularSpeedUnit, 1);
    EXPECT_EQ(design.angleUnit, 0);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"reset mouse, redraw", "axis titles"}));
}

TEST_F(SpacePageTest, TitleHighestNumberAndPageSize) {
    Type(sp::kTitle, "Bridge rectifier");
    EXPECT_EQ(design.GetTitle(), "Bridge rectifier");
    EXPECT_EQ(view.calls, std::vector<std::string>{"title Bridge rectifier"});
    // 79 letters and a two-byte character keep 80 characters whole.
    const std::string longTitle = std::string(79, 'a') + "\xC3\xA9" + "bcd";
    Type(sp::kTitle, longTitle);
    EXPECT_EQ(design.GetTitle(), std::string(79, 'a') + "\xC3\xA9");

    struct Case {
        const char* typed;
        int stored;
        bool red;
    };
    for (const Case& c : {Case{"-5", 0, true}, Case{"12", 12, false}, Case{"2000000000", kMaxQuestionNumber, true}}) {
        Type(sp::kHighestQuestion, c.typed);
        EXPECT_EQ(design.GetQuestionRange().GetHighestNumber(), c.stored) << c.typed;
        EXPECT_EQ(window.page.IsRed(sp::kHighestQuestion), c.red) << c.typed;
    }

    // A new width waits for "Apply Changes"; leaving the page drops it.
    EXPECT_FALSE(window.page.IsEnabled(sp::kApplyChanges));
    Type(sp::kPageWidth, "1200");
    EXPECT_EQ(page.PendingWidth(), 1200);
    EXPECT_TRUE(window.page.IsEnabled(sp::kApplyChanges));
    page.OnKillActive();
    EXPECT_EQ(page.PendingWidth(), 1600);
    EXPECT_EQ(window.page.text[sp::kPageWidth], "1600");
    EXPECT_FALSE(window.page.IsEnabled(sp::kApplyChanges));

    Type(sp::kPageWidth, "1200");
    view.calls.clear();
    page.OnControlCommand(sp::kApplyChanges);
    EXPECT_EQ(view.calls, std::vector<std::string>{"page 1200x1400"});
    EXPECT_FALSE(window.page.IsEnabled(sp::kApplyChanges));
    // Nothing pending: nothing applied.
    page.OnControlCommand(sp::kApplyChanges);
    EXPECT_EQ(view.calls.size(), 1u);
}

TEST_F(SpacePageTest, ButtonsBrowseAndChooseTheFont) {
    design.GetQuestionRange().SetFollower(true);
    design.GetQuestionRange().SetAnswerFile("old.wzn");
    window.UpdateData(false);
    EXPECT_TRUE(window.page.IsEnabled(sp::kBrowse));

    page.OnControlCommand(sp::kBrowse);  // cancelled
    EXPECT_EQ(window.page.text[sp::kLinkPath], "old.wzn");
    view.chosenFile = "answers.wzn";
    page.OnControlCommand(sp::kBrowse);
    EXPECT_EQ(design.GetQuestionRange().GetAnswerFile(), "answers.wzn");
    page.OnControlCommand(sp::kDefaultFont);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"browse from old.wzn", "browse from old.wzn", "font"}));
}

TEST_F(SpacePageTest, ClearingTheLinkDetachesTheDesignFromItsMaster) {
    CCircuit master;
    master.InitDefaults();
    CQuestionRange& own = design.GetQuestionRange();
    own.SetFollower(true);
    own.AddLink(&master.GetQuestionRange());
    ASSERT_EQ(master.GetQuestionRange().GetLinks().size(), 1u);
    window.UpdateData(false);
    EXPECT_EQ(Check(sp::kLinkActivities), 1);
    EXPECT_TRUE(window.page.IsEnabled(sp::kLinkActivities));

    Tick(sp::kLinkActivities, false);
    EXPECT_FALSE(own.IsFollower());
    EXPECT_TRUE(own.GetLinks().empty());
    EXPECT_TRUE(master.GetQuestionRange().GetLinks().empty());
    EXPECT_FALSE(window.page.IsEnabled(sp::kLinkPath));

    // A design others follow may not link to another file itself.
    FakeView masterView(&master);
    own.SetFollower(true);
    own.AddLink(&master.GetQuestionRange());
    page.Bind(&masterView);
    EXPECT_FALSE(page.IsLinkAllowed());
    EXPECT_FALSE(window.page.IsEnabled(sp::kLinkActivities));
    EXPECT_EQ(Check(sp::kLinkActivities), 0);
}

TEST_F(SpacePageTest, WithoutADesignEveryControlIsOffAndTheGroupsCollapse) {
    design.SetTitle("Closed design");
    design.GetQuestionRange().SetHighestNumber(7);
    page.Bind(&view);
    ASSERT_EQ(window.page.text[sp::kTitle], "Closed design");
    ASSERT_EQ(window.page.text[sp::kHighestQuestion], "7");
    page.Bind(nullptr);
    int count = 0;
    const int* ids = sp::PageControls(count);
    for (int i = 0; i < count; ++i) EXPECT_FALSE(window.page.IsEnabled(ids[i])) << ids[i];
    EXPECT_EQ(window.collapses, 1);
    // Nothing of the design it showed stays on the page: no text, no
    // number, no tick.
    for (int id : {sp::kTitle, sp::kLinkPath, sp::kHighestQuestion, sp::kMeterSamples, sp::kFlowTimeStep,
                   sp::kMinimumRate, sp::kPageWidth, sp::kAnalogRange})
        EXPECT_EQ(window.page.text[id], "") << id;
    for (int i = 0; i < count; ++i) EXPECT_EQ(Check(ids[i]), 0) << ids[i];
    // Commands and typing do nothing without a design.
    page.OnControlCommand(sp::kDefaultFont);
    Type(sp::kTitle, "Typed");
    Tick(sp::kCurrentArrows, (design.GetFlags() & kCurrentArrows) == 0);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(design.GetTitle(), "Closed design");

    page.Bind(&view);
    EXPECT_TRUE(window.page.IsEnabled(sp::kTitle));
    EXPECT_TRUE(window.page.IsEnabled(sp::kRoundGravity));
}

// A page bound while its view could not reach the design yet (a new
// design's window not listed yet) shows nothing of it; the first tick on it
// then must not write the page's clear boxes over the design's settings.
TEST_F(SpacePageTest, ATickOnAPageThatNeverShowedTheDesignChangesNoOtherSetting) {
    struct LateView : FakeView {
        using FakeView::FakeView;
        CCircuit* Design() override { return reachable ? FakeView::Design() : nullptr; }
        bool reachable = false;
    };
    for (uint32_t bit : {kAnimation, kShowValues, kShowProbes, kInformationBubbles, kCurrentArrows})
        if (!(design.GetFlags() & bit)) design.ToggleFlags(bit);
    const uint32_t flags = design.GetFlags();
    FakeWindow fresh;
    CSpacePage late{fresh};
    fresh.rules = &late;
    LateView link(&design);
    late.Bind(&link);
    ASSERT_EQ(fresh.page.controls[sp::kAnimation].check, 0) << "the page showed the design it could not reach";

    link.reachable = true;
    fresh.page.controls[sp::kCurrentArrows].check = 0;  // the user clears the box that shows clear
    late.OnControlCommand(sp::kCurrentArrows);
    EXPECT_EQ(design.GetFlags(), flags);
    // The page shows the design now, and a tick from here is the user's.
    for (int id : {sp::kAnimation, sp::kComponentValues, sp::kProbes, sp::kInformationBubbles, sp::kCurrentArrows})
        EXPECT_EQ(fresh.page.controls[id].check, 1) << id;
    fresh.page.controls[sp::kCurrentArrows].check = 0;
    late.OnControlCommand(sp::kCurrentArrows);
    EXPECT_EQ(design.GetFlags(), flags & ~kCurrentArrows);
}

}  // namespace

// The page in the desktop's place: bound by the main frame to the design
// the view shows, through a link that keeps the design it was given (as
// the desktop's does).
namespace undo {

class DesignLink : public FakeView {
public:
    DesignLink() : FakeView(nullptr) {}
    CCircuit* Design() override { return bound; }
    CCircuit* bound = nullptr;
};

class SpaceFrame : public MainFrameLink {
public:
    SpaceFrame(CSpacePage& page, DesignLink& link) : page_(page), link_(link) {}
    void SetSpaceCircuit(CCircuit* design) override {
        link_.bound = design;
        page_.Bind(design ? &link_ : nullptr);
    }
    CCircuit* GetSpaceCircuit() const override { return link_.bound; }

private:
    CSpacePage& page_;
    DesignLink& link_;
};

class SpacePageUndoTest : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        window.rules = &page;
        previousSound = SetSoundOutput(&sound);
        previousFrame = SetMainFrameLink(&frame);
    }
    void TearDown() override {
        SetMainFrameLink(previousFrame);
        SetSoundOutput(previousSound);
        ViewEditingFixture::TearDown();
    }
    int Check(int id) { return window.page.controls[id].check; }
    bool ArrowsOn() { return (Design()->GetFlags() & kCurrentArrows) != 0; }

    FakeWindow window;
    CSpacePage page{window};
    DesignLink link;
    SpaceFrame frame{page, link};
    FakeSound sound;
    SoundOutput* previousSound = nullptr;
    MainFrameLink* previousFrame = nullptr;
};

TEST_F(SpacePageUndoTest, UndoAndRedoOfABoxLeaveThePageShowingTheRestoredDesign) {
    if (!(Design()->GetFlags() & kAnimation)) Design()->ToggleFlags(kAnimation);
    if (!ArrowsOn()) Design()->ToggleFlags(kCurrentArrows);
    Design()->ToggleEditSuspend(true);  // the state with the arrows is committed
    frame.SetSpaceCircuit(Design());
    ASSERT_EQ(Check(sp::kCurrentArrows), 1);

    // The user clears "Current arrows": the design follows, the change is
    // recorded.
    window.page.controls[sp::kCurrentArrows].check = 0;
    page.OnControlCommand(sp::kCurrentArrows);
    ASSERT_FALSE(ArrowsOn());
    ASSERT_EQ(Enabled(kCmdUndo), 1);

    struct Step {
        int command;
        bool arrows;
    };
    for (const Step& s : {Step{kCmdUndo, true}, Step{kCmdRedo, false}, Step{kCmdUndo, true}}) {
        SCOPED_TRACE(s.command == kCmdUndo ? "undo" : "redo");
        ASSERT_TRUE(view->OnCommand(s.command));
        EXPECT_EQ(ArrowsOn(), s.arrows);
        // The page shows the design the view shows now, the box as its bit.
        EXPECT_EQ(link.bound, Design());
        EXPECT_EQ(Check(sp::kCurrentArrows), s.arrows ? 1 : 0);
    }
}

}  // namespace undo
