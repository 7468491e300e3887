// The message text of flowchart parts: a short text shown in a fixed box,
// with a longer full message behind it. Every flowchart block shows its
// statement through one as its caption; the flowchart head also uses one as
// its title, which the user may edit in place. A full message too wide for
// the box is shortened from its end and shows "..".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/font.h"
#include "platform/geometry.h"
#include "text/text_part.h"

// The design files from which a message stores whether it is editable.
constexpr uint16_t kFlowMessageEditableSibling = 0x10B3;
constexpr uint16_t kFlowMessageEditableThis = 0x20B1;

// Shortens `text` one character at a time (whole UTF-8 characters) while
// `tooWide` says it does not fit; when at least one character was dropped,
// drops up to `extra` more (never past an empty text) and appends "..".
// Every caption and title of the flowchart parts is fitted with it.
std::string FitWithEllipsis(std::string text, const std::function<bool(const std::string&)>& tooWide, int extra = 2);
// Removes the last (UTF-8) character of the text; false when it was empty.
bool DropLastCharacter(std::string& text);

// ---- Drawing a caption whole on its block ----

// The text a caption stands for: its full message when the shown text is
// a shortened form of it ("Switch .." of "Switch on Output0", "Input0..
// = 1" of "Input0 = 1"), from the first shown piece on ("Subrout.." of
// "Call subroutine Subroutine12" is "Subroutine12"); otherwise the shown
// text. Blanks around it are dropped.
std::string WholeCaptionText(std::string_view shown, std::string_view full);

// The inside of a block a caption is drawn on: a box, or the diamond of a
// two-exit block.
enum class CaptionShape { Box, Diamond };
struct CaptionArea {
    int width = 0;
    int height = 0;
    CaptionShape shape = CaptionShape::Box;
    // Marks in the top corners: a line of several that starts within
    // `cornerHeight` of the top is narrowed by `cornerWidth` on each side.
    int cornerWidth = 0;
    int cornerHeight = 0;
};
// The width a line from `top` to `bottom` (measured from the area's top)
// has when centred in the area; 0 where none fits.
int CaptionBandWidth(const CaptionArea& area, int top, int bottom);

// A caption laid out whole: its lines, drawn under one another and centred,
// in the label font scaled to `percent`, each `lineHeight` high. `fits` is
// false when even the smallest size leaves the text wider or taller than
// the area (it is then laid out at the smallest size regardless).
struct CaptionFit {
    std::vector<std::string> lines;
    int percent = 100;
    int lineHeight = 0;
    bool fits = false;
};
// The extent of a text in the label font scaled to `percent`.
using CaptionMeasure = std::function<CSize(std::string_view text, int percent)>;
// The sizes tried, largest first: the text keeps the largest size at which
// it fits, broken between words where it can, else inside a word.
constexpr int kCaptionPercents[] = {100, 90, 80, 70, 60, 50};
// Down to this size a text that fits one line stays on one line.
constexpr int kCaptionOneLinePercent = 80;
CaptionFit FitCaptionText(std::string_view text, const CaptionArea& area, const CaptionMeasure& measure);

class CFlowMeterMessage : public CText {
public:
    DECLARE_SERIAL(CFlowMeterMessage)

    CFlowMeterMessage();
    // The box runs from (left - 25, top - 5) to (left + width, top + 9),
    // relative to the point the owner's terminals were laid out from; inset 4 for inset kind 1, else 14.
    CFlowMeterMessage(int left, int top, std::string_view text, int width, int insetKind, int editable);
    // The same with the box ending at top + bottomOffset and inset 14; with
    // keepBuffer 0 the text buffer is cleared first.
    CFlowMeterMessage(int left, int top, std::string_view text, int width, int bottomOffset, int keepBuffer,
                      int editable);

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void OnClickForwarded(int flag, int keyFlags) override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    void OnRemoved() override;
    void Draw(uint32_t drawFlags) override;
    bool IsSelectionVisible(uint32_t drawFlags) override;
    void EditInPlace(bool open) override;
    // A message is a plain string, never a formatted block.
    void SetText(std::string_view utf8) override;
    // Drawn over the block's picture: the characters alone, no background.
    void RenderRtf(const std::string* text) override;

    // --- The message. ---
    // The full message becomes the text; a text that differs from the shown
    // one is shown and drawn.
    void SetMessage(std::string_view text, uint32_t drawFlags);
    // Shows `shown` (drawn when it differs from what is shown) and keeps
    // `full` behind it.
    void SetMessageShortened(std::string_view shown, uint32_t drawFlags, std::string_view full);
    void SetFullMessage(std::string_view text) { fullMessage.assign(text); }
    const std::string& GetFullMessage() const { return fullMessage; }
    const std::string& GetShownText() const { return GetString(); }
    // Whether the text laid out in the box would not fit (margin -6).
    bool IsTooWide(std::string_view text);
    // The block a caption is drawn on (an empty rectangle: none, the box
    // alone bounds the text), in design units, and its shape. A one-line
    // caption that does not fit its block as it stands is drawn whole
    // inside it, on several lines or smaller (FitCaptionText); the shown
    // text and the full message stay as they are. Kept relative to the
    // caption, so moving the block keeps it; not stored, the block sets it
    // again when it is made or loaded.
    void SetFitBlock(const CRect& block, CaptionShape shape);
    int GetFitWidth() const { return fitBlock_.Width(); }
    // The block's inside in design units (empty without a block).
    CRect FitArea() const;
    // How the caption is drawn now: each line with its size (percent of the
    // label font) and the rectangle it takes; `whole` when it is laid out
    // on its block rather than drawn as it stands. A one-line caption that
    // does not fit its block as it stands is laid out whole inside it; a
    // caption of several lines has its first line so, and the others below
    // the block, beside the flow line that leaves it.
    struct DrawnLine {
        std::string text;
        CRect rect;
        int percent = 100;
    };
    struct DrawnCaption {
        std::vector<DrawnLine> lines;
        bool whole = false;
    };
    DrawnCaption LayOutForDrawing(const std::string& shown);
    // Shows the full message, shortened to fit. Nothing without a design.
    void FitMessage();
    void ClearBuffer() { rtf.Clear(); }
    int GetInset() const { return inset_; }
    // The plain text the last in-place edit ended with.
    const std::string& GetEditedText() const { return editedText_; }

    std::string fullMessage;
    int32_t editable = 0;

private:
    void Init(int left, int top, std::string_view text, int width, int bottom, int inset, int editableFlag);
    // The text as drawn: one line shortened with ".." when it would pass the
    // block's edges (a caption stored by an older program was fitted to the
    // wider box).
    // The label font scaled to the percent, and a text's extent in it.
    static const CFont* CaptionFont(int percent);
    static CSize MeasureCaption(std::string_view text, int percent);
    int inset_ = 14;
    CRect fitBlock_;  // relative to the top-left of `bounds`
    CaptionShape fitShape_ = CaptionShape::Box;
    std::string editedText_;
    // The layout last drawn and what it was made from: a step redraws the
    // same caption again and again, and lays it out only when it changed.
    struct LayoutKey {
        std::string shown;
        std::string full;
        CRect bounds;
        CRect fitBlock;
        CPoint offset;
        CaptionShape shape = CaptionShape::Box;
        uint32_t flags = 0;
        const CFont* font = nullptr;
        int fontHeight = 0;
    };
    bool IsLaidOutFor(const std::string& shown) const;
    LayoutKey drawnFor_;
    DrawnCaption drawn_;
    bool hasDrawn_ = false;
};
