/*
 * Holds the text of an edit field and turns it into lines, drawn shapes and edits. Init reads the
 * record, UpdateFromVariable fills text_, and Layout picks the font and rebuilds widths_, lines_
 * and lineX_. Drawing, scrolling, caret movement and mouse selection all work from those tables.
 * anchor_ and caret_ are character indexes into text_, and either may be the larger. A text change
 * does not rebuild the tables, so Layout has to run before they are used again, as HandleKey does
 * after an edit and Draw does first.
 */
#include "swf/edit_text.h"

#include <algorithm>

#include "swf/character.h"
#include "swf/edges.h"
#include "swf/fill_color.h"
#include "swf/timeline.h"

namespace swf {

// The reference to one shared static lets HandleKey flip the mode in place for all fields at once.
bool& EditTextInsertMode() {
    static bool insert = true;
    return insert;
}

namespace {

// Folds only A to Z, so bytes above 127 must match exactly and the locale plays no part.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Decides word limits for control+arrow, control+Delete and the double press. Layout is narrower
// and wraps only after a space or a hyphen.
bool IsSeparator(char16_t c) { return c == u' ' || c == u'-' || c == 13 || c == 10; }

// A device font's first id in the built-in font movie.
int DeviceFontBase(std::string_view name) {
    // SelectFont adds 2 for bold and 4 for italic to this base, so bold italic _sans becomes 9 + 2
    // + 4 = 15. Names not listed here share base 1.
    if (EqualNoCase(name, "_sans")) return 9;
    if (EqualNoCase(name, "_typewriter")) return 17;
    return 1;
}

}  // namespace

EditText::EditText(DisplayObject* object, Character* character, EditTextHost* host)
    : object_(object), character_(character), host_(host) {}

// The optional parts follow each other in a fixed order and are present only when their flag is
// set. Reading one out of turn would shift everything after it.
void EditText::Init() {
    const Character& c = *character_;
    if (!c.Bytes()) return;
    TagReader r = c.Reader();
    const uint8_t first = r.GetByte();
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // two sides of | are evaluated.
    flags_ = static_cast<uint16_t>(first | r.GetByte() << 8);
    if (flags_ & kEditHasFont) {
        fontId_ = r.GetWord();
        height_ = r.GetWord();
    }
    if (flags_ & kEditHasColor) colour_ = r.ReadRGBA();
    if (flags_ & kEditHasMaxLength) maxLength_ = r.GetWord();
    if (flags_ & kEditHasLayout) {
        align_ = r.GetByte();
        leftMargin_ = r.GetWord();
        rightMargin_ = r.GetWord();
        indent_ = r.GetWord();
        // Leading is the one signed value here, so a field can pull its lines closer together.
        leading_ = r.GetSWord();
    }
    variable_ = r.ReadStringCopy();
    if (flags_ & kEditHasText) initial_ = r.ReadStringCopy();
    // After an overrun the name may be cut short, so the field is left unbound rather than bound
    // to a wrong variable.
    if (r.Overrun()) variable_.clear();
    text_.clear();
    anchor_ = caret_ = vscroll_ = hscroll_ = 0;
    laidOut_ = false;
}

void EditText::UpdateFromVariable() {
    std::string name;
    // VariableOwner fills in name. A null owner means there is no binding, and the field then
    // shows its initial text.
    Timeline* owner = variable_.empty() || !host_ ? nullptr : host_->VariableOwner(object_->timeline, variable_, name);
    const std::string* value = owner ? owner->GetVariable(name) : nullptr;
    if (value) {
        SetText(*value);
    } else {
        SetText(initial_);
        // Seeds the variable only when the path resolved but held no value, so an existing value
        // is not overwritten.
        if (owner && !name.empty()) owner->SetVariable(name, initial_, true);
    }
    // Must come after the text is set, because a selection restored through SetSelection is
    // clamped to the current length.
    if (host_) host_->FieldPlaced(object_, *this);
}

// ---- text

void EditText::SetText(std::string_view bytes) {
    text_.clear();
    for (size_t i = 0; i < bytes.size() && text_.size() < kMaxFieldLength; ++i) {
        // The unsigned cast keeps byte 0xE9 as 233. A plain signed char would widen to 0xFFE9.
        text_.push_back(static_cast<unsigned char>(bytes[i]));
    }
    const int n = static_cast<int>(text_.size());
    anchor_ = std::min(anchor_, n);
    caret_ = std::min(caret_, n);
}

std::string EditText::GetText() const {
    std::string out;
    for (char16_t c : text_) {
        // A wide code goes out as two bytes, high byte first: 0x3042 gives 0x30, 0x42.
        if (c >= 256) out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

void EditText::SetSelection(int anchor, int caret) {
    const int n = static_cast<int>(text_.size());
    // Both ends are clamped on their own and keep their order, so a backward selection stays
    // backward.
    anchor_ = std::clamp(anchor, 0, n);
    caret_ = std::clamp(caret, 0, n);
}

void EditText::SelectAll() {
    // The anchor goes to the end and the caret to the start, so following the caret shows the
    // beginning of the text.
    anchor_ = static_cast<int>(text_.size());
    caret_ = 0;
    hscroll_ = 0;
}

void EditText::DeleteSelection() {
    // The range is half open. Anchor 5 and caret 2 erase characters 2, 3 and 4 and leave both ends
    // at 2.
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    if (a == b) return;
    text_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    anchor_ = caret_ = a;
}

// Filters the input by what the font can show, removes the selection, then inserts or overwrites
// up to the length limit. Typing, Enter and Paste all come through here.
void EditText::InsertText(std::u16string_view in) {
    std::u16string text;
    // GlyphIndex returns -1 without a font, which would drop every character except line breaks.
    if (!font_) SelectFont();
    for (char16_t c : in) {
        if (c == 13 || c == 10 || GlyphIndex(c) >= 0) {
            text.push_back(c);
            continue;
        }
        // A letter the font lacks may have its other case.
        char16_t other = c;
        if (c >= u'a' && c <= u'z') other = static_cast<char16_t>(c - 32);
        if (c >= u'A' && c <= u'Z') other = static_cast<char16_t>(c + 32);
        // A character with no glyph in either case is dropped without notice.
        if (other != c && GlyphIndex(other) >= 0) text.push_back(other);
    }
    // Deleting first lets the replaced characters count as free room below.
    DeleteSelection();
    // A maxLength_ of 0 means the field sets no limit of its own.
    const size_t cap = maxLength_ > 0 ? static_cast<size_t>(maxLength_) : kMaxFieldLength;
    if (EditTextInsertMode()) {
        // SetText does not apply maxLength_, so the text may already exceed the cap, and an
        // unsigned subtraction would wrap. Cap 10 with 8 characters leaves room 2, with 12
        // characters room 0.
        const size_t room = cap > text_.size() ? cap - text_.size() : 0;
        if (text.size() > room) text.resize(room);
        text_.insert(static_cast<size_t>(caret_), text);
    } else {
        // Overwriting replaces the character at the caret, line breaks included. Only appending at
        // the end uses up room, so a full field can still be overwritten.
        for (char16_t c : text) {
            if (static_cast<size_t>(caret_) < text_.size()) {
                text_[static_cast<size_t>(caret_)] = c;
            } else if (text_.size() < cap) {
                text_.push_back(c);
            } else {
                break;
            }
            ++caret_;
        }
        // The loop has already moved the caret, so this path returns before the insert path adds
        // the length again.
        anchor_ = caret_;
        return;
    }
    caret_ += static_cast<int>(text.size());
    anchor_ = caret_;
}

// ---- font

void EditText::SelectFont() {
    Timeline* movie = character_->owner;
    Character* own = fontId_ && movie ? movie->FindCharacter(fontId_) : nullptr;
    // An id that names something other than a font counts as no font at all.
    if (own && own->type != kCharFont) own = nullptr;
    font_ = nullptr;
    // Set afresh on each call, since the branch without any font below replaces it with 360.
    size_ = height_;
    std::string name;
    bool bold = false, italic = false;
    if (own && own->Bytes()) {
        // This font kind carries its name and style bits in its own record. The other kind takes
        // them from a separate info record, where bold and italic sit one bit higher.
        if (own->tagCode == kTagDefineFont2) {
            name.assign(reinterpret_cast<const char*>(own->Bytes()) + own->nameOffset, own->nameLength);
            bold = own->flags & 0x01;
            italic = own->flags & 0x02;
        } else if (own->infoData) {
            // This reader ends at infoEnd, so a wrong length byte cannot run into data beyond the
            // info record.
            TagReader r(own->Bytes(), own->infoData, own->infoEnd);
            const uint8_t length = r.GetByte();
            for (int i = 0; i < length && !r.Overrun(); ++i) name.push_back(static_cast<char>(r.GetByte()));
            const uint8_t f = r.GetByte();
            bold = f & 0x02;
            italic = f & 0x04;
        }
    }
    // Outlines of the movie's own font are used only when the field asks for them. Otherwise its
    // name and style merely choose a device font, so italic _typewriter gives 17 + 4 = 21.
    if (own && (flags_ & kEditUseOutlines)) {
        font_ = own;
    } else {
        Timeline* fonts = host_ ? host_->FontMovie() : nullptr;
        if (!own) name = "Times New Roman";
        if (fonts) font_ = fonts->FindCharacter(static_cast<uint16_t>(DeviceFontBase(name) + (bold ? 2 : 0) + (italic ? 4 : 0)));
    }
    // Cleared before the early returns, so Advance gives 0 instead of reading a table position
    // left from another font.
    hasLayout_ = false;
    if (!font_ || !font_->Bytes() || font_->tagCode != kTagDefineFont2) {
        // Without glyph tables nothing is drawn (size 360 when no font).
        if (!own && !font_) size_ = 360;
        font_ = font_ && font_->tagCode == kTagDefineFont2 ? font_ : nullptr;
        return;
    }
    const int n = font_->glyphCount;
    wideOffsets_ = font_->flags & 0x08;
    wideCodes_ = font_->flags & 0x04;
    offsetTable_ = font_->data;
    TagReader r = font_->Reader();
    // The offset of the code table is stored right after the n glyph offsets. With 100 glyphs and
    // narrow offsets it lies 200 bytes past offsetTable_, and its value counts from offsetTable_
    // too.
    r.SetPosition(offsetTable_ + static_cast<size_t>(n) * (wideOffsets_ ? 4 : 2));
    const uint32_t codeOffset = wideOffsets_ ? r.GetDWord() : r.GetWord();
    codeTable_ = offsetTable_ + codeOffset;
    // GlyphIndex reads the code table without checking bounds, so a table that does not fit in the
    // font data drops the font here.
    if (r.Overrun() || codeTable_ + static_cast<size_t>(n) * (wideCodes_ ? 2 : 1) > font_->dataEnd) {
        font_ = nullptr;
        return;
    }
    if (font_->flags & 0x80) {
        // Ascent, descent and leading follow the codes, then come two bytes of advance for each
        // glyph.
        r.SetPosition(codeTable_ + static_cast<size_t>(n) * (wideCodes_ ? 2 : 1));
        ascent_ = r.GetWord();
        descent_ = r.GetWord();
        fontLeading_ = r.GetSWord();
        advanceTable_ = r.Position();
        // Advance trusts this flag alone, so it is set only when the table for all n glyphs fits.
        hasLayout_ = !r.Overrun() && advanceTable_ + 2 * static_cast<size_t>(n) <= font_->dataEnd;
    }
}

// Binary search, which relies on the codes being in ascending order. The result indexes the offset
// and advance tables as well, and -1 means no glyph.
int EditText::GlyphIndex(char16_t c) const {
    if (!font_) return -1;
    const uint8_t* b = font_->Bytes();
    int lo = 0, hi = font_->glyphCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const size_t at = codeTable_ + static_cast<size_t>(mid) * (wideCodes_ ? 2 : 1);
        const int code = wideCodes_ ? (b[at] | b[at + 1] << 8) : b[at];
        if (code == c) return mid;
        if (code < c) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

// Font units are 1024 to the font size, so an advance of 512 at size 240 gives 512 * 240 / 1024 =
// 120 twips. A missing glyph or missing layout data takes no width.
int EditText::Advance(int glyph) const {
    if (glyph < 0 || !hasLayout_) return 0;
    const uint8_t* b = font_->Bytes();
    const size_t at = advanceTable_ + 2 * static_cast<size_t>(glyph);
    const int units = static_cast<int16_t>(static_cast<uint16_t>(b[at] | b[at + 1] << 8));
    return static_cast<int>(static_cast<int64_t>(units) * size_ / 1024);
}

// ---- layout

bool EditText::Layout() {
    // On failure the tables of the last successful layout stay as they were. A field without a
    // host goes on and can still use embedded outlines.
    if (host_ && !host_->FontMovie()) return false;
    SelectFont();
    const bool password = flags_ & kEditPassword;
    const int n = static_cast<int>(text_.size());
    widths_.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        // A password field is measured as asterisks, while line breaks and wrap points below still
        // come from the real text.
        const char16_t c = password ? u'*' : text_[static_cast<size_t>(i)];
        widths_[static_cast<size_t>(i)] = c == 10 || c == 13 ? 0 : Advance(GlyphIndex(c));
    }
    // An ascent of 900 at size 240 gives 210 twips, rounded down. The products are 64-bit because
    // ascent and descent added together, times the size, can exceed an int.
    ascentOffset_ = static_cast<int>(static_cast<int64_t>(ascent_) * size_ / 1024);
    // A line is at least a twip high, whatever the font and leading say.
    lineHeight_ = std::max(1, leading_ + static_cast<int>(static_cast<int64_t>(ascent_ + descent_) * size_ / 1024));
    const Rect& b = character_->bounds;
    const int available = (b.xmax - b.xmin) - leftMargin_ - rightMargin_;
    const bool wrap = (flags_ & kEditWordWrap) && (flags_ & kEditMultiline);
    // There is at least one line even for empty text, so the caret has a line to stand on.
    lines_.assign(1, 0);
    // Keeps the x at which each line begins, in step with lines_, for the alignment pass below.
    std::vector<int> starts{indent_};
    int x = indent_;
    int lineStart = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text_[static_cast<size_t>(i)];
        if (c == 10 || c == 13) {
            // In a single-line field a break stays in the text with zero width and starts no line.
            if (!(flags_ & kEditMultiline)) continue;
            lineStart = i + 1;
            lines_.push_back(lineStart);
            // A carriage return opens a paragraph and takes the indent. A line feed starts at 0,
            // as a wrapped line does.
            x = c == 13 ? indent_ : 0;
            starts.push_back(x);
            continue;
        }
        x += widths_[static_cast<size_t>(i)];
        if (wrap && x > available && i > lineStart) {
            // After the last space or hyphen of the line, else before this
            // character; every line keeps at least one character.
            int brk = i;
            for (int j = i - 1; j >= lineStart; --j) {
                const char16_t s = text_[static_cast<size_t>(j)];
                if (s == u' ' || s == u'-') {
                    brk = j + 1;
                    break;
                }
            }
            if (brk <= lineStart) brk = i;
            lineStart = brk;
            lines_.push_back(lineStart);
            starts.push_back(0);
            x = 0;
            // Characters already measured move down with the break, so x is summed again. With "ab
            // cd" at 100 each and 450 available, x reaches 500 at the d, the break falls after the
            // space, and the new line starts with x = 200.
            for (int j = lineStart; j <= i; ++j) x += widths_[static_cast<size_t>(j)];
        }
    }
    lineX_.assign(lines_.size(), 0);
    const int width = b.xmax - b.xmin;
    for (size_t l = 0; l < lines_.size(); ++l) {
        int lx = leftMargin_ + starts[l] - ((flags_ & kEditWordWrap) ? 0 : 0);
        const int w = TextWidth(static_cast<int>(l));
        // For width 2000, margins 40 and 40 and a line of 500, value 1 gives 1460 and value 2
        // gives 750. With value 1 the indent cancels out, so the line ends at the right margin.
        // Other values stay at the left.
        if (align_ == 1) lx += width - leftMargin_ - rightMargin_ - w - starts[l];
        if (align_ == 2) lx += (width - leftMargin_ - rightMargin_ - w - starts[l]) / 2;
        lineX_[l] = lx;
    }
    // Must be set before MaxScroll, which goes through VisibleLines. That calls Layout again while
    // the flag is false, and the recursion would not end.
    laidOut_ = true;
    vscroll_ = std::clamp(vscroll_, 0, MaxScroll());
    return true;
}

int EditText::TextWidth(int line) const {
    int w = 0;
    for (int i = lines_[static_cast<size_t>(line)]; i < LineEnd(line); ++i) w += widths_[static_cast<size_t>(i)];
    return w;
}

int EditText::LineEnd(int line) const {
    const int n = static_cast<int>(text_.size());
    int end = static_cast<size_t>(line + 1) < lines_.size() ? lines_[static_cast<size_t>(line + 1)] : n;
    // The line break itself belongs to no line's width.
    if (end > lines_[static_cast<size_t>(line)] && end <= n && end > 0) {
        const char16_t c = text_[static_cast<size_t>(end - 1)];
        if (c == 10 || c == 13) --end;
    }
    return end;
}

int EditText::LineOf(int index) const {
    int line = 0;
    for (size_t l = 1; l < lines_.size(); ++l) {
        // At a wrap one index is both the end of a line and the start of the next. afterWrap_
        // places the caret on the earlier one.
        if (lines_[l] <= index && !(afterWrap_ && lines_[l] == index && index == caret_)) line = static_cast<int>(l);
    }
    return line;
}

int EditText::VisibleLines() {
    if (!laidOut_) Layout();
    const Rect& b = character_->bounds;
    // Counts the lines whose baseline lies inside the box. Height 1000, ascent 210 and line height
    // 260 give 790 / 260 + 1 = 4, with the last baseline at 990. Layout keeps lineHeight_ at 1 or
    // more, so the division is defined.
    const int v = (b.ymax - b.ymin - ascentOffset_) / lineHeight_ + 1;
    return std::max(v, 1);
}

// Stops scrolling once the last line is in view: 10 lines with 4 visible give 6.
int EditText::MaxScroll() { return std::max(0, static_cast<int>(lines_.size()) - VisibleLines()); }

void EditText::SetScroll(int line) {
    if (!laidOut_) Layout();
    vscroll_ = std::clamp(line, 0, MaxScroll());
}

void EditText::ScrollToCaret() {
    if (!laidOut_) return;
    const int line = LineOf(caret_);
    const int visible = VisibleLines();
    if (line < vscroll_) vscroll_ = line;
    if (line >= vscroll_ + visible) vscroll_ = line - visible + 1;
    vscroll_ = std::clamp(vscroll_, 0, MaxScroll());
    if (!(flags_ & kEditWordWrap)) {
        const int start = lines_[static_cast<size_t>(line)];
        const int width = character_->bounds.xmax - character_->bounds.xmin - leftMargin_ - rightMargin_;
        // hscroll_ counts characters hidden at the left, not twips, and may not pass the caret's
        // column.
        hscroll_ = std::clamp(hscroll_, 0, std::max(0, caret_ - start));
        auto span = [&] {
            int w = 0;
            for (int i = start + hscroll_; i < caret_; ++i) w += widths_[static_cast<size_t>(i)];
            return w;
        };
        while (hscroll_ < caret_ - start && span() > width) ++hscroll_;
        // Keeps one character visible before the caret. With the caret at column 5 and hscroll_ at
        // 8, the clamp gives 5 and this line gives 4.
        if (caret_ - start <= hscroll_) hscroll_ = std::max(0, caret_ - start - 1);
    }
}

// ---- drawing

void EditText::Draw(EdgeTarget& target, const Matrix& m, const ColorTransform& cx) {
    // Laying out on each draw picks up text set since the last one, at the cost of measuring it
    // all again.
    if (!Layout()) return;
    const Rect& b = character_->bounds;
    // The order values separate the layers: border 0, background 1, selection 2, glyphs 3, caret
    // 4.
    auto solid = [&](uint32_t colour, uint32_t order) {
        FillColor* f = target.NewFill();
        if (f) {
            InitSolidFill(*f, CxApplyColor(cx, colour));
            f->order = order;
        }
        return f;
    };
    auto box = [&](FillColor* f, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Rect takes both x values before both y values. A failed fill or an empty box adds no
        // edges.
        if (f && x0 < x1 && y0 < y1) AddRectEdges(Rect{x0, x1, y0, y1}, m, f, target, nullptr);
    };
    if (flags_ & kEditBorder) {
        box(solid(ColorWord(0, 0, 0), 0), b.xmin, b.ymin, b.xmax, b.ymax);
        // White inset by 20 twips, one pixel at normal scale, leaves the black as a thin frame.
        // The border flag therefore brings an opaque background too.
        box(solid(ColorWord(255, 255, 255), 1), b.xmin + 20, b.ymin + 20, b.xmax - 20, b.ymax - 20);
    }
    const bool password = flags_ & kEditPassword;
    const bool focused = host_ && host_->IsFocusedField(object_);
    const int selA = std::min(anchor_, caret_), selB = std::max(anchor_, caret_);
    const int visible = VisibleLines();
    ShapeEdgeBuilder builder;
    const uint8_t* bytes = font_ ? font_->Bytes() : nullptr;
    for (int line = vscroll_; line < static_cast<int>(lines_.size()) && line < vscroll_ + visible; ++line) {
        const int baseline = b.ymin + ascentOffset_ + (line - vscroll_) * lineHeight_;
        const int top = baseline - ascentOffset_;
        int x = b.xmin + lineX_[static_cast<size_t>(line)];
        // Horizontal scroll skips the same number of characters on each line. A shorter line then
        // starts past its end and draws nothing.
        const int first = lines_[static_cast<size_t>(line)] + ((flags_ & kEditWordWrap) ? 0 : hscroll_);
        const int end = LineEnd(line);
        for (int i = first; i < end; ++i) {
            const int w = widths_[static_cast<size_t>(i)];
            const bool selected = focused && i >= selA && i < selB;
            if (selected) box(solid(ColorWord(0, 0, 0), 2), x, top, x + w, top + lineHeight_);
            const int glyph = GlyphIndex(password ? u'*' : text_[static_cast<size_t>(i)]);
            if (glyph >= 0 && bytes) {
                TagReader r = font_->Reader();
                // A glyph runs from its own offset to the next entry. For the last glyph that
                // entry is the code table offset, which follows directly.
                r.SetPosition(offsetTable_ + static_cast<size_t>(glyph) * (wideOffsets_ ? 4 : 2));
                const uint32_t start = wideOffsets_ ? r.GetDWord() : r.GetWord();
                const uint32_t stop = wideOffsets_ ? r.GetDWord() : r.GetWord();
                const size_t s = offsetTable_ + start;
                const size_t e = std::min<size_t>(offsetTable_ + stop, font_->dataEnd);
                if (!r.Overrun() && s < e) {
                    // Converts font units to twips in 16.16 form: size 240 gives 15360, or 240 /
                    // 1024. Scale and position go into g first, and the field's matrix is applied
                    // after it.
                    const Fixed scale = static_cast<Fixed>((static_cast<int64_t>(size_) << 16) / 1024);
                    Matrix g = MatrixScale(scale, scale);
                    g.tx = x;
                    g.ty = baseline;
                    const uint32_t colour = selected ? ColorWord(255, 255, 255) : CxApplyColor(cx, colour_);
                    if (builder.BuildGlyph(target, bytes, s, e, MatrixConcat(g, m), colour, nullptr) && target.fills) {
                        target.fills->order = 3;
                    }
                }
            }
            // x moves on even when no shape was drawn, so spaces keep their width.
            x += w;
        }
    }
    // The caret: one line high at its x.
    if (focused && host_->CaretShown() && !(flags_ & kEditReadOnly)) {
        const int line = LineOf(caret_);
        if (line >= vscroll_ && line < vscroll_ + visible) {
            int x = b.xmin + lineX_[static_cast<size_t>(line)];
            const int from = lines_[static_cast<size_t>(line)] + ((flags_ & kEditWordWrap) ? 0 : hscroll_);
            // Sums the same widths from the same first character as the drawing loop, so the caret
            // meets the glyph edges.
            for (int i = from; i < caret_ && i < static_cast<int>(widths_.size()); ++i) x += widths_[static_cast<size_t>(i)];
            const int top = b.ymin + (line - vscroll_) * lineHeight_;
            box(solid(colour_, 4), x, top, x + 20, top + lineHeight_);
        }
    }
}

// ---- keys

int EditText::WordStart(int from) const {
    // Goes back over separators, then over the word before them. In "one two " from 8 it stops at
    // 4.
    int i = from;
    while (i > 0 && IsSeparator(text_[static_cast<size_t>(i - 1)])) --i;
    while (i > 0 && !IsSeparator(text_[static_cast<size_t>(i - 1)])) --i;
    return i;
}

// Passes the rest of the word and the separators after it, landing on the next word. In "one two"
// from 1 it stops at 4.
int EditText::WordEnd(int from) const {
    const int n = static_cast<int>(text_.size());
    int i = from;
    while (i < n && !IsSeparator(text_[static_cast<size_t>(i)])) ++i;
    while (i < n && IsSeparator(text_[static_cast<size_t>(i)])) ++i;
    return i;
}

// The clamp lets callers pass caret_ - 1 or caret_ + 1 at the ends of the text. Keeping the anchor
// extends the selection.
void EditText::MoveCaret(int to, bool keepAnchor) {
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    afterWrap_ = false;
    if (!keepAnchor) anchor_ = caret_;
}

void EditText::Copy() {
    // Password text does not reach the clipboard.
    if (!host_ || anchor_ == caret_ || (flags_ & kEditPassword)) return;
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    host_->SetClipboardText(text_.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

void EditText::Paste() {
    if (!host_) return;
    InsertText(host_->ClipboardText());
}

bool EditText::HandleKey(int key, int modifiers) {
    // Home, End, Up and Down read lines_, so there must be a layout before the key is handled.
    if (!laidOut_ && !Layout()) return false;
    const bool shift = modifiers & kModShift;
    const bool control = modifiers & kModControl;
    const bool editable = !(flags_ & kEditReadOnly);
    const int n = static_cast<int>(text_.size());
    switch (key) {
        case kKeyLeft: MoveCaret(control ? WordStart(caret_) : caret_ - 1, shift); break;
        case kKeyRight: MoveCaret(control ? WordEnd(caret_) : caret_ + 1, shift); break;
        case kKeyHome: MoveCaret(control ? 0 : lines_[static_cast<size_t>(LineOf(caret_))], shift); break;
        case kKeyEnd: MoveCaret(control ? n : LineEnd(LineOf(caret_)), shift); break;
        case kKeyInsert: EditTextInsertMode() = !EditTextInsertMode(); break;
        case kKeyDelete:
            if (!editable) break;
            // With nothing selected, Delete first selects what it will remove, up to the next word
            // with control or one character without. At the end of the text there is nothing to
            // remove.
            if (control && !shift && anchor_ == caret_) anchor_ = WordEnd(caret_);
            if (anchor_ == caret_ && caret_ < n) anchor_ = caret_ + 1;
            DeleteSelection();
            break;
        case kKeyClear:
            if (editable) DeleteSelection();
            break;
        case kKeyBackspace:
            if (!editable) break;
            if (anchor_ == caret_ && caret_ > 0) anchor_ = caret_ - 1;
            DeleteSelection();
            break;
        case kKeyCut:
            if (!editable) break;
            // Copy needs the selection, so it runs before the delete.
            Copy();
            DeleteSelection();
            break;
        case kKeyCopy: Copy(); break;
        case kKeyPaste:
            if (editable) Paste();
            break;
        case kKeySelectAll: SelectAll(); break;
        case kKeyEnter:
            if (editable && (flags_ & kEditMultiline)) InsertText(u"\r");
            break;
        case kKeyUp:
        case kKeyDown: {
            const int line = LineOf(caret_);
            const int to = key == kKeyUp ? line - 1 : line + 1;
            // Up from the first line goes to the start of the text, and Down from the last line to
            // its end.
            if (to < 0 || to >= static_cast<int>(lines_.size())) {
                MoveCaret(to < 0 ? 0 : n, shift);
                break;
            }
            // The column counts characters, not twips. Column 8 moved to a line of 5 characters
            // stops at that line's end.
            const int column = caret_ - lines_[static_cast<size_t>(line)];
            MoveCaret(std::min(lines_[static_cast<size_t>(to)] + column, LineEnd(to)), shift);
            break;
        }
        case kKeyPageUp: MoveCaret(0, shift); break;
        case kKeyPageDown: MoveCaret(n, shift); break;
        default:
            // Tab and Escape return false so the caller can use them. Character keys in a
            // read-only field return true although nothing changes.
            if (key < 20 || !editable) return key >= 20 ? true : false;
            InsertText(std::u16string(1, static_cast<char16_t>(key)));
            break;
    }
    // The text may have changed, so the lines are rebuilt before ScrollToCaret looks the caret up
    // in them.
    Layout();
    ScrollToCaret();
    return true;
}

// ---- mouse

bool EditText::MouseSelect(Point pixel, const Matrix& full, int phase) {
    if (!laidOut_ || !Selectable()) return false;
    if (phase == 2) {
        selecting_ = false;
        return true;
    }
    const uint64_t now = host_ ? host_->Milliseconds() : 0;
    // The caret is still where the first press put it, so the word can be found without mapping
    // the point again.
    if (phase == 0 && pixel.x == lastPoint_.x && pixel.y == lastPoint_.y && now - lastPress_ < 500) {
        // A second press in place selects the word around the caret.
        int a = caret_, b = caret_;
        while (a > 0 && !IsSeparator(text_[static_cast<size_t>(a - 1)])) --a;
        while (b < static_cast<int>(text_.size()) && !IsSeparator(text_[static_cast<size_t>(b)])) ++b;
        anchor_ = a;
        caret_ = b;
        // Forgets the press, so a third quick press starts a new selection instead of counting as
        // another double press.
        lastPress_ = 0;
        return true;
    }
    // The inverse matrix brings the pixel into field space, where bounds and widths are kept.
    const Point p = TransformPoint(MatrixInvert(full), pixel);
    const Rect& b = character_->bounds;
    const int visible = VisibleLines();
    if (phase == 1) {
        // Selecting past an edge scrolls a line or, without word wrap, a
        // character at a time.
        if (p.y < b.ymin) SetScroll(vscroll_ - 1);
        if (p.y > b.ymax) SetScroll(vscroll_ + 1);
        if (!(flags_ & kEditWordWrap)) {
            if (p.x < b.xmin && hscroll_ > 0) --hscroll_;
            if (p.x > b.xmax) hscroll_ = std::min(hscroll_ + 1, std::max(0, caret_ - lines_[static_cast<size_t>(LineOf(caret_))]));
        }
    }
    int line = (p.y - b.ymin) / lineHeight_;
    // The row is held to the visible rows before the scroll is added, then to the lines that
    // exist. A press below the text takes the last shown line.
    line = std::clamp(line, 0, visible - 1) + vscroll_;
    line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
    int x = b.xmin + lineX_[static_cast<size_t>(line)];
    int i = lines_[static_cast<size_t>(line)] + ((flags_ & kEditWordWrap) ? 0 : hscroll_);
    // The loop steps past a character once the point is beyond its middle. With widths of 100 and
    // a point 160 from the line's start, it passes two characters.
    const int end = LineEnd(line);
    while (i < end && x + widths_[static_cast<size_t>(i)] / 2 < p.x) x += widths_[static_cast<size_t>(i++)];
    caret_ = i;
    // True only at a wrap, because a line closed by a break ends one index before the next line
    // starts.
    afterWrap_ = i == end && static_cast<size_t>(line + 1) < lines_.size() && lines_[static_cast<size_t>(line + 1)] == i;
    // Only a press moves the anchor, so later moves stretch the selection from it.
    if (phase == 0) {
        anchor_ = caret_;
        selecting_ = true;
        lastPress_ = now;
        lastPoint_ = pixel;
    }
    return true;
}

// Bit 16 needs only a selectable field, and bit 4 an editable one. Bits 2 and 1 need a selection
// outside a password field, and bit 1 also editing. Bit 8 needs an editable selection, password or
// not. A password field with a selection gives 16 + 8 + 4 = 28.
int EditText::GetEditFlags() const {
    if (flags_ & kEditNoSelect) return 0;
    int f = 16;
    const bool copy = anchor_ != caret_ && !(flags_ & kEditPassword);
    if (copy) f |= 2;
    if (!(flags_ & kEditReadOnly)) {
        if (copy) f |= 1;
        if (anchor_ != caret_) f |= 8;
        f |= 4;
    }
    return f;
}

}  // namespace swf
