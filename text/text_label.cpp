/*
 * Implements a rich-text label that can be typed into on the sheet, resized through a frame held
 * as its first child, and tied to a numbered question. Text changes pass through SetText, which
 * puts automatic text on feedback labels and refreshes the trimmed answer; saving first pulls open
 * editor text through the same path. When drawn, a feedback label looks up the answer record with
 * its own number and shows a matching remark, an answer or the score. Loading needs AfterLoad to
 * follow Serialize, because the size is adapted to the screen there. The property page edits the
 * label's format, its runs or the editor's selection.
 */
#include "text/text_label.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/part_archive.h"
#include "core/part_geometry.h"
#include "core/part_resize.h"
#include "graphics/drawing_context.h"
#include "graphics/font_faces.h"
#include "graphics/primitives.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "core/design_services.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"

// Text labels have no schema number of their own; files carry 2.
IMPLEMENT_SERIAL(CTextLabel, CText, 2)

namespace {
// Stored forms: the label's fields from word 400 on; the extra flag word
// up to 401; the background from the versions below.
constexpr uint16_t kLabelFieldsVersion = 400;
constexpr uint16_t kLabelExtraFlagsLastVersion = 401;
constexpr uint16_t kBackgroundSiblingVersion = 0x10B2;
constexpr uint16_t kBackgroundThisVersion = 0x20B2;
// A stored remark needs its key's length byte and the block's size and
// format words at least.
constexpr size_t kMinStoredRemarkBytes = 1 + 4 + 2;
// Geometry is stored in 16 bits; a rescaled size stays inside it.
constexpr int64_t kMaxStoredExtent = 0x7FFF;

// Drops ASCII white space at both ends and keeps it inside: " 12 k\n" gives "12 k". A string of
// nothing but white space leaves b equal to e and gives an empty string.
std::string TrimWhiteSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// What the always-shown answers and the score draw: a string only.
CRTFData& ShownTextBlock() {
    static CRTFData block;
    return block;
}

// The returned reference is to one shared block that the next call overwrites, so a caller must
// finish with it, or copy it, before asking for another string.
const CRTFData& ShowString(std::string text) {
    CRTFData& block = ShownTextBlock();
    block.Clear();
    block.SetString(std::move(text));
    return block;
}

CCircuit* LabelDesign(CCircuit* circuit) { return RealDesign(circuit); }
}  // namespace

// --- Construction ---

CTextLabel::CTextLabel() {
    flags = kTextMultiLine;
    // A new label counts as laid out for this screen. The value is stored with the label and is
    // the divisor when AfterLoad rescales it.
    layoutResolution = GetDrawingContext().screenPixelsPerInchY;
    propertyPageId = kLabelPropertyPage;
    background = kLabelWhite;
}

CTextLabel::CTextLabel(CCircuit* design) : CTextLabel() {
    bounds = CRect(0, 0, 140, 22);
    circuit = design;
    if (design) charFormat = design->GetDefaultFont();
    const std::string text = LoadStringResource(kIdsNewLabelText);
    // The formatted block and the plain string are both set from the same text, so that code
    // reading either one sees the same words.
    rtf.SetBlock(MakeRtfFromText(text, RichDefaultsFromCharFormat(charFormat)), kRtfFormatRtf);
    rtf.SetString(text);
}

CTextLabel::~CTextLabel() { ClearFeedbackMap(feedback_); }

// Gives null when there is no child or when the first child is of another class, so callers test
// the result. The frame has to stay the first child to be found.
CPartResize* CTextLabel::GetResizeFrame() const { return dynamic_cast<CPartResize*>(firstChild); }

// May be called repeatedly: an existing frame is reused, given an owner if it has none, and laid
// on the label again. Both loading steps rely on this.
void CTextLabel::EnsureResizeFrame() {
    CPartResize* frame = GetResizeFrame();
    if (!frame) frame = static_cast<CPartResize*>(AddChild(new CPartResize(this)));
    if (!frame->GetOwner()) frame->SetOwner(this);
    frame->bounds = bounds;
    frame->startRect = bounds;
}

void CTextLabel::CreateDefaultChildren() { EnsureResizeFrame(); }

// --- Stored form ---

void CTextLabel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // What is being typed is part of the label.
        TextEditorHost& host = GetTextEditorHost();
        if (IsAttachedToEditor() && host.Window()) {
            ReadBackFromEditor(*host.Window());
            // The string passed is the one already held, so SetText skips the replacement and just
            // refreshes the automatic text and the trimmed answer before they are written.
            SetText(rtf.GetText());
        }
        CText::Serialize(ar);
        // From here on the order and widths must match the reading branch below: design, 16-bit
        // resolution, answer, 16-bit count, key and block pairs, 32-bit background.
        ar.WriteObject(DesignAsPart(circuit));
        ar << static_cast<uint16_t>(layoutResolution);
        answer.Serialize(ar);
        // The count has 16 bits, so it is capped at 65535. The loop stops after that same number
        // of remarks; otherwise the reader would take the surplus for the background.
        ar << static_cast<uint16_t>(std::min<size_t>(feedback_.size(), UINT16_MAX));
        size_t written = 0;
        for (const auto& [key, block] : feedback_) {
            if (written++ == UINT16_MAX) break;
            ar.WriteString(key);
            // A key without a block is written with an empty one, since the reader expects a block
            // after each key.
            CRTFData empty;
            (block ? *block : empty).Serialize(ar);
        }
        ar << static_cast<uint32_t>(background);
        return;
    }
    CText::Serialize(ar);
    const uint16_t version = Ctx().fileVersion;
    if (version >= kLabelFieldsVersion) {
        // A reference that leads to no design leaves the present circuit pointer alone instead of
        // clearing it.
        if (CCircuit* design = DesignFromPart(ReadPartReferenceOfClass(ar, "CCircuit")))
            circuit = design;
        uint16_t resolution = 0;
        ar >> resolution;
        layoutResolution = resolution;
        // Versions 400 and 401 have one more word here. It must be consumed even if it is zero, or
        // the answer would be read two bytes too early; its bits are added to the flags already
        // loaded.
        if (version <= kLabelExtraFlagsLastVersion) {
            uint16_t extra = 0;
            ar >> extra;
            flags |= extra;
        }
        answer.Serialize(ar);
        uint16_t count = 0;
        ar >> count;
        // A remark takes at least 1 + 4 + 2 = 7 bytes, so 1000 remarks need 7000 or more. The
        // count is checked against this before the loop starts to allocate blocks.
        ar.CheckCount(count, kMinStoredRemarkBytes);
        // Loaded remarks replace whatever the map held. If a key occurs twice in the file, the
        // later block takes the place of the earlier one.
        ClearFeedbackMap(feedback_);
        for (uint16_t i = 0; i < count; ++i) {
            std::string key = ar.ReadString();
            auto block = std::make_unique<CRTFData>();
            block->Serialize(ar);
            feedback_[std::move(key)] = std::move(block);
        }
    } else {
        // The oldest labels had neither a frame nor the multi-line flag.
        flags |= kTextMultiLine;
    }
    // When the version is too old for a stored colour, nothing is read and the background keeps
    // the value it had.
    if (IsFileVersionAtLeast(version, kBackgroundSiblingVersion, kBackgroundThisVersion)) {
        uint32_t colour = 0;
        ar >> colour;
        background = colour;
    }
    EnsureResizeFrame();
}

// Keeps the label's apparent size when the screen's resolution differs from the one it was laid
// out for. Saved at 96 and opened at 144, the scale is 1.5 and a 140 by 22 label becomes 210 by
// 33, with its top-left corner in place.
void CTextLabel::AfterLoad(CCircuit* design, int pass) {
    CText::AfterLoad(design, pass);
    EnsureResizeFrame();
    // Zero means that no resolution is known. It cannot serve as a divisor, and the stored size is
    // kept.
    if (layoutResolution == 0) return;
    const int screen = GetDrawingContext().screenPixelsPerInchY;
    // With no screen resolution to scale to, the size stays, and the zero makes a later pass
    // return at the test above.
    if (screen == 0) {
        layoutResolution = 0;
        return;
    }
    const float scale = static_cast<float>(screen) / static_cast<float>(layoutResolution);
    layoutScale = 1.0;
    auto scaled = [scale](int v) {
        // The cast cuts off the fraction: 22 at a scale of 1.25 is 27.5 and becomes 27. Going
        // through 64 bits lets a large product be clamped before it is narrowed to int.
        const auto r = static_cast<int64_t>(static_cast<float>(v) * scale);
        return static_cast<int>(std::clamp<int64_t>(r, -kMaxStoredExtent, kMaxStoredExtent));
    };
    ResizeTo(CRect(bounds.left, bounds.top, bounds.left + scaled(bounds.Width()), bounds.top + scaled(bounds.Height())));
    // Recording the screen's value makes the scale 1 on a further pass, so the label is not
    // enlarged twice.
    layoutResolution = screen;
}

// Unlike SetBounds, which moves just the frame's bounds, this also resets the frame's startRect,
// so the new size becomes its starting rectangle.
void CTextLabel::ResizeTo(const CRect& rect) {
    SetBounds(rect);
    if (CPartResize* frame = GetResizeFrame()) {
        frame->bounds = rect;
        frame->startRect = rect;
    }
}

// --- Mouse and editing ---

int CTextLabel::OnMouseDown(CCircuit* design, int x, int y) {
    // The frame sees the press first, because CanResizeNow is asked right after it and decides
    // between resizing and typing.
    CPartResize* frame = GetResizeFrame();
    if (frame) frame->OnMouseDown(design, x, y);
    const bool resizing = frame && frame->CanResizeNow();
    // This is also called with false, when a resize begins or the label refuses editing by click.
    // When a resize begins, the base class's handling of the press is skipped as well.
    EditInPlace(!resizing && !(flags & kTextNoClickEdit));
    if (resizing) return 0;
    return CPartCircuit::OnMouseDown(design, x, y);
}

void CTextLabel::OnMouseDrag(CCircuit* design, int x, int y) {
    if (CPartResize* frame = GetResizeFrame()) frame->OnMouseDrag(design, x, y);
}

int CTextLabel::OnMouseUp(CCircuit* design, int x, int y) {
    if (Ctx().drag.dragging) return CPartCircuit::OnMouseUp(design, x, y);
    return (DesignFlags(design) & kEditSuspends) ? 8 : 0;
}

bool CTextLabel::ForwardsClickToParent() { return false; }
bool CTextLabel::IsGroupBox() { return true; }

int CTextLabel::GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* design) {
    CPartResize* frame = GetResizeFrame();
    return frame ? frame->GetToolTip(point, circuitFlags, design) : 0;
}

void CTextLabel::OnCircuitEdited() {
    if (CPartResize* frame = GetResizeFrame()) frame->OnCircuitEdited();
}

void CTextLabel::OnEditSuspendToggled() {
    CPartResize* frame = GetResizeFrame();
    if (frame) frame->OnEditSuspendToggled();
    CCircuit* design = LabelDesign(circuit);
    if (!IsSelected() || !design) return;
    CPart* last = nullptr;
    // The editor follows the toggle just for a label that is the sole selection; with several
    // parts selected, or another one, nothing opens or closes here.
    if (design->CountSelected(&last, false) != 1 || last != this) return;
    const bool open = !(frame && frame->CanResizeNow()) && !(flags & kTextNoClickEdit);
    // The same rule as in OnMouseDown decides whether the editor should be open. Acting on a
    // difference alone leaves an editor that is already in the right state undisturbed.
    if (open != IsEditingText()) EditInPlace(open);
}

bool CTextLabel::IsEditablePart() { return true; }
bool CTextLabel::HasPropertyPage() { return true; }
int CTextLabel::GetQuestionAnswer() { return GetAnswerRecord() ? 1 : 0; }
// Null for a label that is not a question box, although its answer member is still in use: a
// feedback label keeps there the number of the question it reports on.
CQuestionAnswer* CTextLabel::GetAnswerRecord() { return (flags & kTextQuestionBox) ? &answer : nullptr; }

void CTextLabel::SetBounds(const CRect& rect) {
    bounds = rect;
    // The frame always lies on the label.
    if (CPartResize* frame = GetResizeFrame()) frame->bounds = rect;
}

// The frame is asked as well as the bounds, so a point that only the frame claims still counts as
// a hit on the label.
bool CTextLabel::ContainsPoint(CPoint point) {
    CPartResize* frame = GetResizeFrame();
    return (frame && frame->ContainsPoint(point)) || bounds.PtInRect(point);
}

bool CTextLabel::IsInRect(const CRect& rect, int wholly) {
    if (wholly) return CPartCircuit::IsInRect(rect, wholly);
    CRect overlap;
    if (!overlap.IntersectRect(bounds, rect)) return false;
    // At least half of the width and half of the height must be covered, each on its own: a 140 by
    // 22 label needs an overlap of 70 by 11. Doubling in 64 bits cannot overflow.
    return int64_t{overlap.Width()} * 2 >= bounds.Width() && int64_t{overlap.Height()} * 2 >= bounds.Height();
}

uint32_t CTextLabel::GetHitClass() { return 0x10; }

// --- Drawing ---

void CTextLabel::Erase() {
    if (CPartResize* frame = GetResizeFrame()) frame->Erase();
    CRect grown = bounds;
    // The border is drawn one unit outside the bounds, so the erased area has to grow by one or
    // the outline would stay behind.
    if (flags & kTextBorder) grown.InflateRect(1, 1);
    EraseRect(grown);
    // The parts around are repainted where the label was. Passing the label as the excluded part
    // makes its own RedrawInRect return at once, so it does not come back.
    if (CPart* root = DesignAsPart(circuit)) root->RedrawInRect(DesignFlags(circuit), 4, &grown, this);
}

void CTextLabel::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    if (excluded == this || (drawFlags & kDrawNoRedraw)) return;
    // In this mode a selected label, one whose text starts with '$' and a feedback label are
    // redrawn wherever the rectangle lies, since what they show can change without the area around
    // them changing.
    if (mode & 0x2) {
        const std::string& s = rtf.GetText();
        const bool feedback = !feedback_.empty() && !(flags & kTextQuestionBox);
        if (IsSelected() || (!s.empty() && s[0] == '$') || feedback) {
            Redraw(drawFlags);
            return;
        }
    }
    // A label that is the sole selection is redrawn without regard to the rectangle; others fall
    // through to the base class's test.
    if (mode & 0x4) {
        CCircuit* design = LabelDesign(circuit);
        CPart* last = nullptr;
        if (design && IsSelected() && design->CountSelected(&last, false) == 1 && last == this) {
            Redraw(drawFlags);
            return;
        }
    }
    CText::RedrawInRect(drawFlags, mode, rect, excluded);
}

void CTextLabel::Draw(uint32_t drawFlags) {
    CText::Draw(drawFlags);
    // While the label is being edited on the screen, its frame and border are left out. Printing
    // goes on to draw them, subject to the tests below.
    if (IsEditingText() && !GetDrawingContext().printing) return;
    if (!(DesignFlags(circuit) & kFileLocked))
        if (CPartResize* frame = GetResizeFrame()) frame->Draw(drawFlags);
    if (flags & kTextBorder)
        DrawRectOutline(CPoint(bounds.left - 1, bounds.top - 1), CPoint(bounds.right, bounds.bottom), kBlack,
                        kSolidOutline, 1, kSameColour);
}

void CTextLabel::Deselect(uint32_t drawFlags) {
    if (CPartResize* frame = GetResizeFrame()) frame->Deselect(drawFlags);
    CText::Deselect(drawFlags);
    if (drawFlags & kDrawNoRedraw) return;
    // Grown by one in each direction whether or not there is a border, so that anything drawn just
    // outside the bounds is repainted too.
    CRect grown = bounds;
    grown.InflateRect(1, 1);
    if (CPart* root = DesignAsPart(circuit)) root->RedrawInRect(drawFlags, 4, &grown, this);
}

// --- Text and the question side ---

void CTextLabel::SetText(std::string_view utf8) {
    if (utf8 != rtf.GetText()) CText::SetText(utf8);
    // This must come before the answer is taken, so that on a feedback label the answer is made
    // from the automatic text and not from the string passed in.
    ApplyAutomaticText();
    answer.userAnswer = TrimWhiteSpace(rtf.GetText());
}

void CTextLabel::OnEditorCommitted() {
    const std::string before = answer.userAnswer;
    CText::OnEditorCommitted();
    // The answer from before the commit is compared with the one after it, so closing the editor
    // without changing the answer adds no step. Labels that are not question boxes leave here too.
    if (!(flags & kTextQuestionBox) || answer.userAnswer == before) return;
    if (CCircuit* design = RealDesign(circuit)) design->SetModifiedAndSnapshot();
}

void CTextLabel::ApplyAutomaticText() {
    if (feedback_.empty() || (flags & kTextQuestionBox)) return;
    rtf.SetText(LoadStringResource(kIdsAutomaticText));
    TextEditorHost& host = GetTextEditorHost();
    // An open editor is given the automatic text as well; otherwise the next read-back, when
    // saving for instance, would bring the old typed text back.
    if (IsAttachedToEditor() && host.Window()) rtf.LoadIntoWindow(*host.Window(), false);
}

// The mode is worked out from the flag and the map, not stored. The question box flag wins over
// any remarks; a single entry whose key contains one of the codes selects a fixed display; any
// other filled map means remarks.
int CTextLabel::GetFeedbackMode() const {
    if (flags & kTextQuestionBox) return kFeedbackQuestionBox;
    if (feedback_.size() == 1) {
        const std::string& key = feedback_.begin()->first;
        if (key.find(kCodeScoreAlways) != std::string::npos) return kFeedbackScore;
        if (key.find(kCodeUserAlways) != std::string::npos) return kFeedbackUserAnswer;
        if (key.find(kCodeCorrectAlways) != std::string::npos) return kFeedbackCorrectAnswer;
    }
    return feedback_.empty() ? kFeedbackNone : kFeedbackRemarks;
}

// A key that is absent and a key with a null block both give null, so callers have one case to
// handle.
const CRTFData* CTextLabel::FindRemark(const std::string& key) const {
    auto it = feedback_.find(key);
    return it != feedback_.end() && it->second ? it->second.get() : nullptr;
}

const CRTFData& CTextLabel::GetDisplayRtf() {
    // A question box shows what the user typed, and a label without remarks or without text is
    // drawn as ordinary text.
    if ((flags & kTextQuestionBox) || feedback_.empty() || rtf.GetText().empty()) return CText::GetDisplayRtf();
    CCircuit* design = LabelDesign(circuit);
    CQuestionRange* master = design ? design->GetQuestionRange().GetMaster() : nullptr;
    CQuestionAnswer* record = master ? master->GetAnswer(answer.number) : nullptr;
    if (feedback_.size() == 1) {
        const std::string& key = feedback_.begin()->first;
        const std::string missing = LoadStringResource(kIdsQuestionNotAnswered);
        // Without a record for the number, the "not answered" string is shown. A record whose
        // answer is empty shows an empty string instead.
        if (key.find(kCodeUserAlways) != std::string::npos) return ShowString(record ? record->userAnswer : missing);
        if (key.find(kCodeCorrectAlways) != std::string::npos) return ShowString(record ? record->correctText : missing);
        if (key.find(kCodeScoreAlways) != std::string::npos) return ShowString(fmt::format("{}", GetDesignScore(design)));
    }
    // With no record there is no answer to choose a remark by, so the label's own text is shown.
    // The score above needs no record and has been dealt with by now.
    if (!record) return rtf;
    // A remark keyed by the very answer goes before the general ones. With remarks for "12" and
    // for wrong answers, the answer 12 shows the first and 15, if wrong, the second.
    for (const auto& [key, block] : feedback_)
        if (block && TextEqualsIgnoringCase(key, record->userAnswer)) return *block;
    // The key is looked up first as the word from the string table, then as the fixed code, so
    // remarks stored under either form are found.
    auto lookup = [this](int wordId, const char* code) -> const CRTFData* {
        if (const CRTFData* b = FindRemark(LoadStringResource(wordId))) return b;
        return FindRemark(code);
    };
    const CRTFData* chosen = nullptr;
    // Emptiness is tested before correctness, so an unanswered question gets the "nothing" remark,
    // not the "wrong" one. If the chosen remark does not exist, the label's own text is shown.
    if (record->userAnswer.empty()) chosen = lookup(kIdsNothingWord, kCodeNothing);
    else if (record->IsCorrect()) chosen = lookup(kIdsCorrectWord, kCodeCorrect);
    else chosen = lookup(kIdsWrongWord, kCodeWrong);
    return chosen ? *chosen : rtf;
}

// Sets the resolution without resizing; rescaling the bounds happens in AfterLoad.
void CTextLabel::SetLayoutDpi(int dpi) {
    layoutResolution = dpi;
    layoutScale = 1.0;
}

int CTextLabel::GetLayoutDpi() { return layoutResolution; }
double CTextLabel::GetLayoutScale() { return layoutScale; }

bool CTextLabel::RunOptionsDialog() {
    auto run = GetQuestionDialogHooks().runQuestionDlg;
    if (!run) return false;
    CQuestionDlg dlg;
    // The dialog works on its own copy of the remarks, so cancelling leaves the label's map as it
    // was.
    CopyFeedbackMap(feedback_, dlg.remarks);
    CCircuit* design = LabelDesign(circuit);
    dlg.defaultFormat = design ? design->GetDefaultFont() : charFormat;
    dlg.questionNumber = answer.number;
    dlg.correctText = answer.correctText;
    const int oldMode = GetFeedbackMode();
    dlg.mode = oldMode;
    dlg.border = (flags & kTextBorder) ? 1 : 0;
    // OK with the dialog as it showed changes nothing and records nothing.
    const std::vector<uint8_t> before = SavePartToBytes(*this);
    if (!run(dlg)) return false;

    answer.number = dlg.questionNumber;
    answer.correctText = dlg.correctText;
    if (dlg.mode != kFeedbackNone) {
        CopyFeedbackMap(dlg.remarks, feedback_);
    } else {
        ClearFeedbackMap(feedback_);
        // Leaving another mode for none puts the new-label text in place of the automatic text or
        // typed answer. A label that had no mode before keeps its text.
        if (dlg.mode != oldMode) {
            rtf.SetText(LoadStringResource(kIdsNewLabelText));
            TextEditorHost& host = GetTextEditorHost();
            if (IsAttachedToEditor() && host.Window()) rtf.LoadIntoWindow(*host.Window(), false);
        }
    }
    // Both flags are cleared first, so that the dialog's result can switch them off as well as on.
    flags &= ~(kTextBorder | kTextQuestionBox);
    if (dlg.border) flags |= kTextBorder;
    if (dlg.mode == kFeedbackQuestionBox) flags |= kTextQuestionBox;
    // The map and the question box flag must be final before this call, because
    // ApplyAutomaticText, which it runs, looks at both. It also refreshes the answer.
    SetText(rtf.GetText());
    // Comparing the saved bytes covers the number, the correct text, the remarks and the
    // background in one test, without a check for each field.
    if (SavePartToBytes(*this) != before) NotifyDesignEdited(circuit);
    return true;
}

// --- Property page ---

namespace {

// A colour or size picked on the page while no editor holds the label
// (with one, the editor's selection takes it) goes to the whole text at
// once, run by run; other formatting of the runs stays.
void ApplyFormatToWholeText(CRTFData& rtf, const CharFormat& before, const CharFormat& after) {
    if (!rtf.HasBlock() || !(rtf.GetFormat() & kRtfFormatRtf)) return;  // plain text draws in the label's format
    const bool colour = (before.colour & 0xFFFFFF) != (after.colour & 0xFFFFFF);
    const bool size = before.height != after.height && after.height > 0;
    // With neither value changed the block is not parsed and written again, so a page exchange
    // that alters nothing leaves the stored text byte for byte.
    if (!colour && !size) return;
    RichTextDocument doc = ReadRtf(rtf.GetBlock());
    auto apply = [&](RichCharStyle& style) {
        if (colour) style.colour = after.colour & 0xFFFFFF;
        // A height of 240 twips is 12 points and gives 24 half points.
        if (size) style.sizeHalfPoints = after.height / 10;  // twips to half points
    };
    for (RichParagraph& paragraph : doc.paragraphs) {
        for (RichTextRun& run : paragraph.runs) apply(run.style);
        // The paragraph mark has a style of its own, so a paragraph without runs takes the new
        // colour and size too.
        apply(paragraph.markStyle);
    }
    rtf.SetBlock(WriteRtf(doc), rtf.GetFormat());
}

}  // namespace

void CTextLabel::DoPropertyExchange(PropertyExchange& dx) {
    CText::DoPropertyExchange(dx);
    // Pages that have neither of these two controls are left to the base class's exchange.
    if (!dx.HasControl(kIdLabelFace) && !dx.HasControl(kIdLabelBackground)) return;
    if (!dx.IsSaving()) {
        std::string face = charFormat.GetFaceName();
        if (face.empty()) face = "Arial";
        // The size box is a combo box whose text is the size: its items
        // are not numbered by size.
        std::string size = fmt::format("{}", charFormat.height / 20);
        int colour = static_cast<int>(charFormat.colour & 0xFFFFFF);
        int fill = static_cast<int>(background & 0xFFFFFF);
        bool border = (flags & kTextBorder) != 0;
        dx.ExchangeText(kIdLabelFace, face);
        dx.ExchangeText(kIdLabelSize, size);
        dx.ExchangeInt(kIdLabelTextColour, colour);
        dx.ExchangeInt(kIdLabelBackground, fill);
        dx.ExchangeCheck(kIdLabelBorder, border);
        return;
    }
    RichTextEditorWindow* editor = IsAttachedToEditor() ? GetTextEditorHost().Window() : nullptr;
    // The first save after a reset does not read the face, size and text colour, so boxes still
    // showing the old values cannot undo it. The fill and border are read as usual.
    if (resetPending) {
        resetPending = 0;
    } else {
        std::string face = charFormat.GetFaceName();
        std::string sizeText = fmt::format("{}", charFormat.height / 20);
        int colour = static_cast<int>(charFormat.colour & 0xFFFFFF);
        dx.ExchangeText(kIdLabelFace, face);
        dx.ExchangeText(kIdLabelSize, sizeText);
        const int size = ParseLeadingInt(sizeText);
        dx.ExchangeInt(kIdLabelTextColour, colour);
        // The old format is kept because ApplyFormatToWholeText changes just what differs between
        // the two.
        const CharFormat before = charFormat;
        if (!face.empty()) charFormat.SetFaceName(face);
        // Points become twips: "14" gives 280. An empty or unreadable size box must not give the
        // text a height of zero, so sizes that are not positive are ignored.
        if (size > 0) charFormat.height = size * 20;
        charFormat.colour = static_cast<uint32_t>(colour) & 0xFFFFFF;
        // While the automatic colour effect is set, a rich edit control ignores the explicit
        // colour, so it has to go for the picked one to show.
        charFormat.effects &= ~kCharEffectAutoColour;
        charFormat.mask |= kCharMaskSize | kCharMaskColour | kCharMaskFace;
        if (editor) editor->SetSelectionFormat(RichDefaultsFromCharFormat(charFormat));
        else ApplyFormatToWholeText(rtf, before, charFormat);
    }
    int fill = static_cast<int>(background & 0xFFFFFF);
    dx.ExchangeInt(kIdLabelBackground, fill);
    background = static_cast<uint32_t>(fill) & 0xFFFFFF;
    // Pure white would mean "no fill" to a text, so a picked white is stored as 0xFEFEFE, which
    // looks the same but is painted.
    if (background == kTextNoFill) background = kLabelWhite;
    if (editor) editor->SetBackgroundColour(background);
    bool border = (flags & kTextBorder) != 0;
    dx.ExchangeCheck(kIdLabelBorder, border);
    flags = border ? (flags | kTextBorder) : (flags & ~kTextBorder);
}

void CTextLabel::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    RichTextEditorWindow* editor = IsAttachedToEditor() ? GetTextEditorHost().Window() : nullptr;
    switch (controlId) {
        case kIdLabelReset: {
            CCircuit* design = LabelDesign(circuit);
            // The format has to be replaced first, since the block further down is rebuilt from
            // it. Without a design the label's present format is used.
            if (design) charFormat = design->GetDefaultFont();
            background = kLabelWhite;
            if (editor) editor->SetBackgroundColour(background);
            // The whole text takes the format.
            if (rtf.HasBlock() && (rtf.GetFormat() & kRtfFormatRtf))
                rtf.SetBlock(MakeRtfFromText(rtf.GetText(), RichDefaultsFromCharFormat(charFormat)), rtf.GetFormat());
            if (editor) {
                // Loaded after the block is rebuilt, so the editor shows the text in the new
                // format and a later read-back does not restore the old one.
                rtf.LoadIntoWindow(*editor, false);
                ApplyCharFormat(*editor, nullptr);
            }
            // Consumed by the next saving page exchange, which then skips the character format
            // once.
            resetPending = 1;
            flags &= ~kTextBorder;
            break;
        }
        case kIdQuestionOptions: RunOptionsDialog(); break;
        case kIdBringToFront: ReorderSelectedParts(circuit, 16); break;
        case kIdSendToBack: ReorderSelectedParts(circuit, 2); break;
        case kIdLabelBold:
        case kIdLabelItalic:
        case kIdLabelUnderline:
        case kIdLabelStrike: {
            static constexpr struct {
                int id;
                uint32_t effect;
            } kEffects[] = {{kIdLabelBold, kEditorEffectBold},
                            {kIdLabelItalic, kEditorEffectItalic},
                            {kIdLabelUnderline, kEditorEffectUnderline},
                            {kIdLabelStrike, kEditorEffectStrike}};
            // The effects act on the editor's selection, so without an open editor these buttons
            // change nothing.
            for (const auto& e : kEffects)
                if (e.id == controlId && editor) editor->ToggleSelectionEffect(e.effect);
            break;
        }
        default: CText::OnPropertyCommand(page, controlId); break;
    }
}

// Takes the first item whose text matches exactly. A size of 13, which is not among the offered
// sizes, is put into the box as plain text.
void SelectListText(PropertyPageHost& page, int controlId, const std::string& text) {
    for (int i = 0, n = page.GetListCount(controlId); i < n; ++i) {
        if (page.GetListItemText(controlId, i) != text) continue;
        page.SetListSelection(controlId, i);
        return;
    }
    page.SetControlText(controlId, text);
}

void ReplaceOrderButtons(PropertyPageHost& page) {
    // Pages of the labels' kin (write and input boxes, viewers) have none.
    if (page.HasControl(kIdBringToFront)) page.ReplaceWithPanelButton(kIdBringToFront, 609, 0);
    if (page.HasControl(kIdSendToBack)) page.ReplaceWithPanelButton(kIdSendToBack, 616, 0);
}

namespace {

constexpr struct {
    int id;
    int picture;
    uint32_t effect;
} kEffectButtons[] = {{kIdLabelBold, 607, kEditorEffectBold},
                      {kIdLabelItalic, 610, kEditorEffectItalic},
                      {kIdLabelUnderline, 622, kEditorEffectUnderline},
                      {kIdLabelStrike, 621, kEditorEffectStrike}};

std::string FaceShown(const CharFormat& format) {
    std::string face = format.GetFaceName();
    return face.empty() ? std::string("Arial") : face;
}

// Whole points, with the remainder dropped: a height of 210 twips, 10.5 points, shows as "10".
std::string SizeShown(const CharFormat& format) { return fmt::format("{}", format.height / 20); }

}  // namespace

void CTextLabel::InitPropertyPage(PropertyPageHost* page) {
    CText::InitPropertyPage(page);
    shownPage_ = page;
    if (!page) return;
    if (page->HasControl(kIdLabelFace)) {
        page->ClearList(kIdLabelFace);
        for (const std::string& face : ListFontFaces()) page->AddListItem(kIdLabelFace, face, 0);
        // The shown face is remembered as the base for OnUpdatePropertyControl, which rewrites the
        // box when the label's face no longer equals it.
        shownFace_ = FaceShown(charFormat);
        SelectListText(*page, kIdLabelFace, shownFace_);
    }
    if (page->HasControl(kIdLabelSize)) {
        page->ClearList(kIdLabelSize);
        for (int points : kLabelFontSizes) page->AddListItem(kIdLabelSize, fmt::format("{}", points), points);
        shownSize_ = SizeShown(charFormat);
        SelectListText(*page, kIdLabelSize, shownSize_);
    }
    for (const auto& b : kEffectButtons)
        if (page->HasControl(b.id)) page->ReplaceWithPanelButton(b.id, b.picture, 1);
    ReplaceOrderButtons(*page);
}

int CTextLabel::OnUpdatePropertyControl(CmdUI& ui) {
    const int handled = CText::OnUpdatePropertyControl(ui);
    RichTextEditorWindow* editor = IsAttachedToEditor() ? GetTextEditorHost().Window() : nullptr;
    const int id = ui.Id();
    // Without an open editor there is no selection to ask, and the effect buttons show as not
    // pressed.
    for (const auto& b : kEffectButtons)
        if (b.id == id) ui.SetCheck(editor && editor->SelectionHasEffect(b.effect) ? 1 : 0);
    if (!shownPage_) return handled;
    // A box follows the label only when the label's format changed since
    // it was shown, so that a size being typed is left alone.
    if (id == kIdLabelFace && FaceShown(charFormat) != shownFace_) {
        shownFace_ = FaceShown(charFormat);
        SelectListText(*shownPage_, id, shownFace_);
    } else if (id == kIdLabelSize && SizeShown(charFormat) != shownSize_) {
        shownSize_ = SizeShown(charFormat);
        SelectListText(*shownPage_, id, shownSize_);
    } else if (id == kIdLabelTextColour || id == kIdLabelBackground) {
        const uint32_t want = (id == kIdLabelTextColour ? charFormat.colour : background) & 0xFFFFFF;
        // The update step runs repeatedly, so the colour is set just when it differs from the one
        // the control already has.
        if (shownPage_->GetControlColour(id) != want) shownPage_->SetControlColour(id, want);
    }
    return handled;
}

void CTextLabel::OnPropertyPageClosed(int value) {
    CText::OnPropertyPageClosed(value);
    // Later update calls test this pointer, so clearing it keeps them from reaching a page that
    // has closed.
    shownPage_ = nullptr;
    shownFace_.clear();
    shownSize_.clear();
}

// --- Reordering ---

void ReorderSelectedParts(CCircuit* circuit, int mode) {
    CCircuit* design = RealDesign(circuit);
    if (!design) return;
    // Each moved part is marked so that the walk, started again after every
    // move, takes it once; the marks go again at the end (the bit also
    // marks the stand-ins of parts that failed to load).
    std::vector<CPart*> moved;
    for (;;) {
        CPart* found = nullptr;
        // A new iterator is made for each search, because moving a part changes the order that an
        // older one was walking through.
        CPartIterator it(design);
        while (CPart* p = it.Next()) {
            // Parts that carried the mark beforehand are skipped here and so do not enter the
            // moved list, which is why their mark survives the clean-up below.
            if (!p->IsSelected() || (p->options & kPartPlaceholder) || !p->CanMove(design)) continue;
            if (!(p->GetHitClass() & kHitBackground)) continue;
            found = p;
            break;
        }
        if (!found) break;
        design->ReorderPart(found, mode);
        // Without the mark the next search would find the same part again and the loop would not
        // end.
        found->options |= kPartPlaceholder;
        moved.push_back(found);
    }
    for (CPart* p : moved) p->options &= static_cast<uint16_t>(~kPartPlaceholder);
    // The design is told once, after the marks are gone, so nothing that reacts to the edit sees
    // the moved parts as placeholders.
    NotifyDesignEdited(design);
}
