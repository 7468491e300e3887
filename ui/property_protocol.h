// The property bar's rules without a toolkit: which placeholder of a page
// template becomes which control, the one process-wide exchange flag, how
// a control's command reaches the shown part, the scroll arithmetic, the
// cut of a long title and the group states a part keeps between showings.
// The wx bar (ui/wx/control_bar.h) is a thin adapter over these.
#pragma once

#include <map>
#include <string>
#include <vector>

class CCircuit;
class CPart;
class PropertyExchange;
class PropertyPageHost;

namespace property_protocol {

// Ids of the page templates and their controls.
constexpr int kTitleId = 152;
constexpr int kMultiSelectionPage = 542;
constexpr int kRotateAnticlockwise = 45011;
constexpr int kRotateClockwise = 45012;
constexpr int kFlipVertically = 45242;
constexpr int kFlipHorizontally = 45243;
constexpr int kFirstBoxId = 40001;
constexpr int kLastBoxId = 44998;
constexpr int kFirstGroupId = 46000;
constexpr int kLastGroupId = 46999;
constexpr int kFirstCommandId = 40000;
constexpr int kLastCommandId = 50000;
// Bitmaps of the two rotate buttons.
constexpr int kRotateAnticlockwiseBitmap = 6001;
constexpr int kRotateClockwiseBitmap = 6002;
// A collapsed group box keeps this much of its height.
constexpr int kCollapsedGroupHeight = 22;

// What a template's placeholder becomes.
enum class Placeholder {
    Keep,          // the template's own control
    Title,         // the part's name in the title font
    UnitsBox,      // number box with an SI-prefix box
    SpinBox,       // number box with a spinner
    RangedBox,     // number box for ranged numbers
    TextNumBox,    // name-or-number box
    PanelButton,   // picture button (the two rotate buttons)
    GroupBox,      // collapsible group box
};

// The replacement for control `id`; `marked` is the template's disabled
// marker, which chooses among the number boxes and collapses a group. The
// replacement never carries the marker.
Placeholder ClassifyPlaceholder(int id, bool marked);
// The picture of a rotate button (0 for any other id).
int PanelButtonBitmap(int id);
// Ids whose commands go to the shown part.
constexpr bool IsPropertyCommandId(int id) { return id >= kFirstCommandId && id <= kLastCommandId; }
constexpr bool IsGroupId(int id) { return id >= kFirstGroupId && id <= kLastGroupId; }

// --- The property-exchange flag ---

// Set exactly while a part exchanges its values with the bar; commands of
// the controls are dropped meanwhile, so that writing a control never
// starts another exchange.
bool IsExchangeRunning();
class ExchangeScope {
public:
    ExchangeScope();
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    bool previous_;
};
// The part's exchange under the flag (nothing without a part).
void RunPartExchange(CPart* part, PropertyExchange& dx);

// --- Dispatch of a control's command ---

// What the dispatch needs of the bar that shows the part.
class PropertyBarPage {
public:
    virtual ~PropertyBarPage() = default;
    // The page the part fills and reads.
    virtual PropertyPageHost* Page() = 0;
    // Every control into the part (save) or the part into every control.
    virtual void ExchangeAll(bool save) = 0;
    // The control with this id is drawn again.
    virtual void InvalidateControl(int id) = 0;
    // The view showing the part redraws it and steps the design once.
    virtual void RefreshShownPart() = 0;
    // The design the shown part belongs to (the design of the view that
    // asked for the page), or null.
    virtual CCircuit* EditedDesign() { return nullptr; }
};

// The design an edit of `part` on a page changes: the part's own design
// (a selection holder's: the design it was lifted from), else `shown`.
CCircuit* DesignEditedThrough(CPart* part, CCircuit* shown);

// A command of control `id` on the bar showing `part`: the rotate and flip
// buttons turn the part, the part hears of the command, one read-and-write
// exchange carries the value in and back, and the view refreshes. When the
// design came out of it different, it keeps a pending change (committed
// when the bar leaves the part, on undo, saving or closing). Nothing
// happens while an exchange runs, without a part, or for ids outside the
// command range. Answers whether the command was dispatched.
bool DispatchCommand(CPart* part, PropertyBarPage& bar, int id);

// --- Scrolling ---

// Scroll codes, as the scroll bar reports them.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll, Other };

// The new position for a scroll request; `given` is the thumb position the
// request carries; the answer lies within 0 .. limit.
int ScrollTo(ScrollCode code, int current, int given, int templateHeight, int clientHeight, int limit);
// The new position for turns of the mouse wheel: each notch (positive
// down) is `linesPerNotch` line steps of the scroll bar; within 0 .. limit.
int WheelScrollTo(int current, int notches, int linesPerNotch, int templateHeight, int limit);

struct ScrollRange {
    int contentHeight = 0;
    int overflow = 0;      // content not shown, at least 0
    int position = 0;      // the position after the update
    bool showBar = false;  // the bar shows exactly when something overflows
};
// The scroll range for a visible height: the template's height less what
// each collapsed group gives up (its expanded height less 22).
ScrollRange ComputeScrollRange(int templateHeight, const std::vector<int>& collapsedGroupHeights, int visibleHeight,
                               int position);

// --- The title ---

// Number of characters (not bytes) of UTF-8 text.
int CountCharacters(const std::string& text);
// The name as shown when only `fitting` characters of it fit: whole when
// all fit, else its first max(fitting - 2, 0) characters and "...".
std::string CutTitle(const std::string& name, int fitting);

// --- Group states ---

// The expanded (1) or collapsed (0) state of each group box on the page,
// handed to the part as the bar closes; the multi-selection page keeps none.
void SaveGroupStates(CPart* part, int templateId, const std::map<int, int>& groups);
// The states to give the page's group boxes as it opens (none for the
// multi-selection page); ids that are no group boxes are left out.
std::map<int, int> GroupStatesToRestore(CPart* part, int templateId);

// --- Sizing ---

// The bar's width while its right edge is dragged.
constexpr int kMinimumWidth = 50;
constexpr int ClampBarWidth(int width) { return width < kMinimumWidth ? kMinimumWidth : width; }

}  // namespace property_protocol
