// Edit text fields: the live text of a DefineEditText character, bound to
// a movie variable, laid out in lines with an embedded font or a device font
// of the built-in font movie, drawn with selection and caret, scrolled, and
// edited from the keyboard, the clipboard and the mouse.
//
// The text holds Windows-1252 codes in 16-bit units (wide codes of embedded
// fonts stay as they are); UTF-8 is converted at the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "swf/display_port.h"
#include "swf/geometry.h"

namespace swf {

struct EdgeTarget;
class Timeline;
class EditText;

// Player key codes.
enum PlayerKey : int {
    kKeyLeft = 1, kKeyRight = 2, kKeyHome = 3, kKeyEnd = 4, kKeyInsert = 5, kKeyDelete = 6, kKeyClear = 7,
    kKeyBackspace = 8, kKeyCut = 9, kKeyCopy = 10, kKeyPaste = 11, kKeySelectAll = 12, kKeyEnter = 13,
    kKeyUp = 14, kKeyDown = 15, kKeyPageUp = 16, kKeyPageDown = 17, kKeyTab = 18, kKeyEscape = 19,
};
constexpr int kModShift = 1;
constexpr int kModControl = 2;

// Field flags: the record's first byte low, its second byte high.
enum EditFlags : uint16_t {
    kEditHasFont = 0x01, kEditHasMaxLength = 0x02, kEditHasColor = 0x04, kEditReadOnly = 0x08,
    kEditPassword = 0x10, kEditMultiline = 0x20, kEditWordWrap = 0x40, kEditHasText = 0x80,
    kEditUseOutlines = 0x100, kEditBorder = 0x800, kEditNoSelect = 0x1000, kEditHasLayout = 0x2000,
};

// The most characters a field holds.
constexpr size_t kMaxFieldLength = 65535;

// What a field needs of its player.
class EditTextHost {
public:
    virtual ~EditTextHost() = default;
    // The built-in font movie (loaded on first use); null when it failed.
    virtual Timeline* FontMovie() = 0;
    // The timeline and name a variable path names from a timeline; null
    // when the path names nothing.
    virtual Timeline* VariableOwner(Timeline* from, std::string_view path, std::string& name) = 0;
    virtual bool IsFocusedField(const DisplayObject* object) const = 0;
    virtual bool CaretShown() const = 0;
    // Windows-1252 text of the clipboard (line feeds removed) and to it.
    virtual std::u16string ClipboardText() = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;
    virtual uint64_t Milliseconds() = 0;
    // A field placed again takes back the selection the player kept.
    virtual void FieldPlaced(DisplayObject* object, EditText& field) = 0;
};

// Kept by the player while a frame is rebuilt.
struct EditTextState {
    std::string variable;
    int depth = -1;
    int anchor = 0;
    int caret = 0;
    bool selecting = false;
    void Clear() { *this = EditTextState{}; }
};

// Insert (true, at start) or overwrite; key 5 toggles it for every field.
bool& EditTextInsertMode();

class EditText {
public:
    EditText(DisplayObject* object, Character* character, EditTextHost* host);
    // Reads the record; the text starts empty.
    void Init();
    // The text from the bound variable, or the initial text (stored as the
    // variable when the path resolved).
    void UpdateFromVariable();

    // Layout and drawing under a matrix to device units.
    bool Layout();
    void Draw(EdgeTarget& target, const Matrix& m, const ColorTransform& cx);
    bool HandleKey(int key, int modifiers);
    // A mouse press, move or release at a point in pixels through the
    // field's full matrix (pixels); false when it did nothing.
    bool MouseSelect(Point pixel, const Matrix& full, int phase);  // 0 press, 1 move, 2 release

    void SetText(std::string_view bytes);
    std::string GetText() const;
    void InsertText(std::u16string_view text);
    void DeleteSelection();
    void ScrollToCaret();
    int VisibleLines();
    int MaxScroll();
    int GetEditFlags() const;
    void SelectAll();
    void Collapse() { anchor_ = caret_; }

    uint16_t Flags() const { return flags_; }
    const std::string& Variable() const { return variable_; }
    const std::u16string& Text() const { return text_; }
    int Anchor() const { return anchor_; }
    int Caret() const { return caret_; }
    void SetSelection(int anchor, int caret);
    bool Selecting() const { return selecting_; }
    void SetSelecting(bool on) { selecting_ = on; }
    int Scroll() const { return vscroll_; }
    void SetScroll(int line);
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int LineHeight() const { return lineHeight_; }
    Character* Font() const { return font_; }
    int FontSize() const { return size_; }
    // The x (twips, field space) where each character of a line starts.
    int TextWidth(int line) const;
    bool Selectable() const { return !(flags_ & kEditNoSelect); }
    DisplayObject* Object() const { return object_; }

private:
    void SelectFont();
    int GlyphIndex(char16_t c) const;
    int Advance(int glyph) const;
    int LineOf(int index) const;
    int LineEnd(int line) const;
    int WordStart(int from) const;
    int WordEnd(int from) const;
    void Copy();
    void Paste();
    void MoveCaret(int to, bool keepAnchor);

    DisplayObject* object_;
    Character* character_;
    EditTextHost* host_;
    uint16_t flags_ = 0;
    uint16_t fontId_ = 0;
    int height_ = 240;
    uint32_t colour_ = 0xFF000000;
    int maxLength_ = 0;
    int align_ = 0;
    int leftMargin_ = 0, rightMargin_ = 0, indent_ = 0, leading_ = 0;
    std::string variable_;
    std::string initial_;

    std::u16string text_;
    int anchor_ = 0, caret_ = 0;
    bool afterWrap_ = false;
    bool laidOut_ = false;
    int vscroll_ = 0, hscroll_ = 0;
    std::vector<int> lines_;     // first character of each line
    std::vector<int> lineX_;     // x of each line's first character
    std::vector<int> widths_;    // advance of each character (twips)
    int ascentOffset_ = 0;
    int lineHeight_ = 1;
    int size_ = 240;

    // Font.
    Character* font_ = nullptr;
    bool wideCodes_ = false, wideOffsets_ = false;
    size_t offsetTable_ = 0, codeTable_ = 0, advanceTable_ = 0;
    int ascent_ = 0, descent_ = 0, fontLeading_ = 0;
    bool hasLayout_ = false;

    // Mouse.
    uint64_t lastPress_ = 0;
    Point lastPoint_{INT32_MIN, INT32_MIN};
    bool selecting_ = false;
};

}  // namespace swf
