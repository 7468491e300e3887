#include "text/flow_meter_message.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/dc.h"
#include "graphics/drawing_context.h"
#include "graphics/primitives.h"

IMPLEMENT_SERIAL(CFlowMeterMessage, CText, 2)

namespace {

constexpr int kCentreTopAlignment = 6;
constexpr uint32_t kMessageTextFlags = 0x4;
constexpr int kFitMargin = -6;
// The border lines of a block's picture, which a caption leaves clear.
constexpr int kBlockBorder = 1;
// A caption on a block keeps this far from the block's sides (clear of the
// double bars of a wait or call block); lines stacked up to the block's top
// keep clear of the marks in its top corners (a lit mark, a symbol).
constexpr int kCaptionSideInset = 4;
constexpr int kCaptionCornerMark = 6;
// Height a message drawn at the default height takes, in twips.
constexpr int kMessageHeightTwips = 156;

// The length of the text without its last UTF-8 character.
size_t WithoutLastCharacter(const std::string& s) {
    size_t n = s.size();
    if (n == 0) return 0;
    --n;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

bool DropLastCharacter(std::string& text) {
    if (text.empty()) return false;
    text.resize(WithoutLastCharacter(text));
    return true;
}

std::string FitWithEllipsis(std::string text, const std::function<bool(const std::string&)>& tooWide, int extra) {
    bool dropped = false;
    while (!text.empty() && tooWide(text)) {
        text.resize(WithoutLastCharacter(text));
        dropped = true;
    }
    if (!dropped) return text;
    for (int i = 0; i < extra && !text.empty(); ++i) text.resize(WithoutLastCharacter(text));
    return text + "..";
}

namespace {

// The words of a text, split at blanks.
std::vector<std::string> CaptionWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The longest head of `word` (whole UTF-8 characters, at least one) no
// wider than `width`.
size_t FittingHead(const std::string& word, int width, int percent, const CaptionMeasure& measure) {
    std::string head = word;
    while (head.size() > 1 && measure(head, percent).cx > width) DropLastCharacter(head);
    if (head.empty()) {
        // A single character wider than the line still goes on it.
        head = word;
        while (head.size() > 1 && WithoutLastCharacter(head) > 0) head.resize(WithoutLastCharacter(head));
    }
    return head.size();
}

// Lays the words on `count` lines of the area at the size, centred
// vertically; false when they do not all fit.
bool WrapCaption(std::vector<std::string> words, const CaptionArea& area, int count, int percent, int lineHeight,
                 bool breakWords, const CaptionMeasure& measure, std::vector<std::string>& lines) {
    lines.clear();
    const int top = (area.height - count * lineHeight) / 2;
    size_t next = 0;
    for (int i = 0; i < count && next < words.size(); ++i) {
        int width = CaptionBandWidth(area, top + i * lineHeight, top + (i + 1) * lineHeight);
        // Lines stacked up to the block's top keep clear of the marks in
        // its top corners.
        if (count > 1 && top + i * lineHeight < area.cornerHeight) width -= 2 * area.cornerWidth;
        std::string line;
        while (next < words.size()) {
            const std::string trial = line.empty() ? words[next] : line + " " + words[next];
            if (measure(trial, percent).cx <= width) {
                line = trial;
                ++next;
                continue;
            }
            if (line.empty() && breakWords) {
                // A word wider than the line is broken inside it.
                const size_t head = FittingHead(words[next], width, percent, measure);
                line = words[next].substr(0, head);
                words[next].erase(0, head);
                if (words[next].empty()) ++next;
            }
            break;
        }
        if (line.empty()) return false;
        lines.push_back(line);
    }
    return next == words.size();
}

}  // namespace

std::string WholeCaptionText(std::string_view shown, std::string_view full) {
    auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        return std::string(t);
    };
    const std::string s = trim(shown);
    const std::string f = trim(full);
    if (s.find("..") == std::string::npos || f.empty() || s == f) return s;
    // The pieces the shortening left must appear in the full message, in
    // order, from where the first begins.
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        const size_t dots = s.find("..", from);
        pieces.push_back(trim(s.substr(from, dots == std::string::npos ? std::string::npos : dots - from)));
        if (dots == std::string::npos) break;
        from = dots + 2;
        while (from < s.size() && s[from] == '.') ++from;
    }
    // A shown text that begins with its dots lost its head: the whole
    // message is meant.
    size_t start = pieces.front().empty() ? 0 : std::string::npos, at = 0;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        const size_t found = f.find(piece, at);
        if (found == std::string::npos) return s;
        if (start == std::string::npos) start = found;
        at = found + piece.size();
    }
    return start == std::string::npos ? s : f.substr(start);
}

int CaptionBandWidth(const CaptionArea& area, int top, int bottom) {
    if (top < 0 || bottom > area.height || bottom <= top) return 0;
    if (area.shape == CaptionShape::Box) return area.width;
    // The diamond narrows from its middle row to its points: the band's
    // width is the diamond's at the band's edge farther from the middle.
    const double half = area.height / 2.0;
    const double far = std::max(std::abs(top - half), std::abs(bottom - half));
    return std::max(0, static_cast<int>(area.width * (1.0 - far / half)));
}

CaptionFit FitCaptionText(std::string_view text, const CaptionArea& area, const CaptionMeasure& measure) {
    const std::vector<std::string> words = CaptionWords(text);
    CaptionFit fit;
    if (words.empty()) {
        fit.fits = true;
        return fit;
    }
    // One line a little smaller reads better than two; then as few lines as
    // the largest size allows, broken between words, and only then inside
    // them.
    for (const int percent : kCaptionPercents) {
        if (percent < kCaptionOneLinePercent) break;
        const int lineHeight = std::max(1, measure("Ag", percent).cy);
        if (lineHeight <= area.height &&
            WrapCaption(words, area, 1, percent, lineHeight, false, measure, fit.lines)) {
            fit.percent = percent;
            fit.lineHeight = lineHeight;
            fit.fits = true;
            return fit;
        }
    }
    for (const bool breakWords : {false, true}) {
        for (const int percent : kCaptionPercents) {
            const int lineHeight = std::max(1, measure("Ag", percent).cy);
            for (int count = 1; count * lineHeight <= area.height; ++count) {
                if (WrapCaption(words, area, count, percent, lineHeight, breakWords, measure, fit.lines)) {
                    fit.percent = percent;
                    fit.lineHeight = lineHeight;
                    fit.fits = true;
                    return fit;
                }
            }
        }
    }
    // Nothing fits: the smallest size, as many lines as the words need.
    fit.percent = kCaptionPercents[std::size(kCaptionPercents) - 1];
    fit.lineHeight = std::max(1, measure("Ag", fit.percent).cy);
    CaptionArea tall = area;
    tall.shape = CaptionShape::Box;
    for (int count = 1; count <= static_cast<int>(text.size()) + 1; ++count) {
        tall.height = count * fit.lineHeight;
        if (WrapCaption(words, tall, count, fit.percent, fit.lineHeight, true, measure, fit.lines)) break;
    }
    fit.fits = false;
    return fit;
}

CFlowMeterMessage::CFlowMeterMessage() { offset.y = -1; }

CFlowMeterMessage::CFlowMeterMessage(int left, int top, std::string_view text, int width, int insetKind,
                                     int editableFlag) {
    Init(left, top, text, width, top + 9, insetKind == 1 ? 4 : 14, editableFlag);
}

CFlowMeterMessage::CFlowMeterMessage(int left, int top, std::string_view text, int width, int bottomOffset,
                                     int keepBuffer, int editableFlag) {
    if (!keepBuffer) ClearBuffer();
    Init(left, top, text, width, top + bottomOffset, 14, editableFlag);
}

void CFlowMeterMessage::Init(int left, int top, std::string_view text, int width, int bottom, int inset,
                             int editableFlag) {
    fullMessage.assign(text);
    editable = editableFlag;
    inset_ = inset;
    alignment = kCentreTopAlignment;
    flags = kMessageTextFlags;
    bounds = CRect(left - 25, top - 5, left + width, bottom);
    // A centred plain string hangs from the middle of the box.
    offset = CPoint((width + 25) / 2, -1);
    SetText(text);
}

void CFlowMeterMessage::Serialize(CArchive& ar) {
    CText::Serialize(ar);
    if (ar.IsStoring()) {
        ar << fullMessage;
        ar << editable;
        return;
    }
    ar >> fullMessage;
    editable = 0;
    if (IsFileVersionAtLeast(Ctx().fileVersion, kFlowMessageEditableSibling, kFlowMessageEditableThis)) ar >> editable;
    offset.y = -1;
}

void CFlowMeterMessage::OnClickForwarded(int, int) {
    if (circuit && circuit->CountSelected(nullptr, false) == 1) EditInPlace(editable != 0);
}

bool CFlowMeterMessage::HasInfoAt(int, int) { return fullMessage != " "; }

int CFlowMeterMessage::Describe(std::string& text, int, CCircuit*, int, int) {
    text = fullMessage;
    return 0;
}

void CFlowMeterMessage::OnRemoved() {
    const int keep = editable;
    editable = 0;
    if (IsAttachedToEditor()) EditInPlace(false);
    editable = keep;
}

void CFlowMeterMessage::Draw(uint32_t drawFlags) {
    if ((flags & kTextMultiLine) && charFormat.height == 0) charFormat.height = kMessageHeightTwips;
    CText::Draw(drawFlags);
}

bool CFlowMeterMessage::IsSelectionVisible(uint32_t drawFlags) {
    if (!CText::IsSelectionVisible(drawFlags)) return false;
    if (!circuit) return true;
    CPartIterator it(circuit);
    while (CPart* p = it.Next()) {
        const CRect& r = p->bounds;
        if (r.left <= bounds.left && r.top <= bounds.top && r.right >= bounds.right && r.bottom >= bounds.bottom)
            return false;
    }
    return true;
}

void CFlowMeterMessage::EditInPlace(bool open) {
    if (open) {
        SetText(fullMessage);
        Ctx().flowMessageEditing = true;
        CText::EditInPlace(true);
        return;
    }
    CText::EditInPlace(false);
    // The owner reads what was typed (AcceptsTextEdit); the box shows the
    // full message fitted again until the owner takes the new text.
    editedText_ = GetString();
    if (editable) FitMessage();
    Ctx().flowMessageEditing = false;
}

void CFlowMeterMessage::SetText(std::string_view utf8) {
    rtf.Clear();
    rtf.SetString(std::string(utf8));
}

bool CFlowMeterMessage::IsLaidOutFor(const std::string& shown) const {
    const LayoutKey& k = drawnFor_;
    return hasDrawn_ && k.shown == shown && k.full == fullMessage && k.bounds == bounds && k.fitBlock == fitBlock_ &&
           k.offset == offset && k.shape == fitShape_ && k.flags == flags && k.font == GetLabelFont() &&
           k.fontHeight == (k.font ? k.font->Height() : 0);
}

void CFlowMeterMessage::RenderRtf(const std::string* shown) {
    const std::string& s = shown ? *shown : rtf.GetText();
    const uint32_t colour = RichDefaultsFromCharFormat(charFormat).colour;
    if (!IsLaidOutFor(s)) {
        drawn_ = LayOutForDrawing(s);
        const CFont* font = GetLabelFont();
        drawnFor_ = {s, fullMessage, bounds, fitBlock_, offset, fitShape_, flags, font, font ? font->Height() : 0};
        hasDrawn_ = true;
    }
    const DrawnCaption& drawn = drawn_;
    if (drawn.whole) {
        for (const DrawnLine& line : drawn.lines)
            DrawTextString(line.text, line.rect, line.rect.left, line.rect.top, 0u, CaptionFont(line.percent), 2u,
                           colour, -1, 1);
        return;
    }
    // A message of several lines (a send block's values) is laid out line
    // under line inside its box, never drawn as one long line.
    const uint32_t wrap = (flags & kTextMultiLine) ? 1u : 0u;
    DrawTextString(s, bounds, bounds.left + offset.x, bounds.top + offset.y, static_cast<uint32_t>(alignment),
                   nullptr, 2u | wrap, colour, -1, 1);
}

void CFlowMeterMessage::SetMessage(std::string_view text, uint32_t drawFlags) {
    fullMessage.assign(text);
    if (text != GetString()) {
        SetText(text);
        Redraw(drawFlags);
    }
}

void CFlowMeterMessage::SetMessageShortened(std::string_view shown, uint32_t drawFlags, std::string_view full) {
    fullMessage.assign(full);
    if (shown != GetString()) {
        SetText(shown);
        Redraw(drawFlags);
    }
}

bool CFlowMeterMessage::IsTooWide(std::string_view text) {
    return MeasureText(text).cx >= bounds.Width() + kFitMargin;
}

void CFlowMeterMessage::SetFitBlock(const CRect& block, CaptionShape shape) {
    fitBlock_ = block;
    fitBlock_.OffsetRect(-bounds.left, -bounds.top);
    fitShape_ = shape;
}

CRect CFlowMeterMessage::FitArea() const {
    if (fitBlock_.IsRectEmpty()) return CRect(0, 0, 0, 0);
    CRect area = fitBlock_;
    area.OffsetRect(bounds.left, bounds.top);
    // The caption keeps clear of the block's border lines, and of the
    // diamond's edges.
    area.InflateRect(-kCaptionSideInset, -kBlockBorder);
    return area;
}

CFlowMeterMessage::DrawnCaption CFlowMeterMessage::LayOutForDrawing(const std::string& shown) {
    DrawnCaption drawn;
    const CRect area = FitArea();
    const bool multiLine = (flags & kTextMultiLine) != 0;
    // As it stands: one line hanging from the middle of the box.
    const CSize extent = MeasureText(shown);
    const CRect asShown(bounds.left + offset.x - extent.cx / 2, bounds.top + offset.y,
                        bounds.left + offset.x + (extent.cx + 1) / 2, bounds.top + offset.y + extent.cy);
    if (area.IsRectEmpty()) return drawn;
    CaptionArea shape{area.Width(), area.Height(), fitShape_};
    if (fitShape_ == CaptionShape::Box) {
        shape.cornerWidth = kCaptionCornerMark;
        shape.cornerHeight = kCaptionCornerMark;
    }
    std::vector<std::string> rows;
    if (multiLine) {
        std::string row;
        for (const char c : shown) {
            if (c == '\r') continue;
            if (c == '\n') {
                rows.push_back(row);
                row.clear();
            } else {
                row += c;
            }
        }
        rows.push_back(row);
        while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
        if (rows.empty()) return drawn;
    } else {
        // It stays as it stands when it is whole and keeps inside the block
        // where it is drawn.
        const int rowTop = std::clamp(asShown.top - area.top, 0, area.Height());
        const int rowBottom = std::clamp(asShown.bottom - area.top, rowTop, area.Height());
        const int rowWidth =
            fitShape_ == CaptionShape::Box ? area.Width() : CaptionBandWidth(shape, rowTop, rowBottom);
        if (shown.find("..") == std::string::npos && extent.cx <= rowWidth && asShown.left >= area.left &&
            asShown.right <= area.right)
            return drawn;
        rows.push_back(shown);
    }
    drawn.whole = true;
    const auto measure = [](std::string_view text, int percent) { return MeasureCaption(text, percent); };
    // The first line, whole, on the block.
    const CaptionFit fit = FitCaptionText(WholeCaptionText(rows.front(), multiLine ? rows.front() : fullMessage),
                                          shape, measure);
    const int height = static_cast<int>(fit.lines.size()) * fit.lineHeight;
    int y = area.top + (area.Height() - height) / 2;
    const int centre = (area.left + area.right) / 2;
    for (const std::string& line : fit.lines) {
        const int width = measure(line, fit.percent).cx;
        drawn.lines.push_back({line, CRect(centre - width / 2, y, centre - width / 2 + width, y + fit.lineHeight),
                               fit.percent});
        y += fit.lineHeight;
    }
    if (rows.size() < 2) return drawn;
    // The others under the block, from just right of the flow line that
    // leaves its middle to the right edge of the box, as large as the
    // widest of them allows.
    const int left = centre + kCaptionSideInset;
    // (A character's ink may pass its advance by a unit.)
    const int room = bounds.right - left - 2;
    int percent = kCaptionPercents[0];
    for (const int p : kCaptionPercents) {
        percent = p;
        bool fits = true;
        for (size_t i = 1; i < rows.size() && fits; ++i) {
            const size_t first = rows[i].find_first_not_of(' ');
            fits = measure(rows[i].substr(first == std::string::npos ? rows[i].size() : first), p).cx <= room;
        }
        if (fits) break;
    }
    y = area.bottom + 2 * kBlockBorder;
    for (size_t i = 1; i < rows.size(); ++i) {
        const size_t first = rows[i].find_first_not_of(' ');
        const std::string line = rows[i].substr(first == std::string::npos ? rows[i].size() : first);
        const CSize size = measure(line, percent);
        drawn.lines.push_back({line, CRect(left, y, left + size.cx, y + size.cy), percent});
        y += size.cy;
    }
    return drawn;
}

const CFont* CFlowMeterMessage::CaptionFont(int percent) {
    const CFont* base = GetLabelFont();
    if (!base || percent >= 100) return base;
    // One font per size and face, made once per thread.
    thread_local std::map<std::tuple<std::string, int, int, bool>, std::unique_ptr<CFont>> fonts;
    int height = base->Height() * percent / 100;
    if (height == 0) height = base->Height() < 0 ? -1 : 1;
    auto& font = fonts[{base->Face(), height, base->Weight(), base->Italic()}];
    if (!font) {
        font = std::make_unique<CFont>();
        if (!font->CreateFont(height, base->Weight(), base->Italic(), false, false, base->Face())) return base;
    }
    return font->IsCreated() ? font.get() : base;
}

CSize CFlowMeterMessage::MeasureCaption(std::string_view text, int percent) {
    if (percent >= 100) return MeasureText(text);
    const CFont* font = CaptionFont(percent);
    CDC scratch;
    CDC* dc = GetDrawingContext().textDC ? GetDrawingContext().textDC : &scratch;
    const CFont* old = dc->SelectFont(font);
    const CSize extent = dc->GetTextExtent(text);
    dc->SelectFont(old);
    return extent;
}

void CFlowMeterMessage::FitMessage() {
    if (!circuit) return;
    const std::string fitted = FitWithEllipsis(fullMessage, [this](const std::string& s) { return IsTooWide(s); });
    const std::string full = fullMessage;
    SetMessageShortened(fitted, DesignFlags(circuit), full);
}
