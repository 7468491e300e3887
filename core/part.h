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

    // --- The virtual interface, in slot order. ---
    void Serialize(CArchive& ar) override;
    // The placement properties (GetXmlPlacement) through the exporter's
    // writers; subclasses write their own element.
    virtual void ExportXml(CXmlExporter& xml);
    virtual CPoint GetReferencePoint(CPoint& out);
    virtual int AttachToCircuit(CCircuit* circuit);
    virtual void CreateDefaultChildren();
    virtual CRect BeginDragImage(CRect& out, CCircuit* circuit);
    virtual void LoadImages();
    virtual void AdaptFromLegacyClass(const CRuntimeClass* retired);
    virtual void SerializeBase(CArchive& ar);
    virtual void SerializeBlockCopyFlag(CArchive& ar);
    virtual void SerializeChildren(CArchive& ar, int mode);
    virtual void SerializeLinks(CArchive& ar);
    virtual void AfterLoad(CCircuit* circuit, int pass);
    virtual int ReservedSlot15();
    virtual int OnMouseDown(CCircuit* circuit, int x, int y);
    virtual int OnLButtonDown(CCircuit* circuit, int x, int y, int extra);
    virtual void OnMouseDrag(CCircuit* circuit, int x, int y);
    virtual int OnMouseUp(CCircuit* circuit, int x, int y);
    virtual void SetControlState(CPart* handle, int state);
    virtual bool ForwardsClickToParent();
    virtual void OnClickForwarded(int flag, int keyFlags);
    virtual bool SelectsOnClick();
    virtual void SetForwardedClick(int flag, CPart* clicked);
    virtual int DragHandle(int first, int dx, int dy, CCircuit* circuit, int last);
    virtual void ChoosePropertyPage();
    virtual int CheckResize(CCircuit* circuit, int fromX, int fromY, int toX, int toY, int handle);
    virtual void BeginResize();
    virtual void EndResize();
    virtual void AccumulateInertia(CCircuit* circuit, int phase, int id, double amount, int extra);
    virtual int BeginDrag(CCircuit* circuit, int x, int y);
    virtual bool CanDropHere(CCircuit* circuit);
    virtual void Drop(CCircuit* circuit);
    virtual void UpdateBlockMembership(CCircuit* circuit);
    virtual void BeforeDragMove(CPart* target, int x, int y);
    virtual void AfterDragMove(CPart* target, int x, int y);
    virtual CPart* FindLockedGroupBox();
    virtual CPart* AddChild(CPart* part);
    virtual void AppendChild(CPart* part);
    virtual bool RemoveChild(CPart* part);
    virtual int BeginMove(CCircuit* circuit, int x, int y, bool withCursor);
    virtual void SetHighlight(const void* marker);
    virtual const void* GetHighlight();
    virtual bool IsGroupBox();
    virtual int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit);
    virtual uint32_t GetProbeQuantities(int x, int y);
    virtual double GetProbeValue(uint32_t quantity, int x, int y);
    virtual bool AcceptsProbeAt(int x, int y);
    virtual CRect GetAttachRect(CRect& out, int x, int y);
    virtual CPart* FindAttachedPart(bool withRect, int x, int y, int& count, CPart* excluded);
    virtual void OnCircuitEdited();
    virtual void OnEditSuspendToggled();
    virtual void OnEditLockChanged(int locked);
    virtual void OnCircuitOptionChanged();
    virtual bool AcceptsChild(CPart* part);
    virtual int ShowContainedParts(CCircuit* circuit);
    virtual int ApplyContainedVisibility(int value);
    virtual int CanConnect(CPoint point, CCircuit* circuit, int otherKind, CPart* other);
    virtual bool IsTerminal();
    virtual bool IsWire();
    virtual bool HasEndAt(CPoint point);
    virtual void DetachConnections(CCircuit* circuit);
    virtual void RenumberNode(int from, int to);
    // Gives every node number k the number to[k] in one walk (numbers past
    // the end of the table stay as they are).
    virtual void RemapNodes(const std::vector<uint16_t>& to);
    virtual void ReplaceConnection(CPart* oldPart, CPart* newPart);
    virtual void NumberNodes(int first, int& counter);
    virtual void ClearNodeNumbers();
    virtual int LinkLightSource(CPart* source);
    virtual double GetLightOutput();
    virtual bool IsControlHandle();
    virtual bool IsEditablePart();
    virtual bool IsVisibleEditablePart();
    virtual bool IsSelected();
    virtual bool IsDestroyed();
    virtual bool IsExploding();
    virtual void RemoveExplosion();
    virtual bool IsEditingText();
    virtual int PictureStateDown();
    virtual int PictureStateUp();
    virtual bool IsBodyPart();
    virtual bool HasChild(CPart* part);
    virtual CPart* FindParentOf(CPart* part);
    virtual CPart* GetControlledPart();
    virtual CPart* GetNext();
    virtual CCircuit* GetCircuit();
    virtual int GetQuestionAnswer();
    virtual bool IsResizable();
    virtual bool CanChangeValue(CCircuit* circuit);
    virtual bool IsPictorial();
    virtual void SetPictorial();
    virtual bool HasInfoAt(int x, int y);
    virtual int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y);
    virtual void NotifyView(int code, CVexoView* view);
    virtual void OnViewActivated(int active);
    virtual void ApplyStyleFrom(CPart* clicked);
    virtual void SetCircuit(CCircuit* circuit);
    virtual void SetBounds(const CRect& rect);
    virtual CPart* HitTest(CPoint point);
    virtual CPart* HitTestExcluding(CPoint point, CPart* excluded);
    virtual bool ContainsPoint(CPoint point);
    virtual bool IntersectsRect(int left, int top, int right, int bottom);
    virtual bool TouchesWire(CPart* wire, CCircuit* circuit, CPart* block);
    virtual void Offset(CSize delta);
    virtual void OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count);
    virtual int UnionBounds(CRect& rect);
    virtual void UnionBoundsExceptBlocks(CRect& rect, bool includeSelf, CPart* const* blocks, int count);
    virtual bool Overlaps(CPart* other);
    virtual bool IsInRect(const CRect& rect, int wholly);
    virtual uint32_t GetHitClass();
    virtual int GetLayer();
    virtual void RefreshDisplay();
    virtual void DeleteChildren();
    virtual void OnRemoved();
    virtual int PrepareDelete(CCircuit* circuit);
    virtual void RedrawIfOverlapping(CPart* other, uint32_t drawFlags);
    virtual void Redraw(uint32_t drawFlags);
    virtual void OnDetach(int flag);
    virtual void Erase();
    virtual void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded);
    virtual void Refresh(uint32_t drawFlags);
    virtual void SetEndMark(int on, CPoint point);
    virtual void Draw(uint32_t drawFlags);
    virtual void DrawSelectionFrame(uint32_t drawFlags);
    virtual bool IsSelectionVisible(uint32_t drawFlags);
    virtual void Select(uint32_t drawFlags);
    virtual void Deselect(uint32_t drawFlags);
    virtual void SelectIfLinked(CCircuit* other);
    virtual void SelectIfInRect(const CRect& rect, uint32_t drawFlags, int wholly);
    virtual void DoPropertyExchange(PropertyExchange& dx);
    virtual void OnPropertyCommand(PropertyPageHost* page, int controlId);
    virtual int OnUpdatePropertyControl(CmdUI& ui);
    virtual void OnPropertyEditNotify(PropertyPageHost* page, int controlId, int gained);
    virtual void InitPropertyPage(PropertyPageHost* page);
    virtual void OnPropertyPageClosed(int value);
    virtual int GetEditPrecision(int controlId);
    virtual int GetEditDecimals(int controlId);
    virtual double GetEditSpinStep(int controlId);
    virtual std::string& GetDefaultName(std::string& out);
    virtual bool AcceptsTextEdit(CPart* edited);
    virtual bool HasPropertyPage();
    virtual bool CanUseControlPanel(CCircuit* circuit);
    virtual CPart* GetPropertyPageOwner();
    virtual int GetHandleLayout(CHandleLayout& layout);
    virtual bool RotatesAboutCentre();
    virtual int ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre,
                              int ignored2, int ignored3);
    virtual int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset);
    virtual bool ApplyOrientationName(const std::string& text, CCircuit* circuit);
    virtual void CopyStateFrom(CPart* other);
    virtual int GetToolbarItems(CControlToolBarLayout& layout, int ignored);
    virtual int OnToolbarCommand(int a, int b, int c);
    virtual int GetToolButtons(int a, int b);
    virtual int GetToolButtonState(int a, int b);
    virtual int OnToolButton(int a, int b, int c);
    virtual void CopyMapTo(std::map<int, int>& map);
    virtual void CopyMapFrom(const std::map<int, int>& map);
    virtual bool IsFlowElement();
    virtual CPart* CreateBlockCopy();
    virtual void UnlinkAll();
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
