/*
 * Creates, places, stores and edits text parts; drawing is kept apart from this code. A text's
 * content lives in one CRTFData block, and placement turns an owner's rectangle into bounds,
 * alignment and an anchor offset that belong together. Editing goes through one shared host:
 * EditInPlace detaches whichever text is being edited and then hands over a placement, while
 * content travels through LoadIntoEditor, ReadBackFromEditor and OnEditorCommitted. Hooks and
 * context are process-wide, so a change to either also affects the texts of other designs.
 */
#include "text/text_part.h"

#include <fmt/format.h>

#include <cmath>

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/drawing_context.h"
#include "platform/archive.h"
#include "text/meter_text.h"
#include "text/question_range.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_rewrite.h"
#include "text/value_label.h"
// The classes of the label and picture modules, for the class-link table.
#include "core/part_resize.h"
#include "text/group_box.h"
#include "text/picture.h"
#include "text/text_label.h"

// CText and CValue have no schema numbers of their own; files carry 2.
IMPLEMENT_SERIAL(CText, CPartCircuit, 2)
IMPLEMENT_SERIAL(CTextCallsParent, CText, 2)

namespace {
// Stored forms: the text fields from word 400 on, the flags above 401.
constexpr uint16_t kTextFieldsVersion = 400;
constexpr uint16_t kTextFlagsVersion = 401;
// Characters are counted 8 units wide when a text is placed.
constexpr int kPlacementCharWidth = 8;
// Texts beside an owner are this high.
constexpr int kBesideHeight = 14;

// Counts code points, not bytes, because the result becomes a width: the two UTF-8 bytes of Ω take
// 8 units, not 16.
size_t CharacterCount(const std::string& utf8) { return CountCodePoints(SanitizeUtf8(utf8)); }

// A block the RTF rewrites may touch: RTF, not user text that merely looks
// like it.
bool IsRewritableRtf(const CRTFData& data) {
    return data.HasBlock() && (data.GetFormat() & kRtfFormatRtf) && IsRtfBlock(data.GetBlock());
}
}  // namespace

TextPartHooks& GetTextPartHooks() {
    static TextPartHooks hooks;
    return hooks;
}

TextContext& GetTextContext() {
    static TextContext context;
    return context;
}

// Assigns over the existing object, so references obtained from GetTextContext stay good across a
// reset.
void ResetTextContext() { GetTextContext() = TextContext{}; }

int GetDesignScore(CCircuit* design) {
    if (!design) return 0;
    CQuestionRange* master = design->GetQuestionRange().GetMaster();
    if (!master) return 0;
    CQuestionScore score;
    master->Score(score);
    return score.correct;
}

int GetDefaultTextHeight() {
    const DrawingContext& dc = GetDrawingContext();
    const int dpi = dc.screenPixelsPerInchY > 0 ? dc.screenPixelsPerInchY : kDotsPerInch;
    // Pixels become points at 72 to the inch: a font height of 16 at 96 dots per inch gives 12
    // points, and the return below then gives 240 - 42 = 198.
    int points = static_cast<int>(std::lround(dc.normalFontHeight * 72.0 / dpi));
    if (points == 0) points = 8;
    return static_cast<int>(points * 20 - (180 - dpi) / 2.0);
}

RichTextDefaults RichDefaultsFromCharFormat(const CharFormat& f) {
    RichTextDefaults d;
    if (f.mask & kCharMaskFace) {
        std::string face = f.GetFaceName();
        if (!face.empty()) d.face = std::move(face);
    }
    const int height = (f.mask & kCharMaskSize) && f.height > 0 ? f.height : GetDefaultTextHeight();
    d.sizePoints = height / 20.0;
    auto effect = [&f](uint32_t maskBit, uint32_t effectBit) { return (f.mask & maskBit) && (f.effects & effectBit); };
    d.bold = effect(kCharMaskBold, kCharEffectBold);
    d.italic = effect(kCharMaskItalic, kCharEffectItalic);
    d.underline = effect(kCharMaskUnderline, kCharEffectUnderline);
    d.strike = effect(kCharMaskStrikeout, kCharEffectStrikeout);
    d.colour = (f.mask & kCharMaskColour) && !(f.effects & kCharEffectAutoColour) ? (f.colour & 0xFFFFFF) : 0;
    d.charSet = (f.mask & kCharMaskCharSet) ? f.charSet : 1;
    return d;
}

// --- Construction ---

CText::CText() = default;

CText::CText(std::string_view caption, int placement, const CRect& ownerRect) {
    flags = kTextMultiLine;
    // The text has to be set before the rectangle, since the width is counted from it: four
    // characters give 32 units.
    CText::SetText(caption);
    SetRectBeside(kPlacementCharWidth * static_cast<int>(CharacterCount(rtf.GetText())), placement, ownerRect);
}

CText::~CText() {
    // The editor must not keep a text that is gone (visible or not).
    GetTextEditorHost().Forget(*this);
}

// --- Stored form ---

void CText::Serialize(CArchive& ar) {
    CPartCircuit::Serialize(ar);
    // The version word decides the form in both directions, so writes and reads must stay in
    // matching order. Below 400 the text comes before the anchor; from 400 on the anchor leads.
    // Word 401 itself still carries no flags.
    const uint16_t version = Ctx().fileVersion;
    if (ar.IsStoring()) {
        // The form a reader of the word reads.
        if (version < kTextFieldsVersion) {
            ar.WriteString(rtf.GetText());
            WritePointInt16(ar, offset);
            ar << static_cast<uint16_t>(alignment);
            return;
        }
        WritePointInt16(ar, offset);
        ar << static_cast<uint16_t>(alignment);
        rtf.Serialize(ar);
        charFormat.Serialize(ar);
        if (version > kTextFlagsVersion) ar << flags;
        return;
    }
    uint16_t align = 0;
    if (version >= kTextFieldsVersion) {
        offset = ReadPointInt16(ar);
        ar >> align;
        alignment = align;
        rtf.Serialize(ar);
        charFormat.Serialize(ar);
        if (version > kTextFlagsVersion) ar >> flags;
    } else {
        // The oldest form: the plain text alone, then the anchor.
        std::string text = ar.ReadString();
        rtf.Clear();
        rtf.SetString(std::move(text));
        offset = ReadPointInt16(ar);
        ar >> align;
        alignment = align;
    }
    // Applies to both forms and has to follow the read of the flags, or a stored bit would come
    // back.
    flags &= ~kTextNoBackground;
}

void CTextCallsParent::SerializeLinks(CArchive& ar) {
    CText::SerializeLinks(ar);
    if (ar.IsLoading()) ar.ReadReference(RUNTIME_CLASS(CPart));  // the parent, found again from the tree
}

// --- Part operations ---

int CText::OnMouseDown(CCircuit*, int, int) { return 0; }
bool CText::ForwardsClickToParent() { return true; }

bool CText::IsAttachedToEditor() const { return GetTextEditorHost().Current() == this; }

void CText::OnEditLockChanged(int locked) {
    if (locked && IsAttachedToEditor()) EditInPlace(false);
}

bool CText::IsEditingText() { return GetTextEditorHost().IsEditing(*this); }

void CText::NotifyView(int code, CVexoView* view) {
    // The editor only works at one-to-one zoom.
    if (IsEditingText() && (DesignFlags(circuit) & kZoomTwice)) EditInPlace(false);
    CPartCircuit::NotifyView(code, view);
}

// Deselecting or removing another text must not close the editor of the
// text being edited, so these close it only for their own text.
void CText::OnRemoved() {
    if (IsAttachedToEditor()) EditInPlace(false);
}

void CText::Deselect(uint32_t drawFlags) {
    if (IsAttachedToEditor()) EditInPlace(false);
    CPartCircuit::Deselect(drawFlags);
}

int CText::GetHandleLayout(CHandleLayout& layout) {
    layout.entry[0] = {1, 3, 1};
    layout.entry[1] = {1, 0, 1};
    return 2;
}

// The owner takes precedence over the anchor part, and a given point shifts the reference
// rectangle before placement. With neither part, nothing moves.
int CText::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* at) {
    CPart* reference = owner ? owner : anchor;
    if (!reference) return side;
    CRect r = reference->bounds;
    if (at) r.OffsetRect(*at);
    SetRectBeside(kPlacementCharWidth * static_cast<int>(CharacterCount(rtf.GetText())), side, r);
    return side;
}

// Sets the offset from the final bounds, so the anchor point stays on the owner's edge. For width
// 40 above an owner at (100, 100, 140, 120), cx is 120 and h is 20: the bounds become (100, 86,
// 140, 100), the anchor point (120, 100) and the offset (20, 14). Centred cases lose one unit of
// an odd width, as h is cut to an integer.
void CText::SetRectBeside(int w, int placement, const CRect& a) {
    const int cx = (a.left + a.right) / 2;
    const int cy = (a.top + a.bottom - kBesideHeight) / 2;
    const int h = w / 2;
    CPoint anchorPoint;
    switch (placement) {
        case kPlaceAbove:
            bounds = CRect(cx - h, a.top - kBesideHeight, cx + h, a.top);
            alignment = kAlignCentreBottom;
            anchorPoint = CPoint(cx, a.top);
            break;
        case kPlaceRight:
            bounds = CRect(a.right + 1, cy, a.right + 1 + w, cy + kBesideHeight);
            alignment = kAlignLeftTop;
            anchorPoint = CPoint(a.right + 1, cy);
            break;
        case kPlaceBelow:
            bounds = CRect(cx - h, a.bottom, cx + h, a.bottom + kBesideHeight);
            alignment = kAlignCentreTop;
            anchorPoint = CPoint(cx, a.bottom);
            break;
        case kPlaceLeft:
            bounds = CRect(a.left - 1 - w, cy, a.left - 1, cy + kBesideHeight);
            alignment = kAlignRightTop;
            anchorPoint = CPoint(a.left - 1, cy);
            break;
        case kPlaceInsideTopLeft:
            bounds = CRect(a.left, a.top, a.left + w, a.top + kBesideHeight);
            alignment = kAlignLeftTop;
            anchorPoint = CPoint(a.left, a.top);
            break;
        case kPlaceFill:
            bounds = a;
            alignment = kAlignCentreTop;
            anchorPoint = CPoint(cx, a.top);
            break;
        default:
            // An unknown code keeps bounds and alignment, but the offset is still recomputed
            // against those bounds.
            anchorPoint = CPoint(cx, cy);
            break;
    }
    offset = CPoint(anchorPoint.x - bounds.left, anchorPoint.y - bounds.top);
}

// --- Text operations ---

void CText::ScaleRtfFontSizes() {
    if (!IsRewritableRtf(rtf)) return;
    // The leading :: selects the free function that the member of the same name hides. Sizes are
    // scaled from their current values, so repeated calls compound: at 1.28, 10 points goes to
    // 12.8 and then to about 16.4, before any rounding.
    rtf.SetBlock(::ScaleRtfFontSizes(rtf.GetBlock(), GetTextContext().rescaleFactor), rtf.GetFormat());
}

void CText::FixSymbolFontCharset() {
    if (!IsRewritableRtf(rtf)) return;
    rtf.SetBlock(::FixSymbolFontCharset(rtf.GetBlock()), rtf.GetFormat());
}

void CText::SetText(std::string_view utf8) { rtf.SetText(utf8); }

const CRTFData& CText::GetDisplayRtf() {
    const std::string& s = rtf.GetText();
    // The macro counts only in a text that begins with a dollar sign; the score then replaces the
    // whole string. The text's own block is untouched, so the macro is what gets stored.
    if (!s.empty() && s[0] == '$' && s.find("$MACRO_SCORE") != std::string::npos) {
        // This block is shared, so the returned reference shows this text's score only until
        // another score text asks for its block.
        CRTFData& shown = GetTextContext().scoreBlock;
        shown.Clear();
        shown.SetString(fmt::format("{}", GetDesignScore(circuit)));
        return shown;
    }
    return rtf;
}

int CText::GetMaxTextLength() { return 0; }
CRTFData& CText::GetRtfData() { return rtf; }
uint32_t CText::GetTextFlags() { return flags; }
void CText::SetLayoutDpi(int) {}
int CText::GetLayoutDpi() { return GetDrawingContext().screenPixelsPerInchY; }
double CText::GetLayoutScale() { return 1.0; }

// --- Editing ---

void CText::EditInPlace(bool open) {
    // Opening and closing share these first steps, so asking to open one text ends the editing of
    // another even when the checks below refuse to open.
    TextEditorHost& host = GetTextEditorHost();
    const TextPartHooks& hooks = GetTextPartHooks();
    CCircuit* design = circuit;
    if (design && design->pendingChange && hooks.markModified) hooks.markModified(design);
    host.Attach(nullptr, true);
    if (!open) return;
    // CanChangeValue is virtual: a fixed value answers false, so its label gets no editor here.
    if (!design || design->singleList || (design->GetFlags() & kZoomTwice) || !CanChangeValue(design)) return;
    TextViewInfo view;
    if (!IsAttachedToEditor() && hooks.findView && hooks.findView(design, &view)) {
        auto scaled = [&view](int v) { return static_cast<int>(v * view.zoom); };
        EditorPlacement placement;
        placement.rect = CRect(scaled(bounds.left), scaled(bounds.top), scaled(bounds.right), scaled(bounds.bottom));
        placement.rect.OffsetRect(-view.scroll.x, -view.scroll.y);
        placement.multiLine = (flags & kTextMultiLine) != 0;
        placement.extraStyle = (flags & kTextExtraEditStyle) != 0;
        placement.background = background;
        // The default is written into the field, not just into the placement, so later drawing
        // uses the same height.
        if (charFormat.height == 0) charFormat.height = GetDefaultTextHeight();
        placement.format = RichDefaultsFromCharFormat(charFormat);
        placement.textLimit = GetMaxTextLength();
        host.Open(*this, placement);
    }
    Select(design->GetFlags() | kDrawSelectQuietly);
    if (RichTextEditorWindow* window = host.Window()) window->Invalidate();
}

void CText::ApplyCharFormat(RichTextEditorWindow& window, const CRTFData* block) {
    if (charFormat.height == 0) charFormat.height = GetDefaultTextHeight();
    const CRTFData& b = block ? *block : rtf;
    const RichTextDefaults format = RichDefaultsFromCharFormat(charFormat);
    if (b.GetSize() == 0 || (b.GetFormat() & kRtfFormatPlain)) window.SetDefaultFormat(format);
    else window.SetSelectionFormat(format);
}

void CText::LoadIntoEditor(RichTextEditorWindow& editor) {
    // GetRtfData is virtual, which lets a value label substitute its bare number while it opens.
    // The format comes last and is chosen by the text's own block, not by the one just loaded.
    GetRtfData().LoadIntoWindow(editor, false);
    ApplyCharFormat(editor, nullptr);
}

void CText::ReadBackFromEditor(RichTextEditorWindow& editor) {
    // Reads into the text's own block rather than through GetRtfData. SetLayoutDpi does nothing in
    // this class; the call serves classes that override it.
    rtf.ReadFromWindow(editor);
    SetLayoutDpi(GetDrawingContext().screenPixelsPerInchY);
}

void CText::OnEditorCommitted() {
    // Copied because SetText overwrites rtf, which owns the string that a view would point into.
    const std::string text = rtf.GetText();
    SetText(text);
}

// --- Class records ---

void LinkTextPartClasses() {
    // Naming a record makes the linker keep the code that defines it, even if nothing else refers
    // to the class. The volatile elements keep the compiler from dropping an array that is not
    // read. A new text part class that files can create needs an entry here.
    static const CRuntimeClass* volatile records[] = {
        RUNTIME_CLASS(CText),       RUNTIME_CLASS(CTextCallsParent), RUNTIME_CLASS(CValue),
        RUNTIME_CLASS(CDummyValue), RUNTIME_CLASS(CThermValue),      RUNTIME_CLASS(CFixedValue),
        RUNTIME_CLASS(CSineValue),  RUNTIME_CLASS(COpampSupply),     RUNTIME_CLASS(CMeter),
        RUNTIME_CLASS(CPartResize), RUNTIME_CLASS(CTextLabel),       RUNTIME_CLASS(CGroupBox),
        RUNTIME_CLASS(CPicture),
        // The question set, with its maker of the design's own set.
        RUNTIME_CLASS(CQuestionRange),
    };
    (void)records;
}
