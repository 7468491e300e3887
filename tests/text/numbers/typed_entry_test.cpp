// The one rule for typed values: a change is only checked; Enter or a
// spin click takes an accepted text and leaves a refused one in red; Tab or
// the focus leaving takes an accepted text and drops a refused one; Escape
// puts back the text from before the edit.
#include "platform/numbers/typed_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TypedEntryTest, EachEventTakesChecksOrRestoresByTheRule) {
    struct Step {
        EntryEvent event;
        const char* text;
        bool refused;
        bool take, red, restore;
        bool typingAfter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"typing takes nothing; Enter takes",
         {{EntryEvent::Changed, "0", false, false, false, false, true},
          {EntryEvent::Changed, "0.", false, false, false, false, true},
          {EntryEvent::Changed, "0.47", false, false, false, false, true},
          {EntryEvent::Enter, "0.47", false, true, false, false, false}}},
        {"Tab takes", {{EntryEvent::Changed, "33", false, false, false, false, true},
                       {EntryEvent::Tab, "33", false, true, false, false, false}}},
        {"the focus leaving takes", {{EntryEvent::Changed, "33", false, false, false, false, true},
                                     {EntryEvent::FocusLost, "33", false, true, false, false, false}}},
        {"a refused text is red while typed and stays on Enter",
         {{EntryEvent::Changed, "-5", true, false, true, false, true},
          {EntryEvent::Enter, "-5", true, false, true, false, true},
          {EntryEvent::Changed, "5", false, false, false, false, true},
          {EntryEvent::Enter, "5", false, true, false, false, false}}},
        {"a refused text is dropped when the focus leaves",
         {{EntryEvent::Changed, "abc", true, false, true, false, true},
          {EntryEvent::FocusLost, "abc", true, false, false, true, false}}},
        {"Escape puts the text back", {{EntryEvent::Changed, "1022", false, false, false, false, true},
                                      {EntryEvent::Escape, "1022", false, false, false, true, false}}},
        {"a spin click takes at once", {{EntryEvent::Spin, "11", false, true, false, false, false}}},
        {"leaving an untouched field does nothing", {{EntryEvent::FocusLost, "10", false, false, false, false, false},
                                                     {EntryEvent::Escape, "10", false, false, false, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypedEntry entry;
        entry.Begin("10");
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            const EntryStep step = entry.On(s.event, s.text, s.refused);
            EXPECT_EQ(step.take, s.take);
            EXPECT_EQ(step.red, s.red);
            EXPECT_EQ(step.restore, s.restore);
            EXPECT_EQ(entry.IsTyping(), s.typingAfter);
        }
        // What Escape or a drop puts back is the text before the edit, or
        // the text taken last.
        EXPECT_EQ(entry.Before(), c.steps.back().take ? std::string(c.steps.back().text) : std::string("10"));
    }
}

TEST(TypedEntryTest, ACompleteNumberIsTheWholeText) {
    const struct {
        const char* text;
        bool complete;
    } cases[] = {
        {"0.47", true}, {" 33 ", true}, {"-5", true},  {"1e99", true}, {".5", true},   {"2.5e-3", true},
        {"", false},    {"-", false},   {"1e", false}, {"abc", false}, {"1e999", false}, {"0x10", false},
        {"inf", false}, {"1.2.3", false}, {"12k", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsCompleteNumberText(c.text), c.complete) << c.text;
}

}  // namespace
