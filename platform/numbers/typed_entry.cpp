/*
 * Decides what a text field does on each edit event and whether a typed text is a complete number.
 * DecideEntry is a plain table without memory; TypedEntry::On consults it and adds the memory of
 * whether anything was typed. Begin must supply the text to fall back on before the first change.
 */
#include "platform/numbers/typed_entry.h"

#include <cctype>
#include <cmath>

#include "platform/numbers/number_text.h"

EntryStep DecideEntry(EntryEvent event, bool refused) {
    switch (event) {
        case EntryEvent::Changed: return {false, refused, false};
        case EntryEvent::Enter:
        case EntryEvent::Spin: return refused ? EntryStep{false, true, false} : EntryStep{true, false, false};
        case EntryEvent::Tab:
        case EntryEvent::FocusLost: return refused ? EntryStep{false, false, true} : EntryStep{true, false, false};
        case EntryEvent::Escape: return {false, false, true};
    }
    return {};
}

void TypedEntry::Begin(std::string shown, bool shownRed) {
    before_ = std::move(shown);
    beforeRed_ = shownRed;
    typing_ = false;
}

EntryStep TypedEntry::On(EntryEvent event, std::string_view text, bool refused) {
    // Leaving a field that was not typed in takes nothing and restores
    // nothing: its value is the owner's already.
    if (!typing_ && event != EntryEvent::Changed && event != EntryEvent::Spin && event != EntryEvent::Enter)
        return {};
    const EntryStep step = DecideEntry(event, refused);
    if (event == EntryEvent::Changed) typing_ = true;
    // A taken text becomes the new fallback, not red. A restore only ends the typing and leaves
    // before_ in place for the owner to show.
    if (step.take) Begin(std::string(text));
    else if (step.restore) typing_ = false;
    return step;
}

bool IsCompleteNumberText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    const std::string_view t = text.substr(b, e - b);
    if (t.empty()) return false;
    // Decimal digits, one point, one exponent: no hexadecimal, no "inf".
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    size_t used = 0;
    const double v = ParseLeadingNumber(t, &used);
    // The character test alone lets "1-2" and "1e" through; the number must also use up the whole
    // text. "1e999" fails as infinite.
    return used == t.size() && std::isfinite(v);
}
