// The flowchart head: its name among the design's heads, variables, the
// run click, renaming through its page and its title, and the fitting of a
// long title.
#include "flowchart_fixture.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/fake_property_page.h"

namespace {

using namespace flowchart_test;

class FlowStartTest : public FlowchartTest {};

TEST_F(FlowStartTest, ANewHeadTakesTheFirstFreeNumber) {
    auto* first = Add(new CFlowStart);
    EXPECT_EQ(first->name, "Flowchart 1");
    auto* second = Add(new CFlowStart);
    second->name = "Flowchart 3";
    auto* third = Add(new CFlowStart);
    EXPECT_EQ(third->name, "Flowchart 2");
    EXPECT_EQ(third->title, "Flowchart 2");
    // Children: caption first, then the title, the start key, the terminal.
    ASSERT_NE(third->FindCaptionChild(), nullptr);
    EXPECT_EQ(third->FindCaptionChild(), third->GetCaptionChild());
    ASSERT_NE(third->FindTitleChild(), nullptr);
    EXPECT_EQ(third->FindTitleChild()->editable, 1);
    EXPECT_EQ(third->FindTitleChild()->GetFullMessage(), "Flowchart 2");
    bool key = false;
    for (CPart* c = third->firstChild; c; c = c->next) key = key || dynamic_cast<CFlowStartButton*>(c);
    EXPECT_TRUE(key);
    EXPECT_EQ(third->GetTerminalCount(), 1);
    EXPECT_EQ(third->text, "Start");
    // No chip programs the flowchart: no program button.
    EXPECT_EQ(third->programmable, 0);
    EXPECT_EQ(dynamic_cast<CFlowRecordButton*>(third->firstChild), nullptr);
}

TEST_F(FlowStartTest, VariableTable) {
    auto* head = Add(new CFlowStart);
    for (int i = 0; i < 199; ++i) ASSERT_EQ(head->AddVariable("v" + std::to_string(i)), 0);
    EXPECT_EQ(head->AddVariable("Count"), 0);  // the 200th
    EXPECT_EQ(head->GetVariableCount(), 200);
    EXPECT_EQ(head->AddVariable("extra"), 1);  // the 201st
    EXPECT_EQ(head->GetVariableCount(), 200);
    EXPECT_FALSE(head->HasVariable("extra"));
    head->SetVariable("COUNT", 42);
    EXPECT_EQ(head->FindVariableValue("count"), 42);
    EXPECT_TRUE(head->HasVariable("cOuNt"));
    EXPECT_EQ(head->FindVariableValue("v0"), -1);  // never given a value
    EXPECT_EQ(head->FindVariableValue("missing"), -1);
    head->ResetVariables();
    EXPECT_EQ(head->GetVariableCount(), 0);
    EXPECT_EQ(head->FindVariableValue("count"), -1);
}

TEST_F(FlowStartTest, TheRunClickRestartsTheFlowchart) {
    StartWaitStop f = BuildStartWaitStop(5.0, 1.0);
    f.start->AddVariable("x");
    f.wait->active = 1;
    f.wait->countdown = 3;
    CFlowStartButton* key = nullptr;
    for (CPart* c = f.start->firstChild; c; c = c->next)
        if (auto* k = dynamic_cast<CFlowStartButton*>(c)) key = k;
    ASSERT_NE(key, nullptr);
    key->OnMouseDown(f.design.get(), 0, 0);
    EXPECT_EQ(f.start->active, 0);  // pressing does nothing yet
    key->OnMouseUp(f.design.get(), 0, 0);
    EXPECT_EQ(f.start->active, 1);
    EXPECT_EQ(f.start->countdown, 1);
    EXPECT_EQ(f.start->GetVariableCount(), 0);
    EXPECT_EQ(f.wait->active, 0);
    EXPECT_EQ(f.wait->countdown, -1);

    // A badly connected flowchart does not start.
    f.start->active = 0;
    f.start->checkFailed = 1;
    f.start->Start();
    key->OnMouseUp(f.design.get(), 0, 0);
    EXPECT_EQ(f.start->active, 0);
}

TEST_F(FlowStartTest, ATypedNameIsCheckedWhenTheEditEnds) {
    auto* a = Add(new CFlowStart);
    auto* b = Add(new CFlowStart);
    b->name = "Mixer";
    // Each name typed key by key: every key runs the page's read and write;
    // the box keeps what was typed, red while the name would be refused,
    // and the head keeps its name until the edit ends.
    struct Case {
        const char* typed;
        const char* name;  // after the edit ends
        bool endByClosing;   // the page closes instead of the focus leaving
    };
    const Case cases[] = {
        {"Mixer", "Flowchart 1", false},     // the other head's name
        {"My chart", "Flowchart 1", false},  // not a valid name
        {"9lives", "Flowchart 1", true},
        {"Pump", "Pump", false},
        {"pump", "pump", true},  // only the case changes: taken as a new name
    };
    FakePropertyPage page;
    page.AddControl(kFlowNameBox);
    page.AddControl(kShowProgramButtonBox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        a->InitPropertyPage(&page);
        page.saving = false;
        a->DoPropertyExchange(page);
        const std::string before = a->name;
        EXPECT_EQ(page.text[kFlowNameBox], before);
        EXPECT_FALSE(page.red[kFlowNameBox]);
        const std::string typed = c.typed;
        for (size_t n = 1; n <= typed.size(); ++n) {
            const std::string so_far = typed.substr(0, n);
            page.text[kFlowNameBox] = so_far;
            page.saving = true;
            a->DoPropertyExchange(page);
            page.saving = false;
            a->DoPropertyExchange(page);
            ASSERT_EQ(page.text[kFlowNameBox], so_far) << "the box went back while typing";
            EXPECT_EQ(a->name, before) << "renamed before the edit ended";
            const bool refused = so_far != before && (so_far == b->name || !IsValidFlowName(so_far));
            EXPECT_EQ(page.red[kFlowNameBox], refused) << so_far;
        }
        if (c.endByClosing) a->OnPropertyPageClosed(0);
        else a->OnPropertyEditNotify(&page, kFlowNameBox, 0);
        EXPECT_EQ(a->name, c.name);
        EXPECT_EQ(a->FindTitleChild()->GetFullMessage(), a->name);
        // Written back, the box shows the name the head has, not red.
        page.saving = false;
        a->DoPropertyExchange(page);
        EXPECT_EQ(page.text[kFlowNameBox], a->name);
        EXPECT_FALSE(page.red[kFlowNameBox]);
    }
    EXPECT_EQ(b->name, "Mixer");
    EXPECT_EQ(a->GetTargetName(), "pump");
    // The focus coming to the box ends nothing.
    a->InitPropertyPage(&page);
    page.text[kFlowNameBox] = "Valve";
    page.saving = true;
    a->DoPropertyExchange(page);
    a->OnPropertyEditNotify(&page, kFlowNameBox, 1);
    EXPECT_EQ(a->name, "pump");
}

TEST_F(FlowStartTest, RenamingInPlaceAndALongTitle) {
    auto* head = Add(new CFlowStart);
    CFlowMeterMessage* title = head->FindTitleChild();
    ASSERT_NE(title, nullptr);
    // What the user typed is read from the title when the edit ends.
    title->EditInPlace(true);
    EXPECT_TRUE(Ctx().flowMessageEditing);
    title->SetText("Conveyor_belt_with_a_very_long_name_indeed");
    title->EditInPlace(false);
    EXPECT_FALSE(Ctx().flowMessageEditing);
    ASSERT_TRUE(head->AcceptsTextEdit(title));
    const std::string name = "Conveyor_belt_with_a_very_long_name_indeed";
    EXPECT_EQ(head->name, name);
    // The title is the longest beginning that fits, less two characters,
    // and "..".
    ASSERT_GE(head->title.size(), 3u);
    EXPECT_EQ(head->title.substr(head->title.size() - 2), "..");
    const size_t kept = head->title.size() - 2;
    EXPECT_EQ(head->title.substr(0, kept), name.substr(0, kept));
    EXPECT_FALSE(title->IsTooWide(name.substr(0, kept + 2)));
    EXPECT_TRUE(title->IsTooWide(name.substr(0, kept + 3)));
    EXPECT_EQ(title->GetShownText(), head->title);
    EXPECT_EQ(title->GetFullMessage(), name);
}

TEST_F(FlowStartTest, TheProgramButtonFollowsThePageOnlyWithAChip) {
    auto* head = Add(new CFlowStart);
    FakePropertyPage page;
    page.AddControl(kFlowNameBox);
    page.AddControl(kShowProgramButtonBox);
    head->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kShowProgramButtonBox].check, 1);
    struct UI : CmdUI {
        int id = kShowProgramButtonBox;
        int Id() const override { return id; }
        void Enable(bool on) override { enabled = on; }
        void SetCheck(int) override {}
        bool enabled = true;
    } ui;
    head->OnUpdatePropertyControl(ui);
    EXPECT_FALSE(ui.enabled);  // no chip: nothing to program
    head->SetProgrammable(1);
    EXPECT_NE(dynamic_cast<CFlowRecordButton*>(head->firstChild), nullptr);
    head->OnUpdatePropertyControl(ui);
    EXPECT_TRUE(ui.enabled);
    page.controls[kShowProgramButtonBox].check = 0;
    page.saving = true;
    head->DoPropertyExchange(page);
    EXPECT_EQ(head->showProgramButton, 0);
    EXPECT_EQ(dynamic_cast<CFlowRecordButton*>(head->firstChild), nullptr);
}

}  // namespace
