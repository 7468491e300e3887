// One rule for a value the user types into a field: the number boxes of
// property pages and dialogs, and the in-place editor of a value label on
// the design sheet.
//
//   - A change of the text takes nothing: the text is only checked, and
//     while it is incomplete or would be refused it shows red.
//   - Enter or a spin click takes the text; a refused text stays, in red,
//     and nothing changes.
//   - Tab or the focus leaving takes the text; a refused text is dropped
//     and the value from before the edit shows again.
//   - Escape puts back the text from before the edit and takes nothing.
//
// "Refused" is what the field's owner would not take as it stands: a value
// label refuses an incomplete quantity and one it would clamp or reject; a
// number box refuses what is no number ("", "-", "1e") and leaves a number
// to its part, which may clamp it (and marks the box red while it is typed).
#pragma once

#include <string>
#include <string_view>

enum class EntryEvent { Changed, Enter, Spin, Tab, FocusLost, Escape };

struct EntryStep {
    bool take = false;     // hand the text to the owner now
    bool red = false;      // show the text in red
    bool restore = false;  // show the text from before the edit again
};

// What a field does for the event, given whether its text is refused.
EntryStep DecideEntry(EntryEvent event, bool refused);

// The state of one field's edit: the text it showed before the user began
// typing, and whether a typed text waits to be taken.
class TypedEntry {
public:
    // The edit starts over the text shown now (the field took the focus,
    // the editor opened, or the last text was taken or put back).
    void Begin(std::string shown, bool shownRed = false);
    // The step for the event; after a take or a restore the edit starts
    // again from `text` or from the text before.
    EntryStep On(EntryEvent event, std::string_view text, bool refused);
    // A typed text has not been taken or put back yet.
    bool IsTyping() const { return typing_; }
    const std::string& Before() const { return before_; }
    bool BeforeWasRed() const { return beforeRed_; }

private:
    std::string before_;
    bool beforeRed_ = false;
    bool typing_ = false;
};

// True when the whole text (blanks around it aside) is one finite decimal
// number: "0.47", "-5", "1e99", ".5"; false for "", "-", "1e", "abc",
// "1e999" and for hexadecimal or "inf".
bool IsCompleteNumberText(std::string_view text);
