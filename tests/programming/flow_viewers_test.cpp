// Monitors, write boxes and input boxes: the monitor's text and its fitting,
// the write box's trimming and scrolling, the input box's submission through
// its key, the flowchart choice of their pages and their stored forms.
#include <string>
#include <utility>
#include <vector>

#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "core/part_resize.h"
#include "flowchart_fixture.h"
#include "programming/flowchart/flow_keys.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_viewers.h"

namespace {

using namespace flowchart_test;

// Fixture for the monitor, write box and input box. Unlike the block tests it starts without a
// head, so a test can look at a viewer alone or add a flowchart when it needs one. Viewers and
// flowcharts find each other by flowchartName: a head pushes its variables to its monitors, its
// Start resets its write boxes, and an input box hands its number to the head that is waiting for
// it.
class FlowViewersTest : public FlowchartTest {
protected:
    // Returns the part under its own type, so a test can reach the fields of the concrete class
    // without a cast.
    template <class C>
    C* AddText(C* part, CRect at) {
        return AddTextPart(*design, part, at);
    }
    // The layout object lives only for this call; the returned head is used long after it is gone.
    CFlowStart* AddHead(CPoint at) {
        FlowchartLayout layout(*design);
        return layout.Head(new CFlowStart, at);
    }
};

using Table = std::vector<std::pair<std::string, int>>;

TEST_F(FlowViewersTest, MonitorTexts) {
    auto* m = AddText(new CMonitor, CRect(0, 0, 400, 400));
    struct Case {
        Table table;
        int running;
        std::string shown;
    };
    // Negative values are marks: -1 is unset and its line is left out, -2 shows as ++++, -10 as
    // ----, and another negative such as -3 leaves the place after the colon empty. Zero is an
    // ordinary value and is shown. "Running" is followed by a space and "Stopped" is not, which a
    // comparison of the whole text has to allow for.
    const Case cases[] = {
        // Unset variables are left out; the header's empty line goes too.
        {{{"a", -1}, {"b", -1}}, 1, "Monitoring Flowchart 1 : Running \n"},
        {{{"a", 5}, {"big", -2}, {"small", -10}, {"odd", -3}, {"gone", -1}, {"zero", 0}},
         0,
         "Monitoring Flowchart 1 : Stopped\n\na : 5\nbig : ++++\nsmall : ----\nodd : \nzero : 0"},
        {{}, 1, "Monitoring Flowchart 1 : Running \n"},
    };
    for (const Case& c : cases) {
        m->ShowVariables(c.table, c.running);
        EXPECT_EQ(m->displayText, c.shown);
        EXPECT_EQ(m->GetString(), c.shown);
        EXPECT_EQ(m->running, c.running);
    }
}

TEST_F(FlowViewersTest, AMonitorTooSmallForItsLinesEndsWithMoreInWholeLines) {
    auto* m = AddText(new CMonitor, CRect(0, 0, 200, 60));
    Table table;
    // Twelve variables plus the heading are more lines than a box 60 high can show.
    for (int i = 0; i < 12; ++i) table.emplace_back("v" + std::to_string(i), i);
    m->ShowVariables(table, 1);
    const std::string shown = m->GetString();
    // The full text is kept; the box shows a head of it and "more ..".
    EXPECT_EQ(m->displayText.substr(m->displayText.size() - 8), "v11 : 11");
    // The length is asserted first because the subtraction in the next line is unsigned and would
    // wrap for a shorter text. "\nmore .." is 8 characters long.
    ASSERT_GE(shown.size(), 8U);
    EXPECT_EQ(shown.substr(shown.size() - 8), "\nmore ..");
    EXPECT_LT(shown.size(), m->displayText.size());
    const std::string kept = shown.substr(0, shown.size() - 8);
    EXPECT_EQ(m->displayText.compare(0, kept.size(), kept), 0) << kept;
    // Whole lines only: what is kept ends where a line of the full text ends.
    EXPECT_EQ(m->displayText[kept.size()], '\n');
    // And it fits now.
    m->Draw(0);
    EXPECT_FALSE(m->IsCutOff());
    // A box large enough shows everything.
    m->bounds = CRect(0, 0, 400, 600);
    // A change of bounds alone does not refit the text; the variables have to be shown again.
    m->ShowVariables(table, 1);
    EXPECT_EQ(m->GetString(), m->displayText);
}

TEST_F(FlowViewersTest, TheHeadFeedsItsMonitorsAndResetsItsWriteBoxes) {
    CFlowStart* head = AddHead(CPoint(100, 100));
    auto* mine = AddText(new CMonitor, CRect(300, 0, 600, 300));
    auto* other = AddText(new CMonitor, CRect(300, 400, 600, 700));
    auto* box = AddText(new CWriteBox, CRect(700, 0, 900, 300));
    // The name is matched ignoring case, but the heading shows the monitor's own spelling.
    mine->flowchartName = "FLOWCHART 1";  // ignoring case
    other->flowchartName = "Flowchart 2";
    head->AddVariable("n");
    // Setting a variable reaches the monitor at once, without a step of the run and before Start
    // has been called.
    head->SetVariable("n", 42);
    EXPECT_EQ(mine->displayText, "Monitoring FLOWCHART 1 : Running \n\nn : 42");
    EXPECT_EQ(other->displayText.find("n : 42"), std::string::npos);
    box->AppendText("hello");
    // Start clears the variables, so n leaves the monitor, and it replaces the write box's text,
    // "hello" included, with a fresh heading. The monitor bound to "Flowchart 2" is not among the
    // two viewers the head collects.
    head->Start();
    EXPECT_EQ(mine->displayText, "Monitoring FLOWCHART 1 : Running \n");
    EXPECT_EQ(box->displayText, "Flowchart 1 Output\n\n");
    EXPECT_EQ(head->CollectViewers().size(), 2U);
}

TEST_F(FlowViewersTest, WriteBoxTrimming) {
    auto* box = AddText(new CWriteBox, CRect(0, 0, 140, 100));
    const std::string header = "Flowchart 1 Output\n\n";
    // Text at the limit loses everything up to its first empty line.
    std::string body;
    while (header.size() + body.size() < kWriteBoxTextLimit - 10) body += "line\n";
    box->displayText = header + body;
    box->AppendText("0123456789");
    EXPECT_EQ(box->displayText, body + "0123456789");
    // Without an empty line, the first two characters go.
    box->displayText = std::string(kWriteBoxTextLimit, 'x');
    // The text grows to one more than the limit. With no empty line to cut at, two characters are
    // dropped, which leaves limit - 2 of the x and the y.
    box->AppendText("y");
    EXPECT_EQ(box->displayText, std::string(kWriteBoxTextLimit - 2, 'x') + "y");

    // A value at the limit keeps the heading and drops the oldest lines.
    std::string lines;
    // Lines of five characters are added until the text is within 2 of the limit, so the five
    // digits of 12345 must push it over.
    for (int i = 0; header.size() + lines.size() < kWriteBoxTextLimit - 2; ++i) lines += std::to_string(i % 10) + "abc\n";
    box->displayText = header + lines;
    box->AppendValue(12345);
    EXPECT_LT(box->displayText.size(), static_cast<size_t>(kWriteBoxTextLimit));
    EXPECT_EQ(box->displayText.substr(0, header.size()), header);
    EXPECT_EQ(box->displayText.substr(box->displayText.size() - 5), "12345");
    // Takes from the end of lines + "12345" as many characters as the box still holds after its
    // heading. If they are equal, the trimming cut only at the front and left no gap in the
    // middle.
    const std::string expectedTail = (lines + "12345").substr(lines.size() + 5 - (box->displayText.size() - header.size()));
    EXPECT_EQ(box->displayText.substr(header.size()), expectedTail);
    EXPECT_EQ(box->GetString(), box->displayText);

    // The heading is rebuilt from the name: when it alone reaches the
    // limit, the body empties and the trimming ends.
    box->flowchartName = std::string(kWriteBoxTextLimit, 'F');
    // This heading is the limit plus 9 characters, so no amount of trimming could bring the text
    // under it. The loop has to stop on an empty body, and the value 7 is lost with the old lines.
    const std::string longHeader = box->flowchartName + " Output\n\n";
    box->displayText = longHeader + "body\nmore\n";
    box->AppendValue(7);
    EXPECT_EQ(box->displayText, longHeader);
}

TEST_F(FlowViewersTest, WriteBoxScrollingDropsTheOldestLines) {
    // Twenty lines are far more than this box can show, so it starts out cut off.
    auto* box = AddText(new CWriteBox, CRect(0, 0, 140, 80));
    std::string body;
    for (int i = 0; i < 20; ++i) body += "line " + std::to_string(i) + "\n";
    box->displayText = "Flowchart 1 Output\n\n" + body;
    // Scrolling happens only while the frame may resize: it is idle.
    CPartResize* frame = box->GetResizeFrame();
    ASSERT_NE(frame, nullptr);
    // Untouched, the box only shows its text again.
    box->OnEditSuspendToggled();
    // An idle frame leaves the text alone: the box is still cut off and its first line is still
    // there.
    EXPECT_TRUE(box->IsCutOff());
    EXPECT_NE(box->displayText.find("line 0\n"), std::string::npos);
    // After a drag of a handle it scrolls.
    frame->activeHandle = kHandleBottom;
    // Checks the precondition by itself. If setting the handle did not make the frame ready to
    // resize, the checks below would fail for a reason that has nothing to do with scrolling.
    ASSERT_TRUE(frame->CanResizeNow());
    box->OnEditSuspendToggled();
    EXPECT_FALSE(box->IsCutOff());
    // The first 20 characters are the heading. It survives the scrolling, so lines are taken from
    // just below it until the rest fits.
    EXPECT_EQ(box->displayText.substr(0, 20), "Flowchart 1 Output\n\n");
    EXPECT_EQ(box->displayText.substr(box->displayText.size() - 8), "line 19\n");
    EXPECT_EQ(box->displayText.find("line 0\n"), std::string::npos);
}

TEST_F(FlowViewersTest, RebindingFollowsTheNewName) {
    auto* box = AddText(new CWriteBox, CRect(0, 0, 140, 100));
    box->displayText = "Flowchart 1 Output\n\n7\n8";
    FakePropertyPage page;
    page.AddControl(kWriteBoxNameCombo);
    box->InitPropertyPage(&page);
    // No flowchart in the design: the one default name.
    ASSERT_EQ(page.GetListCount(kWriteBoxNameCombo), 1);
    EXPECT_EQ(page.GetListItemText(kWriteBoxNameCombo, 0), "Flowchart 1");
    EXPECT_EQ(page.GetListSelection(kWriteBoxNameCombo), 0);
    page.saving = true;
    page.text[kWriteBoxNameCombo] = "Pump";
    // The old numbers belonged to the other flowchart, so a changed name drops them along with the
    // old heading.
    box->DoPropertyExchange(page);
    // The name changed: a fresh header.
    EXPECT_EQ(box->flowchartName, "Pump");
    EXPECT_EQ(box->displayText, "Pump Output\n\n");
    box->displayText = "Pump Output\n\n1\n2";
    // The page still says "Pump", so this exchange changes nothing. Only a new name may clear the
    // output; otherwise closing the page unchanged would lose it.
    box->DoPropertyExchange(page);
    EXPECT_EQ(box->displayText, "Pump Output\n\n1\n2");

    AddHead(CPoint(400, 100));
    auto* monitor = AddText(new CMonitor, CRect(300, 0, 600, 300));
    monitor->displayText = "Monitoring Flowchart 1 : Stopped\n\nn : 3";
    FakePropertyPage mpage;
    mpage.AddControl(kMonitorNameCombo);
    monitor->InitPropertyPage(&mpage);
    EXPECT_EQ(mpage.GetListItemText(kMonitorNameCombo, 0), "Flowchart 1");
    mpage.saving = true;
    // The combo still holds the name the monitor already had, so the values shown are kept.
    monitor->DoPropertyExchange(mpage);
    EXPECT_EQ(monitor->displayText, "Monitoring Flowchart 1 : Stopped\n\nn : 3");
    // Bound to another name, the monitor asks that flowchart (none here).
    mpage.text[kMonitorNameCombo] = "Other";
    monitor->DoPropertyExchange(mpage);
    EXPECT_EQ(monitor->flowchartName, "Other");

    auto* input = AddText(new CInputBox, CRect(0, 300, 120, 320));
    EXPECT_EQ(input->submitsTo, "Submits to Flowchart 1");
    FakePropertyPage ipage;
    ipage.AddControl(kInputBoxNameCombo);
    ipage.saving = true;
    ipage.text[kInputBoxNameCombo] = "";
    input->DoPropertyExchange(ipage);
    // An empty name is stored as a single space, which is why the text below ends in two spaces:
    // one from the wording and one from the name.
    EXPECT_EQ(input->flowchartName, " ");
    EXPECT_EQ(input->submitsTo, "Submits to  ");
    std::string said;
    // Describe returns 0 and writes its words into said, replacing what the previous call left
    // there. The words come from the name the viewer is bound to, not from the contents shown.
    EXPECT_EQ(input->Describe(said, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(said, "Submits to  ");
    EXPECT_EQ(box->Describe(said, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(said, "Pump Output");
    EXPECT_EQ(monitor->Describe(said, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(said, "Monitoring Other");
}

TEST_F(FlowViewersTest, TheInputBoxConvertsWhatWasTypedWhenSubmitted) {
    CFlowStart* head = AddHead(CPoint(100, 100));
    auto* box = AddText(new CInputBox, CRect(300, 0, 420, 20));
    CFlowSubmitButton* key = box->GetSubmitKey();
    ASSERT_NE(key, nullptr);
    // The frame is the first child, the key the second.
    EXPECT_EQ(box->GetResizeFrame(), box->firstChild);
    // The order of the children is part of the contract: the frame comes first and the key follows
    // it.
    EXPECT_EQ(box->firstChild->next, key);
    EXPECT_EQ(key->state, kFlowKeyDisabled);
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    };
    // Reading stops at the first character that is no part of a number, skips leading spaces and
    // gives 0 when there is no digit. What the box shows is rewritten from the result, so "12abc"
    // becomes "12".
    const Case cases[] = {
        {"12abc", 12, "12"},
        {"abc", 0, "0"},
        {"  -7", -7, "-7"},
        // A long run of digits saturates instead of overflowing.
        {"99999999999999999999", 2147483647, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A submission needs this order: BeginWaiting names the head to answer and enables the
        // key, the text is typed, and then the key's control state submits it. Afterwards the box
        // is idle again, so each case has to begin anew.
        box->BeginWaiting(head);
        EXPECT_EQ(box->flags, kInputBoxWaitingFlags);
        EXPECT_EQ(key->state, kFlowKeyUp);
        box->SetText(c.typed);
        box->SetControlState(key, 0);
        EXPECT_EQ(box->numberText, c.shown);
        EXPECT_EQ(box->GetString(), c.shown);
        EXPECT_EQ(head->inputWaitFlag, 1);
        EXPECT_EQ(head->inputWaitValue, c.value);
        EXPECT_EQ(box->waiting, 0);
        EXPECT_EQ(box->flags, kInputBoxIdleFlags);
        EXPECT_EQ(key->state, kFlowKeyDisabled);
        // The box raises this flag; the test lowers it so that the next case, and the idle check
        // after the loop, start from 0.
        head->inputWaitFlag = 0;
    }
    // An idle box ignores its key.
    box->SetText("5");
    // Nobody is waiting, so the head gets no number and the text is not rewritten either.
    box->SetControlState(key, 0);
    EXPECT_EQ(head->inputWaitFlag, 0);
    EXPECT_EQ(box->GetString(), "5");
}

TEST_F(FlowViewersTest, EveryViewerSurvivesARoundTrip) {
    auto* monitor = AddText(new CMonitor, CRect(0, 0, 200, 140));
    auto* box = AddText(new CWriteBox, CRect(300, 0, 440, 100));
    auto* input = AddText(new CInputBox, CRect(0, 300, 120, 320));
    monitor->ShowVariables({{"n", 4}}, 1);
    // This and the other hand-set fields get values that differ from a new part's, so a field left
    // out of the stored form would show up after loading.
    monitor->previousName = "Old";
    box->flowchartName = "Pump";
    box->displayText = "Pump Output\n\n1\n2";
    box->spareText2 = "spare";
    input->flowchartName = "Pump";
    // submitsTo is derived from the name. Without Rebind it would still speak of the default
    // flowchart, and the loaded box is checked for "Submits to Pump".
    input->Rebind();
    input->numberText = "17";
    input->waiting = 1;

    std::vector<std::string> warnings;
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    // The submit key's owner is read back as the box it belongs to.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::unique_ptr<CCircuit> again = RoundTrip(*loaded);
    ASSERT_NE(again, nullptr);
    // Compares the loaded design with a copy saved and loaded once more. Equal bytes mean that
    // loading loses nothing that saving writes and that the form is stable from then on.
    EXPECT_EQ(SaveDesignToBytes(*again), SaveDesignToBytes(*loaded));
    auto* m = Find<CMonitor>(*loaded);
    auto* w = Find<CWriteBox>(*loaded);
    auto* i = Find<CInputBox>(*loaded);
    ASSERT_TRUE(m && w && i);
    EXPECT_EQ(m->displayText, "Monitoring Flowchart 1 : Running \n\nn : 4");
    EXPECT_EQ(m->running, 1);
    EXPECT_EQ(m->isMonitor, 1);
    EXPECT_EQ(m->previousName, "Old");
    EXPECT_EQ(m->bounds, CRect(0, 0, 200, 140));
    EXPECT_EQ(w->flowchartName, "Pump");
    EXPECT_EQ(w->displayText, "Pump Output\n\n1\n2");
    EXPECT_EQ(w->spareText2, "spare");
    EXPECT_EQ(w->isMonitor, 0);
    EXPECT_EQ(i->flowchartName, "Pump");
    EXPECT_EQ(i->submitsTo, "Submits to Pump");
    EXPECT_EQ(i->numberText, "17");
    EXPECT_EQ(i->waiting, 1);
    ASSERT_NE(i->GetSubmitKey(), nullptr);
    // The owner has to be the loaded box itself. The key needs it to hand a submission on.
    EXPECT_EQ(i->GetSubmitKey()->GetOwner(), i);
    EXPECT_NE(m->GetResizeFrame(), nullptr);
}

TEST_F(FlowViewersTest, AnOlderDesignsMonitorVarLoadsAMonitor) {
    auto* monitor = AddText(new CMonitor, CRect(0, 0, 200, 140));
    monitor->flowchartName = "Pump";
    monitor->displayText = "Monitoring Pump : Stopped";
    const std::vector<uint8_t> saved = SaveDesignToBytes(*design);
    std::string bytes(saved.begin(), saved.end());
    // The class record names the retired class instead.
    const std::string record = std::string("\x08\x00", 2) + "CMonitor";
    const size_t at = bytes.find(record);
    ASSERT_NE(at, std::string::npos);
    // The record has to occur once only. With a second match the replacement might hit some other
    // place in the bytes.
    ASSERT_EQ(bytes.find(record, at + 1), std::string::npos);
    bytes.replace(at, record.size(), std::string("\x0b\x00", 2) + "CMonitorVar");
    // The new name is three bytes longer, so the size is taken from the string after the
    // replacement and not from saved.
    DesignLoadResult result = LoadDesignFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(result.design, nullptr) << result.error;
    std::unique_ptr<CCircuit> loaded = std::move(result.design);
    auto* m = Find<CMonitor>(*loaded);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flowchartName, "Pump");
    EXPECT_EQ(m->displayText, "Monitoring Pump : Stopped");
    EXPECT_EQ(m->isMonitor, 1);
}

TEST_F(FlowViewersTest, TwoFlowchartsCallOneSubroutineInOrderAndTheFirstWritesItsOutput) {
    // The helper brings a design of its own with both flowcharts, the subroutine and the viewers;
    // the fixture's design is not used here.
    SharedSubroutine s = BuildSharedSubroutine(5.0, 1.0);
    ASSERT_NE(s.sub->GetCaptionChild(), nullptr);
    EXPECT_EQ(s.sub->GetCaptionChild()->GetShownText(), "Shared");
    EXPECT_EQ(s.sub->checkFailed, 0);
    {
        // The copy lives only inside this block and is gone before the run starts, so the run
        // works on s.design alone.
        std::unique_ptr<CCircuit> loaded = RoundTrip(*s.design);
        auto* sub = Find<CFlowSubStart>(*loaded);
        ASSERT_TRUE(sub && sub->GetCaptionChild());
        EXPECT_EQ(sub->name, "Shared");
        EXPECT_EQ(sub->GetCaptionChild()->GetShownText(), "Shared");
    }
    // Both flowcharts must have passed their check before they are started; a failed one would
    // make the step counts below meaningless.
    ASSERT_EQ(s.first->checkFailed, 0);
    ASSERT_EQ(s.second->checkFailed, 0);
    HeadlessRun run(*s.design);
    // The order of starting decides who gets the subroutine: the first flowchart takes it and the
    // second has to wait.
    s.first->Start();
    s.second->Start();
    EXPECT_EQ(s.monitor->displayText, "Monitoring Flowchart 1 : Running \n");
    int firstEnd = -1, secondEnd = -1, waited = 0;
    for (int step = 1; step <= 40; ++step) {
        ASSERT_EQ(run.Run(1), 1);
        // Calling without being in control is the waiting state. During it the subroutine's start
        // is the first flowchart, and the caller's caption says what it waits for.
        if (s.secondCall->calling && !s.secondCall->inControl) {
            ++waited;
            EXPECT_EQ(s.secondCall->caption, "Waiting for Shared to be free");
            EXPECT_EQ(s.sub->GetStart(), s.first);
        }
        // Records only the first step at which the stop block is seen, since it stays stopped in
        // later steps.
        if (firstEnd < 0 && s.firstStop->stopped) firstEnd = step;
        if (secondEnd < 0 && s.secondStop->stopped) secondEnd = step;
    }
    EXPECT_GT(waited, 3);
    // Has to be an assertion: with firstEnd still -1, a second end at any step would pass the
    // comparison that follows.
    ASSERT_GT(firstEnd, 0);
    EXPECT_GT(secondEnd, firstEnd);
    // "done" appears once although the subroutine ran for both callers, so the second run's output
    // did not go to the first flowchart's box.
    EXPECT_EQ(s.writeBox->displayText, "Flowchart 1 Output\n\ndone");
    EXPECT_EQ(s.monitor->displayText, "Monitoring Flowchart 1 : Stopped\n");
    // The waiting caption is temporary; once the call is over the block shows the subroutine's
    // name again.
    EXPECT_EQ(s.secondCall->caption, "Shared");
}

}  // namespace
