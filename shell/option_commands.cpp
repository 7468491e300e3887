// The view's display, option, sound and instrument commands. The settings
// are bits of the design's flag words and a few design fields, saved with
// the design; the view keeps none of them. Option 34266 is a process-wide
// word of the view context and is not saved.
#include <exception>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/view_frame_link.h"
#include "instruments/sound_output.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "shell/vexo_view.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/view_dialogs.h"
#include "shell/view_draw_scope.h"

namespace {

// The number the design is asked for when a sound command looks up its probe.
constexpr int kSoundProbeNumber = 4;

CCircuit* Design(CVexoView& v) { return v.GetDesign(); }
bool Unlocked(CVexoView& v) { return Design(v) && !Design(v)->IsLocked(); }
// Without a design the word reads as 0, so update handlers can test bits without a null check of
// their own.
uint32_t Flags(CVexoView& v) { return Design(v) ? Design(v)->GetFlags() : 0; }
bool Animated(CVexoView& v) { return (Flags(v) & kAnimation) != 0; }
bool Muted(CVexoView& v) { return (Flags(v) & kMuteSound) != 0; }

// Null without a design as well as without a probe, so a test of the result covers both.
CPart* SoundProbePart(CVexoView& v) { return Design(v) ? Design(v)->FindProbeByColour(kSoundProbeNumber) : nullptr; }
SoundProbeState* SoundProbe(CVexoView& v) { return AsSoundProbe(SoundProbePart(v)); }

// --- Display toggles: a bit of the flag word, then a redraw. ---

struct DisplayToggle {
    int id;
    uint32_t bit;
    // The command is enabled only while kAnimation is set.
    bool needsAnimation;
    uint32_t disabledBy;  // a bit that, when shown, disables the command
};

// The exclusions run one way: shown handles disable the torque arrows command, but shown torque
// arrows leave the handles command enabled.
const DisplayToggle kDisplayToggles[] = {
    {kCmdShowValues, kShowValues, false, 0},
    {kCmdShowProbes, kShowProbes, false, 0},
    {kCmdAnimation, kAnimation, false, 0},
    {kCmdCurrentArrows, kCurrentArrows, true, 0},
    {kCmdLogicSignals, kLogicSignals, true, 0},
    {kCmdBarVoltmeters, kBarVoltmeters, true, kLogicSignals},
    {kCmdForceArrows, kForceArrows, true, 0},
    {kCmdTorqueArrows, kTorqueArrows, true, kHandlesShown},
    {kCmdHandles, kHandlesShown, true, 0},
};

const DisplayToggle* FindDisplayToggle(int id) {
    for (const DisplayToggle& t : kDisplayToggles)
        if (t.id == id) return &t;
    return nullptr;
}

// Unlike the option toggles below, a display toggle does not go through Commit.
void OnDisplayToggle(CVexoView& v, int id) {
    const DisplayToggle* t = FindDisplayToggle(id);
    if (!t || !Design(v)) return;
    Design(v)->ToggleFlags(t->bit);
    // Without animation nothing may go on sounding.
    if (t->bit == kAnimation) TheSoundOutput().StopSound(true, true);
    v.Redraw(true);
}

void UpdateDisplayToggle(CVexoView& v, CmdUI& ui) {
    const DisplayToggle* t = FindDisplayToggle(ui.Id());
    if (!t) return;
    const uint32_t flags = Flags(v);
    // A disabledBy of 0 masks to 0 and so never disables. With animation on and logic signals
    // shown, the bar voltmeter command is disabled by kLogicSignals.
    ui.Enable(Design(v) && (!t->needsAnimation || Animated(v)) && !(flags & t->disabledBy));
    // The check follows the bit even while the command is disabled, so the user still sees which
    // setting is stored.
    ui.SetCheck((flags & t->bit) ? 1 : 0);
}

// --- Option toggles. ---

// A line being drawn ends first, as Escape ends it: the step would hold
// the half-drawn line, and Undo or Redo bring back its loose end.
void Commit(CVexoView& v) {
    v.EndLineDrawnHere();
    // The design is used without a test: each caller must have returned already when there is
    // none.
    Design(v)->SetModifiedAndSnapshot();
}

void StepOnce(CVexoView& v) {
    // The scope object lives to the end of the function, so the run takes place inside it. As in
    // Commit, the caller has checked the design.
    ViewDrawScope scope(v);
    Design(v)->RunControl(CCircuit::kRunChanged);
}

void OnIndestructible(CVexoView& v, int) {
    if (!Design(v)) return;
    Design(v)->ToggleFlags(kIndestructible);
    // The snapshot is taken before the run here, while OnBatteryResistance runs first and takes it
    // afterwards. The two orders differ in what state is recorded, so don't merge them into one
    // helper unnoticed.
    Commit(v);
    StepOnce(v);
}

void OnBatteryResistance(CVexoView& v, int) {
    if (!Design(v)) return;
    Design(v)->ToggleFlags(kBatteryResistance);
    StepOnce(v);
    Commit(v);
}

void OnGreenFill(CVexoView& v, int) {
    if (!Design(v)) return;
    Design(v)->ToggleFlags(kCopyGreenFill);
    Commit(v);
}

void OnAlignToGrid(CVexoView& v, int) {
    if (!Design(v)) return;
    // The grid bit lives in the second flag word, which is written back whole; the exclusive or
    // flips this bit and keeps the others.
    Design(v)->SetFlags2(Design(v)->GetFlags2() ^ kAlignToGridBit);
    Commit(v);
}

void OnGravity(CVexoView& v, int) {
    CCircuit* d = Design(v);
    if (!d) return;
    d->gravity = NextGravity(d->gravity);
    // The parts are told after the new value is in the design, so they can read it, and before
    // Commit, so the snapshot comes after their reaction.
    CPartIterator it(d);
    while (CPart* p = it.Next()) p->OnCircuitOptionChanged();
    Commit(v);
}

void OnIecToggle(CVexoView& v, int id) {
    if (!Design(v)) return;
    // Both bits mean "not IEC", so setting one switches the IEC symbols off; the table of option
    // updates inverts the check to match.
    Design(v)->ToggleFlags(id == kCmdAnalogIec ? kAnalogNonIec : kLogicNonIec);
    v.Redraw(true);
}

void OnBubbles(CVexoView& v, int) {
    if (!Design(v)) return;
    Design(v)->ToggleFlags(kInformationBubbles);
    v.ResetMouseState(false);
}

void OnEditUnits(CVexoView& v, int) {
    if (!Design(v)) return;
    // The mouse state is reset before the dialog opens, so no mouse action is left half done while
    // the units change.
    v.ResetMouseState(true);
    // A dialog's edit is recorded as a page's is.
    if (TheViewDialogs().EditUnits(*Design(v))) Design(v)->MarkPendingChange();
    // Reached after a cancelled dialog too; only the pending change depends on the answer.
    v.Redraw(true);
}

void OnDefaultFont(CVexoView& v, int) {
    // The order of the tests matters: the dialog opens only with a design to work on, and a change
    // is marked only when it was accepted.
    if (Design(v) && TheViewDialogs().ChooseDefaultFont(*Design(v))) Design(v)->MarkPendingChange();
}

void OnProcessOption(CVexoView&, int) {
    // A reference, so the change lands in the shared context and shows in all views. Only bit 0 is
    // touched; the rest of the word stays.
    uint32_t& word = ViewCtx().optionWord;
    if (word & 0x1) word &= ~0x0001u;
    else word |= 0x1;
}

void UpdateProcessOption(CVexoView&, CmdUI& ui) { ui.SetCheck((ViewCtx().optionWord & 0x1) ? 1 : 0); }

// Enabled while the design is not locked, checked while the bit is set
// (for the IEC symbols: while it is clear).
struct OptionUpdate {
    int id;
    uint32_t bit;
    bool second;  // the bit is in the second flag word
    bool checkWhenClear;
    // When false, UpdateOption leaves the enabled state untouched and sets just the check.
    bool enableWhenUnlocked;
};

// An option that uses UpdateOption needs a row here; without one the handler finds no match and
// leaves the menu item as it is.
const OptionUpdate kOptionUpdates[] = {
    {kCmdIndestructible, kIndestructible, false, false, true},
    {kCmdBatteryResistance, kBatteryResistance, false, false, true},
    {kCmdGreenFill, kCopyGreenFill, false, false, true},
    {kCmdAlignToGrid, kAlignToGridBit, true, false, true},
    {kCmdAnalogIec, kAnalogNonIec, false, true, false},
    {kCmdLogicIec, kLogicNonIec, false, true, false},
};

void UpdateOption(CVexoView& v, CmdUI& ui) {
    for (const OptionUpdate& o : kOptionUpdates) {
        if (o.id != ui.Id()) continue;
        // Without a design the word is 0, which leaves the ordinary options unchecked and the two
        // IEC items checked.
        const uint32_t word = !Design(v) ? 0 : o.second ? Design(v)->GetFlags2() : Design(v)->GetFlags();
        const bool set = (word & o.bit) != 0;
        if (o.enableWhenUnlocked) ui.Enable(Unlocked(v));
        // Works as an exclusive or. With kAnalogNonIec set, both sides are true and the IEC item
        // is unchecked; with it clear, they differ and the item is checked.
        ui.SetCheck(set != o.checkWhenClear ? 1 : 0);
        return;
    }
}

void UpdateGravity(CVexoView& v, CmdUI& ui) {
    ui.Enable(Unlocked(v));
    // The exact comparison holds because NextGravity assigns the literal 10.0; a design at 9.81
    // shows no check.
    ui.SetCheck(Design(v) && Design(v)->gravity == 10.0 ? 1 : 0);
}

void UpdateBubbles(CVexoView& v, CmdUI& ui) {
    ui.Enable(Animated(v));
    ui.SetCheck((Flags(v) & kInformationBubbles) ? 1 : 0);
}

void UpdateUnlocked(CVexoView& v, CmdUI& ui) { ui.Enable(Unlocked(v)); }
void UpdateEnabled(CVexoView&, CmdUI& ui) { ui.Enable(true); }

// --- Sound. ---

bool Playing() { return TheSoundOutput().IsPlaying(); }

void OnRecordSound(CVexoView& v, int) {
    if (Design(v)) Design(v)->SetSoundRecording(Design(v)->soundRecording ? 0 : 1);
}

void UpdateRecordSound(CVexoView& v, CmdUI& ui) {
    SoundProbeState* probe = SoundProbe(v);
    // Recording is offered when the probe has no sample yet or when its sample is ready.
    if (probe && (!probe->HasSample() || probe->IsSampleReady())) {
        ui.Enable(true);
        ui.SetCheck(Design(v)->soundRecording ? 1 : 0);
        return;
    }
    ui.Enable(false);
    ui.SetCheck(0);
    // This update handler also changes the design: when the probe is gone or its sample is not
    // ready, recording is switched off here, not just disabled in the menu.
    if (Design(v)) Design(v)->SetSoundRecording(0);
}

void OnAutoPlay(CVexoView& v, int) {
    if (Design(v)) Design(v)->SetAutoPlaySound(Design(v)->autoPlaySound ? 0 : 1);
}

void UpdateAutoPlay(CVexoView& v, CmdUI& ui) {
    // Disabled while a sound plays or the design is muted, though the check still shows the stored
    // setting.
    ui.Enable(Design(v) && !Playing() && !Muted(v));
    ui.SetCheck(Design(v) && Design(v)->autoPlaySound ? 1 : 0);
}

void OnPlaySound(CVexoView& v, int) {
    CCircuit* d = Design(v);
    SoundProbeState* probe = SoundProbe(v);
    if (!d || !probe) return;
    // Ends the sound under way before the parts are told to play again.
    d->StopSoundOutput();
    ViewDrawScope scope(v);
    // The argument picks what is played: 0 for the selection, 1 for the complete sample. A
    // selection too short to play falls to the second case.
    if (HasPlayableSelection(probe->SelectionStart(), probe->SelectionEnd())) {
        d->NotifyComponents(0);
        Ui().SetStatusText(LoadStringResource(kIdsPlayedSelection));
    } else {
        d->NotifyComponents(1);
        Ui().SetStatusText(LoadStringResource(kIdsPlayedCompleteSample));
    }
}

void UpdatePlaySound(CVexoView& v, CmdUI& ui) {
    SoundProbeState* probe = SoundProbe(v);
    // A selection counts here only when it has a start and is switched on.
    const bool selected = probe && probe->SelectionStart() != kNoSoundSelection && probe->IsSelectionOn();
    // A probe with samples but no recorded sound can be played only through such a selection; with
    // recorded sound none is needed.
    ui.Enable(probe && probe->SampleCount() > 0 && !Muted(v) && (probe->HasRecordedSound() || selected));
    ui.SetCheck(Playing() ? 1 : 0);
}

void OnStopSound(CVexoView& v, int) {
    // Recording ends even when nothing is playing, which is why UpdateStopSound enables the
    // command for either state.
    if (Design(v)) Design(v)->SetSoundRecording(0);
    TheSoundOutput().StopSound(true, true);
}

void UpdateStopSound(CVexoView& v, CmdUI& ui) { ui.Enable(Playing() || (Design(v) && Design(v)->soundRecording)); }

void OnMute(CVexoView& v, int) {
    if (!Design(v)) return;
    // Tested before the bit flips, so sound is stopped on the way into mute and not on the way
    // out. After the toggle the test would mean the reverse.
    if (!Muted(v)) TheSoundOutput().StopSound(true, true);
    Design(v)->ToggleFlags(kMuteSound);
    v.Redraw(true);
}

void UpdateMute(CVexoView& v, CmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(Muted(v) ? 1 : 0);
}

void OnSaveSound(CVexoView& v, int) {
    CCircuit* d = Design(v);
    CPart* probe = SoundProbePart(v);
    if (!d || !probe) return;
    // The design rests while the dialog shows, unless the user paused it.
    const bool pause = !d->IsPaused();
    if (pause) d->SetPaused(1);
    TheViewDialogs().SaveSound(*d, *probe);
    if (pause) d->SetPaused(0);
}

void UpdateSaveSound(CVexoView& v, CmdUI& ui) { ui.Enable(SoundProbePart(v) != nullptr); }

void OnSampleSettings(CVexoView& v, int) {
    if (!Design(v)) return;
    // Stays alive until the dialog has returned.
    ViewDrawScope scope(v);
    Design(v)->ShowSampleSettingsDialog();
}

// --- Instruments and panes. ---

void OnGraph(CVexoView& v, int) {
    ViewFrameLink& frame = ActiveFrameLink();
    ScopeLink* scope = v.GetScopeLink();
    if (frame.IsGraphPaneShown()) {
        frame.HideGraphPane();
        CPart* settings = scope ? scope->SettingsPart() : nullptr;
        // The properties are cleared only when they show the scope's own settings; those of
        // another part stay in place.
        if (settings && TheMainFrame().GetShownPart() == settings) TheMainFrame().ShowPartProperties(nullptr, &v);
    } else {
        // The pane is shown before the scope gets its command, and it opens even when the view has
        // no scope.
        frame.ShowGraphPane();
        if (scope) scope->GraphCommand();
    }
}

void UpdateGraph(CVexoView&, CmdUI& ui) { ui.SetCheck(ActiveFrameLink().IsGraphPaneShown() ? 1 : 0); }

void OnEraseGraph(CVexoView& v, int) {
    // Nothing happens until samples have been recorded, so the time base is not reset for an empty
    // graph.
    if (Design(v) && Design(v)->samplesRecorded != 0) Design(v)->RunControl(CCircuit::kRunResetTimeBase);
}

void OnCopyProbeData(CVexoView& v, int) {
    CCircuit* d = Design(v);
    if (!d) return;
    WaitCursorScope wait;
    // The run is stopped so that the probe data does not change while it is being copied.
    d->RunControl(CCircuit::kRunStop);
    // Catching the failure here lets control reach the restart below, so a failed copy does not
    // leave the run stopped.
    try {
        if (CVexoItem* item = v.GetDocument() ? v.GetDocument()->GetItem() : nullptr) item->CopyProbeData();
    } catch (const std::exception&) {
        Ui().MessageBox(LoadStringResource(kIdsCopyProbeDataFailed), MessageStyle::Ok, MessageAnswer::Ok);
    }
    d->RunControl(CCircuit::kRunStart);
}

void OnBlockContents(CVexoView&, int) {
    ViewFrameLink& frame = ActiveFrameLink();
    // The call passes the state wanted, not a bare request to flip. It goes to the active frame,
    // so the view argument is not used.
    frame.ToggleBlockPane(!frame.IsBlockPaneShown());
}

void UpdateBlockContents(CVexoView&, CmdUI& ui) { ui.SetCheck(ActiveFrameLink().IsBlockPaneShown() ? 1 : 0); }

// Handlers shared by several rows tell them apart by id. A new display toggle therefore needs a
// row here and one in kDisplayToggles; without the second, FindDisplayToggle answers null and the
// command does nothing.
const std::vector<ViewCommand> kOptionCommands = {
    {kCmdShowValues, kCmdShowValues, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdShowProbes, kCmdShowProbes, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdAnimation, kCmdAnimation, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdCurrentArrows, kCmdCurrentArrows, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdLogicSignals, kCmdLogicSignals, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdBarVoltmeters, kCmdBarVoltmeters, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdForceArrows, kCmdForceArrows, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdTorqueArrows, kCmdTorqueArrows, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdHandles, kCmdHandles, OnDisplayToggle, UpdateDisplayToggle},
    {kCmdIndestructible, kCmdIndestructible, OnIndestructible, UpdateOption},
    {kCmdBatteryResistance, kCmdBatteryResistance, OnBatteryResistance, UpdateOption},
    {kCmdGreenFill, kCmdGreenFill, OnGreenFill, UpdateOption},
    {kCmdAlignToGrid, kCmdAlignToGrid, OnAlignToGrid, UpdateOption},
    {kCmdGravity, kCmdGravity, OnGravity, UpdateGravity},
    {kCmdAnalogIec, kCmdAnalogIec, OnIecToggle, UpdateOption},
    {kCmdLogicIec, kCmdLogicIec, OnIecToggle, UpdateOption},
    {kCmdBubbles, kCmdBubbles, OnBubbles, UpdateBubbles},
    {kCmdEditUnits, kCmdEditUnits, OnEditUnits, UpdateEnabled},
    {kCmdDefaultFont, kCmdDefaultFont, OnDefaultFont, UpdateEnabled},
    {kCmdProcessOption, kCmdProcessOption, OnProcessOption, UpdateProcessOption},
    {kCmdSampleRate, kCmdSampleRate, [](CVexoView&, int) {}, UpdateUnlocked},
    {kCmdRecordSound, kCmdRecordSound, OnRecordSound, UpdateRecordSound},
    {kCmdAutoPlaySound, kCmdAutoPlaySound, OnAutoPlay, UpdateAutoPlay},
    {kCmdPlaySound, kCmdPlaySound, OnPlaySound, UpdatePlaySound},
    {kCmdStopSound, kCmdStopSound, OnStopSound, UpdateStopSound},
    {kCmdMuteSound, kCmdMuteSound, OnMute, UpdateMute},
    {kCmdSaveSound, kCmdSaveSound, OnSaveSound, UpdateSaveSound},
    {kCmdSampleSettings, kCmdSampleSettings, OnSampleSettings, UpdateEnabled},
    {kCmdGraphPane, kCmdGraphPane, OnGraph, UpdateGraph},
    {kCmdEraseGraph, kCmdEraseGraph, OnEraseGraph, UpdateEnabled},
    {kCmdCopyProbeData, kCmdCopyProbeData, OnCopyProbeData, UpdateEnabled},
    {kCmdBlockPane, kCmdBlockPane, OnBlockContents, UpdateBlockContents},
};

}  // namespace

const std::vector<ViewCommand>& OptionCommandTable() { return kOptionCommands; }

// Any value other than exactly 10.0 goes to 10.0, so a design with some third value joins the
// two-value cycle at its first toggle.
double NextGravity(double gravity) { return gravity == 10.0 ? 9.81 : 10.0; }

bool HasPlayableSelection(int start, int end) {
    if (start == kNoSoundSelection) return false;
    // Widened before subtracting so that distant ends cannot overflow. The span may be negative:
    // 100 to 40 gives -60 and is playable, while 100 to 101 gives 1 and is not.
    const long long span = static_cast<long long>(end) - start;
    return span >= 2 || span <= -2;
}

void CVexoView::ResetRunForScope(bool toggleGraph) {
    if (!design_) return;
    {
        ViewDrawScope scope(*this);
        // Deselecting is told not to redraw; the line below then redraws once, and only if the
        // view had a selection.
        design_->Deselect(design_->GetFlags() | kDrawNoRedraw);
        if (GetSelection()) design_->RedrawInRect(design_->GetFlags(), 1, nullptr, nullptr);
        DropHolder(true);
        CPart* settings = scope_ ? scope_->SettingsPart() : nullptr;
        // The settings are shown last, after the selection and the holder have been dropped.
        if (settings) ShowPropertiesFor(settings, true, false);
    }
    // Runs after the block above has closed, so the draw scope has already ended when the scope
    // gets its command.
    if (toggleGraph && scope_) scope_->GraphCommand();
}
