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
    // The width of the block a caption is drawn on (0: none, the box alone
    // bounds the text). A one-line caption wider than its block is drawn
    // shortened with ".." to keep inside it; the shown text and the full
    // message stay as they are. Relative, so moving the block keeps it; not
    // stored, the block sets it again when it is made or loaded.
    void SetFitWidth(int width) { fitWidth_ = width; }
    int GetFitWidth() const { return fitWidth_; }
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
    std::string FittedForDrawing(const std::string& shown);
    bool FitsBlock(std::string_view text);
    int inset_ = 14;
    int fitWidth_ = 0;
    std::string editedText_;
};
