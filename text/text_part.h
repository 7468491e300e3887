// CText: the part that shows text on a design sheet. A rectangle holding a
// rich-text block or a plain string (CRTFData), drawn in one character
// format, placed free on the sheet or beside the part that owns it (a
// component's caption or value). Value labels, meter readings, text labels,
// group boxes and the flowchart texts derive from it.
//
// The text's block is drawn by the rich-text layout into the current
// drawing context; a plain string goes through the drawing layer's label
// text. Editing on the sheet goes through the process's one editor host
// (text/rtf/text_editor_host.h), which a text serves as an EditedText.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/part.h"
#include "platform/char_format.h"
#include "text/rtf/text_editor_host.h"
#include "text/rtf_data.h"

class CCircuit;

// Flags of a text (CText::flags).
enum : uint32_t {
    kTextBorder = 0x1,           // text labels frame the rectangle
    kTextMultiLine = 0x2,        // the editor takes Enter and wraps
    kTextNoSqueeze = 0x4,        // a plain string is never squeezed into the rectangle
    kTextExtraEditStyle = 0x8,   // the editor gets its extra edit style
    kTextValueLabel = 0x10,      // every value label
    kTextQuestionBox = 0x80,     // the label carries an answer record
    kTextNoClickEdit = 0x100,    // a click does not open the editor
    kTextNoBackground = 0x200,   // drawn on the default background; cleared on load
};

// Placement codes of CText::SetRectBeside.
enum : int {
    kPlaceAbove = 0,
    kPlaceRight = 1,
    kPlaceBelow = 2,
    kPlaceLeft = 3,
    kPlaceInsideTopLeft = 4,
    kPlaceFill = 14,
};

// Alignment codes of a plain string (the drawing layer's text alignment).
enum : int {
    kAlignLeftTop = 0,
    kAlignRightTop = 2,
    kAlignCentreTop = 6,
    kAlignCentreBottom = 14,
};

// Draw flags of text drawing: the pass that draws value labels, the pass
// that draws meter readings, and rendering (without it a block is only
// measured).
constexpr uint32_t kDrawValueLabels = 0x1;
constexpr uint32_t kDrawMeterReadings = 0x4;
constexpr uint32_t kDrawRenderText = 0x20000000;
// Added to the design's flags when the edited text is selected.
constexpr uint32_t kDrawSelectQuietly = 0x80000;

// Pure white: a text with this background is not filled.
constexpr uint32_t kTextNoFill = 0xFFFFFF;

// What the view offers to text editing.
struct TextViewInfo {
    double zoom = 1.0;  // logical to device scale of the view
    CPoint scroll;      // scroll position in logical units
};

// The services of the view and of run control that texts use. The desktop
// installs them; an entry left empty does nothing (a headless run).
struct TextPartHooks {
    // The view that shows the design; false when none does (no editor then).
    bool (*findView)(CCircuit* design, TextViewInfo* view) = nullptr;
    // A pending text change of the design is marked as an edit.
    void (*markModified)(CCircuit* design) = nullptr;
    // One run-control request of the design (6: re-evaluate and step).
    void (*runControl)(CCircuit* design, int request) = nullptr;
    // The main frame's property bar shows the values again.
    void (*refreshPropertyBar)() = nullptr;
};
TextPartHooks& GetTextPartHooks();

// Process-wide state of texts, kept in one object so that tests can reset
// it.
struct TextContext {
    // Factor of the font-size rescale command.
    double rescaleFactor = 1.28;
    // What a text with the score macro draws.
    CRTFData scoreBlock;
    // What a value label's editor shows: the number alone.
    CRTFData valueEditBlock;
};
TextContext& GetTextContext();
void ResetTextContext();

// The score the score macro shows: the correct count of the design's
// master question set; 0 without a design or a master.
int GetDesignScore(CCircuit* design);

// The height an editor gives a format of height 0, in twips: the drawing
// layer's default text height in points (8 when unknown) times 20, less
// half of (180 - screen resolution). 118 at 96 dots per inch.
int GetDefaultTextHeight();

// The layout's format from a character format: the fields its mask makes
// valid (a height of 0 counts as the default text height).
RichTextDefaults RichDefaultsFromCharFormat(const CharFormat& format);

class CText : public CPartCircuit, public EditedText {
public:
    DECLARE_SERIAL(CText)

    CText();
    // A caption beside its owner: multi-line, the string as its text, placed
    // with a width of 8 per character.
    CText(std::string_view caption, int placement, const CRect& ownerRect);
    ~CText() override;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    bool ForwardsClickToParent() override;
    void OnEditLockChanged(int locked) override;
    bool IsEditingText() override;
    void NotifyView(int code, CVexoView* view) override;
    void OnRemoved() override;
    void Draw(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    int GetHandleLayout(CHandleLayout& layout) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;

    // --- The text operations, in slot order. ---
    // Every font size of an RTF block times the rescale factor.
    virtual void ScaleRtfFontSizes();
    // Replaces the text by a plain string (CRTFData::SetText).
    virtual void SetText(std::string_view utf8);
    // The block to draw: the score macro's block, or the text's own.
    virtual const CRTFData& GetDisplayRtf();
    // Opens the editor over the text (true), or commits and closes it.
    virtual void EditInPlace(bool open);
    // Characters the editor takes; 0 for no limit of the text's own.
    virtual int GetMaxTextLength();
    // The block the editor loads.
    virtual CRTFData& GetRtfData();
    virtual uint32_t GetTextFlags();
    // Draws the given string, or the block's string, at the anchor point
    // with the alignment.
    virtual void RenderRtf(const std::string* text);
    virtual void SetLayoutDpi(int dpi);
    virtual int GetLayoutDpi();
    virtual double GetLayoutScale();

    // --- Operations that are not virtual. ---
    // Makes every Symbol entry of an RTF block's font table use the symbol
    // character set.
    void FixSymbolFontCharset();
    // Places the rectangle, alignment and anchor beside the anchor
    // rectangle (placement codes above).
    void SetRectBeside(int width, int placement, const CRect& anchor);
    // Gives the window the text's format: as its default format when the
    // block (null: the text's own) is empty or plain text, else as the
    // selection's. A height of 0 is first set to the default text height.
    void ApplyCharFormat(RichTextEditorWindow& window, const CRTFData* block);
    const std::string& GetString() const { return rtf.GetText(); }

    // --- The editor's side (EditedText). ---
    void LoadIntoEditor(RichTextEditorWindow& editor) override;
    void ReadBackFromEditor(RichTextEditorWindow& editor) override;
    void OnEditorCommitted() override;

    // --- Fields. ---
    CPoint offset;              // anchor of a plain string, from the top-left
    int32_t alignment = kAlignLeftTop;
    uint32_t flags = 0;
    CharFormat charFormat = MakeDefaultTextCharFormat();
    int32_t lastFit = 0;        // first character the last screen rendering did not fit
    CRTFData rtf;
    uint32_t background = kTextNoFill;  // 0x00BBGGRR

protected:
    // Whether this text is the one attached to the editor.
    bool IsAttachedToEditor() const;
    // Draws the block into the current drawing context.
    void DrawBlock(const CRTFData& block, uint32_t drawFlags);
};

// A text that only files create: its links carry one further reference,
// read and ignored.
class CTextCallsParent : public CText {
public:
    DECLARE_SERIAL(CTextCallsParent)

    void SerializeLinks(CArchive& ar) override;
};

// Makes sure the class records of every text part class are linked into
// the program, so that design files can create them by name.
void LinkTextPartClasses();
