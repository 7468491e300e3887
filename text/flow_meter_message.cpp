#include "text/flow_meter_message.h"

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"

IMPLEMENT_SERIAL(CFlowMeterMessage, CText, 2)

namespace {

constexpr int kCentreTopAlignment = 6;
constexpr uint32_t kMessageTextFlags = 0x4;
constexpr int kFitMargin = -6;
// The border lines of a block's picture, which a caption leaves clear.
constexpr int kBlockBorder = 1;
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

void CFlowMeterMessage::RenderRtf(const std::string* shown) {
    const std::string& s = shown ? *shown : rtf.GetText();
    const uint32_t colour = RichDefaultsFromCharFormat(charFormat).colour;
    // A message of several lines (a send block's values) is laid out line
    // under line inside its box, never drawn as one long line.
    const uint32_t wrap = (flags & kTextMultiLine) ? 1u : 0u;
    DrawTextString(FittedForDrawing(s), bounds, bounds.left + offset.x, bounds.top + offset.y,
                   static_cast<uint32_t>(alignment), nullptr, 2u | wrap, colour, -1, 1);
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

bool CFlowMeterMessage::FitsBlock(std::string_view text) {
    if (fitWidth_ <= 0 || (flags & kTextMultiLine)) return true;
    // On its block the caption keeps clear of the block's border lines.
    return MeasureText(text).cx <= fitWidth_ - 2 * kBlockBorder;
}

std::string CFlowMeterMessage::FittedForDrawing(const std::string& shown) {
    if (FitsBlock(shown)) return shown;
    std::string plain = shown;
    if (plain.size() >= 2 && plain.compare(plain.size() - 2, 2, "..") == 0) plain.resize(plain.size() - 2);
    return FitWithEllipsis(plain, [this](const std::string& s) { return !FitsBlock(s); });
}

void CFlowMeterMessage::FitMessage() {
    if (!circuit) return;
    const std::string fitted = FitWithEllipsis(fullMessage, [this](const std::string& s) { return IsTooWide(s); });
    const std::string full = fullMessage;
    SetMessageShortened(fitted, DesignFlags(circuit), full);
}
