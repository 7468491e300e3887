// The property page controls on a real display: number boxes of every kind
// on a CPropertyPanel page whose exchange runs the number routines on a
// part's numbers, panel buttons, a static picture and collapsible groups,
// driven by the toolkit's input simulator. The screen is read back with
// ImageMagick; one screenshot is kept in the build tree (gui-shots).
#include <gtest/gtest.h>

#include <glib.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/display.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/system_colours.h"
#include "gui_harness.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "shell/wx/desktop_paths.h"
#include "platform/numbers/number.h"
#include "platform/numbers/number_exchange.h"
#include "platform/numbers/ranged_number.h"
#include "ui/button_pictures.h"
#include "ui/wx/buttons.h"
#include "ui/wx/colour_button.h"
#include "ui/wx/hyperlink.h"
#include "ui/wx/control_ids.h"
#include "ui/wx/group_box.h"
#include "ui/wx/number_boxes.h"
#include "ui/wx/property_panel.h"
#include "ui/wx/wx_bitmaps.h"
#include "ui/wx/wx_strings.h"
#include "ui/wx/xrc_templates.h"

namespace fs = std::filesystem;
using gui_harness::Capture;
using gui_harness::Pump;

namespace {

// Each id is given to one control in Build and is the key that Box and FindControl use later. A
// plain enum over int lets the ids pass as int arguments and serve as map keys without casts.
enum : int {
    kUnits = 40001,
    kSpinner = 40002,
    kBelow = 40003,
    kCheck = 40010,
    kRanged = 41001,
    kTextNum = 42001,
    kRotateLeft = 45011,
    kRotateRight = 45012,
    kPicture = 45100,
    kHiddenInside = 40004,
    kGroupBoxes = 46001,
    kGroupButtons = 46002,
    kGroupMore = 46003,
};

// Checks characters and not number syntax, so "1.2" passes and so does "--", while empty text is
// refused. DoDataExchange hands this test and Letters to the name-or-number box: "1abc" fails here
// at 'a' and fails Letters at '1', which is why that entry turns red.
bool Digits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if ((c < '0' || c > '9') && c != '.' && c != '-') return false;
    return true;
}
bool Letters(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// A part's numbers and its exchange.
class TestPage : public CPropertyPanel {
public:
    // The numbers get their values here, before any exchange, because SetUp writes them into the
    // boxes with its first UpdateData(false). 4.7 with kPrefixKilo is the value 4700, which the
    // units box shows as "4.70" with the prefix "k".
    explicit TestPage(wxWindow* parent) : CPropertyPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(300, 520)) {
        resistance.Set(4.7, kPrefixKilo, "Ohm", 5);
        plain.Set(3, kPrefixNone, "V", CNumber::kCustomRangeKind);
        below.Set(1, kPrefixNone, "V", 5);
        SetBackgroundColour(wxColour(240, 240, 240));
    }
    CNumber resistance, plain, below;
    // Holds 0.00047 s within 0 to 1 s. The box shows it as 0.47 with the label "ms", so a typed
    // 250 means 0.25 s and a typed 2000 means 2 s, above the upper limit.
    CRangedNumber period{0.00047, 0.0, 1.0, "s"};
    std::string nameText = "level";
    std::string name = "level";
    CNumber nameNumber;
    // Counts exchanges in both directions. The panel button test compares it before and after a
    // click to see that the click reached the page.
    int exchanges = 0;

protected:
    // One list of calls serves both directions: dx decides whether the numbers go to the boxes or
    // come back from them. A control added to Build needs its line here, or UpdateData passes it
    // by.
    void DoDataExchange(PropertyExchange& dx) override {
        ++exchanges;
        // This range goes to the plain number alone, which was set up with kCustomRangeKind; the
        // call for the number below passes none. It is a local given by pointer, so it lives no
        // longer than this exchange.
        const CNumber::Range range{-100000, 100000, kPrefixNone, kPrefixNone};
        DDX_NumberUnitsBox(dx, kUnits, resistance);
        DDX_NumberBox(dx, kSpinner, plain, nullptr, &range);
        DDX_NumberBox(dx, kBelow, below);
        DDX_RangedNumberBox(dx, kRanged, period);
        DDX_NameOrNumber(dx, kTextNum, nameText, nameNumber, name, Digits, Letters);
    }
};

class ControlsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTK's own complaints about the page's windows fail the test.
        gui_harness::WatchGtkComplaints();
        SetUiResourceResolver(DesktopResourcePath);
        // The resolver is in place before Build, which asks for pictures by id. The page is filled
        // once the frame is up, so the boxes exist and have been laid out when UpdateData(false)
        // writes their texts.
        frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(20, 20), wxSize(320, 560));
        page = new TestPage(frame);
        Build();
        frame->Show();
        frame->Raise();
        Pump(400);
        page->UpdateData(false);
        Pump(200);
    }
    void TearDown() override {
        // Destroying a top-level window is put off until the event loop runs, so the pump has to
        // come between Destroy and the count. That way complaints raised while the windows are
        // taken down are counted too.
        frame->Destroy();
        Pump(200);
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings for the page";
    }

    // The page as a template would hold it: placeholders first, then the
    // groups, which gather the controls they lie over.
    void Build() {
        // Boxes are constructed empty and become windows in Create, with the page as their parent.
        // A box is 26 high and the rows lie 32 apart, so four of them fit into the rectangle of
        // the "Values" group.
        auto add = [&](CNumberBoxBase* box, int id, int y, int w = 180) {
            box->Create(page, id, wxRect(10, y, w, 26));
            return box;
        };
        add(new CEditBoxWithUnits(4, 1.0, -1), kUnits, 30);
        add(new CEditBoxWithSpinner(4, 1.0, -1), kSpinner, 62);
        add(new CEditBoxForRangedNumbers(4, 0.1, -1), kRanged, 94, 200);
        add(new CEditBoxTextNum, kTextNum, 126);
        // Template controls: ids above what wx takes travel with the window.
        auto tag = [](wxWindow* w, int id) {
            SetControlId(w, id);
            return w;
        };
        // Lies inside the "Values" rectangle but is hidden before the groups are made. The
        // collapse test relies on this order to show that expanding a group does not reveal a
        // control that was hidden beforehand.
        tag(new wxStaticText(page, wxID_ANY, "hidden before", wxPoint(200, 130)), kHiddenInside)->Hide();
        // The caption has two parts split by a line break. After the replacement below, the part
        // behind the break is the button's tooltip, which the picture test compares.
        tag(new wxButton(page, wxID_ANY, "Rotate component anti-clockwise\nrotate anti-clockwise", wxPoint(10, 190),
                         wxSize(26, 26)),
            kRotateLeft);
        tag(new wxButton(page, wxID_ANY, "Rotate component clockwise\nrotate clockwise", wxPoint(42, 190),
                         wxSize(26, 26)),
            kRotateRight);
        tag(new wxStaticText(page, wxID_ANY, "picture", wxPoint(90, 192), wxSize(20, 20)), kPicture);
        tag(new wxCheckBox(page, wxID_ANY, "Inside a collapsed group", wxPoint(10, 270)), kCheck);
        // Stands at y 320, below the "More" group that ends at 300, so no group holds it. It shows
        // how far controls below a group move when the group collapses or expands.
        add(new CEditBoxWithSpinner(4, 1.0, 0), kBelow, 320);
        // The replacements look up the placeholders by id, so the placeholders have to exist and
        // be tagged first. A failed ASSERT leaves Build alone: SetUp carries on, then gtest skips
        // the test body and still runs TearDown.
        ASSERT_TRUE(page->ReplaceWithPanelButton(kRotateLeft, 6001, 0));
        ASSERT_TRUE(page->ReplaceWithPanelButton(kRotateRight, 6002, 0));
        ASSERT_TRUE(page->ReplaceWithStaticBitmap(kPicture, 6001));
        // No control was given the id 45999, so the replacement has nothing to work on and must
        // report false.
        EXPECT_FALSE(page->ReplaceWithStaticBitmap(45999, 6001));
        // Disabled from the start so that the picture test can look at the dithered picture first,
        // then enable the same button and look at the plain one.
        page->EnableControl(kRotateRight, false);
        // The three rectangles decide which controls a group gathers: y 4 to 160 covers the four
        // number boxes and the hidden label, 166 to 230 the buttons and the picture, 240 to 300
        // the check box.
        tag(new wxStaticText(page, wxID_ANY, "Values", wxPoint(4, 4), wxSize(260, 156)), kGroupBoxes);
        tag(new wxStaticText(page, wxID_ANY, "Buttons", wxPoint(4, 166), wxSize(260, 64)), kGroupButtons);
        tag(new wxStaticText(page, wxID_ANY, "More", wxPoint(4, 240), wxSize(260, 60)), kGroupMore);
        groupBoxes = page->ReplaceWithGroupBox(kGroupBoxes, true);
        groupButtons = page->ReplaceWithGroupBox(kGroupButtons, true);
        // Made collapsed, so by the end of Build the check box is hidden and the box at 320 has
        // moved up by the 38 pixels the group lost.
        groupMore = page->ReplaceWithGroupBox(kGroupMore, false);
        ASSERT_TRUE(groupBoxes && groupButtons && groupMore);
        EXPECT_EQ(groupMore->Header()->Caption(), "More");
    }

    template <class T>
    T* Box(int id) {
        // Gives null when no control has the id and also when the control is of another class, so
        // a test that checks for null checks the kind of control as well.
        return dynamic_cast<T*>(page->FindControl(id));
    }
    // The simulator takes screen coordinates, while the tests aim at points inside a window. The
    // shots cover the whole screen, so the same coordinates also index their pixels.
    wxPoint Screen(wxWindow* w, wxPoint at) { return w->ClientToScreen(at); }
    void ClickAt(wxPoint screen) {
        // The move is pumped on its own, so the toolkit has seen the pointer enter the window
        // before the press arrives.
        sim.MouseMove(screen);
        Pump(100);
        sim.MouseClick();
        Pump(250);
    }
    // Clicks into the edit and selects its text.
    void ClickInto(wxTextCtrl* edit) {
        ClickAt(Screen(edit, wxPoint(edit->GetSize().x / 2, edit->GetSize().y / 2)));
        // With the whole text selected, the next Type replaces it. A test that wants to insert has
        // to set the insertion point itself after this call.
        edit->SelectAll();
        Pump(100);
    }
    void Type(const char* text) {
        // The text goes in as key strokes, so it passes the box's key filter, which a direct
        // SetValue on the edit would not test. The pump lets the strokes be handled before the
        // caller reads the result.
        sim.Text(text);
        Pump(300);
    }
    void Key(int key) {
        sim.Char(key);
        Pump(250);
    }
    std::string Text(wxTextCtrl* edit) { return std::string(edit->GetValue().utf8_str()); }
    // The screen as a bitmap.
    CBitmap Shot(const std::string& name) {
        // Takes the directory from VEXO_GUI_TMP and falls back to /tmp. The name is reused on
        // repeated calls, so a polling loop overwrites its earlier shot.
        const std::string dir = std::getenv("VEXO_GUI_TMP") ? std::getenv("VEXO_GUI_TMP") : "/tmp";
        const std::string file = dir + "/" + name;
        EXPECT_EQ(std::system(("import -window root " + file).c_str()), 0);
        return CBitmap::ReadPng(file);
    }

    // The windows belong to the toolkit: the page is a child of the frame and goes with it in
    // TearDown, so nothing here is deleted by hand and the pointers must not be used after that.
    wxFrame* frame = nullptr;
    TestPage* page = nullptr;
    CDlgGroupBox* groupBoxes = nullptr;
    CDlgGroupBox* groupButtons = nullptr;
    CDlgGroupBox* groupMore = nullptr;
    wxUIActionSimulator sim;
};

// One long session in which each block starts from the values, focus and red marks left by the one
// before, so moving or removing a step changes what later ones should expect. It goes through the
// spinner box, the units box with its prefix, the ranged box and the name-or-number box, comparing
// the text shown, the page's number and the error mark.
TEST_F(ControlsGuiTest, TypedKeysAreFilteredAndTheNumberDecidesWhatIsShown) {
    auto* spinner = Box<CEditBoxWithSpinner>(kSpinner);
    ASSERT_NE(spinner, nullptr);
    wxTextCtrl* edit = spinner->Edit().Control();
    EXPECT_EQ(Text(edit), "3.00");
    ClickInto(edit);
    Type("12a+.3.4k");
    EXPECT_EQ(Text(edit), "12.34") << "letters, '+' and a second '.' are dropped";
    EXPECT_DOUBLE_EQ(page->plain.GetValue(), 3) << "typing takes nothing";
    Key(WXK_RETURN);
    EXPECT_DOUBLE_EQ(page->plain.GetValue(), 12.34) << "Enter takes the typed value";
    EXPECT_EQ(Text(edit), "12.34");
    // Puts the caret at the front, so the '-' is inserted before the 12.34 and does not replace or
    // follow it.
    edit->SetInsertionPoint(0);
    Type("-");
    EXPECT_EQ(Text(edit), "-12.34");
    edit->SetInsertionPoint(0);
    Type("5");
    EXPECT_EQ(Text(edit), "-12.34") << "no digit before the '-'";
    Type("-");
    EXPECT_EQ(Text(edit), "-12.34") << "one '-' only";
    edit->SetInsertionPointEnd();

    // A value written while the user types leaves the text alone.
    page->plain.Set(99, kPrefixNone, "V", CNumber::kCustomRangeKind);
    // The page now holds 99 while the box holds the unfinished "-12.34". The exchange runs for the
    // whole page but must pass over the text being edited.
    page->UpdateData(false);
    EXPECT_EQ(Text(edit), "-12.34");
    // Page Down raises by one step, Page Up lowers.
    Key(WXK_PAGEDOWN);
    // The step counts from the text in the box, not from the page's number: -12.34 + 1 is -11.34,
    // where starting from 99 would give 100. The two Page Ups that follow lead to -13.34, and a
    // step is taken into the page without Enter.
    EXPECT_EQ(Text(edit), "-11.34");
    Key(WXK_PAGEUP);
    Key(WXK_PAGEUP);
    EXPECT_EQ(Text(edit), "-13.34");
    EXPECT_DOUBLE_EQ(page->plain.GetValue(), -13.34);
    edit->SelectAll();
    Type("5");
    EXPECT_EQ(Text(edit), "5");

    // Leaving the box shows its number formatted.
    auto* units = Box<CEditBoxWithUnits>(kUnits);
    ASSERT_NE(units, nullptr);
    // The click takes the focus away from the spinner box without Enter. Losing the focus is what
    // takes the typed 5 into the page and rewrites it as "5.00".
    ClickInto(units->Edit().Control());
    EXPECT_EQ(Text(edit), "5.00");
    EXPECT_DOUBLE_EQ(page->plain.GetValue(), 5);

    // Page Up and Page Down step a units box's prefix: k to M.
    EXPECT_EQ(Text(units->PrefixEdit().Control()), "k");
    // Here Page Up goes to the larger prefix, the reverse of the spinner box above, where it
    // lowers the value. The shown 4.7 stays and its prefix changes, so 4.7e3 becomes 4.7e6.
    Key(WXK_PAGEUP);
    EXPECT_EQ(Text(units->PrefixEdit().Control()), "M");
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4.7e6);
    Key(WXK_PAGEDOWN);
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4.7e3);

    // An entry above the range: red while typing and not taken; once the
    // focus has left the part refuses it, and the box shows the value the
    // part kept, red.
    units->Edit().Control()->SelectAll();
    // The prefix is still "k", so 12000 stands for 12e6, which is refused, while the 4.7e6 reached
    // above was taken.
    Type("12000");
    EXPECT_TRUE(units->HasError());
    EXPECT_EQ(Text(units->Edit().Control()), "12000");
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4.7e3) << "typing takes nothing";
    ClickInto(edit);
    EXPECT_EQ(Text(units->Edit().Control()), "4.70");
    EXPECT_TRUE(units->HasError());
    EXPECT_EQ(units->Edit().Control()->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4.7e3);
    // Enter with the box's focus: refused too, and the box shows the part's
    // value at once although it has the focus; Escape takes the red away.
    ClickInto(units->Edit().Control());
    units->Edit().Control()->SelectAll();
    Type("1e99");
    Key(WXK_RETURN);
    EXPECT_EQ(Text(units->Edit().Control()), "4.70");
    EXPECT_TRUE(units->HasError());
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4.7e3);
    Key(WXK_ESCAPE);
    EXPECT_FALSE(units->HasError());
    EXPECT_EQ(Text(units->Edit().Control()), "4.70");
    // A number within the range is taken, and the box shows it in its own
    // format, with the focus still in it.
    units->Edit().Control()->SelectAll();
    // The units box takes an exponent: 2.2e1 is 22, and with the prefix "k" the page gets 22e3.
    // The success also clears the error mark.
    Type("2.2e1");
    Key(WXK_RETURN);
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 22e3);
    EXPECT_EQ(Text(units->Edit().Control()), "22.00");
    EXPECT_FALSE(units->HasError());
    // Refused once more, and left red for what follows.
    units->Edit().Control()->SelectAll();
    // With "k" this means -5000, which the part refuses, so the page keeps 22e3. The red mark left
    // here is needed by the Escape check further down.
    Type("-5");
    Key(WXK_RETURN);
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 22e3);
    EXPECT_TRUE(units->HasError());
    // What is no number stays red on Enter and changes nothing; Escape puts
    // back the text from before the edit.
    ClickInto(edit);
    // Leaving the box and coming back starts a new edit, and its starting state is "22.00" with
    // the red mark from the refused -5. Escape returns to that state, so both the text and the
    // mark are expected afterwards.
    ClickInto(units->Edit().Control());
    units->Edit().Control()->SelectAll();
    Type("-");
    EXPECT_TRUE(units->HasError()) << "an incomplete number is red";
    Key(WXK_RETURN);
    EXPECT_EQ(Text(units->Edit().Control()), "-");
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 22e3);
    Key(WXK_ESCAPE);
    EXPECT_EQ(Text(units->Edit().Control()), "22.00");
    EXPECT_TRUE(units->HasError()) << "the mark from before the edit comes back with its text";
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 22e3);
    // A number the box rounds stays exact while other boxes are used.
    ClickInto(edit);
    // With two decimals the box can show no more than 4.71. If that text were read back during the
    // exchanges of the other box, the page would end up with 4710 and not 4712.34.
    page->resistance.Set(4.71234, kPrefixKilo, "Ohm", 5);
    page->UpdateData(false);
    edit->SelectAll();
    Type("7");
    EXPECT_DOUBLE_EQ(page->resistance.GetValue(), 4712.34);
    EXPECT_TRUE(units->HasError()) << "an untouched box keeps its marking";

    // A prefix outside the set is red; the number keeps its prefix.
    ClickInto(units->PrefixEdit().Control());
    // Typed over the selected "k". The text is put back at once, so the error mark and the red
    // colour are what is left to tell that the key was refused.
    Type("q");
    EXPECT_TRUE(units->HasPrefixError());
    EXPECT_EQ(Text(units->PrefixEdit().Control()), "k") << "the number's prefix is written back at once";
    EXPECT_EQ(page->resistance.GetPrefixText(), "k");
    EXPECT_EQ(units->PrefixEdit().Control()->GetForegroundColour(), wxColour(255, 0, 0));

    // The ranged box and the name-or-number box.
    auto* ranged = Box<CEditBoxForRangedNumbers>(kRanged);
    ASSERT_NE(ranged, nullptr);
    EXPECT_EQ(ranged->LabelText(), "ms");
    EXPECT_EQ(Text(ranged->Edit().Control()), "0.47");
    ClickInto(ranged->Edit().Control());
    Type("2000");
    EXPECT_TRUE(ranged->HasError()) << "2 s is outside the range";
    EXPECT_DOUBLE_EQ(page->period.GetValue(), 0.00047) << "nothing is taken while typing";
    ranged->Edit().Control()->SelectAll();
    Type("250");
    EXPECT_FALSE(ranged->HasError());
    EXPECT_DOUBLE_EQ(page->period.GetValue(), 0.00047);
    // Tab moves the focus on, and that takes the entry: 250 in ms is 0.25 s. Up to this point the
    // page still held 0.00047.
    Key(WXK_TAB);
    EXPECT_DOUBLE_EQ(page->period.GetValue(), 0.25) << "Tab takes the typed value";
    auto* textNum = Box<CEditBoxTextNum>(kTextNum);
    ASSERT_NE(textNum, nullptr);
    EXPECT_EQ(textNum->GetText(), "level");
    ClickInto(textNum->Edit().Control());
    Type("1abc");
    EXPECT_TRUE(textNum->HasError());
    textNum->Edit().Control()->SelectAll();
    Type("speed");
    EXPECT_FALSE(textNum->HasError());
    // This box differs from the number boxes: the name has arrived in the page straight from
    // typing, without Enter, Tab or a change of focus.
    EXPECT_EQ(page->name, "speed");
}

// Tests single steps first and then the faster steps of a held button. The manual clock decides
// how long the button counts as held, while the toolkit's own timer still delivers the repeats, so
// the test needs no real nine seconds. The value starts at 3, goes to 4 and then to 2 before the
// long press begins.
TEST_F(ControlsGuiTest, SpinArrowsStepAndAHeldButtonSpeedsUp) {
    ManualClock clock;
    clock.Set(1000);
    // The clock is declared before the scope, so it outlives the scope that hands it to the
    // controls. It has to be installed before the first press.
    ServiceScope services(nullptr, &clock);
    auto* spinner = Box<CEditBoxWithSpinner>(kSpinner);
    ASSERT_NE(spinner, nullptr);
    wxWindow* arrows = &spinner->Spinner();
    const wxSize s = arrows->GetSize();
    // The two arrows share one window, one above the other: a quarter of the height hits the upper
    // one, three quarters the lower one.
    const wxPoint up = Screen(arrows, wxPoint(s.x / 2, s.y / 4));
    const wxPoint down = Screen(arrows, wxPoint(s.x / 2, s.y * 3 / 4));
    ClickAt(up);
    EXPECT_EQ(Text(spinner->Edit().Control()), "4.00");
    ClickAt(down);
    ClickAt(down);
    EXPECT_EQ(Text(spinner->Edit().Control()), "2.00");
    EXPECT_DOUBLE_EQ(page->plain.GetValue(), 2);

    // Held for 9 s of the clock: the steps become 100 and land on
    // multiples of 100.
    sim.MouseMove(up);
    Pump(100);
    sim.MouseDown();
    Pump(150);
    // The clock moves after the press has been pumped, so the press is stamped at 1000 and the
    // button appears held for 9000. Advancing before MouseDown would leave a hold of no length and
    // steps of 1.
    clock.Advance(9000);
    // The button's own timer repeats the step while it is held: held until
    // two steps of 100 have come, however many repeats a busy machine
    // fits in a stretch of time.
    gui_harness::WaitUntil([&] { return page->plain.GetValue() >= 200; });
    sim.MouseUp();
    Pump(200);
    const double v = page->plain.GetValue();
    EXPECT_GE(v, 200);
    // Adding 100 to a small value such as 3 would give 103 and then 203, with a remainder of 3. A
    // remainder of 0 shows that the large steps snap to multiples.
    EXPECT_EQ(std::fmod(v, 100.0), 0.0) << v;
    EXPECT_FALSE(spinner->Spinner().IsHeld());
}

TEST_F(ControlsGuiTest, GroupsCollapseAndExpandMovingAndHidingExactly) {
    // The group made collapsed started collapsed: its check box is hidden,
    // the box below it moved up.
    EXPECT_FALSE(groupMore->IsExpanded());
    EXPECT_FALSE(page->FindControl(kCheck)->IsShown());
    // 60 is the group's full height and 22 its height when collapsed, so the box has moved up by
    // 38, from 320 to 282.
    EXPECT_EQ(page->FindControl(kBelow)->GetPosition().y, 320 - (60 - 22));
    EXPECT_EQ(groupMore->GroupRect().height, 22);

    // Maps the id of each child of the page to its y and whether it is shown. Two such maps can be
    // compared as a whole, which checks the controls not named in the loops as well.
    const auto positions = [&] {
        std::map<int, std::pair<int, bool>> out;
        for (wxWindow* w : page->GetChildren()) out[ControlIdOf(w)] = {w->GetPosition().y, w->IsShown()};
        return out;
    };
    const auto before = positions();
    // A click on the header of the "Values" group.
    CDlgButton* header = groupBoxes->Header();
    ClickAt(Screen(header, wxPoint(30, 10)));
    EXPECT_FALSE(groupBoxes->IsExpanded());
    // The lost height is 134. Hidden controls move by it as well as the visible ones below, so the
    // spinner box goes from 62 to -72 and the left button from 190 to 56.
    const int d = 156 - 22;
    for (int id : {kUnits, kSpinner, kRanged, kTextNum}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(page->FindControl(id)->IsShown());
        EXPECT_EQ(page->FindControl(id)->GetPosition().y, before.at(id).first - d);
    }
    // Controls outside the "Values" group keep their shown state and just move. The check box
    // belongs to this list: its own group is collapsed, so it stays hidden and shifts along with
    // it.
    for (int id : {kRotateLeft, kPicture, kBelow, kGroupButtons, kGroupMore, kCheck}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(page->FindControl(id)->IsShown(), before.at(id).second);
        EXPECT_EQ(page->FindControl(id)->GetPosition().y, before.at(id).first - d);
    }
    EXPECT_FALSE(page->FindControl(kHiddenInside)->IsShown());
    ClickAt(Screen(header, wxPoint(30, 10)));
    EXPECT_TRUE(groupBoxes->IsExpanded());
    EXPECT_EQ(positions(), before) << "expanding puts every control back; the hidden one stays hidden";
    // Expands by a call and not by a click. The 38 pixels come back, which returns the box from
    // 282 to 320.
    groupMore->SetExpanded(true);
    EXPECT_TRUE(page->FindControl(kCheck)->IsShown());
    EXPECT_EQ(page->FindControl(kBelow)->GetPosition().y, 320);
}

// Checks the replaced controls through their properties first and then through pixels on the
// screen. Shots are taken repeatedly until the expected paint shows up, and the conditions are
// tested again after each wait because a wait can also end without them being met. The right
// button is compared while disabled and again after it is enabled.
TEST_F(ControlsGuiTest, PanelButtonsStaticPicturesAndTheScreenshot) {
    auto* left = Box<CPanelButton>(kRotateLeft);
    auto* right = Box<CPanelButton>(kRotateRight);
    auto* picture = Box<CStaticBitmap>(kPicture);
    ASSERT_TRUE(left && right && picture);
    EXPECT_EQ(std::string(left->GetToolTipText().utf8_str()), "rotate anti-clockwise");
    EXPECT_FALSE(right->IsEnabled());
    // A click reaches the page as a command.
    const int exchanges = page->exchanges;
    ClickAt(Screen(left, wxPoint(13, 13)));
    EXPECT_GT(page->exchanges, exchanges);
    // A missing picture keeps the one shown.
    EXPECT_FALSE(picture->SetBitmap(9999));
    EXPECT_EQ(picture->PictureId(), 6001);
    EXPECT_FALSE(picture->Picture().IsNull());

    // A red box for the picture.
    auto* units = Box<CEditBoxWithUnits>(kUnits);
    ClickInto(units->Edit().Control());
    Type("12000");
    // Parks the pointer on an empty part of the page, so that neither a hover look nor a tooltip
    // gets into the pixels compared below.
    sim.MouseMove(Screen(page, wxPoint(280, 500)));
    Pump(300);

    // The disabled button shows its picture dithered, the enabled one
    // plain: compare the screen with the pictures drawn on the face.
    const COLORREF face = SystemColour(kColourButtonFace);
    // Builds the picture as the button should paint it: transparent pixels take the face colour,
    // and on request the result is dithered. 6002 is the id Build gave to the right button, so the
    // two have to change together.
    auto expected = [&](bool dithered) {
        CBitmap p = LoadUiPicture(6002);
        ReplaceTransparentColour(p, face);
        if (dithered) DitherPicture(p, face);
        return p;
    };
    // Counts the pixels that differ, with the picture assumed to be centred in the window; 0 means
    // an exact match. The shot covers the whole screen, so screen coordinates index it directly.
    auto matches = [&](const CBitmap& screen, wxWindow* w, const CBitmap& p) {
        const wxPoint o = Screen(w, wxPoint((w->GetSize().x - p.Width()) / 2, (w->GetSize().y - p.Height()) / 2));
        int differ = 0;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) differ += screen.GetPixel(o.x + x, o.y + y) != p.GetPixel(x, y);
        return differ;
    };
    // (The screen is looked at until the buttons' paint has reached it.)
    CBitmap disabledShot;
    gui_harness::WaitUntil([&] {
        disabledShot = Shot("disabled.png");
        return !disabledShot.IsNull() && matches(disabledShot, right, expected(true)) == 0;
    });
    ASSERT_FALSE(disabledShot.IsNull());
    EXPECT_EQ(matches(disabledShot, right, expected(true)), 0);
    // The plain picture has to differ from the same shot. Without this, a picture that dithering
    // leaves unchanged would pass the check above and prove nothing.
    EXPECT_GT(matches(disabledShot, right, expected(false)), 0);

    // The screenshot of every control, kept in the build tree.
    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    fs::create_directories(shots);
    const std::string shot = (shots / "controls.png").string();
    const wxRect r = frame->GetScreenRect();
    int red = 0;
    gui_harness::WaitUntil([&] {
        EXPECT_EQ(gui_harness::ShootScreen(shot, r), 0);
        // The command turns pure red white and everything else black, so the mean times the area
        // is the number of red pixels. For 12 red pixels it gives 12; adding 0.5 before int guards
        // against a result just below the whole number. Blended edge pixels of the text are not
        // pure red and do not count.
        red = std::atoi(
            Capture("convert " + shot + " -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)' "
                    "-format '%[fx:int(w*h*mean+0.5)]' info:")
                .c_str());
        return red > 5;
    });
    EXPECT_GT(red, 5) << "the refused entry shows red text";

    // Enabling is the single change made to the button, so the plain picture that must now appear
    // is due to the state alone.
    right->Enable(true);
    Pump(300);
    CBitmap enabledShot;
    gui_harness::WaitUntil([&] {
        enabledShot = Shot("enabled.png");
        return !enabledShot.IsNull() && matches(enabledShot, right, expected(false)) == 0;
    });
    EXPECT_EQ(matches(enabledShot, right, expected(false)), 0);
}


// ---- The colour button and its popup ----

constexpr int kTextColour = 45136;
// The template test carries this same number in the name "colour_45133" and looks the button up by
// it, so the two must stay equal.
constexpr int kBackColour = 45133;

// A page that keeps one colour and tells which of the button's events
// reached it, in order.
class ColourPage : public CPropertyPanel {
public:
    // Binds one recorder to each of five event types under a number that the tests compare. The
    // capture copies code because the handlers run long after the loop variable is gone.
    explicit ColourPage(wxWindow* parent) : CPropertyPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(300, 200)) {
        for (auto [type, code] : {std::pair{VEXO_EVT_COLOUR_PREVIEW, 2025}, {VEXO_EVT_COLOUR_DROPDOWN, 2026},
                                  {VEXO_EVT_COLOUR_CLOSEUP, 2027}, {VEXO_EVT_COLOUR_ACCEPTED, 2028},
                                  {VEXO_EVT_COLOUR_CANCELLED, 2029}})
            Bind(type, [this, code = code](wxCommandEvent& e) {
                // Stores the colour and the event's integer, which the tests expect to be the id
                // of the button that sent it.
                events.push_back({code, ColourOfEvent(e), e.GetInt()});
            });
    }
    struct Event {
        int code;
        COLORREF colour;
        int controlId;
        // Lets gtest compare single events and whole vectors of them; the stream operator below
        // makes a mismatch readable in the output.
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    // Red is in the popup's table, at cell 16, so the first test finds that cell marked as chosen.
    COLORREF colour = RGB(255, 0, 0);
    int reads = 0;

protected:
    void DoDataExchange(PropertyExchange& dx) override {
        // Counts the reading direction alone, unlike the counter in TestPage. Writing the colour
        // to the button therefore does not disturb the check that Enter causes exactly one read.
        if (dx.IsSaving()) ++reads;
        DDX_ColourButton(dx, kTextColour, colour);
    }
};

std::ostream& operator<<(std::ostream& o, const ColourPage::Event& e) {
    // Switches back to decimal after the colour, so the id prints in decimal and the stream is not
    // left in hex for what gtest prints next.
    return o << "{" << e.code << ", " << std::hex << e.colour << std::dec << ", " << e.controlId << "}";
}

class ColourGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::WatchGtkComplaints();
        SetUiResourceResolver(DesktopResourcePath);
        ui::LoadXrcTemplates();
        // Stands in for the colour dialog, so no modal window blocks the test. It records the
        // colour it was offered before it answers, so a cancelled dialog can be checked too;
        // without an answer it returns false and leaves chosen alone.
        previousHook = SetColourDialogHook([this](wxWindow*, COLORREF initial, COLORREF& chosen) {
            dialogInitial = initial;
            if (!dialogAnswer) return false;
            chosen = *dialogAnswer;
            return true;
        });
    }
    // Kept apart from SetUp so that a test can choose where the frame appears, as the one near the
    // bottom of the screen does. The page's colour is written to the button last, once both are
    // shown.
    void Open(wxPoint at = wxPoint(20, 20)) {
        frame = new wxFrame(nullptr, wxID_ANY, "colours", at, wxSize(320, 220));
        page = new ColourPage(frame);
        button = new CVexoColorButton(page, kTextColour, wxPoint(10, 10), wxSize(60, 22));
        frame->Show();
        frame->Raise();
        Pump(400);
        page->UpdateData(false);
        Pump(100);
    }
    void TearDown() override {
        // The hook captures this fixture, so the former one has to be back before the fixture
        // ends. The frame is tested for null because a test can stop before it calls Open.
        SetColourDialogHook(previousHook);
        if (frame) frame->Destroy();
        Pump(200);
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings";
    }
    wxPoint Centre(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }
    void MoveTo(wxPoint screen) {
        sim.MouseMove(screen);
        Pump(200);
    }
    void ClickButton() {
        MoveTo(Centre(button->GetScreenRect()));
        sim.MouseClick();
        Pump(300);
    }
    // Keys reach the button, which holds the focus while its popup is open.
    void Key(int key) {
        // Moves the pointer onto the button, away from the popup's cells, so that hovering does
        // not change the highlight the keys are moving.
        MoveTo(Centre(button->GetScreenRect()));
        sim.Char(key);
        Pump(300);
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& e : page->events) codes.push_back(e.code);
        return codes;
    }
    COLORREF ScreenPixel(const CBitmap& shot, wxPoint p) { return shot.GetPixel(p.x, p.y); }
    CBitmap Shot(const std::string& name) {
        const std::string dir = std::getenv("VEXO_GUI_TMP") ? std::getenv("VEXO_GUI_TMP") : "/tmp";
        const std::string file = dir + "/" + name;
        EXPECT_EQ(std::system(("import -window root " + file).c_str()), 0);
        return CBitmap::ReadPng(file);
    }

    wxFrame* frame = nullptr;
    ColourPage* page = nullptr;
    CVexoColorButton* button = nullptr;
    wxUIActionSimulator sim;
    ColourDialogHook previousHook;
    // Empty means the dialog is cancelled, a value means that colour is chosen. It has to be set
    // before the click on "More colors...", since the hook reads it at that moment.
    std::optional<COLORREF> dialogAnswer;
    COLORREF dialogInitial = 0;
};

// Follows one popup from opening to Escape. The events are checked in order: the drop-down, the
// preview while hovering, then the close-up followed by the cancellation, which carries the old
// red again. In between, the middles of several cells on the screen are compared with the colour
// table.
TEST_F(ColourGuiTest, AClickOpensThePopupHoveringPreviewsAndEscapeCancels) {
    Open();
    // The page's colour reached the button through ExchangeInt.
    EXPECT_EQ(button->GetColour(), RGB(255, 0, 0));
    EXPECT_EQ(page->GetControlColour(kTextColour), RGB(255, 0, 0));
    ClickButton();
    ASSERT_TRUE(button->IsPopupOpen());
    CColourPopup* popup = button->Popup();
    EXPECT_EQ(popup->ChosenCell(), 16);
    ASSERT_EQ(page->events.size(), 1u);
    EXPECT_EQ(page->events[0], (ColourPage::Event{2026, RGB(255, 0, 0), kTextColour}));
    // The popup opens below the button.
    EXPECT_EQ(popup->GetScreenRect().y, button->GetScreenRect().GetBottom() + 1);
    EXPECT_EQ(popup->GetScreenRect().x, button->GetScreenRect().x);

    // Hovering a cell previews its colour.
    MoveTo(Centre(popup->CellScreenRect(13)));
    EXPECT_EQ(popup->CurrentCell(), 13);
    // Looks at the last event and not at the count, since the pointer may cross other cells on its
    // way and preview those as well.
    ASSERT_GE(page->events.size(), 2u);
    EXPECT_EQ(page->events.back(), (ColourPage::Event{2025, RGB(0, 0, 255), kTextColour}));
    EXPECT_EQ(std::string(popup->GetToolTipText().utf8_str()), "Blue");

    // The open popup with its 40 colours, kept in the build tree; the cell
    // centres show the table's colours.
    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    fs::create_directories(shots);
    const std::string shot = (shots / "colour-popup.png").string();
    // The popup can reach beyond the frame, so the shot covers the rectangle around both. Its top
    // left corner is subtracted below to turn screen points into points of the image.
    const wxRect area = frame->GetScreenRect().Union(popup->GetScreenRect());
    const int cells[] = {0, 9, 16, 26, 31, 39};
    // Each cell's pixel on the screen and its table colour, as ImageMagick
    // names them; the screen is looked at until the popup's paint is on it.
    std::vector<std::pair<std::string, std::string>> shown;
    int taken = -1;
    gui_harness::WaitUntil([&] {
        shown.clear();
        taken = gui_harness::ShootScreen(shot, area);
        // The loop does not stop at the first mismatch. That way shown holds an entry for each
        // sampled cell, which the size check after the wait and the messages per cell rely on.
        bool all = taken == 0;
        for (int cell : cells) {
            const wxPoint c = Centre(popup->CellScreenRect(cell)) - area.GetTopLeft();
            const COLORREF want = PopupColours()[static_cast<size_t>(cell)].colour;
            const std::string pixel = Capture("convert " + shot + " -format '%[pixel:p{" + std::to_string(c.x) + "," +
                                              std::to_string(c.y) + "}]' info:");
            char expected[40];
            std::snprintf(expected, sizeof expected, "srgb(%d,%d,%d)", GetRValue(want), GetGValue(want),
                          GetBValue(want));
            // ImageMagick may print a colour by name or in another notation, so the wanted colour
            // goes through the same output format. The comparison is then between two texts
            // written by the same tool.
            const std::string named =
                Capture("convert xc:'" + std::string(expected) + "' -format '%[pixel:p{0,0}]' info:");
            shown.emplace_back(pixel, named);
            all = all && pixel == named;
        }
        return all;
    });
    ASSERT_EQ(taken, 0);
    ASSERT_EQ(shown.size(), std::size(cells));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].first, shown[i].second) << "cell " << cells[i];

    // Escape gives back the colour the button had.
    page->events.clear();
    // The button had been previewing blue from the hover. Escape must first close the popup and
    // then report the cancellation with the red from before.
    Key(WXK_ESCAPE);
    EXPECT_FALSE(button->IsPopupOpen());
    EXPECT_EQ(Codes(), (std::vector<int>{2027, 2029}));
    EXPECT_EQ(page->events.back().colour, RGB(255, 0, 0));
    EXPECT_EQ(button->GetColour(), RGB(255, 0, 0));
}

// Chooses a colour by keys alone. Enter on cell 1 has to close the popup, report the acceptance
// and send a final preview, in that order and with brown in each event, and the page has to read
// the button exactly once.
TEST_F(ColourGuiTest, EnterAcceptsTheHighlightedColourAndThePageReadsIt) {
    Open();
    ClickButton();
    ASSERT_TRUE(button->IsPopupOpen());
    // Right from nothing highlighted lands on "More colors..."; Down goes
    // to the first colour, Right once more to Brown.
    Key(WXK_RIGHT);
    EXPECT_EQ(button->Popup()->CurrentCell(), kCustomCell);
    Key(WXK_DOWN);
    Key(WXK_RIGHT);
    EXPECT_EQ(button->Popup()->CurrentCell(), 1);
    // Drops the drop-down event and the previews caused by the arrow keys, so the list below holds
    // what Enter sends and nothing earlier.
    page->events.clear();
    const int reads = page->reads;
    Key(WXK_RETURN);
    EXPECT_FALSE(button->IsPopupOpen());
    const COLORREF brown = RGB(165, 42, 0);
    EXPECT_EQ(page->events, (std::vector<ColourPage::Event>{{2027, brown, kTextColour},
                                                            {2028, brown, kTextColour},
                                                            {2025, brown, kTextColour}}));
    EXPECT_EQ(button->GetColour(), brown);
    EXPECT_EQ(page->reads, reads + 1);
    EXPECT_EQ(page->colour, brown);
}

TEST_F(ColourGuiTest, MoreColorsAsksTheColourDialogAndAClickOutsideCancels) {
    Open();
    // A colour missing from the table makes the popup mark its "More colors..." cell as the chosen
    // one, and it is the colour the dialog must be offered.
    page->colour = RGB(1, 2, 3);  // not in the table
    page->UpdateData(false);
    struct Case {
        std::optional<COLORREF> answer;
        int code;
        COLORREF colour;
    } cases[] = {
        {std::nullopt, 2029, RGB(1, 2, 3)},
        {RGB(10, 20, 30), 2028, RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        dialogAnswer = c.answer;
        ClickButton();
        ASSERT_TRUE(button->IsPopupOpen());
        // Fetched anew in each round, as the popup has been closed since the last one. Here it is
        // used before the click that closes it and not after.
        CColourPopup* popup = button->Popup();
        EXPECT_EQ(popup->ChosenCell(), kCustomCell);
        page->events.clear();
        // Hovering "More colors..." previews the initial colour.
        MoveTo(Centre(popup->CellScreenRect(kCustomCell)));
        ASSERT_EQ(page->events.size(), 1u);
        EXPECT_EQ(page->events[0], (ColourPage::Event{2025, RGB(1, 2, 3), kTextColour}));
        sim.MouseClick();
        Pump(300);
        EXPECT_FALSE(button->IsPopupOpen());
        EXPECT_EQ(dialogInitial, RGB(1, 2, 3));
        // At least three and not exactly three: an accepted colour can be followed by a further
        // preview, as the Enter test shows, while a cancelled dialog ends with the third event.
        ASSERT_GE(page->events.size(), 3u);
        EXPECT_EQ(page->events[1].code, 2027);
        EXPECT_EQ(page->events[2], (ColourPage::Event{c.code, c.colour, kTextColour}));
        EXPECT_EQ(button->GetColour(), c.colour);
        // The second round leaves the button at (10, 20, 30). Writing the old colour back gives
        // the next round, and the click outside below, the same starting point.
        page->colour = RGB(1, 2, 3);
        page->UpdateData(false);
    }
    // A click anywhere outside the open popup cancels.
    ClickButton();
    ASSERT_TRUE(button->IsPopupOpen());
    // Hovers a cell first, so the button is previewing another colour when the click outside comes
    // and the cancellation has something to undo.
    MoveTo(Centre(button->Popup()->CellScreenRect(26)));
    page->events.clear();
    MoveTo(frame->ClientToScreen(wxPoint(250, 150)));
    sim.MouseClick();
    Pump(300);
    EXPECT_FALSE(button->IsPopupOpen());
    EXPECT_EQ(Codes(), (std::vector<int>{2027, 2029}));
    EXPECT_EQ(button->GetColour(), RGB(1, 2, 3));
}

TEST_F(ColourGuiTest, NearTheScreensBottomThePopupOpensAbove) {
    const wxRect screen = wxDisplay(0u).GetClientArea();
    // Leaves 60 pixels for the frame above the bottom of the usable screen area, which is too
    // little for the popup to fit under the button.
    Open(wxPoint(40, screen.GetBottom() - 60));
    ClickButton();
    ASSERT_TRUE(button->IsPopupOpen());
    const wxRect popup = button->Popup()->GetScreenRect();
    // Mirror image of the usual place: the last row of the popup lies directly above the first row
    // of the button.
    EXPECT_EQ(popup.GetBottom() + 1, button->GetScreenRect().y);
    Key(WXK_ESCAPE);
    EXPECT_FALSE(button->IsPopupOpen());
}

TEST_F(ColourGuiTest, TheSwatchShowsTheColourWhiteForNoneAndNothingWhenDisabled) {
    Open();
    // The swatch's middle, left of the arrow.
    const wxPoint swatch = button->ClientToScreen(wxPoint(22, 11));
    struct Case {
        COLORREF colour;
        bool enabled;
        COLORREF shown;
    } cases[] = {
        {kAutomaticColour, true, RGB(255, 255, 255)},
        {RGB(0, 147, 0), true, RGB(0, 147, 0)},
        {RGB(0, 147, 0), false, SystemColour(kColourButtonFace)},
    };
    // Neighbouring rows expect different colours on the screen, so paint left over from the row
    // before cannot satisfy the wait. The last two rows differ in the enabled state alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        page->SetControlColour(kTextColour, c.colour);
        button->Enable(c.enabled);
        Pump(300);
        // (Looked at until the button's paint has reached the screen.)
        COLORREF pixel = 0;
        // The assignment inside the condition keeps the last pixel read, so if the wait runs out,
        // the check below reports the colour that was really there.
        gui_harness::WaitUntil([&] { return (pixel = ScreenPixel(Shot("swatch.png"), swatch)) == c.shown; });
        EXPECT_EQ(pixel, c.shown);
    }
    // The page reads back what the button holds.
    button->Enable(true);
    // Sets the button behind the page's back, so the page can have the value just through the
    // reading exchange that follows.
    button->SetColour(kAutomaticColour);
    page->UpdateData(true);
    EXPECT_EQ(page->colour, kAutomaticColour);
}

// Writes a small template to a file, loads it and expects a CVexoColorButton to come out, found by
// the number in its name. The page is the parent of the loaded panel, so the panel goes away with
// the frame.
TEST_F(ColourGuiTest, ATemplateNamesTheButtonByClass) {
    Open();
    const char* xrc = R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ColourTemplate">
    <object class="CVexoColorButton" name="colour_45133">
      <pos>10,40</pos>
      <size>60,22</size>
    </object>
  </object>
</resource>)";
    const std::string file = std::string(std::getenv("VEXO_GUI_TMP") ? std::getenv("VEXO_GUI_TMP") : "/tmp") +
                             "/colour_template.xrc";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(xrc, f);
    // Closing flushes the text to disk, which has to happen before the resource is loaded from the
    // same path.
    std::fclose(f);
    ASSERT_TRUE(wxXmlResource::Get()->Load(FromUtf8(file)));
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(page, "ColourTemplate");
    ASSERT_NE(panel, nullptr);
    auto* made = dynamic_cast<CVexoColorButton*>(FindChildByControlId(panel, kBackColour));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetColour(), kAutomaticColour);
    // The resource registry is shared by the whole process, so the template is taken out again and
    // later tests do not find it.
    wxXmlResource::Get()->Unload(FromUtf8(file));
}

// ---- The hyperlink label ----

class HyperlinkGuiTest : public ColourGuiTest {
protected:
    // Builds on the colour page just to have a frame to stand on. The third link has no text of
    // its own and is expected to show its target.
    void OpenLinks() {
        Open();
        link = new CHyperLink(page, 1001, "Visit the site", wxPoint(10, 60), wxSize(200, 30), wxALIGN_LEFT,
                              target);
        right = new CHyperLink(page, 1002, "right", wxPoint(10, 100), wxSize(200, 20), wxALIGN_RIGHT,
                               "http://example.org/");
        bare = new CHyperLink(page, 1003, "", wxPoint(10, 130), wxSize(200, 20), wxALIGN_LEFT,
                              "http://example.org/bare");
        Pump(300);
    }
    void ClickLink() {
        MoveTo(Centre(link->GetScreenRect()));
        // Checked before the click, so a failure to notice the pointer is reported apart from a
        // failure to open the target.
        EXPECT_TRUE(link->IsOver());
        sim.MouseClick();
        Pump(300);
        // Away from it again.
        MoveTo(frame->ClientToScreen(wxPoint(280, 180)));
        // A second short move outside the link gives the toolkit one more motion there before the
        // tests look at the hover state and the colour.
        MoveTo(frame->ClientToScreen(wxPoint(290, 185)));
    }

    // Spaces, quotes and a semicolon would be split or interpreted if the target went through a
    // shell command line. The tests expect it unchanged as a single element of argv.
    const std::string target = "/tmp/a page with \"quotes\"; rm -rf x.html";
    CHyperLink* link = nullptr;
    CHyperLink* right = nullptr;
    CHyperLink* bare = nullptr;
};

TEST_F(HyperlinkGuiTest, AClickOpensTheTargetAsOneArgumentAndTheLinkTurnsVisited) {
    ScriptedProcessRunner runner;
    ScriptedUiService ui;
    // The scripted runner records what would be started, so no browser opens. Both scripted
    // services are declared before the scope that refers to them.
    ServiceScope scope(&ui, nullptr, nullptr, nullptr, &runner);
    OpenLinks();
    // Fitted to their texts; the right-aligned one keeps its right edge.
    EXPECT_EQ(right->GetRect().GetRight() + 1, 210);
    EXPECT_LT(right->GetRect().width, 200);
    EXPECT_EQ(link->GetRect().x, 10);
    EXPECT_EQ(bare->Text(), "http://example.org/bare");
    EXPECT_EQ(std::string(link->GetToolTipText().utf8_str()), target);
    link->SetTooltipText("Our web site");
    EXPECT_EQ(std::string(link->GetToolTipText().utf8_str()), "Our web site");
    EXPECT_EQ(link->TextColour(), CHyperLink::kLinkColour);

    ClickLink();
    // One start and no message: when xdg-open succeeds, the second program is not tried.
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_EQ(runner.started[0].argv, (std::vector<std::string>{"xdg-open", target}));
    EXPECT_TRUE(link->IsVisited());
    EXPECT_FALSE(link->IsOver());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(link->TextColour(), CHyperLink::kVisitedColour);

    // The screenshot: the visited link, the plain ones in the link colour.
    const fs::path shots = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    fs::create_directories(shots);
    const std::string shot = (shots / "hyperlink.png").string();
    const wxRect r = frame->GetScreenRect();
    // Works on the file of the last shot, so ShootScreen has to run first. It masks one colour and
    // counts its pixels in the same way as the red text is counted in the picture test.
    auto count = [&](const char* colour) {
        return std::atoi(Capture("convert " + shot + " -fill black +opaque '" + colour +
                                 "' -fill white -opaque '" + colour + "' -format '%[fx:int(w*h*mean+0.5)]' info:")
                             .c_str());
    };
    // (Looked at until the links' paint has reached the screen.)
    int taken = -1, visited = 0, plain = 0;
    gui_harness::WaitUntil([&] {
        taken = gui_harness::ShootScreen(shot, r);
        visited = count("rgb(85,26,139)");
        plain = count("rgb(0,0,238)");
        return taken == 0 && visited > 20 && plain > 20;
    });
    ASSERT_EQ(taken, 0);
    EXPECT_GT(visited, 20) << "the visited link";
    EXPECT_GT(plain, 20) << "the links not visited";
}

// Runs the same link through three failures: xdg-open ending with code 2, neither program present,
// and xdg-open ending with code 4. In each round both programs are tried in turn with the same
// target, one message appears, and the link stays unvisited, which lets the next round reuse it.
TEST_F(HyperlinkGuiTest, EachFailureIsToldAndTheLinkStaysUnvisited) {
    struct Case {
        std::vector<std::string> missing;
        int exitCode;
        std::string text;
    } cases[] = {
        {{"x-www-browser"}, 2, "The specified file was not found."},
        {{"xdg-open", "x-www-browser"}, 0, "There is no application associated\nwith the given filename extension."},
        {{"x-www-browser"}, 4, "Unknown Error (4) occurred."},
    };
    ScriptedUiService ui;
    ServiceScope uiScope(&ui);
    OpenLinks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh runner for each case starts its record empty, so the count of two below covers
        // this click alone.
        ScriptedProcessRunner runner;
        runner.missingPrograms = c.missing;
        runner.exitCode = c.exitCode;
        // The inner scope replaces the runner and passes null for the user interface. The messages
        // are still expected in ui, which the outer scope installed.
        ServiceScope scope(nullptr, nullptr, nullptr, nullptr, &runner);
        ui.messages.clear();
        ClickLink();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], "Unable to open hyperlink:\n\n" + c.text);
        EXPECT_FALSE(link->IsVisited());
        // The attempt with xdg-open is recorded even when that program is listed as missing, so
        // the fallback is the second entry in all three cases.
        ASSERT_EQ(runner.started.size(), 2u);
        EXPECT_EQ(runner.started[1].argv, (std::vector<std::string>{"x-www-browser", target}));
    }
}

}  // namespace

// The fixtures create real windows, so control goes to the harness and not straight to gtest's own
// runner.
int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_controls"); }
