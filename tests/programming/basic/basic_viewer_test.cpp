// The BASIC viewer: the program of its flowchart in its own dialect under
// the heading, error messages in place of a program, the fitting of long
// programs in whole lines, the binding by name through the page and after
// a rename, the stored form and the older dialect names.
#include <memory>
#include <string>

#include "support/core/fake_property_page.h"
#include "core/context.h"
#include "programming/basic/basic_viewer.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart_fixture.h"

namespace {

using namespace flowchart_test;

// Builds the two parts the tests bring together by name: viewers and small, fully wired
// flowcharts. Neither helper binds anything, so a test has to call Rebind, refresh from the start
// block or go through the page before a viewer shows a program.
class BasicViewerTest : public FlowchartTest {
protected:
    // Sets the two binding fields directly and stops there. Until something rebinds the viewer,
    // shownText and title stay as the new viewer left them, still naming "Flowchart 1".
    CPBasicViewer* AddViewer(CRect at, const std::string& name, const std::string& language) {
        auto* v = AddTextPart(*design, new CPBasicViewer, at);
        v->flowchartName = name;
        v->language = language;
        return v;
    }
    // start, switch on Output0, `waits` waits, stop.
    CFlowStart* AddFlowchart(CPoint at, const std::string& name, int waits) {
        // The layout places each block after the previous one, so the order of the Next calls is
        // the order of the program lines. With `waits` 0 the output is followed directly by the
        // stop.
        FlowchartLayout layout(*design);
        auto* start = layout.Head(new CFlowStart, at);
        start->name = name;
        auto* out = layout.Next(new CFlowOutput);
        out->pinName = "Output0";
        out->UpdateCaption();
        for (int i = 0; i < waits; ++i) layout.Next(new CFlowWait);
        layout.Next(new CFlowStop);
        return start;
    }
};

// Separates two kinds of empty viewer. A new one holds its heading and two line breaks; one that
// was rebound without finding a flowchart holds the heading and four.
TEST_F(BasicViewerTest, ANewViewerAndANameWithoutFlowchart) {
    auto* v = AddTextPart(*design, new CPBasicViewer, CRect(0, 0, 200, 150));
    EXPECT_EQ(v->flowchartName, "Flowchart 1");
    EXPECT_EQ(v->language, "BASIC (Revolution)");
    EXPECT_EQ(v->title, "Flowchart 1 - BASIC (Revolution)");
    EXPECT_EQ(v->shownText, "Flowchart 1 - BASIC (Revolution)\n\n");
    EXPECT_EQ(v->propertyPageId, kBasicViewerPage);
    std::string said;
    EXPECT_EQ(v->Describe(said, 0, design.get(), 0, 0), 0);
    EXPECT_EQ(said, v->title);

    // Bound to a name no flowchart has: the heading and four line breaks.
    v->flowchartName = "Pump";
    v->language = "BASIC (STAMP)";
    v->Rebind();
    EXPECT_EQ(v->shownText, "Pump - BASIC (STAMP)\n\n\n\n");
    EXPECT_EQ(v->GetString(), v->shownText);
    EXPECT_EQ(v->title, "Pump - BASIC (STAMP)");
    // A flowchart whose name differs in case is not bound by the page.
    AddFlowchart(CPoint(400, 100), "PUMP", 1);
    // Rebind compares names exactly, so "Pump" does not find "PUMP". A refresh started from the
    // flowchart ignores case, as the next test shows with "Lamp" and "lamp".
    v->Rebind();
    EXPECT_EQ(v->shownText, "Pump - BASIC (STAMP)\n\n\n\n");
}

// One flowchart feeds two viewers at once, each in its own dialect, and a viewer bound to another
// name is left alone. The heading keeps the viewer's own spelling of the name, here "lamp".
TEST_F(BasicViewerTest, TwoViewersShowOneProgramEachInItsDialect) {
    CFlowStart* start = AddFlowchart(CPoint(100, 100), "Lamp", 1);
    auto* stamp = AddViewer(CRect(300, 0, 700, 400), "Lamp", "BASIC (STAMP)");
    auto* revolution = AddViewer(CRect(300, 500, 700, 900), "lamp", "BASIC (Revolution)");
    auto* other = AddViewer(CRect(800, 0, 1000, 200), "Other", "BASIC (STAMP)");
    const std::string otherBefore = other->shownText;
    // A language that neither viewer uses is set first. If the refresh left the design in the
    // dialect of the last viewer it served, the check at the end would show it.
    design->SetProgramLanguage("Assembly");
    start->RefreshBasicViewers(1);
    // The STAMP dialect declares the pin in a symbol section and then drives it with "high"; the
    // Revolution text below has no such section and names the pin in the statement itself.
    EXPECT_EQ(stamp->shownText,
              "Lamp - BASIC (STAMP)\n\n"
              "symbol Output0 = 0\n\n"
              "main:    high Output0\n"
              "            pause  1000\n"
              "            end\n");
    EXPECT_EQ(revolution->shownText,
              "lamp - BASIC (Revolution)\n\n"
              "main:    switch on Output0\n"
              "            pause  1000\n"
              "            end\n");
    EXPECT_EQ(stamp->GetString(), stamp->shownText);
    EXPECT_EQ(other->shownText, otherBefore);
    // The design's language is the one it had.
    EXPECT_EQ(design->GetProgramLanguage(), 2);
}

TEST_F(BasicViewerTest, ErrorsShowTheirMessageAndWarningsTheProgram) {
    // The layout stays alive across both halves of the test, so the stop added later is wired
    // behind the beep and completes the same flowchart.
    FlowchartLayout layout(*design);
    auto* start = layout.Head(new CFlowStart, CPoint(100, 100));
    start->name = "Tone";
    layout.Next(new CFlowBeep);
    auto* v = AddViewer(CRect(300, 0, 700, 400), "Tone", "BASIC (STAMP)");
    // Not wired to an end: the check fails.
    start->RefreshBasicViewers(0);
    EXPECT_EQ(v->shownText, "Tone - BASIC (STAMP)\n\nError: Flowchart has bad syntax - E101");
    // Wired: the beep's warning is not shown, the program is.
    layout.Next(new CFlowStop);
    start->RefreshBasicViewers(0);
    std::string program;
    // The warning is the nonzero result 2004, yet the program is still written to the string. A
    // viewer must therefore not treat every nonzero result as a failure.
    EXPECT_EQ(start->GenerateProgram(program), 2004);
    EXPECT_EQ(v->shownText, "Tone - BASIC (STAMP)\n\n" + program);
}

// shownText holds the whole program while GetString returns the part that fits the bounds. Thirty
// waits give 32 program lines, 34 with the heading and the blank line, far too many for a box 120
// high.
TEST_F(BasicViewerTest, ALongProgramEndsInMoreOnWholeLines) {
    AddFlowchart(CPoint(100, 100), "Long", 30);
    auto* v = AddViewer(CRect(300, 0, 500, 120), "Long", "BASIC (Revolution)");
    v->Rebind();
    const std::string full = v->shownText;
    // Twelve blanks, "end" and the line break make 16 characters, so this proves that shownText
    // itself was not shortened.
    ASSERT_EQ(full.substr(full.size() - 16), "            end\n");
    const std::string shown = v->GetString();
    const std::string more = "\nmore ..";
    // Has to stop the test on failure: the sizes are unsigned, and the subtraction below would
    // wrap around if the shown text were shorter than the marker.
    ASSERT_GT(shown.size(), more.size());
    EXPECT_EQ(shown.substr(shown.size() - more.size()), more);
    const std::string kept = shown.substr(0, shown.size() - more.size());
    ASSERT_LT(kept.size(), full.size());
    EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
    // The kept text ends where a line of the program ends.
    EXPECT_EQ(full[kept.size()], '\n');
    EXPECT_NE(kept.find("main:    switch on Output0"), std::string::npos);
    v->Draw(0);
    // The text was already fitted before drawing, so Draw finds nothing left to cut off.
    EXPECT_FALSE(v->IsCutOff());
    // Resuming editing fits the stored text again.
    v->bounds = CRect(300, 0, 700, 1200);
    v->OnEditSuspendToggled();
    EXPECT_EQ(v->GetString(), full);
}

// Follows the name through the page in both directions, then through a rename. The list keeps the
// order in which the flowcharts were added, Lamp before Fan, not alphabetical order.
TEST_F(BasicViewerTest, ThePageBindsAndARenameCarriesTheViewersAlong) {
    CFlowStart* head = AddFlowchart(CPoint(100, 100), "Lamp", 1);
    AddFlowchart(CPoint(100, 400), "Fan", 0);
    auto* v = AddViewer(CRect(300, 0, 700, 400), "Lamp", "BASIC (STAMP)");
    FakePropertyPage page;
    page.AddControl(kBasicViewerNameCombo);
    page.AddControl(kBasicViewerLanguageCombo);
    v->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kBasicViewerNameCombo), 2);
    EXPECT_EQ(page.GetListItemText(kBasicViewerNameCombo, 0), "Lamp");
    EXPECT_EQ(page.GetListItemText(kBasicViewerNameCombo, 1), "Fan");
    EXPECT_EQ(page.GetListSelection(kBasicViewerNameCombo), 0);
    ASSERT_EQ(page.GetListCount(kBasicViewerLanguageCombo), 2);
    EXPECT_EQ(page.GetListItemText(kBasicViewerLanguageCombo, 0), "BASIC (STAMP)");
    EXPECT_EQ(page.GetListItemText(kBasicViewerLanguageCombo, 1), "BASIC (Revolution)");
    EXPECT_EQ(page.GetListSelection(kBasicViewerLanguageCombo), 0);

    // Turns the exchange round: the viewer now takes its values from the page's texts and rebinds
    // at once, without a separate Rebind.
    page.saving = true;
    page.text[kBasicViewerNameCombo] = "Fan";
    page.text[kBasicViewerLanguageCombo] = "BASIC (Revolution)";
    v->DoPropertyExchange(page);
    EXPECT_EQ(v->title, "Fan - BASIC (Revolution)");
    EXPECT_EQ(v->shownText, "Fan - BASIC (Revolution)\n\nmain:    switch on Output0\n            end\n");
    // A cleared name becomes one blank.
    page.text[kBasicViewerNameCombo] = "";
    v->DoPropertyExchange(page);
    EXPECT_EQ(v->flowchartName, " ");
    // The blank name followed by " - " gives the two leading blanks. No flowchart has that name,
    // so the four line breaks of an unbound viewer follow.
    EXPECT_EQ(v->shownText, "  - BASIC (Revolution)\n\n\n\n");

    // Renaming a flowchart takes the viewers bound to it along.
    auto* lamp = AddViewer(CRect(800, 0, 1200, 400), "LAMP", "BASIC (STAMP)");
    head->editName = "Light";
    ASSERT_TRUE(head->ApplyEditedName());
    EXPECT_EQ(lamp->flowchartName, "Light");
    // "Light - BASIC (STAMP)" is 21 characters and the line breaks make 23, so the 24th is the "s"
    // of the symbol section. It shows that the program was generated again, not just the heading
    // changed.
    EXPECT_EQ(lamp->shownText.substr(0, 24), "Light - BASIC (STAMP)\n\ns");
}

TEST_F(BasicViewerTest, TheStoredFormAndTheOlderDialectNames) {
    auto* v = AddViewer(CRect(10, 20, 210, 170), "Pump", "BASIC (STAMP)");
    v->title = "Pump - BASIC (STAMP)";
    // No flowchart named "Pump" exists in this design. Generating anew on load would leave four
    // line breaks after the heading, so finding this text again shows that the stored one is kept.
    v->shownText = "Pump - BASIC (STAMP)\n\nmain:    end\n";
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* back = Find<CPBasicViewer>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->flowchartName, "Pump");
    EXPECT_EQ(back->language, "BASIC (STAMP)");
    EXPECT_EQ(back->title, "Pump - BASIC (STAMP)");
    EXPECT_EQ(back->shownText, "Pump - BASIC (STAMP)\n\nmain:    end\n");
    EXPECT_EQ(back->bounds, CRect(10, 20, 210, 170));
    EXPECT_NE(back->GetResizeFrame(), nullptr);
    // Saving, loading and saving again must give the same bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(SaveDesignToBytes(*RoundTrip(*loaded)), SaveDesignToBytes(*loaded));

    // A viewer of an older design: "BASIC C1" is the STAMP dialect, any
    // other name the Revolution one.
    struct Case {
        const char* language;
        const char* shown;
        const char* wantLanguage;
        const char* wantShown;
        const char* wantTitle;
    };
    // Only the stored language name is replaced within the text, at each place it occurs: twice in
    // the second case. In the third, "Other" does not occur, so the text keeps its "BASIC C1"
    // although the language changes. The title is rebuilt from the name and the new language.
    const Case cases[] = {
        {"BASIC C1", "Pump - BASIC C1\n\nmain:    end\n", "BASIC (STAMP)", "Pump - BASIC (STAMP)\n\nmain:    end\n",
         "Pump - BASIC (STAMP)"},
        {"BASIC C2", "Pump - BASIC C2\n\nBASIC C2", "BASIC (Revolution)", "Pump - BASIC (Revolution)\n\nBASIC (Revolution)",
         "Pump - BASIC (Revolution)"},
        {"Other", "Pump - BASIC C1\n\n", "BASIC (Revolution)", "Pump - BASIC C1\n\n", "Pump - BASIC (Revolution)"},
    };
    for (const Case& c : cases) {
        CPBasicViewer old;
        old.flowchartName = "Pump";
        old.language = c.language;
        old.shownText = c.shown;
        old.title = "Pump";
        // AfterLoad converts according to this shared file version. It is set back right after the
        // call, since the viewer checked after the loop relies on the current version.
        Ctx().fileVersion = 0x20BD;
        old.AfterLoad(design.get(), 0);
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(old.language, c.wantLanguage) << c.language;
        EXPECT_EQ(old.shownText, c.wantShown) << c.language;
        EXPECT_EQ(old.title, c.wantTitle) << c.language;
        EXPECT_EQ(old.GetString(), c.wantShown) << c.language;
    }
    // A current design keeps what it stored.
    CPBasicViewer current;
    current.language = "BASIC C1";
    current.AfterLoad(design.get(), 0);
    EXPECT_EQ(current.language, "BASIC C1");
}

}  // namespace
