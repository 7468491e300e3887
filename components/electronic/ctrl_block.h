// The control block: a component that packs part of a design into one box.
// On the sheet it is a box with a title bar, named input terminals down its
// left edge and output terminals down its right edge. Its contents live on
// a page of their own beside the sheet (the design's size manager keeps
// one per block); there every outline terminal has a rail, and while
// stepping the block ties each outline terminal to its own rail by an
// ideal short. The box also carries a panel: copies of chosen controls and
// indicators of its contents, laid out down, across or on a grid, through
// which the user works the contents without opening the block.
//
// Outline terminals and rails are paired by the terminal's tag, which the
// rail keeps as its panel tag (both are stored), never by position in
// their two lists: new terminals go to the front of the terminal array
// while new rails go to the end of theirs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "text/flow_meter_message.h"
#include "platform/numbers/number.h"
#include "text/text_part.h"

class CCtrlBlock;
class CCtrlBlockRail;
class CCtrlBlockTerminal;

// String-table ids of the block's texts and messages.
enum CtrlBlockStrings : int {
    kIdsNewBlock = 1027,
    kIdsRailInput = 1028,
    kIdsRailOutput = 1029,
    kIdsResizeBlock = 1030,
    kIdsPartGrewTooBig = 59411,
};

// The block's property page and its controls.
enum CtrlBlockPage : int {
    kCtrlBlockPage = 577,
    kIdBlockInputs = 40055,
    kIdBlockOutputs = 40056,
    kIdBlockWidth = 40057,
    kIdBlockMinHeight = 40058,
    kIdBlockName = 48018,
    kIdBlockEditing = 45193,
    kIdBlockLayout = 45204,  // radio group: 45204 vertical, 45205 horizontal, 45206 grid
    kIdBlockPicture = 45245,
    kIdBlockShow = 45246,
    kIdBlockContents = 45247,
    kIdBlockLabel = 45248,
    kBlockPageBitmap = 6015,
};

// Layout modes of the panel.
enum BlockLayout : int { kLayoutVertical = 0, kLayoutHorizontal = 1, kLayoutGrid = 2 };

// Geometry of the box.
constexpr int kBlockTitleBar = 19;
constexpr int kBlockFirstTerminal = 27;
constexpr int kBlockTerminalPitch = 32;
constexpr int kBlockDefaultSize = 96;
constexpr int kBlockGridCell = 15;
// The most outline terminals one side can have: as many rails as fit down
// the block's page below the first rail.
constexpr int kMaxBlockSideTerminals = 40;

// One part that belongs to a block, with its panel flag and its name.
class CBlockContent : public CObject {
public:
    DECLARE_SERIAL(CBlockContent)

    CBlockContent() = default;
    CBlockContent(CPart* contentPart, int flag) : part(contentPart), panelFlag(flag) {}

    // Part as a reference, panel flag (WORD), name ("\n" for no name).
    void Serialize(CArchive& ar) override;

    // A component: its display name, then " [n]" with the tag, else its
    // number written plainly after the name; other parts: the display name.
    std::string GetName(bool withTag) const;
    // The stored name, else GetName(false).
    std::string GetName() const;
    void SetName(std::string text) { name = std::move(text); }

    CPart* part = nullptr;  // not owned
    int32_t panelFlag = 0;  // 1: the part's copy is shown on the panel
    std::optional<std::string> name;
};

// The block's title: the message text in the title bar holding the block's
// name; the whole name is its full message, the text shown may be
// shortened to the title's width.
class CBlockTitle : public CFlowMeterMessage {
public:
    DECLARE_SERIAL(CBlockTitle)

    CBlockTitle() = default;
    // A title of that width at (left, top) from its block, showing the text.
    CBlockTitle(int left, int top, const std::string& text, int width);

    void DrawSelectionFrame(uint32_t drawFlags) override;
    bool ForwardsClickToParent() override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    // As any text part, but at most 8 units wide per character.
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;
};

class CCtrlBlock : public CComponent {
public:
    DECLARE_SERIAL(CCtrlBlock)
    void WriteSpiceCard(std::ostream& out, SpiceNetlist& netlist) override;

    // The panel grid: a cell per 15 x 15 units of the contents' rectangle,
    // each holding a copy or none; a column is as wide as its widest copy,
    // a row as high as its highest.
    class CGridLayout {
    public:
        CGridLayout(int columns, int rows, int x0, int y0);
        int Columns() const { return columns_; }
        int Rows() const { return rows_; }
        // The cell of a point (clamped into the grid).
        std::pair<int, int> CellOf(CPoint point) const;
        // Puts the copy into its cell (a copy already there is answered, for
        // the caller to delete) and widens its column and row.
        CPart* Place(int column, int row, CPart* copy, CSize size);
        CPart* At(int column, int row) const { return cells_[Index(column, row)]; }
        // Visits the filled cells row by row with their rectangles, from the
        // point; filled columns and rows advance by their size and the gap.
        template <class F>
        void Walk(CPoint origin, int gapX, int gapY, F visit) const {
            int y = origin.y;
            for (int r = 0; r < rows_; ++r) {
                if (heights_[r] == 0) continue;
                int x = origin.x;
                for (int c = 0; c < columns_; ++c) {
                    if (widths_[c] == 0) continue;
                    if (CPart* copy = At(c, r)) visit(copy, CRect(x, y, x + widths_[c], y + heights_[r]));
                    x += widths_[c] + gapX;
                }
                y += heights_[r] + gapY;
            }
        }
        int ColumnWidth(int c) const { return widths_[c]; }
        int RowHeight(int r) const { return heights_[r]; }

    private:
        size_t Index(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(columns_) + c; }
        int columns_, rows_;
        CPoint origin_;
        std::vector<CPart*> cells_;
        std::vector<int> widths_, heights_;
    };

    CCtrlBlock();
    ~CCtrlBlock() override;

    // --- Outline terminals and rails. ---
    CCtrlBlockTerminal* AddOutlineTerminal(bool input, bool notify, bool withRail, int kind);
    CCtrlBlockRail* AddRail(bool input, bool notify);
    void RemoveSideTerminal(bool input);
    void RemoveTerminal(CTerminal* terminal);
    void RemoveTerminalByTag(int tag);
    int SetTerminalCount(int newCount, int oldCount, bool input);
    void CountSideTerminals(int& inputs, int& outputs) const;
    // Names the rails from the end of the vector ("input1" is the last
    // input rail) and each outline terminal after its rail.
    void RenameRails();
    void AddRailFromMembership(CCtrlBlockRail* rail);
    void RemoveRail(CCtrlBlockRail* rail, bool renumber);
    // The rail that belongs to the outline terminal, or null.
    CCtrlBlockRail* RailOf(const CTerminal* terminal) const;
    const std::vector<CCtrlBlockRail*>& Rails() const { return rails_; }
    bool IsInputTerminal(const CTerminal* terminal) const;

    // --- Contents. ---
    void AddContent(CPart* part);
    void RemoveContent(CPart* part);
    void MoveContentsIntoArea(CCircuit* design);
    void SelectContents(bool select, uint32_t flags);
    int CountSelectedContents();
    bool GetContentName(CPart* part, std::string& text) const;
    CBlockContent* FindContent(const CPart* part) const;
    const std::vector<std::unique_ptr<CBlockContent>>& Contents() const { return contents_; }
    void ExplodePanelCopies();
    void InsertBeforeTerminals(CPart* part);
    CRect GetContentRect() const;
    void ShowInBlockPane();
    int CountSelectedPanelParts() const;

    // --- Panel. ---
    void RebuildPanel();
    CRect GetPanelArea() const;
    void LayoutGrid();
    CPart* GetPanelList() const { return panel_; }
    std::vector<CPart*> PanelCopies() const;
    CBlockTitle* GetTitle() const { return title_; }
    const std::string& GetName() const { return name_; }
    // Renames the block: the title shows the name, a width of the block's
    // width less 10, placed again.
    void Rename(const std::string& text);

    // --- Part and component operations. ---
    void Serialize(CArchive& ar) override;
    int AttachToCircuit(CCircuit* design) override;
    void CreateDefaultChildren() override;
    void CreateTerminals(int kind) override;
    CTerminal* AddTerminal(int side, int x, int y, int kind, int ownerTag) override;
    void LoadImages() override;
    void SerializeChildren(CArchive& ar, int mode) override;
    void SerializeLinks(CArchive& ar) override;
    bool CanDropHere(CCircuit* design) override;
    void Drop(CCircuit* design) override;
    bool AcceptsProbeAt(int x, int y) override;
    bool HasChild(CPart* part) override;
    CPart* FindParentOf(CPart* part) override;
    bool Overlaps(CPart* other) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    CPart* HitTest(CPoint point) override;
    CPart* HitTestExcluding(CPoint point, CPart* excluded) override;
    int UnionBounds(CRect& rect) override;
    void Erase() override;
    void Offset(CSize delta) override;
    void OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count) override;
    void SetCircuit(CCircuit* design) override;
    void UnlinkAll() override;
    void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) override;
    void RedrawIfOverlapping(CPart* other, uint32_t drawFlags) override;
    void Redraw(uint32_t drawFlags) override;
    void Draw(uint32_t drawFlags) override;
    void Select(uint32_t drawFlags) override;
    void Deselect(uint32_t drawFlags) override;
    void OnDetach(int flag) override;
    void ResetState() override;
    void Stamp(CMatrix& matrix) override;
    void AfterSolve() override;
    void RemoveExplosion() override;
    void DeleteChildren() override;
    int PrepareDelete(CCircuit* design) override;
    int Describe(std::string& text, int stringId, CCircuit* design, int x, int y) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    int GetEditDecimals(int controlId) override;
    std::string& GetTypeName(std::string& out) override;

    // --- What the block adds. ---
    virtual void AddPanelPart(CPart* part);
    virtual int RemovePanelPart(CPart* part);
    virtual void SelectInRect(CCircuit* design, uint32_t flags);

    // --- Fields. ---
    uint16_t blockValue = 0;
    int32_t minHeight = kBlockDefaultSize;
    int32_t comboChanged = 0;
    CNumber inputCount;
    CNumber outputCount;
    int32_t editingEnabled = 1;
    int32_t layoutMode = kLayoutVertical;
    int32_t overflowX = 0;
    int32_t overflowY = 0;
    int32_t copiesDestroyed = 0;

protected:
    void ForgetPart(CPart* gone) override;

private:
    // Pairs every outline terminal with the rail of its tag; rails whose tag
    // matches no terminal of their side take the unpaired terminals of that
    // side in order (rail order, terminal order from the top).
    void PairRails();
    void LayoutOutlineTerminals();
    void DeletePanelCopies();
    void DeleteRailFromDesign(CCtrlBlockRail* rail);
    void PlaceTitle();
    std::vector<CTerminal*> SideTerminals(bool input) const;
    // The contents the page's combo box lists: those that can be on the
    // panel, by component number.
    std::vector<CBlockContent*> ListedContents() const;
    // The copy of a content for the panel, or null.
    CPart* CopyForPanel(CBlockContent& content);
    // The block's page on the design's size manager (empty without one).
    CRect BlockRect() const;

    CPart* panel_ = nullptr;  // panel copies, chained through `next`; owned
    std::vector<CCtrlBlockRail*> rails_;
    std::vector<std::unique_ptr<CBlockContent>> contents_;
    CBlockTitle* title_ = nullptr;  // one of the children
    std::string name_;
    // The pairs a step stamps: outline terminal and the rail's first terminal.
    std::vector<std::pair<CTerminal*, CTerminal*>> shorts_;
    bool dissolving_ = false;  // copies leaving the panel do not rebuild it
};

// Installs the block's answers to the design (membership, panel rebuilds,
// panel-copy removal, selected-content counts). Done when the program
// starts; tests that replace the hooks call it to get them back.
void InstallControlBlockHooks();
