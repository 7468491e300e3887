// The "Space" page of the side tool bar without a toolkit: the settings of
// one design (title, display and simulation options, units, sample rates,
// meters, flowchart settings, logic family, page size, publishing) shown
// on the page's controls and applied to the design at once. The wx page
// (ui/wx/space_pane.h) is a thin window over these rules; the design view
// is reached through SpacePageView, which the desktop implements over the
// view that shows the design (tests give a fake).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CCircuit;
class PropertyExchange;
class PropertyPageHost;
struct SpaceValues;

namespace space_page {

constexpr int kTemplateId = 646;

// Controls of template 646.
enum Control : int {
    kTitle = 45157,
    kAnimation = 45158,
    kCurrentArrows = 45159,
    kLogicSignals = 45160,
    kBarVoltmeters = 45161,
    kHandles = 45162,
    kForceArrows = 45032,
    kTorqueArrows = 45034,
    kComponentValues = 45036,
    kProbes = 45038,
    kInformationBubbles = 45041,
    kZoom = 45042,
    kIndestructible = 45044,
    kInternalResistance = 45046,
    kRoundGravity = 45048,
    kSlowMotion = 45052,
    kSnapToGrid = 45099,
    kAnalogRangeLabel = 45612,
    kAnalogRange = 40064,
    kDegrees = 45098,
    kRadians = 45092,
    kRpm = 45093,
    kRadiansPerSecond = 45094,
    kRate11025 = 45095,
    kRate22050 = 45096,
    kRate44100 = 45097,
    kMinimumRate = 40053,
    kMeterAutorange = 45312,
    kRmsMeasurement = 45058,
    kMeterSamples = 40012,
    kFlowTimeStep = 40062,
    kNumberOfVariables = 45304,
    kRangeOfValues = 45305,
    kIecLogic = 45310,
    kIecAnalog = 45311,
    kFamily74Act = 45163,
    kFamily74Hc = 45164,
    kFamily4000B = 45165,
    kSupply74Hc = 40013,
    kSupply4000B = 40014,
    kPageWidth = 40051,
    kPageHeight = 40052,
    kApplyChanges = 45245,
    kDefaultFont = 45244,
    kPublishingMode = 45229,
    kLinkActivities = 45154,
    kLinkPath = 45155,
    kBrowse = 45109,
    kHighestQuestion = 45156,
};

// The first and last ids of the group frames a page without a design
// collapses, and of the controls it disables.
constexpr int kFirstCollapsedGroup = 46001;
constexpr int kLastCollapsedGroup = 46999;
constexpr int kFirstControl = 40000;
constexpr int kLastControl = 49999;

// Every control of the page with an id from 40000 to 49999, in the order
// of the page.
const int* PageControls(int& count);
// The decimals a number box of the page shows (every box has precision 4
// and a spin step of 1).
int BoxDecimals(int id);

// The auto-play length for the same duration at a new rate: length x new
// rate / old rate, truncated, in 64 bits and kept within 0 .. INT_MAX; the
// length stays when the old rate is not positive.
int RescaleAutoPlayLength(int length, int oldRate, int newRate);
// The highest question number the page takes: 0 .. kMaxQuestionNumber.
int ClampQuestionNumber(int number, bool& clamped);
// A design title of at most 80 characters, cut on a character boundary.
std::string CutDesignTitle(const std::string& title);

}  // namespace space_page

// What the page asks of the design view it is bound to.
class SpacePageView {
public:
    virtual ~SpacePageView() = default;
    virtual CCircuit* Design() = 0;
    // The frame's caption follows the design's title.
    virtual void UpdateFrameTitle() = 0;
    // Forgets the hover state and hides the bubble.
    virtual void ResetMouseState(bool redraw) = 0;
    // The root view centres its page again and redraws (the zoom changed).
    virtual void RefreshRootLayout() = 0;
    // The design takes the page size.
    virtual void ApplyPageSize(int width, int height) = 0;
    virtual void Redraw() = 0;
    virtual void Invalidate() = 0;
    // Within a drawing scope of the view, one step when no timer runs.
    virtual void StepOnce() = 0;
    // The active scope's axis captions follow the design's units.
    virtual void UpdateAxisTitles() = 0;
    // The design open dialog from `path` (relative to the design's
    // document); true with the chosen name in `path`, false on cancel.
    virtual bool ChooseLinkFile(std::string& path) = 0;
    // The font chooser for the design's default text font.
    virtual void ChooseDefaultFont() = 0;
};

// The page window the rules run on.
class SpacePageWindow {
public:
    virtual ~SpacePageWindow() = default;
    virtual PropertyExchange& Exchange() = 0;
    virtual PropertyPageHost& Page() = 0;
    // Runs the page's exchange (CSpacePage::DoDataExchange) with the
    // direction set.
    virtual void UpdateData(bool save) = 0;
    // Whether the number boxes and group boxes have been made.
    virtual bool ControlsCreated() const = 0;
    // Collapses the group boxes 46001 to 46999.
    virtual void CollapseGroups() = 0;
    virtual void InvalidateControl(int id) = 0;
};

class CSpacePage {
public:
    explicit CSpacePage(SpacePageWindow& window) : window_(window) {}

    // Where an exchange without a bound view finds the active one.
    void SetActiveViewFinder(std::function<SpacePageView*()> find) { findActive_ = std::move(find); }

    // Binds the page to a view: its controls are enabled and show the
    // design; without a view every control is disabled, every group
    // collapsed and the text boxes empty.
    void Bind(SpacePageView* view);
    SpacePageView* View() const { return view_; }

    // The exchange between the page and the design (UpdateData's body).
    void DoDataExchange();
    // Enables the controls whose state follows the design.
    void EnableControls(CCircuit& design);
    // A click or edit of control `id`.
    void OnControlCommand(int id);
    // Activating or leaving the page drops a pending page size.
    void OnSetActive() { ResetPageSize(); }
    void OnKillActive() { ResetPageSize(); }
    void ResetPageSize();

    bool IsExchanging() const { return exchanging_; }
    bool IsLinkAllowed() const { return linkAllowed_; }
    int PendingWidth() const { return pendingWidth_; }
    int PendingHeight() const { return pendingHeight_; }

private:
    void Save(CCircuit& design, SpaceValues& v);
    void SaveLink(CCircuit& design, const SpaceValues& v);

    SpacePageWindow& window_;
    SpacePageView* view_ = nullptr;
    // The design the controls were last loaded from (null: none); only a
    // page that shows the design saves into it.
    const CCircuit* shown_ = nullptr;
    std::function<SpacePageView*()> findActive_;
    bool exchanging_ = false;
    bool linkAllowed_ = true;
    int pendingWidth_ = 0;
    int pendingHeight_ = 0;
};
