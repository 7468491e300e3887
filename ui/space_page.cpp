/*
 * Carries one design's settings to the page's controls and back, both ways through DoDataExchange.
 * A load fills a SpaceValues from the design and shows it; a save runs the same exchange so that
 * the controls overwrite those values, then Save and SaveLink write them to the design.
 * OnControlCommand does a save followed by a load, so the page ends up showing what the design
 * took. A save counts only while shown_ names the bound view's design, so a load must come first.
 * The page size waits in pendingWidth_ and pendingHeight_ until the apply button hands it to the
 * view.
 */
#include "ui/space_page.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>

#include "core/circuit.h"
#include "instruments/sound_output.h"
#include "platform/numbers/number.h"
#include "platform/numbers/number_exchange.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "text/question_range.h"
#include "ui/property_protocol.h"

namespace space_page {

namespace {

// Bind walks this list to enable, clear and disable controls; an id left out would keep its old
// state when the design goes away.
constexpr int kControls[] = {
    kAnimation, kCurrentArrows, kLogicSignals, kBarVoltmeters, kHandles, kForceArrows, kTorqueArrows,
    kComponentValues, kProbes, kInformationBubbles, kZoom, kIndestructible, kInternalResistance, kRoundGravity,
    kSlowMotion, kSnapToGrid, kAnalogRangeLabel, kAnalogRange, kDegrees, kRadians, kRpm, kRadiansPerSecond,
    kRate11025, kRate22050, kRate44100, kMinimumRate, kMeterAutorange, kRmsMeasurement, kMeterSamples,
    kFlowTimeStep, kNumberOfVariables, kRangeOfValues, kIecLogic, kIecAnalog, kFamily74Act, kFamily74Hc,
    kFamily4000B, kSupply74Hc, kSupply4000B, kPageWidth, kPageHeight, kApplyChanges, kDefaultFont,
    kPublishingMode, kLinkActivities, kLinkPath, kBrowse, kHighestQuestion, kTitle,
};

// Counted in characters, so a title with multi-byte characters may take more than 80 bytes.
constexpr size_t kTitleCharacters = 80;

}  // namespace

const int* PageControls(int& count) {
    count = static_cast<int>(std::size(kControls));
    return kControls;
}

// Settings counted in whole units show no decimals: 40012 is the meter samples, 40051 and 40052
// the page size, 40064 the analog range. Other boxes, such as the supplies, show two.
int BoxDecimals(int id) {
    switch (id) {
        case 40012:
        case 40051:
        case 40052:
        case 40063:
        case 40064: return 0;
        default: return 2;
    }
}

int RescaleAutoPlayLength(int length, int oldRate, int newRate) {
    if (oldRate <= 0) return length;
    // Truncation makes a round trip lossy: 1001 from 44100 to 22050 gives 500, and back again
    // 1000.
    const int64_t scaled = static_cast<int64_t>(length) * newRate / oldRate;
    return static_cast<int>(std::clamp<int64_t>(scaled, 0, INT_MAX));
}

int ClampQuestionNumber(int number, bool& clamped) {
    const int kept = std::clamp(number, 0, kMaxQuestionNumber);
    // Tells Save to mark the box, while the kept number is stored all the same.
    clamped = kept != number;
    return kept;
}

std::string CutDesignTitle(const std::string& title) {
    size_t characters = 0;
    for (size_t i = 0; i < title.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
        // True at the first byte of the 81st character, so i is the byte length of the first 80. A
        // title of exactly 80 characters runs through the loop and is returned whole.
        if (characters++ == kTitleCharacters) return title.substr(0, i);
    }
    return title;
}

}  // namespace space_page

namespace sp = space_page;

// The page's values, read from the design or from the controls.
struct SpaceValues {
    std::string title;
    uint32_t flagBoxes = 0;  // the bits of kFlagRows as the boxes set them
    bool roundGravity = false;
    bool slowMotion = false;
    bool snapToGrid = false;
    double analogRange = 0;
    // Index of the checked radio button: 0 for degrees, 1 for radians.
    int angleUnit = 0;
    // 0 for rpm, 1 for radians per second.
    int speedUnit = 0;
    // Index into kRates, or 3 when the design's rate is not listed there.
    int rate = 0;
    CNumber minimumRate;
    double meterSamples = 0;
    double flowTimeStep = 0;
    // 0 stands for a maximum of 255, 1 for 65535.
    int variableMaximum = 0;
    int family = 0;
    double supply74Hc = 5.0;
    double supply4000B = 5.0;
    // Width and height come from the pending page size, not from the design.
    double width = 0;
    double height = 0;
    bool publishing = false;
    bool linked = false;
    std::string linkPath;
    int highestQuestion = 0;
};

namespace {

// The check boxes over the design's flag word, in the page's order; some
// show a bit as ticked while it is clear.
enum class Stage { kDisplay, kIec, kMeters };
// The stage decides when a row is exchanged and when Save applies it, since Save does other work
// between the three groups.
struct FlagRow {
    int id;
    uint32_t bit;
    bool tickedWhenClear;
    Stage stage;
};
// Names with sp:: are control ids and plain names are bits of the design's flag word; several are
// spelled alike, so a dropped prefix would still compile.
constexpr FlagRow kFlagRows[] = {
    {sp::kAnimation, kAnimation, false, Stage::kDisplay},
    {sp::kCurrentArrows, kCurrentArrows, false, Stage::kDisplay},
    {sp::kLogicSignals, kLogicSignals, false, Stage::kDisplay},
    {sp::kBarVoltmeters, kBarVoltmeters, false, Stage::kDisplay},
    {sp::kHandles, kHandlesShown, false, Stage::kDisplay},
    {sp::kForceArrows, kForceArrows, false, Stage::kDisplay},
    {sp::kTorqueArrows, kTorqueArrows, false, Stage::kDisplay},
    {sp::kComponentValues, kShowValues, false, Stage::kDisplay},
    {sp::kProbes, kShowProbes, false, Stage::kDisplay},
    {sp::kInformationBubbles, kInformationBubbles, false, Stage::kDisplay},
    {sp::kZoom, kZoomTwice, false, Stage::kDisplay},
    {sp::kIndestructible, kIndestructible, false, Stage::kDisplay},
    {sp::kInternalResistance, kBatteryResistance, false, Stage::kDisplay},
    {sp::kMeterAutorange, kMeterAutorange, false, Stage::kMeters},
    {sp::kRmsMeasurement, kMetersDc, true, Stage::kMeters},
    {sp::kIecLogic, kLogicNonIec, true, Stage::kIec},
    {sp::kIecAnalog, kAnalogNonIec, true, Stage::kIec},
};

// Runs parallel to kRates, and in the order of the radio list in DoDataExchange, because one index
// serves all three.
constexpr int kRateRadios[] = {sp::kRate11025, sp::kRate22050, sp::kRate44100};
constexpr int kRates[] = {11025, 22050, 44100};
// Values of the design's logic family and also radio indices, 0 being 74ACT. The control ids
// spelled the same live in space_page.
constexpr int kFamily74Hc = 1;
constexpr int kFamily4000B = 2;
constexpr int kSmallVariableMaximum = 255;
constexpr int kLargeVariableMaximum = 65535;
constexpr uint32_t kPublishingBit = 0x1;  // clear in publishing mode
constexpr uint32_t kSnapToGridBit = 0x4;
// The parts' redraw of the design after a save.
constexpr int kRedrawAll = 4;

// A radio group exchanged as the index of its checked button; saving
// leaves the index when none is checked.
void ExchangeRadios(PropertyExchange& dx, std::initializer_list<int> ids, int& index) {
    // Each button is exchanged as a check box of its own. On a load an index outside the list,
    // such as 3 for an unlisted sound rate, leaves every button unchecked.
    int i = 0;
    int chosen = -1;
    for (int id : ids) {
        bool on = i == index;
        dx.ExchangeCheck(id, on);
        // The first checked button in list order wins.
        if (on && chosen < 0) chosen = i;
        ++i;
    }
    if (dx.IsSaving() && chosen >= 0) index = chosen;
}

// Inverted rows pass through the same comparison twice. With kMetersDc clear, false differs from
// true and the RMS box is ticked; unticking it makes the second comparison true and sets the bit.
// Only the row's own bit in boxes is touched.
void ExchangeFlag(PropertyExchange& dx, const FlagRow& row, uint32_t flags, uint32_t& boxes) {
    bool ticked = ((flags & row.bit) != 0) != row.tickedWhenClear;
    dx.ExchangeCheck(row.id, ticked);
    if (ticked != row.tickedWhenClear) boxes |= row.bit;
    else boxes &= ~row.bit;
}

// A plain number box with bounds of its own and no prefix; answers the
// setter's result (the box is red when it clamped or refused).
int ExchangeNumber(PropertyExchange& dx, int id, double& value, double minimum, double maximum) {
    CNumber number;
    number.Set(value, kPrefixNone, "", CNumber::kCustomRangeKind);
    const CNumber::Range range{minimum, maximum, kPrefixNone, kPrefixNone};
    const int result = DDX_NumberBox(dx, id, number, nullptr, &range);
    if (dx.IsSaving()) value = number.GetValue();
    return result;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because casting a double outside the int range is undefined.
int ToInt(double value) { return static_cast<int>(std::clamp(value + (value < 0 ? -0.5 : 0.5), -2e9, 2e9)); }

// One sample period, the smallest flow time step the page accepts: 1000 samples a second give
// 0.001. Without a rate the bound is 0, which avoids dividing by zero.
double EffectiveStep(const CCircuit& design) { return design.sampleRate > 0 ? 1.0 / design.sampleRate : 0.0; }

// A linked activity range is marked when its own design follows another
// answer file: such a design may not link one more level.
bool AnyLinkedRangeMarked(CCircuit& design) {
    for (const CQuestionRange* link : design.GetQuestionRange().GetLinks())
        if (link && link->IsFollower()) return true;
    return false;
}

bool IsNumberBox(int id) { return id >= property_protocol::kFirstBoxId && id <= property_protocol::kLastBoxId; }

// The check boxes and radio buttons of the page.
bool IsTickable(int id) {
    for (const FlagRow& row : kFlagRows)
        if (row.id == id) return true;
    // A check box or radio button that has no row in kFlagRows must be listed here, or unbinding
    // the page leaves its tick standing.
    for (int radio : {sp::kRoundGravity, sp::kSlowMotion, sp::kSnapToGrid, sp::kDegrees, sp::kRadians, sp::kRpm,
                      sp::kRadiansPerSecond, sp::kRate11025, sp::kRate22050, sp::kRate44100, sp::kNumberOfVariables,
                      sp::kRangeOfValues, sp::kFamily74Act, sp::kFamily74Hc, sp::kFamily4000B, sp::kPublishingMode,
                      sp::kLinkActivities})
        if (radio == id) return true;
    return false;
}

// Callers store the new option first, so a part that reads it from the design sees the new value.
void TellEveryPart(CCircuit& design) {
    CPartIterator it(&design);
    while (CPart* p = it.Next()) p->OnCircuitOptionChanged();
}

}  // namespace

void CSpacePage::Bind(SpacePageView* view) {
    PropertyPageHost& page = window_.Page();
    int count = 0;
    const int* ids = sp::PageControls(count);
    // Set before the load below, because DoDataExchange takes the design from view_.
    view_ = view;
    if (view) {
        // Enabling everything comes before the load, which runs EnableControls and switches off
        // what this design does not allow. The other way round, those controls would end up
        // enabled.
        for (int i = 0; i < count; ++i) page.EnableControl(ids[i], true);
        window_.UpdateData(false);
    } else {
        // No design: the page keeps nothing of the one it showed, neither
        // a text nor a tick nor a number.
        shown_ = nullptr;
        for (int i = 0; i < count; ++i) {
            const int id = ids[i];
            if (id == sp::kTitle || id == sp::kLinkPath || id == sp::kHighestQuestion || IsNumberBox(id))
                page.SetControlText(id, "");
            else if (IsTickable(id))
                page.SetCheck(id, 0);
        }
        for (int i = 0; i < count; ++i) page.EnableControl(ids[i], false);
        window_.CollapseGroups();
    }
}

// Judges by the design's stored state, not by the ticks on the page, so Save has to call it again
// once the new values are in. It also relies on linkAllowed_, which DoDataExchange works out just
// before.
void CSpacePage::EnableControls(CCircuit& design) {
    PropertyPageHost& page = window_.Page();
    const uint32_t flags = design.GetFlags();
    const bool animation = (flags & kAnimation) != 0;
    const bool unlocked = !design.IsLocked();
    for (int id : {sp::kCurrentArrows, sp::kLogicSignals, sp::kHandles, sp::kForceArrows})
        page.EnableControl(id, animation);
    // Bar voltmeters are offered only while logic signals are off, and torque arrows only while
    // handles are off; both also need animation.
    page.EnableControl(sp::kBarVoltmeters, animation && !(flags & kLogicSignals));
    page.EnableControl(sp::kTorqueArrows, animation && !(flags & kHandlesShown));
    for (int id : {sp::kIndestructible, sp::kInternalResistance, sp::kRoundGravity, sp::kSnapToGrid, sp::kMinimumRate,
                   sp::kPublishingMode})
        page.EnableControl(id, unlocked);
    // A rate is offered only if the design is unlocked and the sound output supports it.
    for (size_t i = 0; i < std::size(kRateRadios); ++i)
        page.EnableControl(kRateRadios[i], unlocked && TheSoundOutput().IsRateSupported(kRates[i]));
    // The sample count matters to RMS measurement, which is on while kMetersDc is clear.
    page.EnableControl(sp::kMeterSamples, !(flags & kMetersDc));
    page.EnableControl(sp::kLinkActivities, linkAllowed_);
    const bool linked = design.GetQuestionRange().IsFollower() && linkAllowed_;
    page.EnableControl(sp::kLinkPath, linked);
    page.EnableControl(sp::kBrowse, linked);
    page.EnableControl(sp::kSupply74Hc, design.GetLogicFamily() == kFamily74Hc);
    page.EnableControl(sp::kSupply4000B, design.GetLogicFamily() == kFamily4000B);
}

void CSpacePage::DoDataExchange() {
    // While the flag is set OnControlCommand returns at once, so a command raised by filling a
    // control starts no save. The destructor clears it on each of the early returns too.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(exchanging_);
    // A page without a bound view adopts the active one here and keeps it for later exchanges.
    if (!view_ && findActive_) view_ = findActive_();
    CCircuit* design = view_ ? view_->Design() : nullptr;
    if (!design) {
        shown_ = nullptr;
        return;
    }
    PropertyExchange& dx = window_.Exchange();
    const bool saving = dx.IsSaving();
    // Controls that never showed this design say nothing about it: saved,
    // they would write whatever they held (all clear on a page bound before
    // its view could be reached) over the design's settings.
    if (saving && shown_ != design) return;
    // Until the number boxes exist their exchanges are skipped, and the values in v stay those
    // read from the design.
    const bool boxes = window_.ControlsCreated();
    // Must come before EnableControls, which reads linkAllowed_.
    linkAllowed_ = !AnyLinkedRangeMarked(*design);
    if (boxes) EnableControls(*design);

    // Each value is read from the design before its control is exchanged, so a control that gives
    // no answer leaves the setting as it was.
    SpaceValues v;
    const uint32_t flags = design->GetFlags();
    v.title = design->GetTitle();
    dx.ExchangeText(sp::kTitle, v.title);

    for (const FlagRow& row : kFlagRows)
        if (row.stage == Stage::kDisplay) ExchangeFlag(dx, row, flags, v.flagBoxes);
    v.roundGravity = design->gravity == 10.0;
    dx.ExchangeCheck(sp::kRoundGravity, v.roundGravity);
    v.slowMotion = design->GetSlowMotion() != 0;
    dx.ExchangeCheck(sp::kSlowMotion, v.slowMotion);
    v.snapToGrid = (design->GetFlags2() & kSnapToGridBit) != 0;
    dx.ExchangeCheck(sp::kSnapToGrid, v.snapToGrid);
    // The analog limit follows the variable maximum chosen on this page,
    // so that both change in one go.
    v.variableMaximum = design->chipSettingFirst <= kSmallVariableMaximum ? 0 : 1;
    // A save reads these radio buttons early because the analog limit depends on them; a load
    // fills them further down, in page order.
    if (saving) ExchangeRadios(dx, {sp::kNumberOfVariables, sp::kRangeOfValues}, v.variableMaximum);
    const int variableLimit = v.variableMaximum == 0 ? kSmallVariableMaximum : kLargeVariableMaximum;
    v.analogRange = design->chipSetting;
    // If the box holds 1000 when the smaller maximum is chosen, that same save checks it against
    // 255. A load uses the limit the design has stored.
    if (boxes) ExchangeNumber(dx, sp::kAnalogRange, v.analogRange, 0, saving ? variableLimit : design->chipSettingFirst);

    v.angleUnit = design->angleUnit;
    ExchangeRadios(dx, {sp::kDegrees, sp::kRadians}, v.angleUnit);
    v.speedUnit = design->angularSpeedUnit;
    ExchangeRadios(dx, {sp::kRpm, sp::kRadiansPerSecond}, v.speedUnit);

    // A rate that is not listed, such as 48000, gives index 3: no button is checked, and the
    // bounds test in Save then leaves the rate alone.
    v.rate = static_cast<int>(std::find(std::begin(kRates), std::end(kRates), design->soundSampleRate) - std::begin(kRates));
    ExchangeRadios(dx, {sp::kRate11025, sp::kRate22050, sp::kRate44100}, v.rate);
    // The design stores its exponent relative to kPrefixNone, so the offset is added here and
    // taken off again in Save.
    v.minimumRate.Set(design->minimumSampleRate, design->minimumSampleRateExponent + kPrefixNone, "Hz",
                      CNumber::kCustomRangeKind);
    if (boxes) {
        // From 0.01 Hz to 999 GHz.
        const CNumber::Range range{0.01, 999.0, kPrefixNone, kPrefixGiga};
        DDX_NumberUnitsBox(dx, sp::kMinimumRate, v.minimumRate, nullptr, &range);
    }

    for (const FlagRow& row : kFlagRows)
        if (row.stage == Stage::kMeters) ExchangeFlag(dx, row, flags, v.flagBoxes);
    v.meterSamples = design->meterSamples;
    if (boxes) ExchangeNumber(dx, sp::kMeterSamples, v.meterSamples, 1, 8000);

    v.flowTimeStep = design->chipSettingDouble;
    if (boxes) ExchangeNumber(dx, sp::kFlowTimeStep, v.flowTimeStep, EffectiveStep(*design), 10.0);
    if (!saving) ExchangeRadios(dx, {sp::kNumberOfVariables, sp::kRangeOfValues}, v.variableMaximum);

    for (const FlagRow& row : kFlagRows)
        if (row.stage == Stage::kIec) ExchangeFlag(dx, row, flags, v.flagBoxes);
    v.family = design->GetLogicFamily();
    ExchangeRadios(dx, {sp::kFamily74Act, sp::kFamily74Hc, sp::kFamily4000B}, v.family);
    // Each box shows the design's supply while its family is the design's.
    v.supply74Hc = design->GetLogicFamily() == kFamily74Hc ? design->GetLogicSupply() : 5.0;
    v.supply4000B = design->GetLogicFamily() == kFamily4000B ? design->GetLogicSupply() : 5.0;
    if (boxes) {
        // Both supply boxes are exchanged whatever the family; Save uses only the one that belongs
        // to the chosen family.
        ExchangeNumber(dx, sp::kSupply74Hc, v.supply74Hc, 2.0, 6.0);
        ExchangeNumber(dx, sp::kSupply4000B, v.supply4000B, 3.0, 15.0);
    }

    // The boxes show the pending size, so a size typed but not yet applied survives the load that
    // follows each save.
    v.width = pendingWidth_;
    v.height = pendingHeight_;
    if (boxes) {
        ExchangeNumber(dx, sp::kPageWidth, v.width, 1, 9999);
        ExchangeNumber(dx, sp::kPageHeight, v.height, 1, 9999);
    }

    v.publishing = (design->GetFlags2() & kPublishingBit) == 0;
    dx.ExchangeCheck(sp::kPublishingMode, v.publishing);
    CQuestionRange& range = design->GetQuestionRange();
    // A follower whose link is not allowed shows as unticked, so the next save takes the unlinking
    // branch of SaveLink.
    v.linked = range.IsFollower() && linkAllowed_;
    dx.ExchangeCheck(sp::kLinkActivities, v.linked);
    v.linkPath = range.GetAnswerFile();
    dx.ExchangeText(sp::kLinkPath, v.linkPath);
    v.highestQuestion = range.GetHighestNumber();
    dx.ExchangeInt(sp::kHighestQuestion, v.highestQuestion);

    if (!saving) {
        // Set only at the end of a load, when the controls hold this design's values; from here on
        // saves are accepted.
        shown_ = design;
        return;
    }
    Save(*design, v);
    design->RedrawInRect(design->GetFlags(), kRedrawAll, &design->bounds, nullptr);
    view_->Redraw();
}

// Runs only from a saving DoDataExchange, which guarantees view_ and a design the page has shown.
// Most settings are compared with the design first, so that setters and their side effects run on
// a real change only.
void CSpacePage::Save(CCircuit& design, SpaceValues& v) {
    PropertyExchange& dx = window_.Exchange();
    PropertyPageHost& page = window_.Page();
    SpacePageView& view = *view_;

    // Cut before comparing: an 81st character typed at the end gives the old title again, and
    // nothing is set.
    const std::string title = sp::CutDesignTitle(v.title);
    if (title != design.GetTitle()) {
        design.SetTitle(title);
        view.UpdateFrameTitle();
    }

    // The exclusive or finds the bits where page and design differ: boxes 0110 against flags 0011
    // give 0101, so two bits are toggled. Bits without a row in this stage stay untouched.
    auto applyFlags = [&](Stage stage) {
        const uint32_t shown = design.GetFlags();
        for (const FlagRow& row : kFlagRows) {
            if (row.stage != stage || ((v.flagBoxes ^ shown) & row.bit) == 0) continue;
            design.ToggleFlags(row.bit);
            if (row.id == sp::kInformationBubbles) view.ResetMouseState(false);
            if (row.id == sp::kZoom) view.RefreshRootLayout();
        }
    };
    applyFlags(Stage::kDisplay);

    if (v.snapToGrid != ((design.GetFlags2() & kSnapToGridBit) != 0)) {
        design.SetFlags2(design.GetFlags2() ^ kSnapToGridBit);
        TellEveryPart(design);
    }
    // Only the two exact values are swapped. A design with a gravity of 1.62 keeps it, whichever
    // way the box stands.
    if (v.roundGravity && design.gravity == 9.81) {
        design.gravity = 10.0;
        TellEveryPart(design);
    } else if (!v.roundGravity && design.gravity == 10.0) {
        design.gravity = 9.81;
        TellEveryPart(design);
    }
    // Any stored value other than 0 counts as on, so it is not rewritten to 1 while the box stays
    // ticked.
    if (v.slowMotion != (design.GetSlowMotion() != 0)) {
        design.SetSlowMotion(v.slowMotion ? 1 : 0);
        design.ScheduleSteps(CCircuit::kRunTimer, 0);
    }

    // Both differences are taken before either unit is written, and one refresh then serves both.
    const bool angleChanged = v.angleUnit != design.angleUnit;
    const bool speedChanged = v.speedUnit != design.angularSpeedUnit;
    if (angleChanged || speedChanged) {
        design.angleUnit = static_cast<int16_t>(v.angleUnit);
        design.angularSpeedUnit = static_cast<int16_t>(v.speedUnit);
        view.ResetMouseState(true);
        view.UpdateAxisTitles();
    }

    if (v.rate >= 0 && v.rate < static_cast<int>(std::size(kRates)) && kRates[v.rate] != design.soundSampleRate) {
        // Kept before the rate is overwritten, because the rescaling needs both: from 11025 to
        // 22050 the auto-play length doubles.
        const int oldRate = design.soundSampleRate;
        design.soundSampleRate = kRates[v.rate];
        TheSoundOutput().CheckSampleRate(design.soundSampleRate);
        design.SetAutoPlayLength(sp::RescaleAutoPlayLength(design.autoPlayLength, oldRate, design.soundSampleRate));
    }
    double mantissa = 0;
    const int prefix = v.minimumRate.GetMantissa(mantissa);
    design.minimumSampleRate = mantissa;
    design.minimumSampleRateExponent = prefix - kPrefixNone;

    applyFlags(Stage::kIec);

    const int oldFamily = design.GetLogicFamily();
    const double supply = design.GetLogicSupply();
    // A supply counts as changed only for the chosen family, so an edit in the other family's box
    // has no effect.
    if (v.family != oldFamily || (v.family == kFamily74Hc && v.supply74Hc != supply) ||
        (v.family == kFamily4000B && v.supply4000B != supply)) {
        // 74ACT has no supply box and gets 5.0.
        const double chosen = v.family == kFamily74Hc ? v.supply74Hc : v.family == kFamily4000B ? v.supply4000B : 5.0;
        design.SetLogicFamily(v.family, chosen, true);
    }

    applyFlags(Stage::kMeters);
    // Repeats the box's bounds so that the narrowing cast cannot wrap; 70000 would otherwise
    // become 4464.
    design.meterSamples = static_cast<uint16_t>(std::clamp(ToInt(v.meterSamples), 1, 8000));

    const int width = ToInt(v.width);
    const int height = ToInt(v.height);
    // A new size is only remembered here and the apply button enabled. The design changes when
    // that button is pressed.
    if (width != pendingWidth_ || height != pendingHeight_) {
        pendingWidth_ = width;
        pendingHeight_ = height;
        page.EnableControl(sp::kApplyChanges, true);
    }

    // The bit is inverted: clear means publishing, so the toggle runs only when box and design
    // disagree.
    const bool publishingNow = (design.GetFlags2() & kPublishingBit) == 0;
    if (v.publishing != publishingNow) design.SetFlags2(design.GetFlags2() ^ kPublishingBit);

    bool clamped = false;
    v.highestQuestion = sp::ClampQuestionNumber(v.highestQuestion, clamped);
    // Called with false as well, so the state of the box follows each save.
    dx.MarkInvalid(sp::kHighestQuestion, clamped);
    design.GetQuestionRange().SetHighestNumber(v.highestQuestion);

    SaveLink(design, v);

    // Placed after flags, family and link are stored, since the enabling rules read them from the
    // design.
    EnableControls(design);
    if (v.flowTimeStep != design.chipSettingDouble) design.chipSettingDouble = v.flowTimeStep;
    // Stored before the analog range, which is clamped to it: with 255 here, a new value of 300
    // becomes 255.
    design.chipSettingFirst = v.variableMaximum == 0 ? kSmallVariableMaximum : kLargeVariableMaximum;
    const int analog = ToInt(v.analogRange);
    if (analog != design.chipSetting) design.chipSetting = std::clamp(analog, 0, design.chipSettingFirst);
}

void CSpacePage::SaveLink(CCircuit& design, const SpaceValues& v) {
    CQuestionRange& range = design.GetQuestionRange();
    // Read before anything changes; both the unlinking and flagChanged depend on the state at
    // entry.
    const bool wasLinked = range.IsFollower();
    if (wasLinked && !v.linked) {
        // The master forgets this design's questions and numbers its own.
        if (CQuestionRange* master = range.GetMaster(); master && master != &range) {
            master->DetachQuestions();
            master->RemoveLink(&range);
            master->CheckQuestionNumbers();
        }
        range.ClearLinks();
    }
    const bool flagChanged = v.linked != wasLinked;
    if (flagChanged) range.SetFollower(v.linked);
    const bool pathChanged = v.linkPath != range.GetAnswerFile();
    if (pathChanged) range.SetAnswerFile(v.linkPath);
    // A changed link or path resolves the question file when linked, or updates the design's own
    // range when not, and skips the step and sample rate update below. Both paths mark the design
    // as modified, even if no setting changed.
    if (pathChanged || flagChanged) {
        design.SetModifiedAndSnapshot();
        if (v.linked) design.ResolveQuestionFile(nullptr);
        else design.UpdateQuestionRange();
        return;
    }
    view_->StepOnce();
    design.UpdateSampleRate();
    design.SetModifiedAndSnapshot();
    view_->Invalidate();
}

// Drops a typed size by copying the design's extent back. The pending values must be set before
// the load, which fills the boxes from them.
void CSpacePage::ResetPageSize() {
    if (!view_ || !view_->Design()) return;
    const CRect extent = view_->Design()->GetExtent();
    pendingWidth_ = extent.right - extent.left;
    pendingHeight_ = extent.bottom - extent.top;
    window_.Page().EnableControl(sp::kApplyChanges, false);
    window_.UpdateData(false);
}

void CSpacePage::OnControlCommand(int id) {
    if (exchanging_ || !view_ || !view_->Design()) return;
    CCircuit& design = *view_->Design();
    PropertyPageHost& page = window_.Page();
    if (shown_ != &design) {
        // The page did not show this design yet: it shows it now, and what
        // the control held is not taken for the design's.
        window_.UpdateData(false);
        return;
    }
    switch (id) {
        // The chosen path goes into the control, and the save below then reads it as if it had
        // been typed. Cancelling returns without saving.
        case sp::kBrowse: {
            std::string path = page.GetControlText(sp::kLinkPath);
            if (!view_->ChooseLinkFile(path)) return;
            page.SetControlText(sp::kLinkPath, path);
            break;
        }
        case sp::kDefaultFont: view_->ChooseDefaultFont(); break;
        case sp::kApplyChanges: {
            const CRect extent = design.GetExtent();
            // The button can be enabled with nothing to apply, for instance after typing 200 and
            // then the original 100 again; in that case nothing is saved either.
            const bool differs =
                pendingWidth_ != extent.right - extent.left || pendingHeight_ != extent.bottom - extent.top;
            if (differs) view_->ApplyPageSize(pendingWidth_, pendingHeight_);
            page.EnableControl(sp::kApplyChanges, false);
            if (!differs) return;
            break;
        }
        default: break;
    }
    // Saving first and loading afterwards replaces what was typed with what the design kept, such
    // as a clamped number or a shortened title.
    window_.UpdateData(true);
    window_.InvalidateControl(id);
    window_.UpdateData(false);
}
