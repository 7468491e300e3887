// Interfaces through which model code reaches platform and GUI services.
// Every interface has a headless default; the desktop program installs real
// implementations at start-up and tests install fakes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

// Message box styles and answers, as the model code asks and tests them.
enum class MessageStyle { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

// What an open or save file dialog shows: the filter list as pairs of
// description and pattern, each ended by a NUL, the list ended by one more
// NUL ("Designs (*.wzn)\0*.wzn\0\0"), the name it starts with and the
// extension added to a name typed without one.
struct FileDialogRequest {
    bool save = false;
    std::string filter;
    int filterCount = 0;
    std::string startName;
    std::string defaultExtension;
    bool hideReadOnly = true;
    bool overwritePrompt = true;
    // The dialog's title; empty: the toolkit's own.
    std::string title;
};

class UiService {
public:
    virtual ~UiService() = default;
    // Shows a message and answers the user's choice. The headless default
    // writes the text to standard error and takes the default answer.
    virtual MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer);
    virtual void SetStatusText(const std::string& text);
    // The text the status bar shows now (headless: none).
    virtual std::string StatusText() const { return {}; }
    virtual void SetWaitCursor(bool on);
    // A selected part is going away: the property bar stops showing it.
    virtual void HidePartPropertiesFor(const void* part);
    // Load warnings of the design being read (shown after the load).
    virtual void AddWarning(const std::string& line);
    virtual const std::vector<std::string>& Warnings() const { return warnings_; }
    // The "Copy Probe Data" dialog: `ticked` holds the quantity bits ticked
    // so far (those no probe measures already cleared) and takes the
    // user's choice; false when the user cancels. The default keeps them.
    virtual bool ChooseProbeQuantities(uint32_t measured, uint32_t& ticked);
    // The sound-sampling dialog: the sample length (samples) and the
    // auto-play length (milliseconds) in and out, at the design's sound
    // rate (samples a second); false on Cancel, which the default answers.
    virtual bool ChooseSampleSettings(int& sampleLength, int& autoPlayMilliseconds, int sampleRate);
    virtual void ClearWarnings() { warnings_.clear(); }
    // The open or save file dialog; on OK `chosen` takes the full path and
    // the answer is true. The default answers Cancel.
    virtual bool RunFileDialog(const FileDialogRequest& request, std::string& chosen);
    // The property bar shows the part's values again (a part whose values
    // change as it runs asks after each step). Nothing headless.
    virtual void UpdateActivePropertyBar(const void* part);
    // The side bar of the active view shows the design's parts again (a
    // probe came or went). Nothing headless.
    virtual void UpdateSideBar();
    // A message with a caption of its own (the default shows it as
    // MessageBox does, under the program's title).
    virtual MessageAnswer MessageBoxWithCaption(const std::string& text, const std::string& caption, MessageStyle style,
                                                MessageAnswer defaultAnswer) {
        (void)caption;
        return MessageBox(text, style, defaultAnswer);
    }
    // The save-file choice: `filter` in the string table's form
    // ("BASIC (*.bas)|*.bas||"), the extension added to a name typed
    // without one, the title and the proposed name; overwriting asks
    // first. True with the full path in `chosen` on OK. The default goes
    // through RunFileDialog (headless: Cancel).
    virtual bool ChooseSaveFile(const std::string& filter, const std::string& extension, const std::string& title,
                                const std::string& proposedName, std::string& chosen);
    // The system's warning sound (the buzzer without a sound device).
    // Nothing headless.
    virtual void Beep() {}
    // The warnings collected while the design at `path` was opened, one a
    // line. The default shows them as a message (headless: standard error)
    // under the line "Warnings generated when opening simulation: PATH".
    virtual void ShowLoadWarnings(const std::string& path, const std::string& text) {
        MessageBox("Warnings generated when opening simulation: " + path + "\n" + text, MessageStyle::Ok, MessageAnswer::Ok);
    }

protected:
    std::vector<std::string> warnings_;
};

// The data exchange between a part and the controls of its property page.
class PropertyExchange {
public:
    virtual ~PropertyExchange() = default;
    // True while the controls' values go into the part.
    virtual bool IsSaving() const = 0;
    // True when the page shows a control with that id.
    virtual bool HasControl(int controlId) const = 0;
    // Integer, double and text values by control id. A missing control leaves
    // the value alone (the page may not show it).
    virtual void ExchangeInt(int controlId, int& value) = 0;
    virtual void ExchangeDouble(int controlId, double& value) = 0;
    virtual void ExchangeText(int controlId, std::string& value) = 0;
    virtual void ExchangeCheck(int controlId, bool& value) = 0;
    // Marks a control's value as clamped or rejected (red) or valid again.
    virtual void MarkInvalid(int controlId, bool invalid) = 0;
    virtual void EnableControl(int controlId, bool enable) = 0;
    virtual void ShowControl(int controlId, bool show) = 0;

    // Whether the user typed in or stepped the box since the page last
    // wrote it. A box left alone is not read back: what it shows may be
    // rounded (0.001234 shows as 0.00), and reading it would replace the
    // part's number. For such a box ExchangeDouble and ExchangeInt give
    // back exactly the value written last. Pages that do not tell answer
    // true.
    virtual bool IsEdited(int controlId) const {
        (void)controlId;
        return true;
    }
    // The SI-prefix field of a number box with units: the letter as text
    // ("k", "µ", empty or a blank for none). Loading shows it, saving
    // reads it; a page without such a field leaves `letter` alone.
    virtual void ExchangePrefix(int controlId, std::string& letter) {
        (void)controlId;
        (void)letter;
    }
    // Marks the prefix field of a units box red or clears it.
    virtual void MarkPrefixInvalid(int controlId, bool invalid) {
        (void)controlId;
        (void)invalid;
    }
    // A ranged number box: the value in base units and its unit, which the
    // box shows with a prefix or a power of ten of its own choosing.
    virtual void ExchangeRanged(int controlId, double& value, const std::string& unit) {
        (void)unit;
        ExchangeDouble(controlId, value);
    }
    // A number box whose typed text has not been taken yet: its text and
    // the value it reads as (a ranged box's in base units). While loading,
    // the exchange routines check such a text against a copy of the
    // number and mark the box, without taking it.
    virtual bool GetTypedEntry(int controlId, std::string& text, double& value) const {
        (void)controlId;
        (void)text;
        (void)value;
        return false;
    }
};

// The command-update record: asks whether a control or command is enabled
// or checked.
class CmdUI {
public:
    virtual ~CmdUI() = default;
    virtual int Id() const = 0;
    virtual void Enable(bool on) = 0;
    virtual void SetCheck(int state) = 0;
};

// What a running design needs of the view that shows it: the step timer
// (timer 1 of the view's window), a look at the input waiting in the queue,
// the refresh after a step, and the view's graph pane (scope) and sound. The
// default answers for a run without a window: the timer is taken as set and
// never fires, no input waits, there is no scope and no sound.
enum class PendingInput { None, MouseMove, Other };

class StepHost {
public:
    virtual ~StepHost() = default;
    // Sets (or resets) the step timer with the period in milliseconds;
    // false when the timer cannot be set.
    virtual bool ArmStepTimer(int periodMs);
    virtual void KillStepTimer();
    // The first input message waiting, left in the queue.
    virtual PendingInput PeekInput();
    // Removes the mouse move that PeekInput answered.
    virtual void DropMouseMove();
    // Removes a waiting step-timer message; answers whether there was one.
    virtual bool TakeTimerMessage();
    // Whether the view holds the mouse capture (a drag is in progress).
    virtual bool IsDragging();
    // The view's two refresh operations after a step (redraw, with the
    // design extent measured again when `remeasure`; then its owner).
    virtual void RefreshViews(bool remeasure);
    // Invalidates the graph pane without erasing, when the frame shows it.
    virtual void InvalidateGraphPane();
    // A simulation step has been taken and shown.
    virtual void StepDone();
    // The design the active view shows (compared by address), or null.
    virtual const void* ActiveDesign();
    // --- The graph pane (scope). ---
    // Whether the active view has a scope pane that records.
    virtual bool ScopeRecording();
    // Whether the scope asks for recording although no probe is in use.
    virtual bool ScopeWantsRecording();
    virtual void ScopeNewSample(int timeCounter);
    virtual void ScopeRedraw();
    virtual void ScopeReset();
    // The scope plots its traces again (`restart`: from the first sample).
    virtual void ScopeRefreshTraces(bool restart);
    // The scope drops the curves of a probe number that went away.
    virtual void ScopeDropProbeCurves(int probeNumber);
    virtual void StartScopeRefreshTimer();
    virtual void StopScopeRefreshTimer();
    // --- Sound. ---
    virtual void SetBuzzerSound(bool on);
    virtual void StopSound();
};

// What one publication puts on the clipboard together: plain text, data
// in named (registered) formats, and a picture as PNG bytes. Empty members
// are left out.
struct ClipboardContent {
    std::string text;
    std::map<std::string, std::vector<uint8_t>> formats;
    std::vector<uint8_t> png;
};

// The system clipboard: plain text, and data in named formats beside it.
// Whatever another program put there is outside input: readers check it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts the text on the clipboard (and nothing else); false when it
    // could not. The default keeps it in memory (Text() reads it back).
    virtual bool SetText(const std::string& text);
    virtual const std::string& Text() const { return text_; }
    // Empties the clipboard and puts everything of `content` on it in one
    // go; false when it could not (the clipboard is then left as it was).
    virtual bool Publish(const ClipboardContent& content);
    // Whether data of the named format is offered.
    virtual bool HasFormat(const std::string& name) const;
    // The data of the named format; false when none is offered.
    virtual bool GetFormat(const std::string& name, std::vector<uint8_t>& out) const;
    // The picture as PNG bytes; false when none is offered.
    virtual bool GetPng(std::vector<uint8_t>& out) const;

protected:
    std::string text_;
    std::map<std::string, std::vector<uint8_t>> formats_;
    std::vector<uint8_t> png_;
};

// The installed services of the process.
class ProcessRunner;
class ProgressService;
struct Services {
    UiService* ui;
    Clock* clock;
    StepHost* stepHost = nullptr;
    Clipboard* clipboard = nullptr;
    ProcessRunner* processRunner = nullptr;
    ProgressService* progress = nullptr;
};

Services& GetServices();
UiService& Ui();
StepHost& Host();
Clipboard& TheClipboard();
ProcessRunner& Processes();
ProgressService& Progress();

// The wait cursor for the lifetime of the scope.
class WaitCursorScope {
public:
    WaitCursorScope() { Ui().SetWaitCursor(true); }
    ~WaitCursorScope() { Ui().SetWaitCursor(false); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};
// Installs a service for the lifetime of the returned guard; the previous
// one comes back when the guard ends. Passing null keeps the current one.
class ServiceScope {
public:
    explicit ServiceScope(UiService* ui, Clock* clock = nullptr, StepHost* stepHost = nullptr,
                          Clipboard* clipboard = nullptr, ProcessRunner* processRunner = nullptr,
                          ProgressService* progress = nullptr);
    ~ServiceScope();
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

private:
    Services saved_;
};

// A UiService for tests: records every message and answers from a script.
class ScriptedUiService : public UiService {
public:
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override;
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    std::string StatusText() const override { return status.empty() ? std::string() : status.back(); }
    void SetWaitCursor(bool on) override { waitCursor = on; }
    // Records the request and answers from `fileChoices` in order (an
    // empty choice is Cancel); Cancel when none is left.
    bool RunFileDialog(const FileDialogRequest& request, std::string& chosen) override;

    std::vector<std::string> messages;
    std::vector<std::string> status;
    std::vector<MessageAnswer> answers;  // taken in order; the default when empty
    bool waitCursor = false;
    std::vector<FileDialogRequest> fileDialogs;
    std::vector<std::string> fileChoices;
    MessageAnswer MessageBoxWithCaption(const std::string& text, const std::string& caption, MessageStyle style,
                                        MessageAnswer defaultAnswer) override {
        captions.push_back(caption);
        return MessageBox(text, style, defaultAnswer);
    }
    std::vector<std::string> captions;  // of the captioned messages, in order
    void Beep() override { ++beeps; }
    int beeps = 0;
};

// --- Outside programs. ---

// A program to start: the argument vector (never a shell; argv[0] is the
// program), the folder it works in (empty: the caller's), whether argv[0]
// is looked up in PATH when it has no '/', and files that take its
// standard output and error (empty: the caller's).
struct ProcessRequest {
    std::vector<std::string> argv;
    std::string workFolder;
    bool searchPath = false;
    std::string stdoutPath;
    std::string stderrPath;
};

// How a process ended: by exit (with its code) or by a signal.
struct ProcessStatus {
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

// A started process, 0 for none.
using ProcessId = long;

// Starts outside programs and waits for them. This base runs real
// processes (posix_spawn); tests may install a fake.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts the program; false, with the reason in `error`, when it
    // cannot (no such program, no such folder, not executable).
    virtual bool Start(const ProcessRequest& request, ProcessId& id, std::string& error);
    // Waits at most `timeoutMs` milliseconds (negative: without limit) for
    // the process to end; true, with `status` filled and the process gone,
    // when it ended.
    virtual bool Wait(ProcessId id, int timeoutMs, ProcessStatus& status);
    // Ends the process (a terminate signal, a kill one second later when
    // it is still there) and collects it.
    virtual void End(ProcessId id, ProcessStatus& status);
};

// Starts a program found on PATH and leaves it running on its own (a
// viewer opening a page); those started earlier are collected once they
// have ended. False when it could not be started.
bool LaunchProgram(const std::vector<std::string>& argv);

// A ProcessRunner for tests: records each request and answers from its
// fields without starting anything.
class ScriptedProcessRunner : public ProcessRunner {
public:
    bool Start(const ProcessRequest& request, ProcessId& id, std::string& error) override;
    bool Wait(ProcessId id, int timeoutMs, ProcessStatus& status) override;
    void End(ProcessId id, ProcessStatus& status) override;

    std::vector<ProcessRequest> started;
    bool startSucceeds = true;
    // Programs (argv[0]) that cannot be started, as if not installed.
    std::vector<std::string> missingPrograms;
    // Waits answered "still running" before the process counts as ended.
    int waitsBeforeExit = 0;
    int exitCode = 0;
    int endCount = 0;
};

// --- Progress of a long outside run. ---

// The progress dialog of a run: a status line from the string table, a bar
// and Cancel. The headless default shows nothing and is never cancelled.
class ProgressService {
public:
    virtual ~ProgressService() = default;
    // The dialog opens (status "Finding Plug-In ...") and closes.
    virtual void Open() {}
    virtual void Close() {}
    virtual void SetStatus(int stringId) { (void)stringId; }
    // Handles what waits for the user interface; false once Cancel was
    // pressed, after showing "Programming Cancelled".
    virtual bool PumpMessages() { return true; }
    virtual void Step() {}
    // Runs the bar to its end.
    virtual void CompleteProgress() {}
};

// A ProgressService for tests: records the statuses and cancels at the
// pump numbered `cancelAtPump` (counting from 1; 0 never).
class ScriptedProgress : public ProgressService {
public:
    void Open() override { ++opened; }
    void Close() override { ++closed; }
    void SetStatus(int stringId) override { statuses.push_back(stringId); }
    bool PumpMessages() override;
    void Step() override { ++steps; }
    void CompleteProgress() override { ++completed; }

    int cancelAtPump = 0;
    int pumps = 0;
    int steps = 0;
    int completed = 0;
    int opened = 0;
    int closed = 0;
    std::vector<int> statuses;
};

// Message ids of the progress service.
constexpr int kIdsProgrammingCancelled = 919;  // "Programming Cancelled"
constexpr int kIdsFindingPlugIn = 983;         // "Finding Plug-In ..."

// The folder holding the programmer plug-ins: the program's "PlugIns"
// folder unless set otherwise (tests point it elsewhere). Ends with '/'.
std::string GetPlugInsFolder();
// Sets the folder (empty: the program's again); answers the previous one.
std::string SetPlugInsFolder(const std::string& folder);
