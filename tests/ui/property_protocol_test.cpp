/*
 * Checks the rules of a property bar with fakes in place of a real window: which control a
 * placeholder becomes, how a command reaches a part, and how scrolling, titles, group states and
 * width are worked out. In the command tests, DispatchCommand calls the recording part and the
 * fake bar. The bar's ExchangeAll then runs the part's exchange over the fake page, and the two
 * logs show the order of calls. The exchange flag is shared through the namespace, not held by a
 * bar, so each scope has to end before the next command is sent. The remaining tests mostly feed
 * tables of numbers to functions that need no bar.
 */
#include "ui/property_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/component.h"
#include "support/core/fake_property_page.h"

namespace pp = property_protocol;

namespace {

// The table sits on the edges of the id bands. Among marked ids, 40001, 41000 and 42000 give spin
// boxes, 41001 to 41999 are ranged at both ends, and 42001 and 44998 hold text numbers. Without
// the marker, 40011, 42000 and 44998 all become units boxes. The marker does not rescue 44999 or
// 45000, which stay as they are, and 46999 is a group box even when marked.
TEST(PropertyProtocolTest, PlaceholdersBecomeControlsByBandAndMarker) {
    struct Case {
        int id;
        bool marked;
        pp::Placeholder expected;
    };
    const Case cases[] = {
        {42000, true, pp::Placeholder::SpinBox},
        {42001, true, pp::Placeholder::TextNumBox},
        {44998, true, pp::Placeholder::TextNumBox},
        {41000, true, pp::Placeholder::SpinBox},
        {40001, true, pp::Placeholder::SpinBox},
        {41001, true, pp::Placeholder::RangedBox},
        {41999, true, pp::Placeholder::RangedBox},
        {40011, false, pp::Placeholder::UnitsBox},
        {42000, false, pp::Placeholder::UnitsBox},
        {44998, false, pp::Placeholder::UnitsBox},
        {44999, true, pp::Placeholder::Keep},
        {44999, false, pp::Placeholder::Keep},
        {45000, true, pp::Placeholder::Keep},
        {40000, false, pp::Placeholder::Keep},
        {45242, false, pp::Placeholder::Keep},
        {45011, false, pp::Placeholder::PanelButton},
        {45012, false, pp::Placeholder::PanelButton},
        {46000, false, pp::Placeholder::GroupBox},
        {46999, true, pp::Placeholder::GroupBox},
        {47000, false, pp::Placeholder::Keep},
        {152, false, pp::Placeholder::Title},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pp::ClassifyPlaceholder(c.id, c.marked), c.expected) << c.id << (c.marked ? " marked" : "");
    EXPECT_EQ(pp::PanelButtonBitmap(45011), 6001);
    EXPECT_EQ(pp::PanelButtonBitmap(45012), 6002);
    // A flip button has no panel picture, which agrees with 45242 being kept as it is in the table
    // above.
    EXPECT_EQ(pp::PanelButtonBitmap(45242), 0);
}

// A component that records what the bar asks of it, in order.
class RecordingPart : public CComponent {
public:
    std::vector<std::string> calls;
    // Starts at a value other than the 4.7 typed in the flip test, so a skipped read shows up.
    double value = 1.0;
    bool exchangeSawFlag = false;

    // The overrides here record and do not call the base class, so the strings reflect the
    // dispatcher's calls alone.
    void RotateByStep(int direction) override { calls.push_back("rotate " + std::to_string(direction)); }
    void FlipByAxis(int axis) override { calls.push_back("flip " + std::to_string(axis)); }
    void OnPropertyCommand(PropertyPageHost*, int id) override { calls.push_back("command " + std::to_string(id)); }
    void DoPropertyExchange(PropertyExchange& dx) override {
        // Sampled inside the exchange, because the flag is down again by the time the test can
        // look.
        exchangeSawFlag = pp::IsExchangeRunning();
        calls.push_back(dx.IsSaving() ? "read" : "write");
        dx.ExchangeDouble(40011, value);
    }
};

// The bar over a fake page; a command that a control sends while the part
// writes it is dispatched again, as a toolkit's change notification would.
class FakeBar : public pp::PropertyBarPage {
public:
    // Holds the part by plain pointer and the page by reference without owning them; both must
    // outlive the bar, so the tests declare the bar after them.
    FakeBar(CPart* part, FakePropertyPage& page) : part_(part), page_(page) {}
    std::vector<std::string> log;
    bool echoDuringExchange = false;
    int echoesDispatched = 0;

    PropertyPageHost* Page() override { return &page_; }
    // Sets the direction on the page first, since the part reads it back through IsSaving to tell
    // a read from a write.
    void ExchangeAll(bool save) override {
        page_.saving = save;
        pp::RunPartExchange(part_, page_);
        if (echoDuringExchange) {
            // Raises the flag for the echo itself, so the nested dispatch is sure to meet a
            // running exchange. If that dispatch were accepted, it would ask for another exchange
            // and come back here again.
            pp::ExchangeScope scope;
            if (pp::DispatchCommand(part_, *this, 40011)) ++echoesDispatched;
        }
    }
    void InvalidateControl(int id) override { log.push_back("invalidate " + std::to_string(id)); }
    void RefreshShownPart() override { log.push_back("refresh"); }

private:
    CPart* part_;
    FakePropertyPage& page_;
};

TEST(PropertyProtocolTest, FlipButtonTurnsThePartThenOneExchangeAndARefresh) {
    RecordingPart part;
    FakePropertyPage page;
    page.AddControl(40011);
    FakeBar bar(&part, page);
    page.Type(40011, "4.7");

    EXPECT_TRUE(pp::DispatchCommand(&part, bar, 45243));
    // The read has to come before the write: written first, the part's old 1.0 would replace the
    // typed 4.7 before it was stored.
    EXPECT_EQ(part.calls, (std::vector<std::string>{"flip 1", "command 45243", "read", "write"}));
    EXPECT_TRUE(part.exchangeSawFlag);
    EXPECT_FALSE(pp::IsExchangeRunning());
    EXPECT_DOUBLE_EQ(part.value, 4.7);
    EXPECT_EQ(page.text[40011], "4.7");
    EXPECT_EQ(bar.log, (std::vector<std::string>{"invalidate 45243", "refresh"}));
}

// The turn must be the first call and the general command the second, so a part handling the
// command is already turned.
TEST(PropertyProtocolTest, EachTurningButtonCallsItsOwnOperation) {
    const std::pair<int, const char*> cases[] = {
        {45011, "rotate 0"}, {45012, "rotate 1"}, {45242, "flip 0"}, {45243, "flip 1"}};
    for (const auto& [id, call] : cases) {
        RecordingPart part;
        FakePropertyPage page;
        FakeBar bar(&part, page);
        pp::DispatchCommand(&part, bar, id);
        ASSERT_FALSE(part.calls.empty());
        EXPECT_EQ(part.calls.front(), call) << id;
        EXPECT_EQ(part.calls[1], "command " + std::to_string(id));
    }
}

TEST(PropertyProtocolTest, CommandsDuringAnExchangeOrOutsideTheRangeAreDropped) {
    RecordingPart part;
    FakePropertyPage page;
    page.AddControl(40011);
    FakeBar bar(&part, page);
    bar.echoDuringExchange = true;
    EXPECT_TRUE(pp::DispatchCommand(&part, bar, 40011));
    EXPECT_EQ(bar.echoesDispatched, 0);
    // One read and one write show that the echoes sent after each direction started no further
    // exchange.
    EXPECT_EQ(part.calls, (std::vector<std::string>{"command 40011", "read", "write"}));

    RecordingPart other;
    FakeBar quiet(&other, page);
    EXPECT_FALSE(pp::DispatchCommand(&other, quiet, 39999));
    EXPECT_FALSE(pp::DispatchCommand(&other, quiet, 50001));
    EXPECT_FALSE(pp::DispatchCommand(nullptr, quiet, 40011));
    // Dropped commands leave both logs empty: neither the part nor the bar is called.
    EXPECT_TRUE(other.calls.empty());
    EXPECT_TRUE(quiet.log.empty());
}

TEST(PropertyProtocolTest, ExchangeFlagNestsAndClears) {
    EXPECT_FALSE(pp::IsExchangeRunning());
    {
        pp::ExchangeScope outer;
        {
            pp::ExchangeScope inner;
            EXPECT_TRUE(pp::IsExchangeRunning());
        }
        // Leaving the inner scope must not lower the flag while the outer one lives; a plain
        // boolean cleared by each destructor would fail here.
        EXPECT_TRUE(pp::IsExchangeRunning());
    }
    EXPECT_FALSE(pp::IsExchangeRunning());
}

// A line is a fiftieth of the template height and a page half the client height. PageDown from 100
// reaches 250 and is held to 200; from 20 it gives 170. Thumb requests take the given position,
// also clamped, while EndScroll ignores the given 7 and stays at 42.
TEST(PropertyProtocolTest, ScrollRequestsMoveByLineOrPageWithinTheLimit) {
    // Template 500 high: a line is 10; a client 300 high: a page is 150.
    struct Case {
        pp::ScrollCode code;
        int current;
        int given;
        int expected;
    };
    const int limit = 200;
    const Case cases[] = {
        {pp::ScrollCode::LineDown, 0, 0, 10},     {pp::ScrollCode::LineUp, 5, 0, 0},
        {pp::ScrollCode::PageDown, 100, 0, 200},  {pp::ScrollCode::PageUp, 100, 0, 0},
        {pp::ScrollCode::PageDown, 20, 0, 170},   {pp::ScrollCode::ThumbTrack, 0, 77, 77},
        {pp::ScrollCode::ThumbPosition, 0, 999, 200}, {pp::ScrollCode::Top, 150, 0, 0},
        {pp::ScrollCode::Bottom, 0, 0, 200},      {pp::ScrollCode::EndScroll, 42, 7, 42},
        {pp::ScrollCode::Other, 10, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pp::ScrollTo(c.code, c.current, c.given, 500, 300, limit), c.expected)
            << static_cast<int>(c.code) << " from " << c.current;
}

// The step is notches times lines times line height, added to the position and clamped: 500 + 3 *
// 72 = 716 stops at 600. The last case multiplies out to 2,400,000,000, more than a 32-bit int
// holds, so the product must not wrap before the clamp.
TEST(PropertyProtocolTest, WheelNotchesScrollLineStepsWithinTheLimit) {
    // Template 1200 high: a line is 24; three lines a notch are 72.
    struct Case {
        int current, notches, lines, limit, expected;
    };
    const Case cases[] = {
        {0, 1, 3, 600, 72},    {72, 2, 3, 600, 216},  {500, 3, 3, 600, 600},  // stops at the end, not before
        {600, -1, 3, 600, 528}, {30, -1, 3, 600, 0},  {0, 1, 0, 600, 24},     // no lines asked: one
        {0, 5, 3, 0, 0},       {0, 100000, 1000, 600, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pp::WheelScrollTo(c.current, c.notches, c.lines, 1200, c.limit), c.expected)
            << c.notches << " notches from " << c.current;
    // A template under 50 high still scrolls by a pixel a line.
    EXPECT_EQ(pp::WheelScrollTo(0, 1, 3, 30, 10), 3);
}

// A collapsed group keeps 22 of its height, so one of 122 gives up 100. Two of them bring 500 down
// to exactly 300, and content equal to the visible height needs no bar.
TEST(PropertyProtocolTest, CollapsedGroupsShrinkTheRangeUntilTheBarGoes) {
    // Everything expanded: 500 high in 300 visible overflows by 200.
    pp::ScrollRange r = pp::ComputeScrollRange(500, {}, 300, 0);
    EXPECT_EQ(r.contentHeight, 500);
    EXPECT_EQ(r.overflow, 200);
    EXPECT_TRUE(r.showBar);
    // One group 122 high collapsed gives up 100; a position beyond the new
    // overflow comes back to it.
    r = pp::ComputeScrollRange(500, {122}, 300, 180);
    EXPECT_EQ(r.contentHeight, 400);
    EXPECT_EQ(r.overflow, 100);
    EXPECT_EQ(r.position, 100);
    // Two collapsed: it all fits, the bar goes and the content is back at 0.
    r = pp::ComputeScrollRange(500, {122, 122}, 300, 100);
    EXPECT_EQ(r.contentHeight, 300);
    EXPECT_EQ(r.overflow, 0);
    EXPECT_EQ(r.position, 0);
    EXPECT_FALSE(r.showBar);
    // A position within the overflow stays.
    EXPECT_EQ(pp::ComputeScrollRange(500, {}, 300, 50).position, 50);
}

// A title that fits is unchanged. Otherwise it keeps two characters fewer than fit and gains three
// dots: with 7 fitting, "Resistor" keeps 5. Below 3 only the dots remain. Counting is by
// character, not byte, so the three-byte signs in the last case are kept or dropped whole.
TEST(PropertyProtocolTest, LongTitlesAreCutOnCharacterBoundaries) {
    struct Case {
        const char* name;
        int fitting;
        const char* expected;
    };
    const Case cases[] = {
        {"Resistor", 8, "Resistor"},
        {"Resistor", 20, "Resistor"},
        {"Resistor", 7, "Resis..."},
        {"Resistor", 2, "..."},
        {"Resistor", 1, "..."},
        {"Resistor", 0, "..."},
        {"", 0, ""},
        // Two-byte characters are never split.
        {"\xC3\x9C" "ber\xC3\xA4" "nderung", 5, "\xC3\x9C" "be..."},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 3, "\xE2\x82\xAC..."},
    };
    for (const Case& c : cases) EXPECT_EQ(pp::CutTitle(c.name, c.fitting), c.expected) << c.name << " " << c.fitting;
    // The literal is split after the escape because b and e are hex digits and would otherwise be
    // read as part of it.
    EXPECT_EQ(pp::CountCharacters("\xC3\x9C" "ber"), 4);
}

TEST(PropertyProtocolTest, GroupStatesComeBackButNeverOnTheMultiSelectionPage) {
    RecordingPart part;
    pp::SaveGroupStates(&part, 506, {{46001, 0}, {46002, 1}});
    EXPECT_EQ(pp::GroupStatesToRestore(&part, 506), (std::map<int, int>{{46001, 0}, {46002, 1}}));

    // The multi-selection page neither stores nor restores.
    pp::SaveGroupStates(&part, 542, {{46001, 1}});
    EXPECT_EQ(pp::GroupStatesToRestore(&part, 506), (std::map<int, int>{{46001, 0}, {46002, 1}}));
    EXPECT_TRUE(pp::GroupStatesToRestore(&part, 542).empty());

    // Entries that are no group boxes are left out.
    part.CopyMapFrom({{40011, 0}, {46003, 0}});
    // Asking under page 507 still finds the part's map, and 40011 is filtered out on the way back
    // although the part stores it.
    EXPECT_EQ(pp::GroupStatesToRestore(&part, 507), (std::map<int, int>{{46003, 0}}));
    EXPECT_TRUE(pp::GroupStatesToRestore(nullptr, 506).empty());
}

TEST(PropertyProtocolTest, BarIsNeverNarrowerThanFiftyPixels) {
    EXPECT_EQ(pp::ClampBarWidth(10), 50);
    EXPECT_EQ(pp::ClampBarWidth(50), 50);
    EXPECT_EQ(pp::ClampBarWidth(240), 240);
}

}  // namespace
