/*
 * Turns RTF bytes into a rich-text document in a single forward pass. Braces push and pop a stack
 * of formatting states, control sequences change the top state or add characters, and literal
 * bytes wait in a buffer until they are decoded in the font then in force. Decoded text becomes
 * styled runs of the open paragraph, which moves to the document at each paragraph end. Because
 * decoding and styling read the state at the moment of the flush, the buffer has to be flushed
 * before the font, style or destination changes. Blocks that do not begin as RTF are converted
 * from Windows-1252 as plain text instead.
 */
#include "text/rtf/rtf_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "text/rtf/codepage.h"
#include "text/rtf/rtf_writer.h"
#include "text/rtf/symbol_encoding.h"

namespace {

// Deeper groups are read with the state of the deepest kept one.
constexpr int kMaxGroupDepth = 256;
// Stops beyond this number in one paragraph style are dropped, which bounds the cost of the sorted
// insertion.
constexpr size_t kMaxTabStops = 64;
constexpr size_t kMaxFontNameBytes = 256;
constexpr int kMaxTwips = 31680;  // 22 inches
constexpr int kMinHalfPoints = 2;
// Together with the minimum this allows sizes from 1 to 1638 points. The same upper limit bounds
// baseline shifts.
constexpr int kMaxHalfPoints = 3276;

// Where the content of a group goes. Nested groups inherit it, so everything inside a skipped
// group is skipped too.
enum class Dest : uint8_t { Text, Skip, FontTable, ColourTable };

// The state a brace saves and restores: opening a group copies it and closing drops the copy, so
// changes made inside end with the group.
struct Group {
    Dest dest = Dest::Text;
    RichCharStyle chr;
    RichParaStyle para;
    int uc = 1;
    // Kept outside the character style, so \plain has to reset it separately. Hidden text is
    // dropped in AppendText and never becomes a run.
    bool hidden = false;
};

// What decoding needs to know of a font, kept by font number beside the entries in the document's
// own font list.
struct FontInfo {
    int codePage = 0;  // 0: the document's
    bool symbol = false;
};

// Destinations whose content is not text of the document.
bool IsSkippedDestination(std::string_view w) {
    // Only instructions and side matter are listed. For a field, "fldinst" is here but the word
    // for its result is not, so the result is read as ordinary text.
    static constexpr std::string_view kSkipped[] = {
        "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atnid", "author", "blipuid", "bkmkend",
        "bkmkstart", "buptim", "colorschememapping", "comment", "company", "creatim", "datastore", "do",
        "docvar", "doccomm", "fchars", "filetbl", "fldinst", "footer", "footerf", "footerl", "footerr",
        "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl", "headerr",
        "info", "keywords", "latentstyles", "lchars", "listoverridetable", "listpicture", "listtable",
        "mmathPr", "nonshppict", "objclass", "objdata", "objname", "objtime", "operator", "pgdsctbl",
        "pgptbl", "pict", "pnseclvl", "pntxta", "pntxtb", "printim", "private", "revtbl", "revtim",
        "rsidtbl", "rxe", "shp", "shpinst", "stylesheet", "subject", "tc", "template", "themedata", "title",
        "txe", "userprops", "wgrffmtfilter", "xe", "xmlnstbl",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped);
}

class Reader {
public:
    // Keeps a view, not a copy, so the bytes must outlive the reader.
    explicit Reader(std::string_view in) : in_(in) {}

    // Each branch moves past the character before calling its handler, so the handlers find the
    // position just after the brace, backslash or literal.
    RichTextDocument Run() {
        while (pos_ < in_.size()) {
            char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                OpenGroup();
            } else if (c == '}') {
                ++pos_;
                if (!CloseGroup()) break;  // the document's own group ended
            } else if (c == '\\') {
                ++pos_;
                ControlSequence();
            } else {
                ++pos_;
                if (stack_.empty()) continue;  // before the document's group
                Literal(static_cast<unsigned char>(c));
            }
        }
        // A truncated document keeps what was read.
        FlushBytes();
        // When the outermost group closed normally, CloseGroup has already ended the last
        // paragraph and no runs are left here. This acts when the input ran out with groups still
        // open.
        if (!paragraph_.runs.empty()) EndParagraph();
        return std::move(doc_);
    }

private:
    Group& Top() { return stack_.back(); }

    void OpenGroup() {
        skip_ = 0;
        if (static_cast<int>(stack_.size()) >= kMaxGroupDepth) {
            // Only counted, so that the matching closing braces can be paired off without popping
            // a group that was kept.
            ++overflow_;
            return;
        }
        FlushBytes();
        // The first group starts from default formatting and later ones from a copy of their
        // parent. The push may reallocate the stack, so a reference from Top() must not be held
        // across it.
        if (stack_.empty()) stack_.push_back(Group{});
        else stack_.push_back(Top());
        // Lets ControlWord recognise a destination name, most of which count only as the first
        // word of a group.
        groupStart_ = true;
    }

    // False when the outermost group closed.
    bool CloseGroup() {
        skip_ = 0;
        // The uncounted levels are the innermost, so they close first. With 256 groups kept and
        // two more opened, the next two closing braces only bring the count back to 0.
        if (overflow_ > 0) {
            --overflow_;
            return true;
        }
        if (stack_.empty()) return true;  // a stray brace before the document
        FlushBytes();
        // The document's last paragraph takes the formatting in force at its
        // end, which goes with the outermost group.
        if (stack_.size() == 1 && !paragraph_.runs.empty()) EndParagraph();
        // An entry without its ';' is completed when its group closes, otherwise its font would be
        // lost.
        if (Top().dest == Dest::FontTable && fontPending_) EndFontEntry();
        stack_.pop_back();
        return !stack_.empty();
    }

    // ---- text --------------------------------------------------------

    void Literal(unsigned char c) {
        groupStart_ = false;
        // Raw line breaks only wrap the RTF source. They are neither text nor counted as fallback
        // characters, hence the test before the skip count.
        if (c == '\r' || c == '\n') return;
        Group& g = Top();
        if (g.dest == Dest::Skip) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (g.dest == Dest::FontTable) {
            FontTableChar(c);
            return;
        }
        if (g.dest == Dest::ColourTable) {
            if (c == ';') EndColour();
            return;
        }
        if (c == '\t') {
            AppendUnicode(U'\t');
            return;
        }
        if (c < 0x20) return;
        // Bytes are collected rather than decoded singly, so a multi-byte character reaches the
        // decoder whole even when one half is written as \'hh and the other as a literal.
        pendingBytes_.push_back(static_cast<char>(c));
    }

    // Takes a byte written as \'hh. The whole escape counts as one fallback character, and in the
    // font table it is marked as escaped so that \'3b does not end the name.
    void ByteChar(unsigned char b) {
        Group& g = Top();
        if (g.dest == Dest::Skip) return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (g.dest == Dest::FontTable) {
            FontTableChar(b, true);
            return;
        }
        if (g.dest != Dest::Text) return;
        if (b < 0x20) {
            // Control bytes are no text; an escaped tab is a tab.
            if (b == '\t') AppendUnicode(U'\t');
            return;
        }
        pendingBytes_.push_back(static_cast<char>(b));
    }

    // The font the text is written in: its own, or the default font when it
    // names none or one the table lacks.
    const FontInfo* CurrentFontInfo() const {
        // Needs an open group; FlushBytes checks for one, and control words are not acted on
        // without one.
        auto it = fontInfo_.find(stack_.back().chr.fontNumber);
        if (it == fontInfo_.end()) it = fontInfo_.find(doc_.defaultFont);
        return it == fontInfo_.end() ? nullptr : &it->second;
    }

    // The bytes collected since the last flush, decoded in the current font.
    void FlushBytes() {
        if (pendingBytes_.empty()) return;
        std::string utf8;
        const FontInfo* info = stack_.empty() ? nullptr : CurrentFontInfo();
        if (info && info->symbol) {
            for (unsigned char b : pendingBytes_) AppendUtf8(utf8, SymbolByteToUnicode(b));
        } else {
            // A font with code page 0 follows the document's code page as it stands at this flush,
            // not as it stood when the table was read.
            int cp = info && info->codePage ? info->codePage : codePage_;
            utf8 = DecodeCodePage(pendingBytes_, cp);
        }
        pendingBytes_.clear();
        AppendText(utf8);
    }

    void AppendUnicode(char32_t cp) {
        // Bytes read earlier must enter the paragraph before this character, or the text would
        // change order.
        FlushBytes();
        std::string utf8;
        AppendUtf8(utf8, cp);
        AppendText(utf8);
    }

    void AppendText(const std::string& utf8) {
        if (utf8.empty() || stack_.empty()) return;
        const Group& g = Top();
        if (g.hidden || g.dest != Dest::Text) return;
        if (highSurrogate_) {
            // Other text came between the halves of a pair.
            highSurrogate_ = 0;
            AppendText("\xEF\xBF\xBD");
        }
        // Text in an unchanged style extends the last run, so flushes and group boundaries alone
        // do not split runs.
        if (!paragraph_.runs.empty() && paragraph_.runs.back().style == g.chr) {
            paragraph_.runs.back().text += utf8;
        } else {
            paragraph_.runs.push_back({utf8, g.chr});
        }
        // Text after a cell's tab means that the tab is no longer the last thing in the row.
        lastWasCell_ = false;
    }

    // Also called with no runs, as for two \par in succession, and then adds an empty paragraph.
    void EndParagraph() {
        FlushBytes();
        if (!stack_.empty()) {
            // The formatting in force at the end of the paragraph applies to all of it, so an
            // alignment word anywhere before \par is enough.
            paragraph_.style = Top().para;
            paragraph_.markStyle = Top().chr;
        }
        doc_.paragraphs.push_back(std::move(paragraph_));
        // The moved-from paragraph has no dependable content, so a fresh one replaces it.
        paragraph_ = RichParagraph{};
        lastWasCell_ = false;
    }

    void Unicode(long value) {
        if (value < 0) value += 65536;
        if (value < 0 || value > 0x10FFFF) value = 0xFFFD;
        char32_t cp = static_cast<char32_t>(value);
        // Set before the early returns below, so the fallback is skipped even when the character
        // itself is dropped or held back.
        skip_ = Top().uc;
        // Font names keep their bytes; there the fallback characters stand
        // for the name.
        if (Top().dest == Dest::FontTable) skip_ = 0;
        if (Top().dest != Dest::Text) return;
        // Text waiting between the two halves of a pair is appended now, and AppendText then
        // writes a replacement character for the orphaned high half.
        FlushBytes();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (highSurrogate_) {
                // Cleared first, otherwise AppendText would write a second replacement character.
                highSurrogate_ = 0;
                AppendUnicode(0xFFFD);  // a high half without its low half
            }
            highSurrogate_ = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (highSurrogate_) {
                // Each half carries ten bits. 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
                highSurrogate_ = 0;
            } else {
                cp = 0xFFFD;
            }
        }
        if (cp == 0 || (cp < 0x20 && cp != U'\t')) return;  // control characters are no text
        const FontInfo* info = CurrentFontInfo();
        // Symbol fonts put their bytes in the private range at 0xF000, so 0xF0B7 is looked up as
        // byte 0xB7.
        if (info && info->symbol && cp >= 0xF020 && cp <= 0xF0FF) cp = SymbolByteToUnicode(static_cast<uint8_t>(cp - 0xF000));
        AppendUnicode(cp);
    }

    // ---- font and colour tables ---------------------------------------

    void BeginFontEntry(int number) {
        // A new \f also completes an entry that lacked its ';'.
        if (fontPending_) EndFontEntry();
        font_ = RichFont{};
        font_.number = number;
        fontCodePage_ = 0;
        fontName_.clear();
        fontPending_ = true;
    }

    // An escaped character (\'hh, \\, \{, \}) is part of the name even
    // when it is a ';'.
    void FontTableChar(unsigned char c, bool escaped = false) {
        // Characters before the first numbered \f belong to no entry.
        if (!fontPending_) return;
        if (c == ';' && !escaped) {
            EndFontEntry();
            return;
        }
        if (c < 0x20) return;
        // Bytes past the limit are dropped, but the entry continues to its ';'.
        if (fontName_.size() < kMaxFontNameBytes) fontName_.push_back(static_cast<char>(c));
    }

    void EndFontEntry() {
        fontPending_ = false;
        // The entry's own \cpg wins over its character set. If neither gives a code page, the name
        // is decoded in the document's.
        int cp = fontCodePage_ ? fontCodePage_ : CodePageOfCharSet(font_.charSet);
        std::string name = DecodeCodePage(fontName_, cp ? cp : codePage_);
        // Names are trimmed of surrounding blanks.
        size_t b = name.find_first_not_of(' ');
        size_t e = name.find_last_not_of(' ');
        font_.name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
        FontInfo info;
        info.symbol = IsSymbolFontName(font_.name);
        // May be 0, which leaves the choice to FlushBytes.
        info.codePage = cp;
        fontInfo_[font_.number] = info;
        // A repeated font number replaces the earlier entry in its place, matching the map, where
        // the later entry wins as well.
        for (auto& f : doc_.fonts)
            if (f.number == font_.number) {
                f = font_;
                return;
            }
        doc_.fonts.push_back(font_);
    }

    void EndColour() {
        // An entry without components still takes a position, because \cf refers to colours by
        // index. ";\red255\green0\blue0;" gives no colour at index 0 and 0x0000FF at index 1.
        if (colourSet_) colours_.push_back(colour_);
        else colours_.push_back(std::nullopt);
        colour_ = 0;
        colourSet_ = false;
    }

    void SetColourPart(int shift, long v) {
        v = std::clamp<long>(v, 0, 255);
        // Clears only the byte of this component before setting it, so the components may come in
        // any order. Red is the lowest byte, blue the third.
        colour_ = (colour_ & ~(0xFFu << shift)) | (static_cast<uint32_t>(v) << shift);
        colourSet_ = true;
    }

    // ---- control words -----------------------------------------------

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void ControlSequence() {
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
        // Words are at most 32 letters; a longer one matches nothing.
        std::string_view word = in_.substr(start, std::min<size_t>(pos_ - start, 33));
        bool hasParam = false;
        bool negative = false;
        long param = 0;
        // A '-' is a sign only when a digit follows; otherwise it stays in the input as text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            hasParam = true;
            // Further digits are consumed but not added, so they neither overflow the value nor
            // show up as text. The cap below then makes the later casts to int fit.
            if (param < 100000000000L) param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        param = std::min(param, 2147483647L);
        if (negative) param = -param;
        // A single space belongs to the control word as its delimiter. A second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        if (stack_.empty()) return;
        ControlWord(word, hasParam, param);
    }

    void ControlSymbol(char c) {
        if (stack_.empty()) return;
        if (c == '*') {
            // An ignorable destination: nothing in it is text of ours.
            FlushBytes();
            // Holds until the group closes, even if the word that follows is one the reader knows.
            Top().dest = Dest::Skip;
            return;
        }
        groupStart_ = false;
        if (c == '\'') {
            int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
            int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
            // Without two hex digits only the \' is consumed, and what follows is read as usual.
            if (hi < 0 || lo < 0) return;
            pos_ += 2;
            ByteChar(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (Top().dest == Dest::Skip) return;
        // Any other control symbol counts as one fallback character.
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c) {
            case '\\':
            case '{':
            case '}':
                if (Top().dest == Dest::FontTable) FontTableChar(static_cast<unsigned char>(c), true);
                else if (Top().dest == Dest::Text) pendingBytes_.push_back(c);
                break;
            case '~': AppendUnicode(0x00A0); break;
            case '_': AppendUnicode(0x2011); break;
            case '-': break;  // optional hyphen: not shown
            case '\t': AppendUnicode(U'\t'); break;
            // A backslash before a line break means the same as \par.
            case '\r':
            case '\n':
                if (Top().dest == Dest::Text) EndParagraph();
                break;
            default: break;
        }
    }

    long ClampTwips(long v) { return std::clamp<long>(v, -kMaxTwips, kMaxTwips); }

    void ControlWord(std::string_view w, bool hasParam, long param) {
        // Read and cleared at once, so only the first word after the brace sees it set.
        const bool atGroupStart = groupStart_;
        groupStart_ = false;
        Group& g = Top();
        if (g.dest == Dest::Skip) {
            // Binary data must be jumped over even in skipped groups, since its bytes may include
            // braces that would upset the nesting.
            if (w == "bin") SkipBinary(hasParam ? param : 0);
            return;
        }
        if (w == "bin") {
            SkipBinary(hasParam ? param : 0);
            return;
        }
        if (w == "u") {
            if (hasParam) {
                if (skip_ > 0) skip_ = 0;
                Unicode(param);
            }
            return;
        }
        // A control word standing in the fallback counts as one character and has no effect.
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Destinations.
        if (w == "fonttbl") {
            FlushBytes();
            g.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            FlushBytes();
            g.dest = Dest::ColourTable;
            // A later table replaces the earlier one. Runs already read keep their colours,
            // because \cf stores the colour and not its index.
            colours_.clear();
            colour_ = 0;
            colourSet_ = false;
            return;
        }
        // Most of these names count only as the first word of a group, while "pict" and "fldinst"
        // turn the rest of their group into skipped content wherever they stand.
        if (IsSkippedDestination(w) && (atGroupStart || w == "pict" || w == "fldinst")) {
            FlushBytes();
            g.dest = Dest::Skip;
            return;
        }
        if (g.dest == Dest::FontTable) {
            FontTableWord(w, hasParam, param);
            return;
        }
        if (g.dest == Dest::ColourTable) {
            if (w == "red") SetColourPart(0, param);
            else if (w == "green") SetColourPart(8, param);
            else if (w == "blue") SetColourPart(16, param);
            return;
        }
        DocumentWord(w, hasParam, param);
    }

    void FontTableWord(std::string_view w, bool hasParam, long param) {
        if (w == "f") {
            if (hasParam) BeginFontEntry(static_cast<int>(param));
            return;
        }
        if (!fontPending_) return;
        // Character set and code page are only noted here; EndFontEntry weighs them once the entry
        // is complete.
        if (w == "fcharset") font_.charSet = static_cast<int>(std::clamp<long>(param, 0, 255));
        else if (w == "cpg") fontCodePage_ = static_cast<int>(std::clamp<long>(param, 0, 65535));
        else if (w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" || w == "fdecor" ||
                 w == "ftech" || w == "fbidi")
            font_.family = std::string(w.substr(1));
    }

    void DocumentWord(std::string_view w, bool hasParam, long param) {
        Group& g = Top();
        RichCharStyle& chr = g.chr;
        RichParaStyle& para = g.para;
        // Toggles are on when bare or non-zero: \b and \b1 switch bold on, \b0 switches it off.
        auto on = [&] { return !hasParam || param != 0; };
        // Waiting bytes belong to the old formatting, so they are flushed before the change.
        // Without that, "a\b b" would come out wholly bold. The flush leaves the stack alone, so
        // the references above stay valid.
        auto style = [&](auto apply) {
            FlushBytes();
            apply();
        };

        // Document settings.
        if (w == "ansi") { codePage_ = 1252; return; }
        if (w == "mac") { codePage_ = 10000; return; }
        if (w == "pc") { codePage_ = 437; return; }
        if (w == "pca") { codePage_ = 850; return; }
        if (w == "ansicpg") {
            if (hasParam && param > 0 && param < 65536) codePage_ = static_cast<int>(param);
            return;
        }
        if (w == "deff") {
            if (hasParam) doc_.defaultFont = static_cast<int>(param);
            return;
        }
        if (w == "uc") {
            g.uc = static_cast<int>(std::clamp<long>(param, 0, 16));
            return;
        }

        // Character formatting.
        if (w == "plain") return style([&] {
            chr = RichCharStyle{};
            g.hidden = false;
        });
        if (w == "b") return style([&] { chr.bold = on(); });
        if (w == "i") return style([&] { chr.italic = on(); });
        if (w == "strike" || w == "striked") return style([&] { chr.strike = on(); });
        if (w == "ulnone") return style([&] { chr.underline = false; });
        if (w == "ul" || w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "uldb" ||
            w == "ulth" || w == "ulw" || w == "ulwave" || w == "ulhair" || w == "ulthd" || w == "ulthdash")
            return style([&] { chr.underline = on(); });
        if (w == "v") return style([&] { g.hidden = on(); });
        // Without a number the font is set to -1, and decoding falls back to the default font when
        // the table has no such entry.
        if (w == "f") return style([&] { chr.fontNumber = hasParam ? static_cast<int>(param) : -1; });
        if (w == "fs")
            return style([&] {
                // Counted in half points, so the 24 used for a bare \fs is 12 points.
                chr.sizeHalfPoints = hasParam ? static_cast<int>(std::clamp<long>(param, kMinHalfPoints, kMaxHalfPoints)) : 24;
            });
        if (w == "cf")
            return style([&] {
                // An index outside the table, like an entry without components, leaves the text
                // without a colour of its own.
                if (hasParam && param >= 0 && static_cast<size_t>(param) < colours_.size()) chr.colour = colours_[static_cast<size_t>(param)];
                else chr.colour.reset();
            });
        if (w == "up") return style([&] { chr.baselineHalfPoints = static_cast<int>(std::clamp<long>(hasParam ? param : 6, 0, kMaxHalfPoints)); });
        if (w == "dn") return style([&] { chr.baselineHalfPoints = -static_cast<int>(std::clamp<long>(hasParam ? param : 6, 0, kMaxHalfPoints)); });
        if (w == "super") return style([&] { chr.vertical = RichTextVertical::Super; });
        if (w == "sub") return style([&] { chr.vertical = RichTextVertical::Sub; });
        if (w == "nosupersub") return style([&] { chr.vertical = RichTextVertical::Normal; });

        // Paragraph formatting.
        if (w == "pard") return style([&] { para = RichParaStyle{}; });
        // Alignment, indents, spacing and tab stops need no flush, because the paragraph style is
        // read only when the paragraph ends.
        if (w == "ql") { para.align = RichTextAlign::Left; return; }
        if (w == "qc") { para.align = RichTextAlign::Centre; return; }
        if (w == "qr") { para.align = RichTextAlign::Right; return; }
        if (w == "qj" || w == "qd") { para.align = RichTextAlign::Justify; return; }
        if (w == "li") { para.leftIndent = static_cast<int>(ClampTwips(param)); return; }
        if (w == "ri") { para.rightIndent = static_cast<int>(ClampTwips(param)); return; }
        if (w == "fi") { para.firstIndent = static_cast<int>(ClampTwips(param)); return; }
        if (w == "sb") { para.spaceBefore = static_cast<int>(std::clamp<long>(param, 0, kMaxTwips)); return; }
        if (w == "sa") { para.spaceAfter = static_cast<int>(std::clamp<long>(param, 0, kMaxTwips)); return; }
        if (w == "tx" || w == "tb") {
            int stop = static_cast<int>(std::clamp<long>(param, 0, kMaxTwips));
            // Keeps the stops sorted and without duplicates: 1000 added to 720 and 1440 goes
            // between them, and a second 720 is ignored.
            auto it = std::lower_bound(para.tabStops.begin(), para.tabStops.end(), stop);
            if ((it == para.tabStops.end() || *it != stop) && para.tabStops.size() < kMaxTabStops) para.tabStops.insert(it, stop);
            return;
        }

        // Breaks and special characters.
        if (w == "par") { EndParagraph(); return; }
        if (w == "page" || w == "sect") {
            // Without the flush, text still waiting as bytes would leave the run list empty and
            // the break would be missed.
            FlushBytes();
            if (!paragraph_.runs.empty()) EndParagraph();
            return;
        }
        if (w == "line") { AppendUnicode(U'\n'); return; }
        if (w == "tab") { AppendUnicode(U'\t'); return; }
        if (w == "cell" || w == "nestcell") {
            AppendUnicode(U'\t');
            // Must follow the append, since AppendText clears the flag.
            lastWasCell_ = true;
            return;
        }
        if (w == "row" || w == "nestrow") {
            // Any text waiting after the last cell is appended first and clears the flag, so its
            // row keeps the tab.
            FlushBytes();
            // The tab of the row's last cell becomes the paragraph end.
            if (lastWasCell_ && !paragraph_.runs.empty()) {
                auto& text = paragraph_.runs.back().text;
                // "A\cell B\cell\row" has collected "A", tab, "B", tab, and loses the last tab
                // here. A run that held nothing else is removed below.
                if (!text.empty() && text.back() == '\t') text.pop_back();
                if (text.empty()) paragraph_.runs.pop_back();
            }
            EndParagraph();
            return;
        }
        static const std::map<std::string_view, char32_t> kSpecial = {
            {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005}, {"zwj", 0x200D}, {"zwnj", 0x200C},
            {"zwbo", 0x200B}, {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        };
        auto it = kSpecial.find(w);
        // Words not known here are ignored, while the text around them is still read.
        if (it != kSpecial.end()) AppendUnicode(it->second);
    }

    void SkipBinary(long n) {
        if (n <= 0) return;
        // A length beyond the end of the input stops at the end, so the position never passes it.
        size_t left = in_.size() - pos_;
        pos_ += std::min(static_cast<size_t>(n), left);
    }

    std::string_view in_;
    size_t pos_ = 0;
    // Empty before the document's first brace and after its last; handlers that use Top() rely on
    // it not being empty.
    std::vector<Group> stack_;
    int overflow_ = 0;
    bool groupStart_ = false;
    int skip_ = 0;  // fallback characters of \u still to skip
    // The first half of a surrogate pair, waiting for the second; 0 when none is waiting.
    char32_t highSurrogate_ = 0;
    int codePage_ = 1252;
    // Undecoded text bytes, all written under the same font and style.
    std::string pendingBytes_;
    bool lastWasCell_ = false;

    RichTextDocument doc_;
    RichParagraph paragraph_;

    std::map<int, FontInfo> fontInfo_;
    RichFont font_;
    int fontCodePage_ = 0;
    std::string fontName_;
    bool fontPending_ = false;

    // Indexed by the parameter of \cf; an empty value means that the entry set no colour.
    std::vector<std::optional<uint32_t>> colours_;
    uint32_t colour_ = 0;
    bool colourSet_ = false;
};

}  // namespace

// Shorter input simply compares unequal. The match must be at the very first byte, so leading
// blanks make a block plain text.
bool IsRtfBlock(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

RichTextDocument ReadRtf(std::string_view bytes) { return Reader(bytes).Run(); }

RichTextDocument ReadRichTextBlock(std::string_view bytes) {
    if (IsRtfBlock(bytes)) return ReadRtf(bytes);
    return RichTextFromPlain(Cp1252ToUtf8(bytes));
}

RichTextDocument ReadRichTextBlockInFormat(std::string_view bytes, const RichTextDefaults& format) {
    if (IsRtfBlock(bytes)) return ReadRtf(bytes);
    // The format is applied only to plain text. RTF returns above without using it.
    return MakeRichTextFromPlain(Cp1252ToUtf8(bytes), format);
}

std::string RtfPlainText(std::string_view bytes) { return RichPlainText(ReadRichTextBlock(bytes)); }
