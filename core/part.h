// The part base: every object on a design sheet is a CPart. It holds the
// common state (rectangle, child chain, selection, option flags,
// orientation, links, owning control block) and the virtual interface
// through which views, property pages, the design file and the solver
// reach every part. Subclasses fill the hooks whose base does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/orientation.h"
#include "platform/archive.h"
#include "platform/geometry.h"

class CCircuit;
class CXmlExporter;
class CVexoView;
class PropertyPageHost;
class CmdUI;
class PropertyExchange;

// Option flags of a part (`options`).
enum PartOption : uint16_t {
    kPartMayMoveWhenLocked = 0x1,       // "Enable moving and rotation"
    kPartMayChangeValueWhenLocked = 0x2,  // "Enable value changes"
    kPartPanelUsableWhenLocked = 0x4,   // "Enable control panel"
    kPartPlaceholder = 0x8,             // stands in for an object that failed to load
    kPartInLockedGroupBox = 0x10,
};

// Draw flags the part base tests.
constexpr uint32_t kDrawNoRedraw = 0x80000;
constexpr uint32_t kDrawBlockSelection = 0x200;

// Hit classes (GetHitClass): parts with a bit of kHitBackground rank as
// background in hit tests.
constexpr uint32_t kHitBackground = 0x70;

// Property page controls of the three lock options and the panel buttons.
enum LockControlId {
    kIdEnableValueChanges = 45008,
    kIdEnableControlPanel = 45009,
    kIdEnableMoving = 45010,
    kIdPanelButtonFirst = 45011,
    kIdPanelButtonSecond = 45012,
};

// String "No information", the description a tool tip asks for.
constexpr int kIdsNoInformation = 36002;

// The short name in a part-adding command's text: what follows its first
// line break (all of it when there is none), first letter upper-cased.
std::string DisplayNameFromCommandText(std::string text);

// One wish of a child about where it goes when its owner turns: the pass
// it is placed in (1-5; the first entry's value also tells the owner what
// kind of handle the child is), the side and whether it goes beside the
// owner.
struct CHandleLayoutEntry {
    int pass = 5;
    int side = 0;
    int beside = 0;
};
struct CHandleLayout {
    std::array<CHandleLayoutEntry, 3> entry;
};

// The items a part offers on the control tool bar. The tool bar turns the
// preset type into its items; parts may add or change items.
struct CControlToolBarItem {
    int kind = 0;
    std::string caption;
    int commandId = 0;
    int width = -1;  // -1: the kind's default
    int margin = 8;
    int flags = 0;
};
struct CControlToolBarLayout {
    static constexpr int kMaxItems = 30;
    explicit CControlToolBarLayout(int presetType = 0) : preset(presetType) {}
    int preset;
    std::array<CControlToolBarItem, kMaxItems> items{};
    int count = 0;
    bool singleItem = false;
};

// The placement properties every part writes into its XML element.
struct CXmlPlacement {
    CPoint pos;
    std::string orientation;  // "0.", "0.5*PI", "PI", "-0.5*PI", or empty above code 7
    bool mirrorY = false;
};

class CPart : public CObject {
public:
    DECLARE_SERIAL(CPart)

    CPart();
    ~CPart() override;
    CPart(const CPart&) = delete;
    CPart& operator=(const CPart&) = delete;

    // --- The virtual interface. ---
    // Every part answers these; the base gives the behaviour most parts
    // keep, and a hook whose base does nothing is there for the subclasses
    // that need it. Components append their simulation operations
    // (core/component.h).

    // Stored form (the design file; see core/part_archive.h).
    // The whole part: base fields, block-copy flag, children.
    void Serialize(CArchive& ar) override;
    // The fields every part stores (bounds, selection, options, orientation).
    virtual void SerializeBase(CArchive& ar);
    // The flag that marks a control block's panel copy.
    virtual void SerializeBlockCopyFlag(CArchive& ar);
    // The child list; `markerMode` 0 none, 1 top-level marker, 2 nested marker.
    virtual void SerializeChildren(CArchive& ar, int markerMode);
    // The link section: links, control block and references to other parts.
    virtual void SerializeLinks(CArchive& ar);
    // Runs once the whole design is read: children first, then the retired
    // class's adaptation and the option defaults of old files.
    virtual void AfterLoad(CCircuit* circuit, int pass);
    // The part was created for a retired class: take over its layout.
    virtual void AdaptFromLegacyClass(const CRuntimeClass* retired);
    // Kept for the interface's shape; answers 0.
    virtual int ReservedSlot15();

    // Joining a design.
    // A new part joins a design: default children, then its property page.
    virtual int AttachToCircuit(CCircuit* circuit);
    // Makes the terminals, labels and handles a new part starts with.
    virtual void CreateDefaultChildren();
    // Picks the property page template (sets `propertyPageId`).
    virtual void ChoosePropertyPage();
    // Reloads pictures (every child too).
    virtual void LoadImages();
    // The design the part belongs to (null for parts that do not keep one).
    virtual CCircuit* GetCircuit();
    virtual void SetCircuit(CCircuit* circuit);

    // Children and the part chain.
    // Puts the part first in the child chain (null is ignored); answers it.
    virtual CPart* AddChild(CPart* part);
    // Puts the part last in the child chain.
    virtual void AppendChild(CPart* part);
    // Unlinks a direct child; false when it was not one.
    virtual bool RemoveChild(CPart* part);
    // Deletes every child.
    virtual void DeleteChildren();
    // Whether the part is a direct child.
    virtual bool HasChild(CPart* part);
    // The part in this subtree whose direct child is `part`, or null.
    virtual CPart* FindParentOf(CPart* part);
    // The next part of the chain this one is in.
    virtual CPart* GetNext();
    // Whether a container (control block, group box) takes the part.
    virtual bool AcceptsChild(CPart* part);

    // Mouse and dragging on the sheet (see core/part_geometry.h).
    // A press on the part; the base starts moving it. Answers a view code.
    virtual int OnMouseDown(CCircuit* circuit, int x, int y);
    // The left button pressed with extra key state; the base forwards to OnMouseDown.
    virtual int OnLButtonDown(CCircuit* circuit, int x, int y, int keyFlags);
    // The pointer moved with the button held.
    virtual void OnMouseDrag(CCircuit* circuit, int x, int y);
    // The button was released; the base ends a drag. Answers a view code.
    virtual int OnMouseUp(CCircuit* circuit, int x, int y);
    // A handle child changed: `state` is its new state (levers, keys, sliders).
    virtual void SetControlState(CPart* handle, int state);
    // True when a click on the part is taken by its parent.
    virtual bool ForwardsClickToParent();
    // Tells a clicked part that its parent took the click.
    virtual void OnClickForwarded(int forwarded, int keyFlags);
    // Whether a click selects the part.
    virtual bool SelectsOnClick();
    // On the parent of a forwarded click: records it (1 and the clicked
    // part) or clears it (0 and null).
    virtual void SetForwardedClick(int forwarded, CPart* clicked);
    // Drags a handle of the part: phase `first`, by (dx, dy), `last` when the drag ends.
    virtual int DragHandle(int first, int dx, int dy, CCircuit* circuit, int last);
    // A resize handle asks whether the part may take the new size; true to accept.
    virtual int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle);
    // A resize starts and ends.
    virtual void BeginResize();
    virtual void EndResize();
    // A mechanical handle moves its owner: phase 0 grab, 1 move by `amount`, 2 release.
    virtual void AccumulateInertia(CCircuit* circuit, int phase, int handleId, double amount, int reserved);
    // Starts dragging the part from (x, y); answers the cursor to show.
    virtual int BeginDrag(CCircuit* circuit, int x, int y);
    // Whether the dragged part may be dropped where it is.
    virtual bool CanDropHere(CCircuit* circuit);
    // Drops the dragged part.
    virtual void Drop(CCircuit* circuit);
    // Joins or leaves the control block under the part after a move.
    virtual void UpdateBlockMembership(CCircuit* circuit);
    // Around moving a dragged part onto `target` at (x, y).
    virtual void BeforeDragMove(CPart* target, int x, int y);
    virtual void AfterDragMove(CPart* target, int x, int y);
    // Starts moving the part (the base's press), with or without the drag cursor.
    virtual int BeginMove(CCircuit* circuit, int x, int y, bool withCursor);
    // Makes the parts the part contains visible before it is lifted.
    virtual int ShowContainedParts(CCircuit* circuit);
    virtual int ApplyContainedVisibility(int visible);
    // The marker of a drop target or link partner, on the part and every child.
    virtual void SetHighlight(const void* marker);
    virtual const void* GetHighlight();

    // Geometry and hit tests.
    virtual void SetBounds(const CRect& rect);
    // The part's own point for the XML form and placement.
    virtual CPoint GetReferencePoint(CPoint& out);
    // The sprite rectangle for dragging the part.
    virtual CRect BeginDragImage(CRect& out, CCircuit* circuit);
    // The topmost part of this subtree at the point, or null.
    virtual CPart* HitTest(CPoint point);
    virtual CPart* HitTestExcluding(CPoint point, CPart* excluded);
    // The point lies in the bounds (right and bottom excluded).
    virtual bool ContainsPoint(CPoint point);
    // The bounds, or a child, meet the rectangle.
    virtual bool IntersectsRect(int left, int top, int right, int bottom);
    // Whether a wire touches the part (within the control block, if given).
    virtual bool TouchesWire(CPart* wire, CCircuit* circuit, CPart* block);
    // Moves the part and its children.
    virtual void Offset(CSize delta);
    // Moves the part and the children that belong to none of the blocks.
    virtual void OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count);
    // Unites the bounds of the part and its descendants into the rectangle.
    virtual int UnionBounds(CRect& rect);
    virtual void UnionBoundsExceptBlocks(CRect& rect, bool includeSelf, CPart* const* blocks, int count);
    // The part (or a child) overlaps the other part.
    virtual bool Overlaps(CPart* other);
    // `wholly` 0: the bounds meet the rectangle; 1: they lie inside it.
    virtual bool IsInRect(const CRect& rect, int wholly);
    // The hit class bits that the hit test filters and ranks with.
    virtual uint32_t GetHitClass();
    // The drawing layer (pictorial components above the others).
    virtual int GetLayer();
    // The part takes a new size (resizable parts and their children).
    virtual bool IsResizable();
    // The locked group box the part lies in, or null.
    virtual CPart* FindLockedGroupBox();

    // Turning and placing (see core/orientation.h).
    // The part turns about its centre rather than about its reference point.
    virtual bool RotatesAboutCentre();
    // Turns the part from `oldOrientation` to `newOrientation` about
    // `centre`; answers `result` or the part's own answer. The reserved
    // arguments are passed through unused.
    virtual int ApplyRotation(int newOrientation, int oldOrientation, int result, int reserved, CFloatPoint centre,
                              int reserved2, int reserved3);
    // Places a child (label, handle, click area) on a side of its owner.
    virtual int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset);
    // Applies a setting text such as "Orient:3"; false when it does not apply.
    virtual bool ApplyOrientationName(const std::string& text, CCircuit* circuit);
    // Where a part's handle children go when it turns; answers the entry count.
    virtual int GetHandleLayout(CHandleLayout& layout);

    // Drawing and selection (see graphics/drawing_context.h).
    // Draws the part (the base: its selection frame).
    virtual void Draw(uint32_t drawFlags);
    // Draws the part and then every child.
    virtual void Redraw(uint32_t drawFlags);
    virtual void Refresh(uint32_t drawFlags);
    // Redraws the part when it overlaps the other one, else its children.
    virtual void RedrawIfOverlapping(CPart* other, uint32_t drawFlags);
    // Redraws what meets the rectangle (mode bit 0x4), leaving out `excluded`.
    virtual void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded);
    // Fills the bounds with the sheet background, then every child.
    virtual void Erase();
    // Re-reads the display state from the part's values (every child).
    virtual void RefreshDisplay();
    // Shows or hides an end mark at the point (wires).
    virtual void SetEndMark(int on, CPoint point);
    virtual void DrawSelectionFrame(uint32_t drawFlags);
    virtual bool IsSelectionVisible(uint32_t drawFlags);
    virtual void Select(uint32_t drawFlags);
    virtual void Deselect(uint32_t drawFlags);
    virtual bool IsSelected();
    // Parts that may exist once in a design select themselves when the other design has theirs.
    virtual void SelectIfLinked(CCircuit* other);
    virtual void SelectIfInRect(const CRect& rect, uint32_t drawFlags, int wholly);
    // Copies the style (font, colours) of the clicked part (every child).
    virtual void ApplyStyleFrom(CPart* clicked);
    // The view that shows the design changed (every child).
    virtual void NotifyView(int code, CVexoView* view);
    // The part's view was activated (1) or deactivated (0).
    virtual void OnViewActivated(int active);
    // Picture frames for the pressed and released look of a button.
    virtual int PictureStateDown();
    virtual int PictureStateUp();

    // Removal.
    // The part left the design (every child of a component too).
    virtual void OnRemoved();
    // The part is about to be lifted out of the design.
    virtual int PrepareDelete(CCircuit* circuit);
    // The part is taken off its owner.
    virtual void OnDetach(int flag);
    // Drops the part's connections to wires and nets (every child).
    virtual void DetachConnections(CCircuit* circuit);
    // The explosion marker of a destroyed part goes.
    virtual void RemoveExplosion();

    // Design events.
    // The design was edited: run state and caches start again.
    virtual void OnCircuitEdited();
    // Editing was suspended or resumed (a run starts or stops).
    virtual void OnEditSuspendToggled();
    // The design was locked (1) or unlocked (0).
    virtual void OnEditLockChanged(int locked);
    // A design option (logic family, symbol style, units) changed.
    virtual void OnCircuitOptionChanged();

    // Networks (terminals, wires and the nodes of the solver).
    // Whether a wire end of kind `otherKind` may join the part at the point.
    virtual int CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other);
    virtual bool IsTerminal();
    virtual bool IsWire();
    virtual bool HasEndAt(CPoint point);
    // Node `from` becomes node `to` (every child).
    virtual void RenumberNode(int from, int to);
    // Gives every node number k the number to[k] in one walk (numbers past
    // the end of the table stay as they are).
    virtual void RemapNodes(const std::vector<uint16_t>& to);
    // A connection to `oldPart` now goes to `newPart` (every child).
    virtual void ReplaceConnection(CPart* oldPart, CPart* newPart);
    // Numbers the part's nets from `first`, counting on in `counter`.
    virtual void NumberNodes(int first, int& counter);
    virtual void ClearNodeNumbers();
    // Light: pairs a light source with a light-dependent part (0: no optical role).
    virtual int LinkLightSource(CPart* source);
    // The light a source gives now.
    virtual double GetLightOutput();

    // What kind of part this is.
    virtual bool IsGroupBox();
    // A handle that sets its owner's control state.
    virtual bool IsControlHandle();
    // The part the handle operates, or null.
    virtual CPart* GetControlledPart();
    // The user can select and edit the part.
    virtual bool IsEditablePart();
    // Editable and not inside a locked group box.
    virtual bool IsVisibleEditablePart();
    virtual bool IsDestroyed();
    virtual bool IsExploding();
    virtual bool IsEditingText();
    // Counts as a body for hit tests (no background hit-class bits).
    virtual bool IsBodyPart();
    // A flowchart block.
    virtual bool IsFlowElement();
    virtual bool IsPictorial();
    virtual void SetPictorial();
    // The answer a question part holds (0 for others).
    virtual int GetQuestionAnswer();
    // The value may change now (design unlocked, or the part allows it).
    virtual bool CanChangeValue(CCircuit* circuit);

    // Probes.
    // The quantity bits a probe may measure at (x, y).
    virtual uint32_t GetProbeQuantities(int x, int y);
    virtual double GetProbeValue(uint32_t quantity, int x, int y);
    virtual bool AcceptsProbeAt(int x, int y);
    // The rectangle a probe attached at (x, y) marks.
    virtual CRect GetAttachRect(CRect& out, int x, int y);
    // Counts the probes of the active design attached to the part (also at
    // the same attach rectangle with `withRect`).
    virtual CPart* FindAttachedPart(bool withRect, int x, int y, int& count, CPart* excluded);

    // Information bubbles.
    // Whether the part describes itself at (x, y).
    virtual bool HasInfoAt(int x, int y);
    // The description at (x, y) into `text`; answers the cursor code to show (0: none).
    virtual int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y);
    // The tool tip of a resting pointer; answers a cursor code (0: none).
    virtual int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit);

    // The property page (values go through PropertyExchange, the page
    // through PropertyPageHost).
    // The three lock check boxes, and the part's own values.
    virtual void DoPropertyExchange(PropertyExchange& dx);
    // A button or list on the page was used.
    virtual void OnPropertyCommand(PropertyPageHost* page, int controlId);
    // Enables a page control by the lock rules; answers whether it handled it.
    virtual int OnUpdatePropertyControl(CmdUI& ui);
    // An edit box gained (1) or lost (0) the focus.
    virtual void OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained);
    // Fills the page when it opens.
    virtual void InitPropertyPage(PropertyPageHost* page);
    // The page closed: forget anything kept of it.
    virtual void OnPropertyPageClosed(int value);
    // Significant digits, decimals (-1: use the digits) and spin step of a number box.
    virtual int GetEditPrecision(int controlId);
    virtual int GetEditDecimals(int controlId);
    virtual double GetEditSpinStep(int controlId);
    // A part that holds a number of its own (a value label) exchanges it
    // with the page's number box, or answers it in base units; both answer
    // false when the part holds none.
    virtual bool ExchangeHeldNumber(PropertyExchange& dx, int controlId);
    virtual bool GetHeldNumber(double& value);
    // The name a new part of this kind gets.
    virtual std::string& GetDefaultName(std::string& out);
    // The name the property bar shows as its title: the short name of the
    // part-adding command of the part's class (the text after the first
    // line break of its string, first letter upper-cased), or the default
    // name when the class has no such command (a design: "Multiple Select").
    std::string GetDisplayName();
    // A child's in-place text edit ended; false refuses the text.
    virtual bool AcceptsTextEdit(CPart* edited);
    virtual bool HasPropertyPage();
    // The part's control panel may be used now.
    virtual bool CanUseControlPanel(CCircuit* circuit);
    // The part whose page a child shows, or null.
    virtual CPart* GetPropertyPageOwner();
    // The property bar's expanded group boxes, kept per part.
    virtual void CopyMapTo(std::map<int, int>& map);
    virtual void CopyMapFrom(const std::map<int, int>& map);
    // Copies the run state of another part of the same class.
    virtual void CopyStateFrom(CPart* other);

    // The control tool bar and the tool buttons.
    // The items the part offers on the control tool bar (the base: preset 4).
    virtual int GetToolbarItems(CControlToolBarLayout& layout, int reserved);
    // A control tool-bar item was used.
    virtual int OnToolbarCommand(int commandId, int value, int flags);
    // The tool buttons of the part's class (their commands and picture);
    // answers how many there are, 0 for none.
    virtual int GetToolButtons(int commandIds, int bitmap);
    // The state (enabled, checked) of one of those buttons.
    virtual int GetToolButtonState(int button, int state);
    // The part was added with tool button `button`; code 8 asks the view to
    // apply `setting` (a setting text such as "Orient:3").
    virtual int OnToolButton(int button, int reserved, int setting);

    // The XML document (see export/xml_exporter.h).
    // The placement properties; subclasses write their own element.
    virtual void ExportXml(CXmlExporter& xml);

    // Control blocks and links (see core/part_links.h).
    // The copy a control block shows of the part on its panel, or null.
    virtual CPart* CreateBlockCopy();
    // Cuts every link of the part.
    virtual void UnlinkAll();
    // Sets the owning control block of the part and every child.
    virtual void SetControlBlock(CPart* block);

    // --- Operations that are not virtual. ---
    CPart* GetFirstChild() const { return firstChild; }
    bool IsUpright() const { return IsUprightOrientation(orientation); }
    bool IsQuarterTurned() const { return IsQuarterTurnedOrientation(orientation); }
    // The orientation code as the reference point and the XML form read it.
    int GetEffectiveOrientation() const;
    CXmlPlacement GetXmlPlacement();
    static CPoint ReferencePointFor(const CRect& bounds, int effectiveOrientation, int dx, int dy);
    // The spin step for a number whose allowed range is that wide.
    static double GetSpinStep(double rangeSpan);

    // Links (a panel copy and the part it copies, paired parts). Whoever
    // links two parts adds each to the other's list.
    void AddLink(CPart* part);
    CPart* GetFirstLink(bool includeSelf);
    CPart* GetNextLink();
    const std::vector<CPart*>& GetLinks() const { return links_; }
    // Cuts this part's links. (Deleting linked panel copies needs the
    // design to take them out of its groups first; it does not happen here.)
    void DeleteLinkedParts();
    CPart* GetControlBlock() const { return controlBlock_; }
    bool IsInViewedBlock() const;
    bool CanMove(CCircuit* circuit);

    // --- Fields. ---
    CRect bounds;
    CPart* next = nullptr;
    CPart* firstChild = nullptr;
    int32_t selected = 0;
    uint16_t options = 0;
    int32_t isDummyArea = 0;
    const void* highlight = nullptr;
    const CRuntimeClass* legacyClass = nullptr;
    int32_t propertyPageId = 0;
    int32_t orientation = 0;
    std::map<int, int> groupStates;
    int32_t isBlockCopy = 0;
    int32_t panelId = 0;

protected:
    // One entry of a stored child list: the child, a placeholder part
    // standing in for an object that could not be read (lists with
    // markers), or null at the end of the list.
    CPart* ReadChildEntry(CArchive& ar, int mode);
    // Keeps a reference to another part that must not outlive it: when the
    // other part goes away, ForgetPart runs on this one.
    void HoldReference(CPart* other);
    void ReleaseReference(CPart* other);
    // The other part is being destroyed: drop every pointer to it.
    virtual void ForgetPart(CPart* gone);

private:
    CPart* RecoverChild(CArchive& ar, int mode, const CArchiveException& failure);
    void RemoveLinkAt(size_t index);
    void RemoveAllLinksTo(CPart* part);
    void AssignControlBlock(CPart* block);

    std::vector<CPart*> links_;
    int linkCursor_ = -1;  // index of the link last answered; -1 before the first
    int linkCursorAtSelf_ = 0;
    CPart* controlBlock_ = nullptr;
    // Parts holding a pointer to this one (links, targets, control block),
    // once per pointer held.
    std::vector<CPart*> referrers_;
};

// A part that knows the design it belongs to.
class CPartCircuit : public CPart {
public:
    DECLARE_SERIAL(CPartCircuit)

    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    CCircuit* GetCircuit() override;
    void SetCircuit(CCircuit* circuit) override;

    CCircuit* circuit = nullptr;  // not owned
};

// A click area: a rectangle that stands for another part (a terminal's
// label area, a part's information bubble).
class CDummyPart : public CPart {
public:
    DECLARE_SERIAL(CDummyPart)

    CDummyPart() = default;
    CDummyPart(const CRect& rect, CPart* target);
    ~CDummyPart() override;

    void SerializeLinks(CArchive& ar) override;
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    bool ForwardsClickToParent() override;
    bool HasInfoAt(int x, int y) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    uint32_t GetHitClass() override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;

    CPart* GetTarget() const { return target_; }
    void SetTarget(CPart* target);

protected:
    void ForgetPart(CPart* gone) override;

private:
    CPart* target_ = nullptr;  // not owned
};

// The "diverging beam" part: a picture, nothing more.
class CSpecial : public CPart {
public:
    DECLARE_SERIAL(CSpecial)

    CSpecial();
    bool IsEditablePart() override;
    void Draw(uint32_t drawFlags) override;

    // The size of the shared diverging-beam picture.
    static CSize PictureSize();
};

// The version record at the head of a design: a part whose stored form is
// followed by the file-version word the design was written with.
class CSerializeHack : public CPart {
public:
    DECLARE_SERIAL(CSerializeHack)

    void Serialize(CArchive& ar) override;

    uint16_t version = 0;
};

// Whether the object's class, or a class its record names as a base, has
// that name.
bool IsKindOfClassNamed(const CObject* obj, const char* className);

// A class that core code cannot name, found by its name once and then
// compared by record pointer: the same answer as IsKindOfClassNamed without
// comparing any text (class names are unique in the class table).
class ClassNamed {
public:
    explicit constexpr ClassNamed(const char* name) : name_(name) {}
    bool IsKindOf(const CObject* obj) const;

private:
    const char* name_;
    mutable const CRuntimeClass* record_ = nullptr;  // null until the class is registered
};
