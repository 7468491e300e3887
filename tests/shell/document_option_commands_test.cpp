// The view's whole-document, display, option, sound and instrument
// commands: their enable and check rules, Close All and Save All against a
// list of documents, Reload, the flowchart export against fake dialogs,
// the gravity rounding, playing sound with a test sound probe, and the
// saved option checked in the converter's XML with xmllint.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../export/xml_check.h"
#include "app/document_list.h"
#include "shell/vexo_app.h"
#include "components/electronic/ctrl_block.h"
#include "core/circuit_size_manager.h"
#include "core/profile_settings.h"
#include "core/view_frame_link.h"
#include "instruments/scope_toolbar.h"
#include "instruments/sound_output.h"
#include "platform/string_table.h"
#include "shell/view_dialogs.h"
#include "support/core/file_text.h"
#include "text/question_dialogs.h"
#include "text/question_range.h"
#include "view_editing_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds a folder of its own to the view fixture. The process id and the test's name are both in the
// folder's name, so tests running side by side do not remove each other's files.
class CommandsTest : public shelltest::ViewEditingFixture {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        folder = fs::temp_directory_path() / ("vexo-doc-commands-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, so each test
        // starts with an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        ViewEditingFixture::TearDown();
        // Setting VEXO_KEEP_TEST_FILES to any value leaves the saved files in place, to be looked
        // at after a failure.
        if (!std::getenv("VEXO_KEEP_TEST_FILES")) fs::remove_all(folder);
    }
    // Asks the view for a command's state as a menu does before it opens. The view must claim the
    // command; a field that the command's rule does not touch keeps the -1 that the tables below
    // expect. Updating can also change the design, as the recording command shows further down.
    FakeCmdUI Update(int id) {
        FakeCmdUI ui(id);
        EXPECT_TRUE(view->OnCmdMsg(id, kCmdCodeUpdate, &ui)) << id;
        return ui;
    }
    std::string Path(const std::string& name) { return (folder / name).string(); }
    fs::path folder;
};

// --- Enable and check rules ---

struct StateRow {
    const char* situation;
    int id;
    int enabled;  // -1: left alone
    int checked;  // -1: left alone
};

// One design is taken through the states in order, each step changing stored bits left by the step
// before. Moving a block of checks therefore changes what the later ones see.
TEST_F(CommandsTest, TheEnableAndCheckTable) {
    CCircuit* d = Design();
    const auto check = [&](const StateRow& r) {
        SCOPED_TRACE(std::string(r.situation) + ", command " + std::to_string(r.id));
        const FakeCmdUI ui = Update(r.id);
        EXPECT_EQ(ui.enabled, r.enabled);
        EXPECT_EQ(ui.checked, r.checked);
    };
    // Every display bit set, animation on: all enabled but the two that
    // another shown bit rules out.
    d->SetStoredFlags(d->GetStoredFlags() | kAnimation | kCurrentArrows | kLogicSignals | kBarVoltmeters | kForceArrows |
                      kTorqueArrows | kHandlesShown | kInformationBubbles);
    // Two rows are disabled yet still checked: the bar voltmeters while the logic signals are
    // shown, and the torque arrows while the handles are shown. The check mark follows the stored
    // bit, the enabling follows the other bit as well.
    for (const StateRow& r : std::vector<StateRow>{
             {"animation on", kCmdCurrentArrows, 1, 1},
             {"animation on", kCmdLogicSignals, 1, 1},
             {"'1's and '0's shown", kCmdBarVoltmeters, 0, 1},
             {"animation on", kCmdForceArrows, 1, 1},
             {"handles shown", kCmdTorqueArrows, 0, 1},
             {"animation on", kCmdHandles, 1, 1},
             {"animation on", kCmdBubbles, 1, 1},
             {"animation on", kCmdAnimation, 1, 1},
         })
        check(r);
    // Clears just the two bits that stood in the way. Both commands become enabled without their
    // own bits being touched.
    d->SetStoredFlags(d->GetStoredFlags() & ~(kLogicSignals | kHandlesShown));
    check({"'1's and '0's hidden", kCmdBarVoltmeters, 1, 1});
    check({"handles hidden", kCmdTorqueArrows, 1, 1});
    // Animation off: the animation-only items are disabled and unchecked
    // although their bits stay stored.
    d->SetStoredFlags(d->GetStoredFlags() & ~kAnimation);
    for (int id : {kCmdCurrentArrows, kCmdLogicSignals, kCmdBarVoltmeters, kCmdForceArrows, kCmdTorqueArrows, kCmdHandles})
        check({"animation off", id, 0, 0});
    // Bubbles need animation but their bit is not masked.
    check({"animation off", kCmdBubbles, 0, 1});
    check({"animation off", kCmdAnimation, 1, 0});
    // The test has not set this bit, so the expected check mark is read from the design instead of
    // being assumed.
    check({"animation off", kCmdShowValues, 1, (d->GetFlags() & kShowValues) ? 1 : 0});

    // The IEC items are checked while their bit is clear.
    d->SetStoredFlags(d->GetStoredFlags() & ~(kAnalogNonIec | kLogicNonIec));
    // The -1 says that the rule sets the check mark only and leaves the enabling alone.
    check({"IEC symbols", kCmdAnalogIec, -1, 1});
    check({"IEC symbols", kCmdLogicIec, -1, 1});
    d->SetStoredFlags(d->GetStoredFlags() | kAnalogNonIec | kLogicNonIec);
    check({"other symbols", kCmdAnalogIec, -1, 0});
    check({"other symbols", kCmdLogicIec, -1, 0});

    // Locked: the option toggles are disabled.
    d->SetStoredFlags(d->GetStoredFlags() | kIndestructible);
    check({"unlocked", kCmdIndestructible, 1, 1});
    check({"unlocked", kCmdSampleRate, 1, -1});
    // ToggleFlags flips the bit, so the matching call below unlocks the design again. Without it
    // the sound checks that follow would run on a locked design.
    d->ToggleFlags(kFileLocked);
    // For the toggles the expected check mark comes from a second update, so this loop really
    // tests the enabling alone. Sample rate and flowchart export set no check mark and expect -1.
    // The check after the loop shows that a locked design still displays its option.
    for (int id : {kCmdIndestructible, kCmdBatteryResistance, kCmdGreenFill, kCmdAlignToGrid, kCmdGravity, kCmdSampleRate,
                   kCmdFlowExport})
        check({"locked", id, 0, id == kCmdSampleRate || id == kCmdFlowExport ? -1 : Update(id).checked});
    EXPECT_EQ(Update(kCmdIndestructible).checked, 1);
    d->ToggleFlags(kFileLocked);

    // No sound probe: the commands that need one are disabled; stop is
    // disabled while nothing plays or records.
    ASSERT_EQ(d->FindProbeByColour(4), nullptr);
    // Starts from a recording without a probe, a state that the update itself has to end: asking
    // for the command's state sets soundRecording back to 0.
    d->soundRecording = 1;
    check({"no sound probe", kCmdRecordSound, 0, 0});
    EXPECT_EQ(d->soundRecording, 0) << "recording is switched off without a sound probe";
    check({"no sound probe", kCmdPlaySound, 0, 0});
    check({"no sound probe", kCmdSaveSound, 0, -1});
    check({"nothing plays or records", kCmdStopSound, 0, -1});
    // Has to be set again, because the update of the record command above cleared it. Stop is
    // enabled by a recording even when nothing plays.
    d->soundRecording = 1;
    check({"recording", kCmdStopSound, 1, -1});
    d->soundRecording = 0;

    // Commands without a rule of their own are offered, as a menu item
    // with a handler is.
    for (int id : {kCmdCloseAll, kCmdQuestionResults, kCmdScrollPosition, kCmdEditUnits, kCmdDefaultFont, kCmdEraseGraph,
                   kCmdCopyProbeData, kCmdSaveAll, kCmdSampleSettings})
        check({"always offered", id, 1, -1});
}

// --- Display and option toggles ---

class CountingOutput : public SoundOutput {
public:
    bool IsPlaying() const override { return playing; }
    void StopSound(bool close, bool reset) override {
        ++stops;
        lastClose = close;
        lastReset = reset;
    }
    bool playing = false;
    int stops = 0;
    bool lastClose = false;
    bool lastReset = false;
};

// Puts an output in place and restores the previous one on leaving the block, also when an ASSERT
// returns early. Declare it after the output it is given: it is then destroyed first, and the
// shared pointer does not outlast the object.
class OutputScope {
public:
    explicit OutputScope(SoundOutput* output) : previous_(SetSoundOutput(output)) {}
    ~OutputScope() { SetSoundOutput(previous_); }

private:
    SoundOutput* previous_;
};

TEST_F(CommandsTest, TogglesFlipTheirBitAndOnlyTheOptionsMarkTheDocumentModified) {
    struct Row {
        int id;
        // The one bit that the command may change, in the word that `second` selects: the second
        // flag word when true, otherwise the stored flags.
        uint32_t bit;
        bool second;
        bool modifies;
    };
    const Row rows[] = {
        {kCmdShowValues, kShowValues, false, false},     {kCmdShowProbes, kShowProbes, false, false},
        {kCmdCurrentArrows, kCurrentArrows, false, false}, {kCmdHandles, kHandlesShown, false, false},
        {kCmdAnalogIec, kAnalogNonIec, false, false},     {kCmdLogicIec, kLogicNonIec, false, false},
        {kCmdBubbles, kInformationBubbles, false, false}, {kCmdMuteSound, kMuteSound, false, false},
        {kCmdIndestructible, kIndestructible, false, true}, {kCmdBatteryResistance, kBatteryResistance, false, true},
        {kCmdGreenFill, kCopyGreenFill, false, true},     {kCmdAlignToGrid, kAlignToGridBit, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        doc.SetModifiedFlag(false);
        // A lambda, because the word has to be read anew after each command. The grid bit lives in
        // GetFlags2(), the others in the stored flags.
        const auto word = [&] { return r.second ? Design()->GetFlags2() : Design()->GetStoredFlags(); };
        const uint32_t before = word();
        ASSERT_TRUE(view->OnCommand(r.id));
        // The exclusive or leaves the bits that differ. Comparing it with the row's bit shows both
        // that this bit flipped and that its neighbours did not, whatever state the design began
        // in.
        EXPECT_EQ(word() ^ before, r.bit) << "only the command's bit changes";
        EXPECT_EQ(doc.IsModified(), r.modifies);
        // The second run has to bring back the whole word, which also leaves the design as it was
        // for the next row.
        ASSERT_TRUE(view->OnCommand(r.id));
        EXPECT_EQ(word(), before);
    }
}

TEST_F(CommandsTest, AnimationOffAndMuteStopTheSoundOutput) {
    CountingOutput output;
    OutputScope scope(&output);
    // Mute is cleared first, so that the first mute command below switches it on. The count of
    // stops then goes 1 for the animation, 2 for muting, and stays 2 for unmuting.
    Design()->SetStoredFlags(Design()->GetStoredFlags() & ~kMuteSound);
    ASSERT_TRUE(view->OnCommand(kCmdAnimation));
    EXPECT_EQ(output.stops, 1);
    // The output is both closed and reset, not merely halted.
    EXPECT_TRUE(output.lastClose && output.lastReset);
    // Muting stops the output first; unmuting leaves it alone.
    ASSERT_TRUE(view->OnCommand(kCmdMuteSound));
    EXPECT_EQ(output.stops, 2);
    EXPECT_TRUE(Design()->GetFlags() & kMuteSound);
    ASSERT_TRUE(view->OnCommand(kCmdMuteSound));
    EXPECT_EQ(output.stops, 2);
    // While it plays, auto-play cannot be changed and play is checked.
    output.playing = true;
    EXPECT_EQ(Update(kCmdAutoPlaySound).enabled, 0);
    EXPECT_EQ(Update(kCmdStopSound).enabled, 1);
    output.playing = false;
    EXPECT_EQ(Update(kCmdAutoPlaySound).enabled, 1);
}

// Counts the calls of the hook through which a design tells its parts that an option changed.
class OptionWatcher : public CTestConductance {
public:
    void OnCircuitOptionChanged() override { ++told; }
    int told = 0;
};

// The command moves between two values only: exactly 10 goes to 9.81, and anything else tried here
// goes to 10. Thus 12.0 becomes 10.0, and 9.99999 is not yet taken for 10. The result is compared
// exactly, so no rounding error may remain.
TEST_F(CommandsTest, GravityRoundsToTenAndBackAndEveryPartIsTold) {
    std::vector<OptionWatcher*> parts;
    for (int i = 0; i < 3; ++i) {
        auto* p = new OptionWatcher;
        p->AttachToCircuit(Design());
        p->Offset(CSize(100 + 80 * i, 100));
        Design()->AddChild(p);
        parts.push_back(p);
    }
    struct Row {
        double before, after;
        int checkedAfter;
    };
    // Runs on over the rows, as the parts' own counters do. After the third row each part must
    // have been told 3 times, so a part told twice by one command is noticed as well.
    int told = 0;
    for (const Row& r : {Row{9.81, 10.0, 1}, Row{10.0, 9.81, 0}, Row{12.0, 10.0, 1}, Row{9.99999, 10.0, 1}}) {
        SCOPED_TRACE(r.before);
        Design()->gravity = r.before;
        doc.SetModifiedFlag(false);
        ASSERT_TRUE(view->OnCommand(kCmdGravity));
        EXPECT_EQ(Design()->gravity, r.after);
        EXPECT_EQ(Update(kCmdGravity).checked, r.checkedAfter);
        ++told;
        for (OptionWatcher* p : parts) EXPECT_EQ(p->told, told);
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(CommandsTest, TheProcessWideOptionIsNotTheDesignsAndIsNotSaved) {
    const uint32_t flags = Design()->GetStoredFlags();
    const uint32_t flags2 = Design()->GetFlags2();
    // The high bits are filled in to show that the command flips the lowest bit alone: 0xABCD0000
    // becomes 0xABCD0001 and returns. The word belongs to the view's context, so the design's two
    // flag words and the modified mark have to stay as they were.
    ViewCtx().optionWord = 0xABCD0000;
    ASSERT_TRUE(view->OnCommand(kCmdProcessOption));
    EXPECT_EQ(ViewCtx().optionWord, 0xABCD0001u);
    EXPECT_EQ(Update(kCmdProcessOption).checked, 1);
    ASSERT_TRUE(view->OnCommand(kCmdProcessOption));
    EXPECT_EQ(ViewCtx().optionWord, 0xABCD0000u);
    EXPECT_EQ(Update(kCmdProcessOption).checked, 0);
    EXPECT_EQ(Design()->GetStoredFlags(), flags);
    EXPECT_EQ(Design()->GetFlags2(), flags2);
    EXPECT_FALSE(doc.IsModified());
}

// --- Sound ---

// A component that is also the design's sound probe, and hears the play
// codes the design hands to its components.
class TestSoundProbe : public CTestConductance, public SoundProbeState {
public:
    bool HasSample() const override { return true; }
    bool IsSampleReady() const override { return true; }
    int SampleCount() const override { return samples; }
    int SelectionStart() const override { return start; }
    int SelectionEnd() const override { return end; }
    bool IsSelectionOn() const override { return selectionOn; }
    bool HasRecordedSound() const override { return recorded; }
    // Keeps the codes in the order they arrive. The play test looks at the last one, so other
    // codes sent before it do no harm.
    void OnSoundEvent(int code) override { codes.push_back(code); }
    int samples = 1000;
    // With no selection but a recorded sound and 1000 samples, these defaults let the play command
    // be enabled once mute is off.
    int start = kNoSoundSelection;
    int end = 0;
    bool selectionOn = false;
    bool recorded = true;
    std::vector<int> codes;
};

// The distance between the two ends decides. From 500 to 501 is one sample and plays the whole
// sound, code 1; from 500 to 502 is two and plays the selection, code 0. Ends in reverse order,
// 900 and 100, count by their distance too.
TEST_F(CommandsTest, PlaySoundPlaysTheSelectionOnlyWhenItSpansTwoSamples) {
    CountingOutput output;
    OutputScope scope(&output);
    auto* probe = new TestSoundProbe;
    probe->AttachToCircuit(Design());
    Design()->AddChild(probe);
    // The probe is tied in twice: as a child it hears the design's sound codes, and through
    // soundProbe the commands find it and ask for its samples and selection.
    Design()->soundProbe = probe;
    Design()->SetStoredFlags(Design()->GetStoredFlags() & ~kMuteSound);
    struct Row {
        const char* situation;
        int start, end;
        int code;
        int status;
    };
    const Row rows[] = {
        {"no selection", kNoSoundSelection, 0, 1, kIdsPlayedCompleteSample},
        {"one sample", 500, 501, 1, kIdsPlayedCompleteSample},
        {"the same sample", 500, 500, 1, kIdsPlayedCompleteSample},
        {"two samples", 500, 502, 0, kIdsPlayedSelection},
        {"selected backwards", 900, 100, 0, kIdsPlayedSelection},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.situation);
        probe->start = r.start;
        probe->end = r.end;
        // Codes and status lines are cleared for each row, so the last entry checked below comes
        // from this row's command.
        probe->codes.clear();
        ui.status.clear();
        ASSERT_EQ(Update(kCmdPlaySound).enabled, 1);
        ASSERT_TRUE(view->OnCommand(kCmdPlaySound));
        ASSERT_FALSE(probe->codes.empty());
        EXPECT_EQ(probe->codes.back(), r.code);
        ASSERT_FALSE(ui.status.empty());
        EXPECT_EQ(ui.status.back(), LoadStringResource(r.status));
    }
    EXPECT_EQ(LoadStringResource(kIdsPlayedCompleteSample), "Played complete sample");

    // Play needs samples, sound on, and a recording or a selection.
    const auto playEnabled = [&] { return Update(kCmdPlaySound).enabled; };
    // Takes away one condition at a time. A start position alone is not enough once the recording
    // is gone: it is IsSelectionOn() that makes play possible. Mute and a count of zero samples
    // each disable it again although the selection is still on.
    probe->recorded = false;
    probe->start = 10;
    probe->selectionOn = false;
    EXPECT_EQ(playEnabled(), 0);
    probe->selectionOn = true;
    EXPECT_EQ(playEnabled(), 1);
    Design()->ToggleFlags(kMuteSound);
    EXPECT_EQ(playEnabled(), 0);
    Design()->ToggleFlags(kMuteSound);
    probe->samples = 0;
    EXPECT_EQ(playEnabled(), 0);
    // With the probe there, record and save are offered.
    EXPECT_EQ(Update(kCmdRecordSound).enabled, 1);
    EXPECT_EQ(Update(kCmdSaveSound).enabled, 1);
    // Drops the design's pointer while the probe still exists, so that nothing looks for a sound
    // probe during tear-down.
    Design()->soundProbe = nullptr;
}

TEST_F(CommandsTest, RecordAndAutoPlayToggleTheDesignsSoundFields) {
    Design()->soundRecording = 0;
    // Any value but 0 would do; it makes the restart of the time base visible when recording
    // begins.
    Design()->timeCounter = 9;
    ASSERT_TRUE(view->OnCommand(kCmdRecordSound));
    EXPECT_EQ(Design()->soundRecording, 1);
    EXPECT_EQ(Design()->timeCounter, 0) << "recording starts on a new time base";
    ASSERT_TRUE(view->OnCommand(kCmdRecordSound));
    EXPECT_EQ(Design()->soundRecording, 0);
    // The new design's setting is read and not assumed, so the check holds whichever way the
    // toggle goes.
    const int autoPlay = Design()->autoPlaySound;
    ASSERT_TRUE(view->OnCommand(kCmdAutoPlaySound));
    EXPECT_EQ(Design()->autoPlaySound, autoPlay ? 0 : 1);
    EXPECT_EQ(Update(kCmdAutoPlaySound).checked, autoPlay ? 0 : 1);
    // Stop ends a recording.
    Design()->soundRecording = 1;
    ASSERT_TRUE(view->OnCommand(kCmdStopSound));
    EXPECT_EQ(Design()->soundRecording, 0);
}

class FakeDialogs : public ViewDialogs {
public:
    // Fills in both names even when it answers Cancel, so a caller that overlooks the returned
    // answer would go on with them and be noticed.
    bool ChooseFlowExport(CCircuit&, std::string& flowchart, std::string& language) override {
        ++dialogs;
        flowchart = "Flowchart 1";
        language = "BASIC";
        return answerOk;
    }
    // Writes the text and the code also when it returns false. The return value says whether there
    // is a flowchart of that name; the code counts only when there is one.
    bool GenerateFlowProgram(CCircuit&, const std::string& flowchart, std::string& text, int& code) override {
        asked = flowchart;
        text = "main:\nend\n";
        code = generatedCode;
        return found;
    }
    void ExportFlowProgram(CVexoDoc&, const std::string& text, const std::string& language) override {
        exported.push_back(text + "|" + language);
    }
    // Notes whether the design was paused at the moment the dialog was open, the one moment that
    // the test cannot observe from outside.
    bool SaveSound(CCircuit& design, CPart&) override {
        pausedDuringSave = design.IsPaused();
        return true;
    }
    bool answerOk = true;
    bool found = true;
    int generatedCode = 0;
    int dialogs = 0;
    std::string asked;
    std::vector<std::string> exported;
    // Stays -1 until SaveSound has been called, so a dialog that was never opened cannot pass for
    // one opened on a running design.
    int pausedDuringSave = -1;
};

// Restores the previous dialogs on leaving the block. Declare it after the dialogs it is given, so
// that it is destroyed before them.
class DialogScope {
public:
    explicit DialogScope(ViewDialogs* dialogs) : previous_(SetViewDialogs(dialogs)) {}
    ~DialogScope() { SetViewDialogs(previous_); }

private:
    ViewDialogs* previous_;
};

TEST_F(CommandsTest, SaveSoundPausesTheDesignForTheDialogOnly) {
    FakeDialogs dialogs;
    DialogScope scope(&dialogs);
    auto* probe = new TestSoundProbe;
    probe->AttachToCircuit(Design());
    Design()->AddChild(probe);
    Design()->soundProbe = probe;
    // A design that was already paused must stay paused afterwards. The command has to bring back
    // the earlier state and cannot simply resume.
    for (int pausedBefore : {0, 1}) {
        SCOPED_TRACE(pausedBefore);
        Design()->SetPaused(pausedBefore);
        ASSERT_TRUE(view->OnCommand(kCmdSaveSound));
        EXPECT_EQ(dialogs.pausedDuringSave, 1);
        EXPECT_EQ(Design()->IsPaused(), pausedBefore);
    }
    Design()->soundProbe = nullptr;
    // The defaults answer Cancel and change nothing.
    SetViewDialogs(nullptr);
    // With null set, TheViewDialogs() still gives a usable object, whose answers are all false
    // here. The scope above restores the dialogs that were there before the test.
    CCircuit& d = *Design();
    std::string a, b;
    EXPECT_FALSE(TheViewDialogs().ChooseFlowExport(d, a, b));
    EXPECT_FALSE(TheViewDialogs().SaveSound(d, *probe));
    EXPECT_FALSE(TheViewDialogs().EditUnits(d));
    EXPECT_FALSE(TheViewDialogs().ChooseDefaultFont(d));
}

// Default Font: the font chosen is the default for new text and is kept
// for the next start. The design takes it and is marked, unless it is
// locked (it keeps the font it was saved with) or the font is its own.
TEST_F(CommandsTest, DefaultFontChangesOnlyAnUnlockedDesignAndOnlyByAChange) {
    // Replaces the font dialog alone and passes the call on to ChooseDesignDefaultFont, so the
    // real rules for the design and the settings run, with the choice itself coming from the hook
    // below.
    struct Dialogs : ViewDialogs {
        bool ChooseDefaultFont(CCircuit& d) override { return ChooseDesignDefaultFont(d); }
    } dialogs;
    SetViewDialogs(&dialogs);
    // The command stores the chosen font in the settings, so these are led to the test's own
    // folder and the user's are not touched.
    const std::string settings = Path("settings");
    fs::create_directories(settings);
    const char* oldSettings = std::getenv("VEXO_SETTINGS_DIR");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string keptSettings = oldSettings ? oldSettings : "";
    ::setenv("VEXO_SETTINGS_DIR", settings.c_str(), 1);
    // Static, so that the lambda can read it without a capture; a lambda with a capture would not
    // convert to the hook's plain function pointer.
    static bool bolder = false;
    bool (*savedFont)(CharFormat&) = GetQuestionDialogHooks().chooseFont;
    // Plays a user who accepts the dialog. It flips bold, or changes nothing, so the second case
    // is an OK without a change.
    GetQuestionDialogHooks().chooseFont = [](CharFormat& format) {
        if (bolder) {
            format.effects ^= kCharEffectBold;
            format.mask |= kCharMaskBold;
        }
        return true;
    };
    struct Case {
        bool locked, bolder, changed;
    } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    CCircuit& d = *Design();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "locked " << c.locked << " bolder " << c.bolder);
        bolder = c.bolder;
        if (c.locked) d.ToggleFlags(kFileLocked);
        d.pendingChange = 0;
        // Each case begins with the font that the one before left. The first flips bold in the
        // design, the second keeps that, and the third asks for another flip that the locked
        // design refuses.
        const CharFormat was = d.GetDefaultFont();
        CharFormat chosen = was;
        if (c.bolder) {
            chosen.effects ^= kCharEffectBold;
            chosen.mask |= kCharMaskBold;
        }
        ASSERT_TRUE(view->OnCommand(kCmdDefaultFont));
        // In the second case the chosen font equals the old one, so the design matches it although
        // nothing changed. Only in the third, locked and with a real change, do the design's font
        // and the chosen one differ.
        EXPECT_EQ(d.GetDefaultFont() == chosen, c.changed || !c.bolder);
        EXPECT_EQ(d.GetDefaultFont() == was, !c.changed);
        EXPECT_EQ(d.pendingChange != 0, c.changed);
        // The default for new text, kept for the next start.
        EXPECT_EQ(ProcessDefaultFont(), chosen);
        // The font in memory is emptied before loading. That it equals the chosen one again shows
        // that it came from the settings and not from what was still in memory.
        ProcessDefaultFont() = CharFormat{};
        ASSERT_TRUE(LoadOrSaveDefaultFont(true));
        EXPECT_EQ(ProcessDefaultFont(), chosen);
        if (c.locked) d.ToggleFlags(kFileLocked);
    }
    GetQuestionDialogHooks().chooseFont = savedFont;
    // A variable that was not set before is removed and not set to an empty text, since the two
    // are different states for getenv.
    if (oldSettings) ::setenv("VEXO_SETTINGS_DIR", keptSettings.c_str(), 1);
    else ::unsetenv("VEXO_SETTINGS_DIR");
    SetViewDialogs(nullptr);
}

// --- Flowchart export ---

TEST_F(CommandsTest, FlowExportWarnsAndExportsOnlyForWarnings) {
    FakeDialogs dialogs;
    DialogScope scope(&dialogs);
    struct Row {
        int code;
        bool message;
        bool exported;
    };
    // A message appears for any code but 0. The program is exported for 0 and for the codes
    // between 2000 and 2100, both ends excluded: 2001 and 2099 pass, 2000 and 2100 do not.
    for (const Row& r : {Row{0, false, true}, Row{2050, true, true}, Row{2001, true, true}, Row{2099, true, true},
                         Row{2000, true, false}, Row{2100, true, false}, Row{4000, true, false}, Row{824, true, false}}) {
        SCOPED_TRACE(r.code);
        dialogs.generatedCode = r.code;
        dialogs.exported.clear();
        ui.messages.clear();
        doc.SetModifiedFlag(false);
        ASSERT_TRUE(view->OnCommand(kCmdFlowExport));
        EXPECT_EQ(dialogs.asked, "Flowchart 1");
        ASSERT_EQ(ui.messages.size(), r.message ? 1u : 0u);
        if (r.message) EXPECT_EQ(ui.messages[0], LoadStringResource(r.code));
        EXPECT_EQ(dialogs.exported, r.exported ? std::vector<std::string>{"main:\nend\n|BASIC"} : std::vector<std::string>{});
        // Holds for the refused codes too: once the dialog is accepted and a flowchart found, the
        // document is marked whether or not a program came out.
        EXPECT_TRUE(doc.IsModified()) << "the export is committed";
    }
    // No flowchart of the chosen name: message 823, nothing exported.
    dialogs.found = false;
    // The scripted code is still 824 from the last row, yet the message is about the flowchart
    // that was not found. The generator's return value goes before its code.
    dialogs.exported.clear();
    ui.messages.clear();
    ASSERT_TRUE(view->OnCommand(kCmdFlowExport));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Error: Cannot find selected flowchart - E100"});
    EXPECT_TRUE(dialogs.exported.empty());
    // Cancel: nothing at all.
    dialogs.answerOk = false;
    dialogs.found = true;
    ui.messages.clear();
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(view->OnCommand(kCmdFlowExport));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dialogs.exported.empty());
    EXPECT_FALSE(doc.IsModified());
}

// The code is preset to -1 and has to keep it: when no flowchart is found, the default generator
// leaves the caller's code alone.
TEST_F(CommandsTest, TheDefaultGeneratorFindsNoFlowchartInAnEmptyDesign) {
    std::string text;
    int code = -1;
    EXPECT_FALSE(TheViewDialogs().GenerateFlowProgram(*Design(), "Flowchart 1", text, code));
    EXPECT_EQ(code, -1);
}

// --- Whole-document commands ---

class FakeDocumentList : public DocumentList {
public:
    std::vector<CVexoDoc*> GetDocuments() const override {
        std::vector<CVexoDoc*> out;
        for (const auto& d : docs) out.push_back(d.get());
        return out;
    }
    // Closes without a question, as the asking is done before. A document that the list does not
    // hold is ignored.
    void CloseDocumentNow(CVexoDoc* document) override {
        for (auto it = docs.begin(); it != docs.end(); ++it)
            if (it->get() == document) {
                // The path is taken before the erase below, which destroys the document.
                closed.push_back(document->GetPathName());
                (*it)->OnCloseDocument();
                // Erasing destroys the document and makes the iterator invalid, so the function
                // has to return here and not go on with the loop.
                docs.erase(it);
                return;
            }
    }
    // Which document was brought to the front, and how many messages had
    // been shown by then.
    void ShowDocument(CVexoDoc* document) override {
        shown.emplace_back(document->GetPathName(), messages ? messages->size() : 0);
    }
    // The list owns the new document. The returned pointer is for the test's use and holds until
    // CloseDocumentNow erases the entry.
    CVexoDoc* Add(const std::string& path, bool modified) {
        docs.push_back(std::make_unique<CVexoDoc>());
        CVexoDoc* d = docs.back().get();
        EXPECT_TRUE(d->OnNewDocument());
        d->SetPathName(path);
        d->SetModifiedFlag(modified);
        return d;
    }
    std::vector<std::unique_ptr<CVexoDoc>> docs;
    std::vector<std::string> closed;
    std::vector<std::pair<std::string, size_t>> shown;
    // Optional: points to the messages shown so far, so ShowDocument can note its place among
    // them. Without it the noted count is 0.
    const std::vector<std::string>* messages = nullptr;
};

// Makes a list the process's document list and restores the previous one on leaving the block.
// Declare it after the list it is given.
class ListScope {
public:
    explicit ListScope(DocumentList* list) : previous_(SetDocumentList(list)) {}
    ~ListScope() { SetDocumentList(previous_); }

private:
    DocumentList* previous_;
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
TEST_F(CommandsTest, CloseAllAsksAboutEveryChangeFirstAndClosesNothingOnCancelOrAFailedSave) {
    // The answers are used up in order, one for each modified document. The fourth document is
    // unmodified, so three answers are enough.
    struct Scenario {
        const char* name;
        std::vector<MessageAnswer> answers;
        bool thirdFails;  // the third document's folder does not exist
        bool allClosed;   // else every document stays open
    };
    const Scenario scenarios[] = {
        {"yes, no, yes", {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes}, false, true},
        {"yes, no, cancel", {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel}, false, false},
        {"yes, no, yes but the save fails", {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes}, true, false},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        FakeDocumentList list;
        ListScope scope(&list);
        list.messages = &ui.messages;
        const std::vector<std::string> paths = {Path("a.wzn"), Path("b.wzn"), Path("c.wzn"), Path("d.wzn")};
        for (const std::string& p : paths) {
            // remove_all also takes away a folder of that name, so a scenario can follow one that
            // put a folder in place of a file.
            fs::remove_all(p);
            WriteText(p, "old");
        }
        // A save onto a folder's name fails when the new file is put in
        // place.
        if (s.thirdFails) {
            fs::remove(paths[2]);
            fs::create_directory(paths[2]);
        }
        list.Add(paths[0], true);
        list.Add(paths[1], true);
        list.Add(paths[2], true);
        list.Add(paths[3], false);  // not modified: no question
        ui.answers = s.answers;
        ui.messages.clear();
        // The command counts as handled even when the user cancels; whether the documents closed
        // shows in the list alone.
        ASSERT_TRUE(view->OnCommand(kCmdCloseAll));
        EXPECT_TRUE(ui.answers.empty()) << "one question per modified document reached";
        // Each changed document came to the front just before its question.
        EXPECT_EQ(list.shown, (std::vector<std::pair<std::string, size_t>>{{paths[0], 0}, {paths[1], 1}, {paths[2], 2}}));
        if (s.allClosed) {
            EXPECT_EQ(list.closed, paths);
        } else {
            EXPECT_TRUE(list.closed.empty()) << "nothing closes before every question is answered";
        }
        // The old text has 3 bytes, so a file longer than 8 must have been written anew. This
        // holds in the cancelled scenario as well: a Yes is carried out at once and is not undone
        // by a later Cancel.
        EXPECT_GT(fs::file_size(paths[0]), 8u) << "Yes saved";
        // The document answered with No keeps its old file and, while it stays open, its changes
        // too. They are lost only when the closing really takes place.
        EXPECT_EQ(ReadFileText(paths[1]), "old") << "No discarded the changes";
        // Counts the messages that are not the question itself. rfind with position 0 tests
        // whether the text begins with "Save changes", so what remains are reports of a failed
        // save.
        const auto reports = std::count_if(ui.messages.begin(), ui.messages.end(),
                                           [](const std::string& m) { return m.rfind("Save changes", 0) != 0; });
        EXPECT_EQ(reports, s.thirdFails ? 1 : 0) << "the failed save says so";
        // What stays open keeps its changes; the one saved has none left.
        for (CVexoDoc* d : list.GetDocuments())
            EXPECT_EQ(d->IsModified(), d->GetPathName() == paths[1] || d->GetPathName() == paths[2]) << d->GetPathName();
        EXPECT_EQ(list.docs.size(), s.allClosed ? 0u : 4u);
    }
}

// The two modified documents lose their mark and are written. The middle one must not be written
// at all, which its old text shows.
TEST_F(CommandsTest, SaveAllSavesTheModifiedDocumentsOnly) {
    FakeDocumentList list;
    ListScope scope(&list);
    for (const char* name : {"a.wzn", "b.wzn", "c.wzn"}) WriteText(Path(name), "untouched");
    CVexoDoc* a = list.Add(Path("a.wzn"), true);
    CVexoDoc* b = list.Add(Path("b.wzn"), false);
    CVexoDoc* c = list.Add(Path("c.wzn"), true);
    EXPECT_EQ(Update(kCmdSaveAll).enabled, 1);
    ASSERT_TRUE(view->OnCommand(kCmdSaveAll));
    for (CVexoDoc* d : {a, c}) {
        EXPECT_FALSE(d->IsModified());
        EXPECT_GT(fs::file_size(d->GetPathName()), 8u);
    }
    EXPECT_FALSE(b->IsModified());
    EXPECT_EQ(ReadFileText(Path("b.wzn")), "untouched");
}

class BlockPaneFrame : public ViewFrameLink {
public:
    void ShowBlock(CPart* block) override { shown.push_back(block); }
    bool IsBlockPaneShown() const override { return blockPane; }
    bool IsGraphPaneShown() const override { return graphPane; }
    // Notes the wish and leaves blockPane as it is, unlike the two graph calls, which change their
    // flag. A test that needs the pane hidden has to set blockPane itself.
    void ToggleBlockPane(bool show) override { toggles.push_back(show); }
    void HideGraphPane() override {
        graphPane = false;
        ++graphHides;
    }
    void ShowGraphPane() override {
        graphPane = true;
        ++graphShows;
    }
    int graphShows = 0;
    bool blockPane = true;
    bool graphPane = false;
    std::vector<CPart*> shown;
    std::vector<bool> toggles;
    int graphHides = 0;
};

// A reload replaces the design, so the pointers to its blocks cannot be used to recognise one. The
// block's rectangle serves instead, as it is the same before the save and after the reading.
TEST_F(CommandsTest, ReloadShowsTheSameBlockAgain) {
    std::vector<CCtrlBlock*> blocks;
    for (int i = 0; i < 3; ++i) {
        auto* block = new CCtrlBlock;
        block->AttachToCircuit(Design());
        Design()->AddChild(block);
        block->AssignNumber(Design());
        blocks.push_back(block);
    }
    const CRect shownRect = Design()->GetSizeManager().GetBlockRect(blocks[1]);
    ASSERT_FALSE(shownRect.IsRectEmpty());
    // The rectangle must be neither empty nor that of the first block, or the final comparison
    // could not tell that the second block was shown again.
    ASSERT_NE(shownRect, Design()->GetSizeManager().GetBlockRect(blocks[0]));
    ASSERT_TRUE(doc.OnSaveDocument(Path("blocks.wzn")));
    EXPECT_EQ(Update(kCmdReload).enabled, 1);

    RecordingViewWindow blockWindow{CSize(300, 200)};
    CVexoView blockView(&blockWindow);
    blockView.SetDocument(&doc);
    blockView.SetOwner(view.get());
    doc.AddView(&blockView);
    // The block view takes up the document before a block is set in it. Being owned by the main
    // view, it is where the reload finds which block was shown.
    blockView.OnUpdate(0);
    blockView.SetShownBlock(blocks[1]);
    BlockPaneFrame frame;
    Ctx().frameLink = &frame;
    // Kept only to compare addresses. The reload replaces this design, so it must not be used
    // through this pointer afterwards.
    CCircuit* before = Design();
    ASSERT_TRUE(view->OnCommand(kCmdReload));
    ASSERT_NE(Design(), nullptr);
    EXPECT_NE(Design(), before) << "a new design was read";
    EXPECT_EQ(view->GetDesign(), Design());
    ASSERT_EQ(frame.shown.size(), 1u);
    ASSERT_NE(frame.shown[0], nullptr);
    EXPECT_EQ(Design()->GetSizeManager().GetBlockRect(frame.shown[0]), shownRect);
    // The frame and the block view are locals, while the context and the document live on until
    // tear-down, so both ties have to be cut here.
    Ctx().frameLink = nullptr;
    doc.RemoveView(&blockView);
}

TEST_F(CommandsTest, ReloadOfAFileThatWentBadKeepsTheDesign) {
    CTestConductance* part = AddPart(CPoint(200, 200));
    ASSERT_TRUE(doc.OnSaveDocument(Path("bad.wzn")));
    WriteText(Path("bad.wzn"), "this is no design any more");
    doc.SetModifiedFlag(true);
    CCircuit* before = Design();
    ui.messages.clear();
    // No means giving up the changes, so the reload goes on to read the file and fails there. Even
    // so the old design remains, with the same address, the same part and its modified mark.
    ui.answers = {MessageAnswer::No};
    EXPECT_FALSE(view->ReloadDocument());
    EXPECT_EQ(Design(), before);
    EXPECT_EQ(view->GetDesign(), before);
    EXPECT_EQ(ComponentCount(), 1);
    EXPECT_EQ(Design()->GetGroup(kGroupComponents)->firstChild, part);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(ui.messages.empty()) << "the failure is reported";
    // An empty file offers no reload.
    WriteText(Path("bad.wzn"), "");
    // The update rule looks at the file itself: the command is disabled once the file has no
    // content, although the path is still set.
    EXPECT_EQ(Update(kCmdReload).enabled, 0);
}

// F5 on a changed design asks as closing does: Yes saves and reads the
// saved design back, No reads the file back, Cancel keeps the changes.
TEST_F(CommandsTest, ReloadAsksBeforeThrowingChangesAway) {
    struct Case {
        const char* name;
        bool modified;
        MessageAnswer answer;
        bool reloaded;    // a new design was read
        bool changeKept;  // the added part is there afterwards
        bool asked;
    };
    // Starting with one part, the counts run: unchanged 1 and 1; Yes adds one and keeps 2; No goes
    // from 3 back to 2; Cancel stays at 3. Each case saves first, so a part kept by one case
    // belongs to the file of the next.
    const Case cases[] = {
        {"unchanged", false, MessageAnswer::Yes, true, false, false},
        {"changed, Yes", true, MessageAnswer::Yes, true, true, true},
        {"changed, No", true, MessageAnswer::No, true, false, true},
        {"changed, Cancel", true, MessageAnswer::Cancel, false, true, true},
    };
    AddPart(CPoint(200, 200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnSaveDocument(Path("reload.wzn")));
        doc.SetModifiedFlag(false);
        // Taken after the save, so it is the number of parts that a reading of the file has to
        // give.
        const int saved = ComponentCount();
        if (c.modified) {
            AddPart(CPoint(300, 200));
            doc.SetModifiedFlag(true);
        }
        CCircuit* before = Design();
        // In the unchanged case this answer is not used up; the assignment in the next round
        // replaces it.
        ui.answers = {c.answer};
        ui.messages.clear();
        EXPECT_EQ(view->ReloadDocument(), c.reloaded);
        EXPECT_EQ(Design() != before, c.reloaded);
        EXPECT_EQ(ComponentCount(), saved + (c.changeKept ? 1 : 0));
        ASSERT_EQ(ui.messages.size(), c.asked ? 1u : 0u);
        if (c.asked) EXPECT_NE(ui.messages[0].find("reload.wzn"), std::string::npos) << ui.messages[0];
        // After Yes and No the design equals its file, so the mark is gone. Only a cancelled
        // reload of a changed design leaves it set.
        EXPECT_EQ(doc.IsModified(), c.answer == MessageAnswer::Cancel && c.modified);
    }
}

TEST_F(CommandsTest, ScrollPositionShowsTheLogicalPosition) {
    view->ScrollToPosition(CPoint(40, 88));
    // The expected text is built from the position that the view reports, not from the one asked
    // for, since a view may limit where it scrolls. The last check makes sure that it did move.
    const CPoint at = view->GetScrollPosition();
    ui.messages.clear();
    ASSERT_TRUE(view->OnCommand(kCmdScrollPosition));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Scroll position: x = " + std::to_string(at.x) + ", y = " + std::to_string(at.y));
    EXPECT_NE(at, CPoint(0, 0));
}

TEST_F(CommandsTest, TheApplicationIsTheDocumentListAndClosesItsDocuments) {
    std::ostringstream out, err;
    {
        // Constructing the application makes it the process's document list, and destroying it
        // brings the empty list back. The block around it makes that end visible to the check
        // after it.
        CVexoApp app(out, err);
        EXPECT_EQ(&TheDocumentList(), &app);
        CVexoDoc* first = app.OnFileNew();
        CVexoDoc* second = app.OnFileNew();
        CVexoDoc* third = app.OnFileNew();
        ASSERT_TRUE(first && second && third);
        EXPECT_EQ(TheDocumentList().GetDocuments(), (std::vector<CVexoDoc*>{first, second, third}));
        second->SetModifiedFlag(true);
        // The third document is in front and unmodified, so the change to the second one below can
        // be seen to bring that one forward.
        ASSERT_EQ(app.GetActiveView()->GetDocument(), third);
        ui.answers = {MessageAnswer::Cancel};
        EXPECT_FALSE(CloseAllDocuments(TheDocumentList()));
        EXPECT_EQ(app.GetDocuments(), (std::vector<CVexoDoc*>{first, second, third}));
        EXPECT_TRUE(second->IsModified());
        EXPECT_EQ(app.GetActiveView()->GetDocument(), second) << "the document asked about came to the front";
        // With the mark cleared there is nothing to ask, so closing needs no further answer and
        // all three documents go.
        second->SetModifiedFlag(false);
        EXPECT_TRUE(CloseAllDocuments(TheDocumentList()));
        EXPECT_TRUE(app.GetDocuments().empty());
        EXPECT_EQ(app.GetActiveView(), nullptr);
    }
    EXPECT_TRUE(TheDocumentList().GetDocuments().empty()) << "the empty list is back";
    // The fixture's view is the active one again for its tear-down.
    view->OnActivateView(true, view.get(), nullptr);
}

// Fails inside the command, at the point where the quantities are chosen. This leads through the
// path that has to clean up after an exception.
class ThrowingUi : public ScriptedUiService {
public:
    bool ChooseProbeQuantities(uint32_t, uint32_t&) override { throw std::runtime_error("no table"); }
};

TEST_F(CommandsTest, CopyProbeDataStopsTheRunAndStartsItAgainAlsoAfterAFailure) {
    Design()->RunControl(CCircuit::kRunStart);
    // The timer's value while running. Equality at the end of each pass shows that the run goes
    // on; a timer left stopped would not match it.
    const int armed = Design()->stepTimer;
    ASSERT_NE(armed, 0) << "the active design runs on its step timer";
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the table fails" : "the table is made");
        ThrowingUi throwing;
        // Optional, so that the throwing service is installed in the second pass only. It is
        // declared after the service and so ends before it with each pass, which puts the
        // fixture's own services back.
        std::optional<ServiceScope> failing;
        if (fails) failing.emplace(&throwing, &clock, &host, &clipboard);
        // Refers to the service in use in this pass, since messages and the wait cursor are
        // recorded there.
        ScriptedUiService& seen = fails ? throwing : ui;
        // A known text, so that both outcomes can be seen: replaced when the table is made,
        // untouched when it fails.
        clipboard.SetText("before");
        ASSERT_TRUE(view->OnCommand(kCmdCopyProbeData));
        if (fails) {
            EXPECT_EQ(seen.messages, std::vector<std::string>{"Copy probe data has failed."});
            EXPECT_EQ(clipboard.Text(), "before");
        } else {
            EXPECT_TRUE(seen.messages.empty());
            EXPECT_NE(clipboard.Text(), "before");
        }
        EXPECT_FALSE(seen.waitCursor) << "the wait cursor is gone";
        EXPECT_EQ(Design()->stepTimer, armed) << "the run goes on";
    }
}

TEST_F(CommandsTest, QuestionResultsShowTheMastersScore) {
    static int shown = 0;
    // The static keeps its value when the test is repeated in the same process, so it is set back
    // here. It is static because the lambda below has no capture.
    shown = 0;
    QuestionDialogHooks& hooks = GetQuestionDialogHooks();
    const auto saved = hooks.showResults;
    hooks.showResults = [](const CQuestionResultsDlg& dlg) {
        ++shown;
        EXPECT_EQ(dlg.filesOpen, 1);
    };
    // A document standing alone is its own master, so its results count one open file.
    ASSERT_EQ(Design()->GetQuestionRange().GetMaster(), &Design()->GetQuestionRange());
    ASSERT_TRUE(view->OnCommand(kCmdQuestionResults));
    EXPECT_EQ(shown, 1);
    hooks.showResults = saved;
}

// --- Panes and instruments ---

class FakeScope : public ScopeLink {
public:
    CPart* SettingsPart() override { return settings; }
    void GraphCommand() override { ++graphCommands; }
    CPart* settings = nullptr;
    int graphCommands = 0;
};

// Stands for the main window with the bar that shows one part's properties. The view reads the
// shown part from it and replaces it there.
class ShownPartFrame : public MainFrameLink {
public:
    void ShowPartProperties(CPart* part, CDocumentView*) override { shown = part; }
    CPart* GetShownPart() override { return shown; }
    CPart* shown = nullptr;
};

TEST_F(CommandsTest, GraphAndBlockContentsGoThroughTheFrame) {
    BlockPaneFrame frame;
    Ctx().frameLink = &frame;
    FakeScope scope;
    CScopeToolbar& settings = Design()->GetScopeSettings();
    scope.settings = &settings;
    view->SetScopeLink(&scope);
    ShownPartFrame mainFrame;
    // This link belongs to the process and not to the view, so the previous one is kept and
    // restored at the end.
    MainFrameLink* previous = SetMainFrameLink(&mainFrame);

    // Hidden graph pane: the frame shows it and the scope's own command runs.
    EXPECT_EQ(Update(kCmdGraphPane).checked, 0);
    ASSERT_TRUE(view->OnCommand(kCmdGraphPane));
    EXPECT_EQ(frame.graphShows, 1);
    EXPECT_TRUE(frame.graphPane);
    // Showing the pane runs the scope's own command once. Hiding it, checked below, leaves the
    // count at 1.
    EXPECT_EQ(scope.graphCommands, 1);
    // Shown: hidden again, and the bar leaves the scope's settings.
    frame.graphPane = true;
    // With the scope's settings in the bar, hiding the pane must empty the bar. A part of the
    // design shown there, tried next, has to stay.
    mainFrame.shown = &settings;
    EXPECT_EQ(Update(kCmdGraphPane).checked, 1);
    ASSERT_TRUE(view->OnCommand(kCmdGraphPane));
    EXPECT_EQ(frame.graphHides, 1);
    EXPECT_EQ(mainFrame.shown, nullptr);
    EXPECT_EQ(scope.graphCommands, 1);
    // The bar keeps another part.
    CTestConductance* part = AddPart(CPoint(200, 200));
    frame.graphPane = true;
    mainFrame.shown = part;
    ASSERT_TRUE(view->OnCommand(kCmdGraphPane));
    EXPECT_EQ(mainFrame.shown, part);

    // The scope resets the run: selection gone, its settings in the bar,
    // the graph command with the toggle only.
    part->Select(kDrawNoRedraw);
    // Both calls clear the selection's run state and put the settings in the bar; the argument
    // decides whether the graph command runs too. The count stays 1 after false and becomes 2
    // after true.
    view->ResetRunForScope(false);
    EXPECT_FALSE(part->IsSelected());
    EXPECT_EQ(mainFrame.shown, &settings);
    EXPECT_EQ(scope.graphCommands, 1);
    view->ResetRunForScope(true);
    EXPECT_EQ(scope.graphCommands, 2);

    // Block contents toggles the block pane.
    EXPECT_EQ(Update(kCmdBlockPane).checked, 1);
    ASSERT_TRUE(view->OnCommand(kCmdBlockPane));
    // Set by hand, as the frame only notes the toggles. The recorded pair is the state asked for
    // each time: false when the pane was shown, true when it was hidden.
    frame.blockPane = false;
    EXPECT_EQ(Update(kCmdBlockPane).checked, 0);
    ASSERT_TRUE(view->OnCommand(kCmdBlockPane));
    EXPECT_EQ(frame.toggles, (std::vector<bool>{false, true}));

    // All three links point to locals of this test, so they are taken back before those go out of
    // scope.
    SetMainFrameLink(previous);
    view->SetScopeLink(nullptr);
    Ctx().frameLink = nullptr;
}

TEST_F(CommandsTest, EraseRestartsTheTimeBaseOnlyWhenSamplesWereRecorded) {
    // The number of recorded samples decides. With 0 the command is still handled, but the time
    // counter keeps its 17; with 5 both are set to 0.
    Design()->samplesRecorded = 0;
    Design()->timeCounter = 17;
    ASSERT_TRUE(view->OnCommand(kCmdEraseGraph));
    EXPECT_EQ(Design()->timeCounter, 17) << "nothing recorded, nothing erased";
    Design()->samplesRecorded = 5;
    ASSERT_TRUE(view->OnCommand(kCmdEraseGraph));
    EXPECT_EQ(Design()->samplesRecorded, 0);
    EXPECT_EQ(Design()->timeCounter, 0);
}

// --- The saved option, read back from the converter's XML ---

TEST_F(CommandsTest, TheIndestructibleOptionReachesTheConvertersXml) {
    // Saves the design, runs the converter on the file through the shell, validates the XML and
    // reads one option from it. Standard output and standard error go to separate files, so a
    // warning cannot get into the document. It is called twice with different names, which keeps
    // the files apart.
    const auto optionAfterSave = [&](const std::string& name) {
        const std::string design = Path(name + ".wzn");
        const std::string xml = Path(name + ".xml");
        EXPECT_TRUE(doc.OnSaveDocument(design));
        std::string output;
        const int code =
            xmlcheck::RunCapture(std::string(VEXO_BINARY_DIR) + "/vexo " + design + " > " + xml + " 2> " + xml + ".err", output);
        std::ifstream err(xml + ".err");
        // The variable is reused for the converter's error text, so that a failing exit code is
        // shown with its reason. xmllint's answer replaces it further down.
        output.assign(std::istreambuf_iterator<char>(err), {});
        EXPECT_EQ(code, 0) << output;
        std::ifstream in(xml);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(xmlcheck::Validate(text), "");
        EXPECT_EQ(xmlcheck::RunCapture("xmllint --xpath \"string(//p[@key='option-indestructible'])\" " + xml, output), 0);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        return output;
    };
    // The state before is read, not assumed. The XML must show that value first and the opposite
    // one after the command.
    const bool wasOn = (Design()->GetFlags() & kIndestructible) != 0;
    EXPECT_EQ(optionAfterSave("before"), wasOn ? "true" : "false");
    ASSERT_TRUE(view->OnCommand(kCmdIndestructible));
    EXPECT_EQ(optionAfterSave("after"), wasOn ? "false" : "true");
}

// --- Texts ---

TEST_F(CommandsTest, CommandTextsAreTheProgramsOwn) {
    // The comparison is exact: the tab, the line break and the double blank belong to the texts.
    // The scroll text is returned with its %d places unfilled, so filling them in is left to the
    // caller.
    const std::pair<int, const char*> rows[] = {
        {kCmdReload, "Reload\tF5 this file (you will lose your changes)."},
        {kCmdGreenFill, "If selected, components are copied  to the clipboard with the green fill."},
        {kCmdStopSound, "Stop playing sound and clear any selection.\nstop playing, clear selection"},
        {kIdsScrollPosition, "Scroll position: x = %d, y = %d"},
        {kIdsCopyProbeDataFailed, "Copy probe data has failed."},
    };
    for (const auto& [id, text] : rows) EXPECT_EQ(LoadStringResource(id), text) << id;
}

}  // namespace
