/*
 * Supplies the headless behaviour of the service interfaces and the registry that hands them out.
 * GetServices holds one set of pointers, at first aimed at built-in default objects. Ui, Host,
 * TheClipboard, Processes and Progress read that set afresh at each call, so a swap by
 * ServiceScope shows from the next call on, but a reference kept from before still names the old
 * service.
 */
#include "platform/services.h"

#include <cstdio>

MessageAnswer UiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return defaultAnswer;
}

void UiService::SetStatusText(const std::string&) {}
void UiService::SetWaitCursor(bool) {}
void UiService::HidePartPropertiesFor(const void*) {}
void UiService::UpdateActivePropertyBar(const void*) {}
void UiService::UpdateSideBar() {}
// Answering true leaves the ticked quantities as the caller passed them, whereas the sample and
// file dialogs below answer false, as if cancelled.
bool UiService::ChooseProbeQuantities(uint32_t, uint32_t&) { return true; }
bool UiService::ChooseSampleSettings(int&, int&, int) { return false; }
void UiService::AddWarning(const std::string& line) { warnings_.push_back(line); }
bool UiService::RunFileDialog(const FileDialogRequest&, std::string&) { return false; }

bool StepHost::ArmStepTimer(int) { return true; }
void StepHost::KillStepTimer() {}
PendingInput StepHost::PeekInput() { return PendingInput::None; }
void StepHost::DropMouseMove() {}
bool StepHost::TakeTimerMessage() { return false; }
bool StepHost::IsDragging() { return false; }
void StepHost::RefreshViews(bool) {}
void StepHost::InvalidateGraphPane() {}
void StepHost::StepDone() {}
const void* StepHost::ActiveDesign() { return nullptr; }
bool StepHost::ScopeRecording() { return false; }
bool StepHost::ScopeWantsRecording() { return false; }
void StepHost::ScopeNewSample(int) {}
void StepHost::ScopeRedraw() {}
void StepHost::ScopeReset() {}
void StepHost::ScopeRefreshTraces(bool) {}
void StepHost::ScopeDropProbeCurves(int) {}
void StepHost::StartScopeRefreshTimer() {}
void StepHost::StopScopeRefreshTimer() {}
void StepHost::SetBuzzerSound(bool) {}
void StepHost::StopSound() {}

// Dropping the formats and the picture keeps readers from pairing the new text with data of an
// earlier Publish.
bool Clipboard::SetText(const std::string& text) {
    text_ = text;
    formats_.clear();
    png_.clear();
    return true;
}

bool Clipboard::Publish(const ClipboardContent& content) {
    text_ = content.text;
    formats_ = content.formats;
    png_ = content.png;
    return true;
}

bool Clipboard::HasFormat(const std::string& name) const { return formats_.count(name) != 0; }

bool Clipboard::GetFormat(const std::string& name, std::vector<uint8_t>& out) const {
    auto it = formats_.find(name);
    // The name alone decides: a format published with zero bytes is still found, while GetPng
    // takes an empty picture as none. On failure `out` is left untouched.
    if (it == formats_.end()) return false;
    out = it->second;
    return true;
}

bool Clipboard::GetPng(std::vector<uint8_t>& out) const {
    if (png_.empty()) return false;
    out = png_;
    return true;
}

Services& GetServices() {
    static UiService defaultUi;
    static SystemClock defaultClock;
    static StepHost defaultHost;
    static Clipboard defaultClipboard;
    static ProcessRunner defaultRunner;
    static ProgressService defaultProgress;
    static Services services{&defaultUi, &defaultClock, &defaultHost, &defaultClipboard, &defaultRunner,
                             &defaultProgress};
    return services;
}

UiService& Ui() { return *GetServices().ui; }
StepHost& Host() { return *GetServices().stepHost; }
Clipboard& TheClipboard() { return *GetServices().clipboard; }
ProcessRunner& Processes() { return *GetServices().processRunner; }
ProgressService& Progress() { return *GetServices().progress; }

// Copies all six pointers before any is replaced. The scope owns none of the objects, so an
// installed one must outlive it.
ServiceScope::ServiceScope(UiService* ui, Clock* clock, StepHost* stepHost, Clipboard* clipboard,
                           ProcessRunner* processRunner, ProgressService* progress)
    : saved_(GetServices()) {
    if (processRunner) GetServices().processRunner = processRunner;
    if (progress) GetServices().progress = progress;
    if (ui) GetServices().ui = ui;
    if (clock) GetServices().clock = clock;
    if (stepHost) GetServices().stepHost = stepHost;
    if (clipboard) GetServices().clipboard = clipboard;
}

// Puts back the whole set, which also undoes changes made directly through GetServices meanwhile;
// overlapping scopes must therefore end in reverse order.
ServiceScope::~ServiceScope() { GetServices() = saved_; }

MessageAnswer ScriptedUiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    messages.push_back(text);
    if (answers.empty()) return defaultAnswer;
    MessageAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
}

bool ScriptedUiService::RunFileDialog(const FileDialogRequest& request, std::string& chosen) {
    fileDialogs.push_back(request);
    if (fileChoices.empty()) return false;
    std::string choice = fileChoices.front();
    fileChoices.erase(fileChoices.begin());
    // An empty entry is used up like any other: with "" and "a.wzn" queued, the first call answers
    // false and the second gives "a.wzn".
    if (choice.empty()) return false;
    chosen = choice;
    return true;
}
