// The player's side of text fields: the built-in font movie, the focused
// field and its caret, typing into it with the "_changed" frames of its
// variable, the clipboard, and the selection kept while a frame rebuilds.
#include <algorithm>

#include "platform/services.h"
#include "platform/text_encoding.h"
#include "swf/font_movie.h"
#include "swf/player.h"

namespace swf {

namespace {

// Each character of a UTF-8 text that has a Windows-1252 form, as its code.
template <class F>
void ForEachCp1252(std::string_view utf8, F f) {
    // The lead byte gives the length of each character: C3 A9 is taken as two bytes and passed on
    // as the single code E9. A stray continuation byte counts as one byte, so the walk goes on
    // after it.
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) {
            len = 4;
        } else if (lead >= 0xE0) {
            len = 3;
        } else if (lead >= 0xC0) {
            len = 2;
        }
        // A sequence cut off by the end of the text is shortened to what is there. At least one
        // byte is taken, so the loop ends for malformed input too.
        const std::string_view one(utf8.data() + i, std::min(len, utf8.size() - i));
        i += one.size();
        int lost = 0;
        const std::string b = Utf8ToCp1252(one, &lost);
        // A character without a Windows-1252 form is skipped and the walk continues; only a false
        // from the callback stops it early.
        if (lost == 0 && b.size() == 1 && !f(static_cast<unsigned char>(b[0]))) return;
    }
}

}  // namespace

bool SPlayer::LoadFontMovie() {
    // The state is 0 before the first attempt, 1 when the fonts are usable and 2 after a failure.
    // Either result is remembered, so the movie is inflated at most once.
    if (fontState_ != 0) return fontState_ == 1;
    std::vector<uint8_t> bytes;
    if (InflateFontMovie(bytes) < 1) {
        fontState_ = 2;
        return false;
    }
    // Read without placing anything: only its fonts are used.
    fontMovie_ = std::make_unique<Timeline>(nullptr, kFontMovieLevel);
    fontMovie_->AddData(bytes.data(), bytes.size());
    fontMovie_->SeekFrame(0, false);
    fontState_ = fontMovie_->Error() == 0 && fontMovie_->HeaderRead() ? 1 : 2;
    if (fontState_ == 2) fontMovie_.reset();
    return fontState_ == 1;
}

// Splits at the last colon: "/clip:score" gives the name "score" and looks up the sprite "/clip"
// from the given timeline. Without a colon the variable belongs to that timeline, or to the root
// when it is null. The result can be null, so callers check it.
Timeline* SPlayer::VariableOwner(Timeline* from, std::string_view path, std::string& name) {
    const size_t colon = path.rfind(':');
    if (colon == std::string_view::npos) {
        name.assign(path);
        return from ? from : root_.get();
    }
    name.assign(path.substr(colon + 1));
    return ResolveSprite(from, path.substr(0, colon));
}

bool SPlayer::IsFocusableField(DisplayObject* o) const {
    EditText* e = DisplayList::FieldOf(o);
    return e && !(e->Flags() & kEditReadOnly);
}

void SPlayer::SetFieldFocus(DisplayObject* o) {
    if (focusField_ && focusField_ != o) {
        // The old field is collapsed before focusField_ changes, because FocusedEditText would no
        // longer return it afterwards.
        if (EditText* old = FocusedEditText()) old->Collapse();
        display_.Changed(focusField_);
    }
    focusField_ = o;
    caretOn_ = o != nullptr;
    if (o) display_.Changed(o);
    // Done last, so that the saved state describes the new field, or is cleared when the focus was
    // removed.
    SaveFieldState();
}

// Remembers the selection by variable name and depth rather than by object, so that FieldPlaced
// can find the field again when a rebuilt frame puts a new object in its place. Code that changes
// the selection calls this afterwards, or the restored selection would be out of date.
void SPlayer::SaveFieldState() {
    EditText* e = FocusedEditText();
    if (!e) {
        fieldState_.Clear();
        return;
    }
    fieldState_.variable = e->Variable();
    fieldState_.depth = focusField_->depth;
    fieldState_.anchor = e->Anchor();
    fieldState_.caret = e->Caret();
    fieldState_.selecting = e->Selecting();
}

void SPlayer::FieldPlaced(DisplayObject* object, EditText& field) {
    // A field without a variable cannot be recognised again, so its selection is not restored.
    if (fieldState_.depth < 0 || fieldState_.variable.empty()) return;
    if (object->depth != fieldState_.depth || field.Variable() != fieldState_.variable) return;
    field.SetSelection(fieldState_.anchor, fieldState_.caret);
    field.SetSelecting(fieldState_.selecting);
    // Set directly: SetFieldFocus would first reach for the previously focused object and collapse
    // its selection.
    focusField_ = object;
    caretOn_ = true;
}

void SPlayer::BlinkCaret() {
    caretOn_ = !caretOn_;
    if (focusField_) {
        display_.Changed(focusField_);
        UpdateScreen();
    }
}

std::array<int, 5> SPlayer::GetEditMenuState() const {
    const EditText* e = FocusedEditText();
    const int f = e ? e->GetEditFlags() : 0;
    // Reorders the edit flags for the menu: flags 6, that is 2 and 4, give {0, 1, 0, 1, 0}.
    // Without a focused field all five are 0.
    return {(f & 16) ? 1 : 0, (f & 2) ? 1 : 0, (f & 1) ? 1 : 0, (f & 4) ? 1 : 0, (f & 8) ? 1 : 0};
}

std::u16string SPlayer::ClipboardText() {
    Clipboard* clipboard = GetServices().clipboard;
    if (!clipboard) return {};
    std::u16string out;
    // Line feeds go: a carriage return and line feed read as the return.
    ForEachCp1252(clipboard->Text(), [&](int c) {
        if (c != '\n') out.push_back(static_cast<char16_t>(c));
        // Returning false ends the walk as soon as the text reaches the longest length a field may
        // have, however much the clipboard holds.
        return out.size() < kMaxFieldLength;
    });
    return out;
}

void SPlayer::SetClipboardText(const std::u16string& text) {
    Clipboard* clipboard = GetServices().clipboard;
    // An empty selection leaves the clipboard's contents as they are.
    if (!clipboard || text.empty()) return;
    std::string bytes;
    for (char16_t c : text) {
        if (c < 256) bytes.push_back(static_cast<char>(c));
    }
    clipboard->SetText(Cp1252ToUtf8(bytes));
}

// Returns true whenever a field has the focus, even if the key changed nothing in it. HandleKey
// calls it last, after buttons and focus movement have declined the key.
bool SPlayer::FieldKey(int key, int modifiers) {
    EditText* e = FocusedEditText();
    if (!e) return false;
    DisplayObject* field = focusField_;
    e->HandleKey(key, modifiers);
    SaveFieldState();
    display_.Changed(field);
    if (!e->Variable().empty()) {
        std::string name;
        Timeline* owner = VariableOwner(field->timeline, e->Variable(), name);
        const std::string text = e->GetText();
        const std::string* value = owner ? owner->GetVariable(name) : nullptr;
        // Only a real change is written, so moving the caret does not call the "_changed" frame. A
        // variable not yet set counts as empty text and is created once there is something to
        // store.
        if (owner && ((value && *value != text) || (!value && !text.empty()))) {
            owner->SetVariable(name, text, false);
            // A frame labelled after the variable hears of the change.
            Timeline* target = nullptr;
            int frame = 0;
            // A field bound to "score" looks for a frame labelled "score_changed", resolved from
            // the timeline that holds the field.
            if (ResolveFrame(field->timeline, e->Variable() + "_changed", target, frame)) CallFrame(target, frame);
        }
    }
    UpdateScreen();
    return true;
}

// Characters go through HandleKey, not straight to the field, so a button listening for the
// character takes it first, and a space can press the focused button.
void SPlayer::TypeText(std::string_view utf8) {
    ForEachCp1252(utf8, [&](int c) {
        // Backspace, tab and return arrive as keys.
        if (c != 8 && c != 9 && c != 13) HandleKey(c, 0);
        return true;
    });
}

}  // namespace swf
