// A seeded walk over the desktop: with two or three designs open, it
// picks step after step from what a user does (every enabled command of
// the frame's command table, the Insert menu's parts, clicks, drags and
// wires on the sheet, edits on the property bar, keys, another design's
// tab), answers the dialogs that open, and after each action checks that
// no edit is lost:
//   - no GTK complaint and no exception (the sanitizers end the process);
//   - a design whose content changed shows "*" in its tab, and Undo takes
//     it back to what it was and Redo to what it became; a design whose
//     content did not change keeps its mark unless it was saved;
//   - a document closed with "*" was asked about; Yes saved it (its file
//     loads as the document was), No left its file alone, Cancel kept it
//     open;
//   - a design that ran still steps unless the action paused it;
//   - every net carries a number of its own (a terminal with no wire is
//     alone on its net), and the design saved and loaded again has the
//     same nets, and its XML document joins the same pads;
//   - a design that shows "*" differs from its file, unless edits since
//     its last save brought back by chance what the file holds;
//   - a design saved in the action, opened again, shows the same display
//     options and runs as it did;
//   - the Space page shows the options of the design shown (none without
//     one), the Graph page the graph the design shown holds, and the
//     property bar a part of an open design.
// Every action is one line of text ("cmd 36006 a=17"): the lines replay
// the walk exactly, and the shrinker (scripts/walk.sh) cuts them down.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/vexo_doc.h"
#include "ui/wx/bubble.h"
#include "platform/archive.h"
#include "components/electronic/ctrl_block.h"
#include "components/electronic/handles.h"
#include "components/electronic/output_blocks.h"
#include "core/component.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/design_file.h"
#include "graphics/drawing_context.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_object.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_variables.h"
#include "desktop_fixture.h"
#include "platform/services.h"
#include "shell/command_table.h"
#include "shell/parts_library.h"
#include "shell/vexo_app.h"
#include "support/export/document_nets.h"
#include "swf/viewer/flash_viewer.h"
#include "text/flow_meter_message.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "text/text_part.h"
#include "ui/space_page.h"
#include "ui/wx/colour_button.h"
#include "ui/wx/side_tool_bar.h"
#include "ui/wx/space_pane.h"
#include "ui/wx/font_dialog.h"
#include "ui/wx/number_boxes.h"
#include "shell/status_panes.h"
#include "platform/string_table.h"
#include "shell/wx/scope_window.h"
#include "instruments/scope.h"
#include "instruments/scope_toolbar.h"
#include "ui/wx/blocks_pane.h"
#include "ui/wx/draggable_tree.h"
#include "ui/wx/file_tree_draggable.h"
#include "ui/wx/parts_pane.h"

extern "C" {
void* gtk_notebook_get_tab_label(void* notebook, void* child);
const char* gtk_label_get_text(void* label);
void* gtk_toolbar_get_nth_item(void* toolbar, int n);
int gtk_widget_translate_coordinates(void* from, void* to, int x, int y, int* outX, int* outY);
int gtk_widget_get_allocated_width(void* widget);
int gtk_widget_get_allocated_height(void* widget);
}

namespace desktop_walk {

namespace fs = std::filesystem;
using gui_harness::Pump;

// The checks the walk makes; each has a name that failures print and that
// VEXO_WALK_KNOWN may name to leave out the actions that reach a fault
// known and being mended (used while developing only; CI runs them all).
//   quit-crash   Exit and Close All with two or more designs open
//   paste        the Paste command
//   viewer       inserting the Flash viewer
//   wire-click   a click on a wire (it records a step that changes nothing)
inline std::set<std::string> KnownFaults() {
    std::set<std::string> known;
    if (const char* env = std::getenv("VEXO_WALK_KNOWN")) {
        std::stringstream list(env);
        std::string name;
        while (std::getline(list, name, ',')) {
            if (!name.empty()) known.insert(name);
        }
    }
    return known;
}

// One action as the walk records it: its words, then the answer seed of
// the dialogs that open during it.
struct Action {
    std::vector<long> args;  // kind first
    unsigned answers = 0;
};

enum Kind : long {
    kCommand = 1,    // cmd ID: a command of the table or the Insert menu
    kTab,            // tab N: the N-th design's tab
    kClickPart,      // click N: the N-th part shown on the sheet
    kDragPart,       // drag N DX DY
    kWire,           // wire N T M U: from part N's terminal T to part M's terminal U
    kSheet,          // sheet X Y: a click on the sheet (thousandths of its size)
    kRefused,        // refuse ID N: a new part released over part N, then Escape
    kPage,           // page C V: control C of the property bar takes value V
    kKey,            // key K
    kUnrecordedPaste,  // paste!: a paste put down without the document's step (tests of the walk)
    kSide,           // side N: the N-th page of the side tool bar (Parts, Models, Blocks, Space)
    kLooseWire,      // loose N T DX DY: a wire from part N's terminal T released in free space
    kMenu,           // menu ID: the command picked from the menu bar
    // Faults the tests of the walk put in, each for one rule to catch:
    kSharedNode,     // node! N: a lone terminal given the number of another net
    kUnsavedOption,  // save!: Save, with animation left out of the file
    kStaleMark,      // mark!: Save, then "*" put back on the design
    kStalePage,      // space!: the Space page, with its Animation box turned over behind the design's back
    kDroppedLink,    // xml!: the shown design's nets checked against its XML document less one link
    kGraphPage,      // graph N: the Graph page, by a click on the graph pane (shown first when hidden)
    kStaleGraph,     // graph!: the Graph page, with its X max box rewritten behind the design's back
    kNearRelease,    // near N M DX DY: from free end N a drag let go DX DY pixels off free end M of another net
};

// Actions through the program's own input paths: its accelerators and
// toolbar, the pointer's double-click, band and wheel, drags from the side
// tool bar's pages, keys while a button is held, a tab clicked while a box
// holds typed text, the program's own dialogs answered OK after a change.
enum ReachKind : long {
    kAccel = 100,  // accel K F: accelerator K with the focus on the sheet (F even) or the design tabs
    kToolButton,   // tool N: the N-th button of the toolbar, clicked with the pointer
    kTypedTab,     // typedtab C N: a number typed into box C of the property bar, left by a click on tab N
    kDoubleClick,  // dclick N: a double-click on the N-th part shown
    kBand,         // band X Y DX DY: a band drawn from free sheet near (X, Y) (thousandths of the sheet)
    kWheel,        // wheel D: the mouse wheel over the sheet, D notches (towards the user when positive)
    kSideDrag,     // sidedrag P I X Y: entry I of the Parts (P even) or Blocks page dragged onto the sheet
    kKeyInDrag,    // keydrag N K DX DY: part N dragged, key K of DragKeys() pressed with the button held
    kDialogOk,     // dialogok N: command N of DialogCommands() from the menu bar, its own dialog changed and OK
    kReachEnd
};

inline const char* ReachWord(long kind) {
    switch (kind) {
        case kAccel: return "accel";
        case kToolButton: return "tool";
        case kTypedTab: return "typedtab";
        case kDoubleClick: return "dclick";
        case kBand: return "band";
        case kWheel: return "wheel";
        case kSideDrag: return "sidedrag";
        case kKeyInDrag: return "keydrag";
        case kDialogOk: return "dialogok";
        default: return "?";
    }
}

inline const char* KindWord(long kind) {
    switch (kind) {
        case kCommand: return "cmd";
        case kTab: return "tab";
        case kClickPart: return "click";
        case kDragPart: return "drag";
        case kWire: return "wire";
        case kSheet: return "sheet";
        case kRefused: return "refuse";
        case kPage: return "page";
        case kKey: return "key";
        case kUnrecordedPaste: return "paste!";
        case kSide: return "side";
        case kLooseWire: return "loose";
        case kMenu: return "menu";
        case kSharedNode: return "node!";
        case kUnsavedOption: return "save!";
        case kStaleMark: return "mark!";
        case kStalePage: return "space!";
        case kDroppedLink: return "xml!";
        case kGraphPage: return "graph";
        case kStaleGraph: return "graph!";
        case kNearRelease: return "near";
        default: return ReachWord(kind);
    }
}

inline std::string ActionLine(const Action& a) {
    std::string line = KindWord(a.args.empty() ? 0 : a.args[0]);
    for (size_t i = 1; i < a.args.size(); ++i) line += " " + std::to_string(a.args[i]);
    return line + " a=" + std::to_string(a.answers);
}

inline std::optional<Action> ParseAction(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return std::nullopt;
    Action a;
    for (long k = kCommand; k <= kNearRelease; ++k)
        if (word == KindWord(k)) a.args.push_back(k);
    for (long k = kAccel; k < kReachEnd; ++k)
        if (word == ReachWord(k)) a.args.push_back(k);
    if (a.args.empty()) return std::nullopt;
    while (in >> word) {
        if (word.rfind("a=", 0) == 0) a.answers = static_cast<unsigned>(std::stoul(word.substr(2)));
        else a.args.push_back(std::stol(word));
    }
    return a;
}

// The keys of the key action.
struct KeyRow {
    int code;
    int modifiers;
};
inline const std::vector<KeyRow>& Keys() {
    static const std::vector<KeyRow> keys = {
        {WXK_DELETE, 0}, {WXK_ESCAPE, 0}, {WXK_LEFT, 0},   {WXK_RIGHT, 0}, {WXK_UP, 0},  {WXK_DOWN, 0},
        {'a', 0},        {'1', 0},        {'.', 0},        {' ', 0},       {WXK_RETURN, 0}, {WXK_BACK, 0},
        {'z', wxMOD_CONTROL}, {'y', wxMOD_CONTROL}, {'c', wxMOD_CONTROL}, {'v', wxMOD_CONTROL}, {'x', wxMOD_CONTROL},
        {'a', wxMOD_CONTROL},
    };
    return keys;
}

// The program's own accelerators, as a user presses them.
inline const std::vector<KeyRow>& Accelerators() {
    static const std::vector<KeyRow> keys = {
        {'z', wxMOD_CONTROL}, {'y', wxMOD_CONTROL}, {'x', wxMOD_CONTROL}, {'c', wxMOD_CONTROL},
        {'v', wxMOD_CONTROL}, {'a', wxMOD_CONTROL}, {WXK_DELETE, 0},      {'s', wxMOD_CONTROL},
        {'n', wxMOD_CONTROL}, {WXK_F5, 0},          {'o', wxMOD_CONTROL},
    };
    return keys;
}
// The keys pressed while a drag holds the mouse button.
inline const std::vector<int>& DragKeys() {
    static const std::vector<int> keys = {WXK_ESCAPE, WXK_DELETE, WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN};
    return keys;
}

// The question the walk answered, and where a Yes saved to.
struct Question {
    std::string text;
    MessageStyle style;
    MessageAnswer answer;
    std::vector<std::string> chosenFiles;  // save paths chosen after it
    const void* shown;                     // the document shown as it was asked
};

// The desktop's own service for everything but the dialogs, which the walk
// answers from the action's answer seed: questions Yes, No or Cancel; an
// open chooser a scratch copy of a shipped example of the kind asked for
// (or Cancel); a save chooser a new file in the scratch folder.
class WalkUi : public UiService {
public:
    WalkUi(UiService& real, fs::path scratch) : real_(real), scratch_(std::move(scratch)) {}
    std::function<const void*()> shownDocument;
    void Reseed(unsigned seed) {
        rng_.seed(seed);
        questions.clear();
        fileRequests = 0;
    }
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer) override {
        MessageAnswer a = MessageAnswer::Ok;
        switch (style) {
            case MessageStyle::Ok: a = MessageAnswer::Ok; break;
            case MessageStyle::OkCancel: a = Draw(2) ? MessageAnswer::Cancel : MessageAnswer::Ok; break;
            case MessageStyle::YesNo: a = Draw(2) ? MessageAnswer::No : MessageAnswer::Yes; break;
            case MessageStyle::YesNoCancel: {
                const unsigned r = Draw(3);
                a = r == 0 ? MessageAnswer::Yes : r == 1 ? MessageAnswer::No : MessageAnswer::Cancel;
                break;
            }
            case MessageStyle::RetryCancel: a = MessageAnswer::Cancel; break;
        }
        questions.push_back({text, style, a, {}, shownDocument ? shownDocument() : nullptr});
        return a;
    }
    MessageAnswer MessageBoxWithCaption(const std::string& text, const std::string&, MessageStyle style,
                                        MessageAnswer answer) override {
        return MessageBox(text, style, answer);
    }
    void SetStatusText(const std::string& text) override {
        statusTexts.push_back(text);
        real_.SetStatusText(text);
    }
    std::string StatusText() const override { return real_.StatusText(); }
    void SetWaitCursor(bool on) override { real_.SetWaitCursor(on); }
    void HidePartPropertiesFor(const void* part) override { real_.HidePartPropertiesFor(part); }
    void AddWarning(const std::string& line) override { real_.AddWarning(line); }
    const std::vector<std::string>& Warnings() const override { return real_.Warnings(); }
    void ClearWarnings() override { real_.ClearWarnings(); }
    void UpdateActivePropertyBar(const void* part) override { real_.UpdateActivePropertyBar(part); }
    void UpdateSideBar() override { real_.UpdateSideBar(); }
    void ShowLoadWarnings(const std::string&, const std::string&) override {}
    bool ChooseProbeQuantities(uint32_t measured, uint32_t& ticked) override {
        return realDialogs ? real_.ChooseProbeQuantities(measured, ticked) : Draw(2) == 0;
    }
    bool ChooseSampleSettings(int& length, int& ms, int rate) override {
        return realDialogs ? real_.ChooseSampleSettings(length, ms, rate) : Draw(2) == 0;
    }
    bool realDialogs = false;  // the program's own dialogs shown, not answered here
    bool RunFileDialog(const FileDialogRequest& request, std::string& chosen) override {
        ++fileRequests;
        if (Draw(6) == 0) return false;  // Cancel
        std::vector<std::string> kinds;
        for (size_t at = request.filter.find("*."); at != std::string::npos; at = request.filter.find("*.", at + 2)) {
            size_t end = at + 2;
            while (end < request.filter.size() && std::isalnum(static_cast<unsigned char>(request.filter[end]))) ++end;
            if (end > at + 2) kinds.push_back(request.filter.substr(at + 2, end - at - 2));
        }
        if (request.save) {
            std::string ext = request.defaultExtension.empty() ? (kinds.empty() ? "wzn" : kinds[0]) : request.defaultExtension;
            if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
            fs::create_directories(scratch_ / "saved");
            chosen = (scratch_ / "saved" / ("saved-" + std::to_string(++saves_) + "." + ext)).string();
            if (!questions.empty()) questions.back().chosenFiles.push_back(chosen);
            return true;
        }
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(scratch_ / "examples")) {
            const std::string ext = entry.path().extension().string();
            const bool wanted = kinds.empty() || std::any_of(kinds.begin(), kinds.end(), [&](const std::string& k) {
                                    return "." + k == ext || k == "*";
                                });
            if (wanted) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) return false;
        chosen = files[Draw(static_cast<unsigned>(files.size()))];
        return true;
    }
    bool ChooseSaveFile(const std::string& filter, const std::string& extension, const std::string& title,
                        const std::string& proposedName, std::string& chosen) override {
        FileDialogRequest request;
        request.save = true;
        request.filter = filter;
        request.defaultExtension = extension;
        request.title = title;
        request.startName = proposedName;
        return RunFileDialog(request, chosen);
    }
    void Beep() override {}

    // A draw from the action's answers, for the other dialogs.
    unsigned Answer(unsigned n) { return Draw(n); }

    std::vector<Question> questions;
    std::vector<std::string> statusTexts;  // what the program wrote on the status bar (cleared by the walk)
    int fileRequests = 0;

private:
    unsigned Draw(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    UiService& real_;
    fs::path scratch_;
    std::mt19937 rng_;
    int saves_ = 0;
};

// What the walk knows of one open document before an action.
struct DocState {
    CVexoDoc* doc = nullptr;
    std::string path, title;
    bool marked = false;
    uint64_t fingerprint = 0;
    bool hadFile = false;
    std::string fileBytes;
    bool running = false;
    bool shownRunning = false;  // the active design, not paused
    bool carrying = false;
    bool moving = false;     // its snapshot changed as it ran
    uint64_t coarse = 0;     // CoarseFingerprint
    std::string content;     // the design as a save would write it
    int parts = 0;           // parts in the design
    CCircuit* design = nullptr;
    int commits = 0;         // the design's recorded steps so far
    bool plainTool = true;   // its view in the plain pointer mode
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline int CountParts(CCircuit* design) {
    int n = 0;
    if (!design) return 0;
    CPartIterator it(design);
    while (it.Next()) ++n;
    return n;
}

// The fingerprint of the design a file holds, read as Open reads it; 0
// when it cannot be read.
uint64_t CoarseFingerprint(CCircuit* design);
// The design's content as its file holds it (parts, stored properties,
// wires; not what only the running design keeps): a fingerprint of the
// bytes a save would write.
inline uint64_t ContentFingerprint(CVexoDoc* doc) {
    std::vector<uint8_t> bytes;
    try {
        CArchive ar(bytes);
        doc->Serialize(ar);
    } catch (...) {
        return 0;
    }
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h ^ bytes.size();
}
// An output block's state, its picture and the shown state a file gave it.
struct OutputShown : CSystemOutput {
    static void Clear(CSystemOutput& o) {
        o.state = 0;
        o.shownState = 0;
        o.displayState = 0;
        o.*(&OutputShown::storedShown_) = 0;
        o.*(&OutputShown::shownFromFile_) = false;
    }
};
// The design in `bytes` (as a save writes it) less what only its run left
// there: each terminal's node value and current, each wire's net number,
// what parts show of the run, a meter's reading, the design's run state
// (paused or not among it).
// Less, too, the display toggles (they mark nothing), which parts are
// selected, each text's character height where it is the default one
// a first drawing filled in (a height of 0 means the default until the
// text is first handed to a rich-edit window), how a text's block holds
// its words (the editor writes it back as rich text as it closes), the
// user's answer a text box that is no question box keeps of its own text,
// the range a flowchart block's page gives its numbers as it shows, whether
// the run left a flowchart block lit and the head it found it under, and an
// output block's state and picture. Two designs alike but for these hold the same edits.
// With `destroyedIsTheRuns`, also less which parts the run destroyed.
// With `onlyTheRun`, only what the run leaves goes (the rule of "*",
// which holds the design against the bytes of its file): where a handle
// stands, a text's form, an answer, the selection, what a page filled in
// as it showed and the order of the wires are then kept.
inline std::string WithoutSolve(const std::string& bytes, const fs::path& scratch, bool destroyedIsTheRuns = false,
                                bool onlyTheRun = false) {
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << bytes;
    ScriptedUiService quiet;
    ServiceScope scope(&quiet);
    CVexoDoc doc;
    if (!doc.OnOpenDocument(scratch.string())) return bytes;
    // (A wire's net number is the solver's: an edit of the wiring, even
    // one taken back, may number the nets anew; the wiring is in the links.
    // So is the part whose terminal the solver made node 0: among parts
    // of one kind it may pick another after any gesture.)
    doc.GetDesign()->referencePart = nullptr;
    CPartIterator it(doc.GetDesign());
    while (CPart* p = it.Next()) {
        if (auto* w = dynamic_cast<CWire*>(p)) w->node = 0;
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals())
                if (t) {
                    t->node = 0;
                    t->SetValue(0);
                    t->SetCurrent(0);
                }
    }
    // What a part shows of the run (a meter's reading, a terminal's
    // level and marker) goes as an edit's start and end take it away.
    const int defaultHeight = GetDefaultTextHeight();
    std::function<void(CPart*)> settle = [&](CPart* p) {
        if (auto* c = dynamic_cast<CComponent*>(p); destroyedIsTheRuns && c && c->IsDestroyed()) {
            CPart* marker = c->firstChild;
            c->RemoveChild(marker);
            delete marker;
        }
        if (auto* t = dynamic_cast<CText*>(p); t && !onlyTheRun && t->charFormat.height == defaultHeight)
            t->charFormat.height = 0;
        // A text is compared by its words: the editor, closing, writes its
        // block back as rich text whether or not anything was typed (what
        // was typed changes the words, and a format set on the page marks
        // the design itself).
        if (auto* t = dynamic_cast<CText*>(p); t && !onlyTheRun) {
            // (Rich text ends its last paragraph with a mark that plain
            // text leaves out.)
            std::string words = t->rtf.GetText();
            while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
            t->rtf.Clear();
            if (!words.empty()) t->rtf.SetText(words);
        }
        // A text box that takes no answer still records its own text as the
        // user's answer whenever it leaves the editor or is stored while in
        // it; only a question box's answer counts.
        if (auto* label = dynamic_cast<CTextLabel*>(p); label && !onlyTheRun && !(label->flags & kTextQuestionBox))
            label->answer.userAnswer.clear();
        if (!onlyTheRun) p->selected = 0;
        // A radio part's picture turns a frame with every step of the run.
        if (auto* r = dynamic_cast<CSystemAReceive*>(p)) r->frame = r->displayState = 0;
        if (auto* t = dynamic_cast<CSystemASend*>(p)) t->frame = t->displayState = 0;
        // A flowchart block's page gives the block's numbers the page's own
        // range (the custom range kind) each time it shows, before it fills
        // its boxes; showing the page is no edit.
        if (auto* f = dynamic_cast<CFlowObject*>(p)) {
            // What a block's run or the connection check found (its status
            // code, blinking while shown) is theirs.
            f->status = kFlowOk;
            f->blinkCount = 0;
            f->errorShown = 0;
            if (!onlyTheRun && f->value.GetRangeKind() == CNumber::kCustomRangeKind)
                f->value.SetRangeKind(CNumber::kDefaultRangeKind);
            if (auto* v = dynamic_cast<CFlowVariable*>(p);
                v && !onlyTheRun && v->secondValue.GetRangeKind() == CNumber::kCustomRangeKind)
                v->secondValue.SetRangeKind(CNumber::kDefaultRangeKind);
            // So does a sound block's page with its tone and its length,
            // and it keeps the texts it shows to tell a new tone.
            if (auto* sound = dynamic_cast<CFlowSound*>(p); sound && !onlyTheRun) {
                for (CNumber* n : {&sound->frequencyNumber, &sound->durationNumber})
                    if (n->GetRangeKind() == CNumber::kCustomRangeKind) n->SetRangeKind(CNumber::kDefaultRangeKind);
                sound->prevFrequencyText.clear();
                sound->prevDurationText.clear();
            }
        }
        // A decision's or an output block's page offers the chip's inputs
        // or outputs as they are now: opening it fills the block's list
        // afresh (what the block has chosen is kept apart); that is no edit.
        if (auto* d = dynamic_cast<CFlowDecision*>(p); d && !onlyTheRun) d->inputNames.clear();
        if (auto* o = dynamic_cast<CFlowOutput*>(p); o && !onlyTheRun) o->outputNames.clear();
        // So does a motor block's, with its lists of pins and labels.
        if (auto* m = dynamic_cast<CFlowMotor*>(p); m && !onlyTheRun) {
            m->outputNames.clear();
            for (std::string& slot : m->nameSlots) slot.clear();
            m->motorCount = 0;
            m->motorLabels.clear();
        }
        // A meter's reading is the run's.
        if (IsKindOfClassNamed(p, "CMeter")) static_cast<CText*>(p)->rtf.Clear();
        // A destroyed part's explosion plays over it for a few steps of the
        // run, then shrinks to nothing: where it plays is the run's (that
        // the part is destroyed is kept).
        if (auto* e = dynamic_cast<CExplode*>(p)) {
            e->bounds = CRect();
            e->frameCounter = 0;
        }
        // A handle (a switch's lever, a key, a slider) is how the user
        // operates the design, running or not: where it stands, and what
        // its owner took from it, is no edit. Its release records nothing.
        if (auto* h = dynamic_cast<CToggle*>(p); h && !onlyTheRun) {
            h->state = 0;
            if (CPart* owner = h->GetOwner()) owner->SetControlState(h, 0);
        }
        if (p != doc.GetDesign()) {
            p->OnCircuitEdited();
            p->OnEditSuspendToggled();
        }
        // Whether a flowchart block is lit (the run is at it) or shows an
        // error, and an output block's state and picture, follow the run:
        // a step taken back holds them as they were when it was recorded.
        if (auto* f = dynamic_cast<CFlowObject*>(p)) {
            f->displayState = kFlowIdle;
            f->litShown = 0;
            // A pause of the run (a save pauses it) leaves each block a
            // reset to take at the next step: the run's too.
            f->resetPending = 0;
            // Where the program is (the block it runs, how far a wait has
            // counted) is the run's, as is what the connection check of a
            // head found.
            f->busy = f->done = f->active = 0;
            f->countdown = -1;
            auto* head = dynamic_cast<CFlowStart*>(f);
            if (head) {
                head->checkFailed = 0;
                head->checkErrors.clear();
                head->checkErrorCount = 0;
            }
            // The pointer resting on a block tells its status, and the
            // block's caption keeps that text as its full message; what an
            // edit puts there is the block's own caption, compared with it.
            if (CFlowMeterMessage* m = head ? head->FindCaptionChild() : f->GetCaptionChild()) m->SetFullMessage({});
            // So does the head a block runs under: the run finds it, and
            // an edit of the flowchart lets it go (the head's own too).
            f->SetSubStart(nullptr);
            f->SetStart(nullptr);
        }
        if (auto* o = dynamic_cast<CSystemOutput*>(p)) OutputShown::Clear(*o);
        // Every terminal's level, current and marker are the run's, also
        // those of parts that are no components.
        const auto plain = [](CTerminal* t) {
            t->node = 0;
            t->SetValue(0);
            t->SetCurrent(0);
            t->markerCode = kMarkerPlain;
            // (How a step drew the terminal of a destroyed part.)
            t->ownerDestroyed = 0;
        };
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals())
                if (t) plain(t);
        if (auto* t = dynamic_cast<CTerminal*>(p)) plain(t);
        for (CPart* c = p->firstChild; c; c = c->next) settle(c);
        // A control block shows copies of its parts' handles on its panel,
        // and the user operates the parts inside through them: the copies
        // are settled as the parts are.
        if (auto* block = dynamic_cast<CCtrlBlock*>(p))
            for (CPart* copy : block->PanelCopies()) settle(copy);
    };
    // The run's own record (paused, probes recording, a step wanted at
    // idle, the buzzer sounding) and the display toggles, which are no
    // edit: a snapshot taken back takes them along.
    CCircuit* design = doc.GetDesign();
    // The count of net numbers given out goes with the numbers: a part
    // taken back (Undo, a part given up) leaves it where it got to.
    design->SetNextFreeNode(1);
    // The rate the run steps at is the run's (it rises to what the parts
    // ask as the run starts), and the highest question number is what the
    // question set found as it numbered its questions.
    design->sampleRate = 0;
    design->GetQuestionSet().SetHighestNumber(0);
    design->SetPaused(0);
    design->recording = 0;
    design->idleStepRequest = 0;
    design->buzzerOn = 0;
    constexpr uint32_t display = kShowValues | kShowProbes | kAnimation | kMuteSound | kCurrentArrows | kLogicSignals |
                                 kBarVoltmeters | kForceArrows | kTorqueArrows | kInformationBubbles | kHandlesShown |
                                 kAnalogNonIec | kLogicNonIec;
    design->SetStoredFlags(design->GetStoredFlags() & ~display);
    // (After the display toggles: turning animation off clears what the
    // parts show of the run, the terminals' markers among it.)
    settle(design);
    // The wires are compared as a set: a release that joins a wire's
    // segments afresh may put them back in another order.
    if (CPart* wires = design->GetGroup(kGroupWires); wires && !onlyTheRun) {
        std::vector<CPart*> all;
        for (CPart* w = wires->firstChild; w; w = w->next) all.push_back(w);
        std::stable_sort(all.begin(), all.end(), [](CPart* a, CPart* b) {
            const CRect& x = a->bounds;
            const CRect& y = b->bounds;
            return std::tie(x.left, x.top, x.right, x.bottom) < std::tie(y.left, y.top, y.right, y.bottom);
        });
        wires->firstChild = all.empty() ? nullptr : all.front();
        for (size_t i = 0; i < all.size(); ++i) all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
    }
    std::vector<uint8_t> out;
    try {
        CArchive ar(out);
        doc.Serialize(ar);
    } catch (...) {
        return bytes;
    }
    return std::string(out.begin(), out.end());
}

// --- Nets. ---
// The segments and terminals of a design (terminals are segments too), in
// the order the design holds them.
inline void GatherSegments(CPart* p, CPart* owner, std::vector<CWire*>& out, std::map<const CWire*, CPart*>* owners) {
    if (dynamic_cast<CComponent*>(p)) owner = p;
    if (auto* w = dynamic_cast<CWire*>(p)) {
        out.push_back(w);
        if (owners) (*owners)[w] = owner;
    }
    for (CPart* c = p->firstChild; c; c = c->next) GatherSegments(c, owner, out, owners);
}
inline std::vector<CWire*> Segments(CCircuit& design, std::map<const CWire*, CPart*>* owners = nullptr) {
    std::vector<CWire*> all;
    for (CPart* g = design.firstChild; g; g = g->next)
        for (CPart* p = g->firstChild; p; p = p->next) GatherSegments(p, nullptr, all, owners);
    return all;
}
// For each segment, the index of the first segment of its net as the links
// join them (what the user sees wired together).
inline std::vector<size_t> NetsByLinks(const std::vector<CWire*>& all) {
    std::map<const CWire*, size_t> index;
    for (size_t i = 0; i < all.size(); ++i) index.emplace(all[i], i);
    std::vector<size_t> first(all.size(), SIZE_MAX);
    for (size_t i = 0; i < all.size(); ++i) {
        if (first[i] != SIZE_MAX) continue;
        std::vector<size_t> stack{i};
        first[i] = i;
        while (!stack.empty()) {
            const CWire* x = all[stack.back()];
            stack.pop_back();
            for (const CWire* l : {x->GetStartLink(), x->GetEndLink()}) {
                const auto at = index.find(l);
                if (l && at != index.end() && first[at->second] == SIZE_MAX) {
                    first[at->second] = i;
                    stack.push_back(at->second);
                }
            }
        }
    }
    return first;
}
// How the walk names a segment in a failure: its owner's class and place.
inline std::string SegmentName(CWire* w, const std::map<const CWire*, CPart*>& owners) {
    std::string name = dynamic_cast<CTerminal*>(w) ? "terminal" : "wire";
    const auto owner = owners.find(w);
    if (owner != owners.end() && owner->second && dynamic_cast<CTerminal*>(w))
        name += std::string(" of ") + owner->second->GetRuntimeClass()->m_lpszClassName;
    const CPoint c = w->bounds.CenterPoint();
    return name + " at (" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
}
// Each net the links join carries one node number, and no other net carries
// it: a terminal with no wire is alone on its net. Empty when that holds.
inline std::string NumbersFollowLinks(CCircuit& design, const std::string& which) {
    std::map<const CWire*, CPart*> owners;
    const std::vector<CWire*> all = Segments(design, &owners);
    const std::vector<size_t> net = NetsByLinks(all);
    std::map<unsigned, size_t> netOfNumber;
    for (size_t i = 0; i < all.size(); ++i) {
        const size_t head = net[i];
        if (all[i]->node != all[head]->node)
            return "nets: in " + which + " the " + SegmentName(all[i], owners) + " carries node " + std::to_string(all[i]->node) +
                   " but the " + SegmentName(all[head], owners) + " wired to it carries node " + std::to_string(all[head]->node);
        const auto [at, added] = netOfNumber.emplace(all[i]->node, head);
        if (!added && at->second != head)
            return "nets: in " + which + " the " + SegmentName(all[i], owners) + " and the " + SegmentName(all[at->second], owners) +
                   " are not wired together but share node " + std::to_string(all[i]->node);
    }
    return {};
}
// The nets over the terminals alone, as a list of the first terminal of
// each terminal's net (counted among the terminals).
inline std::vector<size_t> TerminalNets(CCircuit& design, std::vector<std::string>* names = nullptr) {
    std::map<const CWire*, CPart*> owners;
    const std::vector<CWire*> all = Segments(design, &owners);
    const std::vector<size_t> net = NetsByLinks(all);
    std::map<size_t, size_t> firstTerminal;  // net head -> terminal count
    std::vector<size_t> out;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!dynamic_cast<CTerminal*>(all[i])) continue;
        const size_t n = out.size();
        out.push_back(firstTerminal.emplace(net[i], n).first->second);
        if (names) names->push_back(SegmentName(all[i], owners));
    }
    return out;
}
// Whether the live design's nets are those of the same design saved and
// loaded again: `bytes` is what a save of it writes. Empty when they are.
// `alterDocument` changes the XML document before its pads are compared
// (the test of the walk hands it one known to be wrong).
inline std::string CheckNets(CCircuit& live, const std::string& bytes, const std::string& title,
                             const std::function<void(std::string&)>& alterDocument = nullptr) {
    if (std::string why = NumbersFollowLinks(live, "\"" + title + "\""); !why.empty()) return why;
    ScriptedUiService quiet;
    ServiceScope scope(&quiet);
    DesignLoadResult loaded =
        LoadDesignFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "the saved design");
    if (!loaded.design) return {};  // a design that cannot be read back fails elsewhere
    if (std::string why = NumbersFollowLinks(*loaded.design, "\"" + title + "\" saved and loaded again"); !why.empty())
        return why;
    std::vector<std::string> names;
    const std::vector<size_t> was = TerminalNets(live, &names);
    const std::vector<size_t> again = TerminalNets(*loaded.design);
    if (was.size() != again.size())
        return "nets: \"" + title + "\" has " + std::to_string(was.size()) + " terminals, saved and loaded again " +
               std::to_string(again.size());
    for (size_t i = 0; i < was.size(); ++i)
        if (was[i] != again[i])
            return "nets: saved and loaded again, the " + names[i] + " of \"" + title + "\" is on another net (with the " +
                   names[again[i]] + " in place of the " + names[was[i]] + ")";
    // The pads the design's XML document joins are those of the design's
    // nets, by the export's own check of a design against its document.
    const DocumentNetsReport document = CheckDocumentNets(live, alterDocument);
    if (!document.differences.empty())
        return "nets: the XML document of \"" + title + "\" does not join the pads of its nets: " + document.differences.front();
    return {};
}
// A document with its first link left out (the test of the walk's rule of
// the document's nets).
inline void DropTheFirstLink(std::string& xml) {
    const size_t at = xml.find("<link end-pad=");
    const size_t end = at == std::string::npos ? at : xml.find("</link>", at);
    if (end != std::string::npos) xml.erase(at, end + 7 - at);
}

inline uint64_t FileFingerprint(const std::string& path, bool coarse = false) {
    ScriptedUiService quiet;
    ServiceScope scope(&quiet);
    CVexoDoc doc;
    if (!doc.OnOpenDocument(path)) return 0;
    return coarse ? CoarseFingerprint(doc.GetDesign()) : ContentFingerprint(&doc);
}

// What a running design's snapshot holds of its motion (a mass's place, a
// chip's program step) changes as it runs: for a design that moves by
// itself the walk compares what it is made of (its parts' classes, wires
// among them) instead.
inline uint64_t CoarseFingerprint(CCircuit* design) {
    if (!design) return 0;
    std::vector<std::string> names;
    CPartIterator it(design);
    while (CPart* p = it.Next()) names.push_back(p->GetRuntimeClass()->m_lpszClassName);
    std::sort(names.begin(), names.end());
    uint64_t h = 0xcbf29ce484222325ull;
    for (const std::string& n : names)
        for (char c : n + ";") h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h ^ names.size();
}

// The walk's outcome: empty `failure` when every check held.
struct WalkResult {
    std::string failure;  // "check-name: what"
    int actions = 0;      // actions done, the failing one included
    std::vector<std::string> lines;
};

struct WalkOptions {
    unsigned seed = 1;
    int count = 100;
    std::vector<std::string> replay;  // action lines to replay instead of generating
    bool replaying = false;           // replay (even none) rather than generate
    bool unrecordedPaste = false;     // offer the paste that leaves the document unmarked
    long fault = 0;                   // offer this fault's action (kSharedNode ... kStalePage)
    std::string logFile;              // each action line appended as it starts
    bool stopAtFailure = true;
};

class DesktopWalkFixture : public gui_desktop::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(dir / "examples");
        for (const auto& entry : fs::directory_iterator(fs::path(VEXO_SOURCE_DIR) / "examples"))
            fs::copy_file(entry.path(), dir / "examples" / entry.path().filename(), fs::copy_options::overwrite_existing);
        InstallServices();
        // The system's font and colour dialogs: OK with a bolder font or
        // a chosen colour, or Cancel, as the action's answers say.
        savedFont_ = SetFontDialogHook([this](wxWindow*, CharFormat& format) {
            if (ui_->Answer(2)) return false;
            format.effects ^= kCharEffectBold;
            format.mask |= kCharMaskBold;
            return true;
        });
        savedColour_ = SetColourDialogHook([this](wxWindow*, COLORREF initial, COLORREF& chosen) {
            if (ui_->Answer(2)) return false;
            chosen = initial ^ 0x804020;
            return true;
        });
        closer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseModalDialogs(); });
        closer_.Start(150);
        // The idle passes go to the desktop as the program's own
        // application hands them on: a design stepped at idle (a high
        // rate, a timer that fell behind) steps in the walk as well.
        wxTheApp->Bind(wxEVT_IDLE, &DesktopWalkFixture::OnIdleEvent, this);
        Walking() = this;
    }
    void TearDown() override {
        Walking() = nullptr;
        if (CCircuit::undoSnapshotHook == &RecordStep) CCircuit::undoSnapshotHook = recordStep_;
        wxTheApp->Unbind(wxEVT_IDLE, &DesktopWalkFixture::OnIdleEvent, this);
        closer_.Stop();
        SetFontDialogHook(savedFont_);
        SetColourDialogHook(savedColour_);
        scope_.reset();
        ui_.reset();
        DesktopFixture::TearDown();
    }

    // A step a design records while a gesture goes on (a press that
    // records a change still pending, then draws a wire) is kept as the
    // design was when it was recorded: the gesture goes on from there.
    static DesktopWalkFixture*& Walking() {
        static DesktopWalkFixture* walking = nullptr;
        return walking;
    }
    static inline int (*recordStep_)(CCircuit*) = nullptr;
    // (Each new document puts the program's own hook back: the walk's goes
    // in again before each action.)
    static void HookSteps() {
        if (CCircuit::undoSnapshotHook == &RecordStep) return;
        recordStep_ = CCircuit::undoSnapshotHook;
        CCircuit::undoSnapshotHook = &RecordStep;
    }
    static int RecordStep(CCircuit* design) {
        const int stored = recordStep_ ? recordStep_(design) : 0;
        if (DesktopWalkFixture* w = Walking(); w && stored && w->desktop && w->desktop->MainFrame())
            for (CVexoDoc* doc : w->desktop->App().GetDocuments())
                if (doc->GetDesign() == design) w->stepStates_[doc] = w->StateOf(doc, w->ActiveView(), false);
        return stored;
    }

    void OnIdleEvent(wxIdleEvent& event) {
        event.Skip();
        if (desktop && desktop->MainFrame() && desktop->OnIdle(idleCount_++)) event.RequestMore();
        else idleCount_ = 0;
    }

    // The walk's answers over the desktop's services; again after a restart.
    void InstallServices() {
        scope_.reset();
        ui_ = std::make_unique<WalkUi>(Ui(), dir);
        ui_->shownDocument = [this]() -> const void* {
            CVexoFrame* f = desktop->MainFrame() ? ActiveFrame() : nullptr;
            return f ? f->GetDocument() : nullptr;
        };
        scope_ = std::make_unique<ServiceScope>(ui_.get(), nullptr, nullptr, nullptr, &runner_);
    }

    // Ends a modal dialog of the program's own (a template dialog, the
    // about box, a folder chooser) as Cancel would.
    void CloseModalDialogs() {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                if (changeAndOk_ && ChangeAndOk(d)) return;
                d->EndModal(wxID_CANCEL);
                return;
            }
    }

    // The designs a seed starts with: two or three copies of examples.
    std::vector<std::string> StartDesigns(unsigned seed) {
        static const char* const pool[] = {"red-led.wzn",        "voltage-divider.wzn", "rc-charging.wzn",
                                           "flowchart-blink.wzn", "motor-cog-train.wzn", "questions.wzn",
                                           "text-and-values.wzn", "astable-lamp.wzn",    "mass-on-spring.wzn",
                                           "flash-viewer.wzn",    "transistor-switch.wzn", "divider-probe.wzn"};
        if (const char* env = std::getenv("VEXO_WALK_DESIGNS")) {
            std::vector<std::string> named;
            std::stringstream list(env);
            std::string name;
            while (std::getline(list, name, ',')) named.push_back(name);
            return named;
        }
        std::mt19937 rng(seed * 7919u + 13u);
        const size_t n = sizeof pool / sizeof pool[0];
        std::vector<std::string> chosen;
        const int count = 2 + static_cast<int>(rng() % 2);
        while (static_cast<int>(chosen.size()) < count) {
            const std::string name = pool[rng() % n];
            if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
        }
        return chosen;
    }

    void OpenStartDesigns() {
        fs::create_directories(dir / "work");
        for (const std::string& name : startDesigns_) {
            const fs::path copy = dir / "work" / name;
            if (!fs::exists(copy)) fs::copy_file(dir / "examples" / name, copy);
            desktop->App().OpenDocumentFile(copy.string());
            Pump(200);
        }
        Settle(200);
    }

    // After Quit: the desktop starts again with the same designs.
    void Restart() {
        scope_.reset();
        desktop->Shutdown();
        Pump(50);
        desktop.reset();
        ResetViewContext();
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(200);
        InstallServices();
        lastView_ = nullptr;
        moving_.clear();
        still_.clear();
        gestureStart_.clear();
        rebase_.clear();
        checked_.clear();
        OpenStartDesigns();
    }

    CVexoFrame* ActiveFrame() { return desktop->MainFrame() ? Main().GetActiveDocumentFrame() : nullptr; }
    CVexoView* ActiveView() {
        CVexoFrame* f = ActiveFrame();
        return f ? f->GetDesignView() : nullptr;
    }

    // The text of the frame's tab as the notebook shows it.
    std::string TabText(CVexoFrame* f) {
        wxWindow* client = Main().GetClientWindow();
        if (!client || !client->GetHandle() || !f->GetHandle()) return {};
        void* label = gtk_notebook_get_tab_label(client->GetHandle(), f->GetHandle());
        const char* text = label ? gtk_label_get_text(label) : nullptr;
        return text ? text : "";
    }
    CVexoFrame* FrameOf(CVexoDoc* doc) {
        if (!desktop->MainFrame()) return nullptr;
        for (CVexoFrame* f : Main().Frames())
            if (f->GetDocument() == doc) return f;
        return nullptr;
    }
    bool Marked(CVexoDoc* doc) {
        CVexoFrame* f = FrameOf(doc);
        return f && TabText(f).find('*') != std::string::npos;
    }
    // Something follows the pointer or a band is being drawn: a gesture
    // that is not over.
    bool Carrying(CVexoView* v) {
        if (!v) return false;
        CCircuit* held = v->GetSelection();
        // A text open in the in-place editor is taken when the editor
        // closes: the edit is checked then.
        if (GetTextEditorHost().Current()) return true;
        // A wire still being drawn (its end follows the pointer until a
        // click puts it down or Escape takes it back).
        if (Ctx().wireDraw.wire) return true;
        // A part that a setting left held (it no longer fits where it
        // stands) follows the pointer until it is put down or goes back.
        return v->IsPlacingNewPart() || v->GetHeldNewPart() || v->GetLiftedPart() || v->IsBandActive() ||
               (held && !held->IsSelectionHolder() && ViewCtx().captureView == v);
    }
    bool Enabled(int id) {
        FakeUpdate ui(id);
        Main().RouteUpdate(ui);
        return ui.enabled == 1;
    }

    std::vector<DocState> TakeStates() {
        std::vector<DocState> states;
        if (!desktop->MainFrame()) return states;
        CVexoView* active = ActiveView();
        const bool ran = active && active == lastView_ && active->StepsDone() > lastSteps_;
        if (active && active->GetDocument() && !still_.count(active->GetDocument()))
            SampleMotion(active->GetDocument(), active);
        const int activeSteps = active ? active->StepsDone() : 0;
        for (CVexoDoc* doc : desktop->App().GetDocuments()) states.push_back(StateOf(doc, active, ran));
        lastView_ = active;
        lastSteps_ = activeSteps;
        return states;
    }
    DocState StateOf(CVexoDoc* doc, CVexoView* active, bool ran) {
        DocState s;
        s.doc = doc;
        s.path = doc->GetPathName();
        s.title = doc->GetTitle();
        s.marked = Marked(doc);
        s.fingerprint = ContentFingerprint(doc);
        s.content = DesignFileBytes(doc);
        s.hadFile = !s.path.empty() && fs::exists(s.path);
        if (s.hadFile) s.fileBytes = ReadBytes(s.path);
        CVexoFrame* f = FrameOf(doc);
        CVexoView* v = f ? f->GetDesignView() : nullptr;
        // Running: the design stepped during the previous action.
        s.shownRunning = v && v == active && doc->GetDesign() && !doc->GetDesign()->IsPaused();
        s.running = s.shownRunning && ran;
        s.carrying = Carrying(v);
        // (A paused design stands still: it is compared by its content,
        // also when it moved while it ran.)
        s.moving = moving_.count(doc) != 0 && v == active && s.shownRunning;
        s.coarse = CoarseFingerprint(doc->GetDesign());
        s.parts = CountParts(doc->GetDesign());
        s.design = doc->GetDesign();
        s.commits = s.design ? s.design->commitCount : 0;
        s.plainTool = !v || v->GetToolMode() == 0;
        return s;
    }

    // Parts on the sheet whose middle the window shows.
    std::vector<CPart*> ShownParts(bool componentsOnly = false) {
        std::vector<CPart*> parts;
        CVexoFrame* f = ActiveFrame();
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!d) return parts;
        const wxSize client = f->GetDesignCanvas()->wxWindow::GetClientSize();
        const CPoint s = v->GetDeviceScrollPosition();
        const float z = v->GetZoomFactor();
        CPartIterator it(d);
        while (CPart* p = it.Next()) {
            if (componentsOnly && !dynamic_cast<CComponent*>(p)) continue;
            const CPoint c = p->bounds.CenterPoint();
            const int x = static_cast<int>(c.x * z) - s.x, y = static_cast<int>(c.y * z) - s.y;
            if (x > 8 && y > 8 && x < client.x - 30 && y < client.y - 30) parts.push_back(p);
        }
        return parts;
    }
    wxPoint ScreenOf(CPoint logical) {
        CVexoView* v = ActiveView();
        const CPoint s = v->GetDeviceScrollPosition();
        const float z = v->GetZoomFactor();
        return ActiveFrame()->GetDesignCanvas()->ClientToScreen(
            wxPoint(static_cast<int>(logical.x * z) - s.x, static_cast<int>(logical.y * z) - s.y));
    }
    void MoveInSteps(wxPoint from, wxPoint to) {
        for (int i = 1; i <= 4; ++i) {
            sim.MouseMove(from + (to - from) * i / 4);
            Pump(40);
        }
    }
    void Drag(wxPoint from, wxPoint to) {
        sim.MouseMove(from);
        Pump(60);
        sim.MouseDown();
        Pump(60);
        MoveInSteps(from, to);
        sim.MouseUp();
        Pump(150);
    }
    void FocusCanvas() {
        if (CVexoFrame* f = ActiveFrame()) {
            f->GetDesignCanvas()->SetFocus();
            Pump(30);
        }
    }

    // The property bar's controls a user can reach.
    std::vector<wxWindow*> PageControls() {
        std::vector<wxWindow*> all;
        CVexoControlBar* bar = desktop->MainFrame() ? Bar() : nullptr;
        if (!bar || !bar->IsShownOnScreen()) return all;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* c : w->GetChildren()) {
                if (!c->IsShownOnScreen() || !c->IsEnabled()) continue;
                if (dynamic_cast<wxTextCtrl*>(c) || dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxChoice*>(c) ||
                    dynamic_cast<wxComboBox*>(c) || dynamic_cast<wxButton*>(c) || dynamic_cast<wxRadioButton*>(c) ||
                    dynamic_cast<wxSpinCtrl*>(c))
                    all.push_back(c);
                else
                    walk(c);
            }
        };
        walk(bar);
        return all;
    }

    // The commands of the walk: every row of the table and every part of
    // the Insert menu, less those that hand the screen to another program's
    // window (printing through the system's print dialogs).
    static bool Excluded(int id) {
        return id == kCmdPrint || id == kCmdPrintSetup || id == kCmdPrintPreview || id == kCmdContextHelp;
    }
    struct CommandChoice {
        std::vector<int> file, edit, other, parts;
        std::vector<std::vector<int>> families;  // the Insert menu's submenus
    };
    CommandChoice Commands() {
        CommandChoice c;
        for (const CommandRow& row : CommandTable()) {
            if (Excluded(row.id)) continue;
            if (row.menu == MenuId::File) c.file.push_back(row.id);
            else if (row.menu == MenuId::Edit) c.edit.push_back(row.id);
            else c.other.push_back(row.id);
        }
        for (const CommandRow& row : AcceleratorOnlyCommands()) c.other.push_back(row.id);
        for (const InsertItem& item : InsertMenuItems()) c.parts.push_back(item.id);
        std::function<void(const std::vector<InsertMenuNode>&)> family = [&](const std::vector<InsertMenuNode>& nodes) {
            std::vector<int> ids;
            for (const InsertMenuNode& n : nodes) {
                if (n.id) ids.push_back(n.id);
                else family(n.children);
            }
            if (!ids.empty()) c.families.push_back(std::move(ids));
        };
        family(InsertMenuTree());
        return c;
    }

    // The next action, drawn from what the desktop offers now.
    Action Generate(std::mt19937& rng) {
        auto draw = [&](unsigned n) { return static_cast<long>(n ? rng() % n : 0); };
        Action a;
        a.answers = static_cast<unsigned>(rng());
        CVexoView* v = ActiveView();
        const bool carrying = Carrying(v);
        if (!v) {
            // No design open: a File command, or another page of the side
            // tool bar.
            if (draw(10) < 2) {
                a.args = {kSide, draw(4)};
                return a;
            }
            std::vector<int> ids;
            for (int id : commands_.file)
                if (Enabled(id)) ids.push_back(id);
            a.args = {kCommand, ids.empty() ? kCmdNew : ids[draw(ids.size())]};
            return a;
        }
        if (carrying && draw(10) < 7) {
            a.args = {kSheet, draw(1000), draw(1000)};
            return a;
        }
        const long roll = draw(100);
        auto pickEnabled = [&](const std::vector<int>& ids) -> long {
            std::vector<int> on;
            for (int id : ids)
                if (Enabled(id)) on.push_back(id);
            return on.empty() ? 0 : on[draw(on.size())];
        };
        long id = 0;
        if (roll < 12) id = pickEnabled(commands_.file);
        else if (roll < 26) id = pickEnabled(commands_.edit);
        else if (roll < 34) id = pickEnabled(commands_.other);
        else if (roll < 42) id = pickEnabled({PickPart(draw)});
        if (id) {
            if (known_.count("quit-crash") && (id == kCmdExit || id == kCmdClose || id == 34222) && Main().Frames().size() >= 2)
                id = kCmdSave;
            if (known_.count("paste") && id == kCmdPaste) id = kCmdCopy;
            if (known_.count("viewer") && IsViewerCommand(static_cast<int>(id))) id = kCmdSelectAll;
            // (A third through the menu bar, as the user picks it.)
            a.args = {draw(3) == 0 && roll >= 12 ? kMenu : kCommand, id};
            return a;
        }
        if (roll >= 45 && GenerateReach(a, carrying)) return a;
        if (options_.unrecordedPaste && roll < 45) a.args = {kUnrecordedPaste, draw(1000), draw(1000)};
        else if (options_.fault && roll < 45) a.args = {options_.fault, draw(1000)};
        else if (roll < 56) a.args = {kClickPart, draw(1000)};
        else if (roll < 63) a.args = {kDragPart, draw(1000), draw(241) - 120, draw(241) - 120};
        else if (roll < 66) a.args = {kWire, draw(1000), draw(8), draw(1000), draw(8)};
        else if (roll < 68) a.args = {kLooseWire, draw(1000), draw(8), draw(241) - 120, draw(241) - 120};
        else if (roll == 68 || roll == 69) a.args = {kNearRelease, draw(1000), draw(1000), draw(9) - 4, draw(9) - 4};
        else if (roll < 71) a.args = {kSheet, draw(1000), draw(1000)};
        else if (roll < 73) a.args = {kRefused, PickPart(draw), draw(1000)};
        else if (roll < 85) a.args = {kPage, draw(1000), draw(6)};
        else if (roll < 94) a.args = {kKey, draw(Keys().size())};
        else if (roll < 97) a.args = {kTab, draw(3)};
        else if (roll == 97) a.args = {kGraphPage, draw(1000)};
        else a.args = {kSide, draw(4)};
        if (a.args[0] == kClickPart && known_.count("wire-click")) {
            const auto parts = ShownParts();
            if (!parts.empty() && dynamic_cast<CWire*>(parts[static_cast<size_t>(a.args[1]) % parts.size()])) a.args = {kKey, 1};
        }
        if (a.args[0] == kRefused && known_.count("viewer") && IsViewerCommand(static_cast<int>(a.args[1])))
            a.args = {kKey, 1};
        if (a.args[0] == kKey && known_.count("paste") && Keys()[static_cast<size_t>(a.args[1])].code == 'v' &&
            Keys()[static_cast<size_t>(a.args[1])].modifiers == wxMOD_CONTROL)
            a.args = {kKey, 1};
        return a;
    }
    // A part of the Insert menu: a family first, then one of its parts,
    // so that a small family's parts come up as often as a large one's.
    template <class Draw>
    int PickPart(Draw& draw) {
        const std::vector<int>& family = commands_.families[static_cast<size_t>(draw(commands_.families.size()))];
        return family[static_cast<size_t>(draw(family.size()))];
    }
    bool IsViewerCommand(int id) {
        for (const InsertItem& item : InsertMenuItems())
            if (item.id == id) return item.label.find("Flash") != std::string::npos;
        return false;
    }

    // --- Doing an action. ---
    void Do(const Action& a) {
        const long kind = a.args[0];
        auto arg = [&](size_t i) { return i < a.args.size() ? a.args[i] : 0; };
        CVexoView* v = ActiveView();
        switch (kind) {
            case kCommand: {
                const int id = static_cast<int>(arg(1));
                if (!desktop->MainFrame() || !Enabled(id)) return;
                Main().RouteCommand(id);
                break;
            }
            case kMenu: {
                wxMenuBar* bar = desktop->MainFrame() ? Main().GetMenuBar() : nullptr;
                wxMenuItem* item = bar ? bar->FindItem(ToWxId(static_cast<int>(arg(1)))) : nullptr;
                if (!item) return;
                bar->UpdateMenus();
                if (!item->IsEnabled()) return;
                wxCommandEvent pick(wxEVT_MENU, item->GetId());
                pick.SetEventObject(&Main());
                Main().GetEventHandler()->ProcessEvent(pick);
                break;
            }
            case kTab: {
                if (!desktop->MainFrame() || Main().Frames().empty()) return;
                const auto& frames = Main().Frames();
                CVexoFrame* f = frames[static_cast<size_t>(arg(1)) % frames.size()];
                f->Activate();
                break;
            }
            case kClickPart: {
                const auto parts = ShownParts();
                if (parts.empty()) return;
                CPart* p = parts[static_cast<size_t>(arg(1)) % parts.size()];
                const wxPoint at = ScreenOf(p->bounds.CenterPoint());
                sim.MouseMove(at);
                Pump(60);
                sim.MouseClick();
                break;
            }
            case kDragPart: {
                const auto parts = ShownParts();
                if (parts.empty()) return;
                CPart* p = parts[static_cast<size_t>(arg(1)) % parts.size()];
                const wxPoint from = ScreenOf(p->bounds.CenterPoint());
                Drag(from, from + wxPoint(static_cast<int>(arg(2)), static_cast<int>(arg(3))));
                break;
            }
            case kWire: {
                const auto parts = ShownParts(true);
                if (parts.empty()) return;
                auto* p = static_cast<CComponent*>(parts[static_cast<size_t>(arg(1)) % parts.size()]);
                auto* q = static_cast<CComponent*>(parts[static_cast<size_t>(arg(3)) % parts.size()]);
                if (p->Terminals().empty() || q->Terminals().empty()) return;
                CTerminal* t = p->Terminals()[static_cast<size_t>(arg(2)) % p->Terminals().size()];
                CTerminal* u = q->Terminals()[static_cast<size_t>(arg(4)) % q->Terminals().size()];
                if (!t || !u) return;
                Drag(ScreenOf(t->GetFarEnd()), ScreenOf(u->GetFarEnd()));
                break;
            }
            case kLooseWire: {
                const auto parts = ShownParts(true);
                if (parts.empty()) return;
                auto* p = static_cast<CComponent*>(parts[static_cast<size_t>(arg(1)) % parts.size()]);
                if (p->Terminals().empty()) return;
                CTerminal* t = p->Terminals()[static_cast<size_t>(arg(2)) % p->Terminals().size()];
                if (!t) return;
                const wxPoint from = ScreenOf(t->GetFarEnd());
                Drag(from, from + wxPoint(static_cast<int>(arg(3)), static_cast<int>(arg(4))));
                break;
            }
            case kSheet: {
                CVexoFrame* f = ActiveFrame();
                if (!f) return;
                const wxSize client = f->GetDesignCanvas()->wxWindow::GetClientSize() - wxSize(40, 40);
                const wxPoint at = f->GetDesignCanvas()->ClientToScreen(
                    wxPoint(10 + static_cast<int>(arg(1) * client.x / 1000), 10 + static_cast<int>(arg(2) * client.y / 1000)));
                if (Carrying(v)) MoveInSteps(at - wxPoint(30, 30), at);
                else sim.MouseMove(at);
                Pump(60);
                sim.MouseClick();
                break;
            }
            case kRefused: {
                const auto parts = ShownParts();
                const int id = static_cast<int>(arg(1));
                if (parts.empty() || !Enabled(id)) return;
                // (Where the part is, taken first: the command may end a
                // wire being drawn and free the segment picked.)
                const wxPoint at = ScreenOf(parts[static_cast<size_t>(arg(2)) % parts.size()]->bounds.CenterPoint());
                Main().RouteCommand(id);
                Settle(100);
                MoveInSteps(at - wxPoint(30, 30), at);
                sim.MouseClick();
                Pump(150);
                FocusCanvas();
                sim.Char(WXK_ESCAPE);
                break;
            }
            case kPage: {
                if (!v) return;
                if (!v->GetSelection()) {
                    const auto parts = ShownParts();
                    if (parts.empty()) return;
                    CVexoDoc* doc = v->GetDocument();
                    CCircuit* design = doc ? doc->GetDesign() : nullptr;
                    const int commits = design ? design->commitCount : 0;
                    sim.MouseMove(ScreenOf(parts[static_cast<size_t>(arg(1)) % parts.size()]->bounds.CenterPoint()));
                    Pump(60);
                    sim.MouseClick();
                    Settle(150);
                    // A click may close the design (a picture that opens
                    // another file in its place); one that records a step of
                    // its own (an answer picked with a picture) is this
                    // action's edit, and the page is edited another time.
                    v = ActiveView();
                    if (!v || v->GetDocument() != doc || !doc || doc->GetDesign() != design ||
                        (design && design->commitCount != commits))
                        return;
                }
                const auto controls = PageControls();
                if (controls.empty()) return;
                wxWindow* c = controls[static_cast<size_t>(arg(1)) % controls.size()];
                const int value = static_cast<int>(arg(2));
                if (auto* edit = dynamic_cast<wxTextCtrl*>(c)) {
                    if (!edit->IsEditable()) return;
                    static const char* const out[] = {"1e30", "-1e9", "abc", "0"};
                    const std::string now = edit->GetValue().utf8_string();
                    std::string text;
                    if (value < 2) {
                        const double number = std::atof(now.c_str());
                        char buf[64];
                        std::snprintf(buf, sizeof buf, "%g", number == 0 ? 2.0 : number * (value ? 0.5 : 2));
                        text = buf;
                    } else {
                        text = out[value - 2];
                    }
                    TypeInto(edit, text.c_str());
                } else if (auto* list = dynamic_cast<wxItemContainerImmutable*>(c); list && list->GetCount() > 0) {
                    gui_desktop::PickEntry(c, list->GetString(static_cast<unsigned>(value) % list->GetCount()).utf8_string());
                } else {
                    ClickWindow(c);
                }
                break;
            }
            case kKey: {
                if (!v) return;
                const KeyRow& k = Keys()[static_cast<size_t>(arg(1)) % Keys().size()];
                FocusCanvas();
                sim.Char(k.code, k.modifiers);
                break;
            }
            case kUnrecordedPaste: UnrecordedPaste(arg(1), arg(2)); break;
            case kSharedNode: ShareANode(arg(1)); break;
            case kDroppedLink: DropALinkFromTheDocument(); break;
            case kGraphPage:
            case kStaleGraph: ShowGraphPage(kind == kStaleGraph); break;
            case kNearRelease: ReleaseNearAnEnd(arg(1), arg(2), arg(3), arg(4)); break;
            case kUnsavedOption:
            case kStaleMark: {
                CVexoDoc* doc = v ? v->GetDocument() : nullptr;
                if (!doc || doc->GetPathName().empty() || !Enabled(kCmdSave) || Carrying(v)) return;
                Main().RouteCommand(kCmdSave);
                Settle(100);
                if (Marked(doc)) return;  // the save did not happen
                if (kind == kStaleMark) {
                    doc->SetModifiedFlag(true);
                    Settle(50);
                    return;
                }
                // The file as a save that keeps animation elsewhere writes it.
                const std::string path = doc->GetPathName();
                const std::string bytes = ReadBytes(path);
                ScriptedUiService quiet;
                ServiceScope scope(&quiet);
                DesignLoadResult loaded =
                    LoadDesignFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
                if (!loaded.design) return;
                loaded.design->SetStoredFlags(loaded.design->GetStoredFlags() & ~kAnimation);
                const std::vector<uint8_t> out = SaveDesignToBytes(*loaded.design);
                std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(out.data()),
                                                                             static_cast<std::streamsize>(out.size()));
                break;
            }
            case kStalePage: {
                CSideToolBar* bar = desktop->MainFrame() ? Main().SideToolBar() : nullptr;
                // (A selected part shows its property bar in place of the
                // side tool bar: nothing selected, the bar comes back.)
                if (bar && v && !bar->IsShownOnScreen() && !Carrying(v)) {
                    v->DeselectAll(true, true);
                    Settle(100);
                }
                if (!bar || !bar->Sheet() || !bar->Space() || !bar->IsShownOnScreen()) return;
                const int page = bar->Sheet()->FindPage(bar->Space());
                if (page == wxNOT_FOUND) return;
                bar->Sheet()->SetSelection(static_cast<size_t>(page));
                Settle(100);
                auto* box = bar->Space()->Panel()
                                ? dynamic_cast<wxCheckBox*>(FindChildByControlId(bar->Space()->Panel(), space_page::kAnimation))
                                : nullptr;
                if (box) box->SetValue(!box->GetValue());
                break;
            }
            case kSide: {
                // A click on a page's tab (the notebook tells its change as
                // a click does).
                CSideToolBar* bar = desktop->MainFrame() ? Main().SideToolBar() : nullptr;
                if (!bar || !bar->Sheet() || !bar->IsShownOnScreen() || bar->Sheet()->GetPageCount() == 0) return;
                bar->Sheet()->SetSelection(static_cast<size_t>(arg(1)) % bar->Sheet()->GetPageCount());
                break;
            }
            default: DoReach(a); break;
        }
        Settle(150);
    }

    // A paste put down without the document's recording step: the view
    // places the clipboard's design as Paste does, and the parts go into
    // the design as the put-down moves them, but nothing records or marks
    // the change. Only the test of the walk offers it: the walk must
    // catch it.
    void UnrecordedPaste(long x, long y) {
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!d || d->IsLocked()) return;
        if (!IsDesignOnClipboard()) {
            const auto parts = ShownParts(true);
            if (parts.empty()) return;
            sim.MouseMove(ScreenOf(parts[static_cast<size_t>(x) % parts.size()]->bounds.CenterPoint()));
            Pump(60);
            sim.MouseClick();
            Settle(100);
            Main().RouteCommand(kCmdCopy);
            Settle(100);
        }
        const bool pasted = v->PasteFromClipboard();
        if (!pasted) {
            d->RunControl(CCircuit::kRunStart);
            return;
        }
        CCircuit* holder = v->GetSelection();
        if (!holder) return;
        holder->OffsetExceptBlocks(CSize(static_cast<int>(x % 200), static_cast<int>(y % 200)), nullptr, 0);
        // The put-down leaves the design's record as it was: whatever
        // the landing parts mark pending is taken back.
        const int pending = d->pendingChange;
        std::vector<CPart*> parts;
        for (int g : {kGroupComponents, kGroupFlowObjects, kGroupProbes, kGroupWires, kGroupOthers})
            if (CPart* group = holder->GetGroup(g))
                for (CPart* p = group->firstChild; p; p = p->next) parts.push_back(p);
        for (CPart* p : parts) {
            holder->RemoveChild(p);
            d->AddChild(p);
            p->Drop(d);
        }
        d->pendingChange = pending;
        // The emptied paste ends as Escape ends one: nothing is recorded.
        v->CancelDrag();
        v->DropHolder(false);
        v->ReleaseCaptureView();
        v->ResetMouseState(true);
        d->pendingChange = pending;
        d->RunControl(CCircuit::kRunStart);
        v->Redraw(true);
    }

    // A number handed out twice: a terminal with no wire takes the number
    // of another net, as a part given a number already in use would. Only
    // the test of the walk offers it: the walk must catch it.
    void ShareANode(long pick) {
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!d || Carrying(v)) return;
        std::vector<CWire*> all = Segments(*d);
        const std::vector<size_t> net = NetsByLinks(all);
        std::vector<size_t> lone, others;
        for (size_t i = 0; i < all.size(); ++i) {
            const bool alone = std::count(net.begin(), net.end(), net[i]) == 1;
            if (alone && dynamic_cast<CTerminal*>(all[i])) lone.push_back(i);
            else if (net[i] == i) others.push_back(i);
        }
        if (lone.empty() || (others.empty() && lone.size() < 2)) return;
        const size_t t = lone[static_cast<size_t>(pick) % lone.size()];
        for (size_t i : others.empty() ? lone : others)
            if (net[i] != net[t]) {
                all[t]->node = all[i]->node;
                return;
            }
    }

    // The shown design's document loses a link as the walk next compares
    // its nets: only the test of the walk offers it, and the walk must
    // catch it.
    void DropALinkFromTheDocument() {
        CVexoView* v = ActiveView();
        CVexoDoc* doc = v ? v->GetDocument() : nullptr;
        if (!doc || Carrying(v)) return;
        droppedLink_ = doc;
        checked_[doc].nets = false;
    }
    std::function<void(std::string&)> DocumentFault(CVexoDoc* doc) {
        if (doc != droppedLink_) return nullptr;
        droppedLink_ = nullptr;
        return DropTheFirstLink;
    }

    // --- Actions through the program's own input paths. ---
    // Another action in place of a share of the usual picks, drawn from
    // the action's answers so that the walk's own draws stay as they were.
    // (The tests of the walk, which put a fault in, walk as they did: each
    // must meet its fault within its budget.)
    bool GenerateReach(Action& a, bool carrying) {
        std::mt19937 r(a.answers ^ 0x9e3779b9u);
        auto draw = [&](size_t n) { return static_cast<long>(n ? r() % n : 0); };
        if (carrying || options_.fault || options_.unrecordedPaste || draw(5) != 0) return false;
        switch (draw(9)) {
            case 0: a.args = {kAccel, draw(Accelerators().size()), draw(2)}; break;
            case 1: a.args = {kToolButton, draw(1000)}; break;
            case 2: a.args = {kTypedTab, draw(1000), draw(3)}; break;
            case 3: a.args = {kDoubleClick, draw(1000)}; break;
            case 4: a.args = {kBand, draw(1000), draw(1000), draw(601) - 300, draw(601) - 300}; break;
            case 5: a.args = {kWheel, draw(2) ? 1 + draw(3) : -1 - draw(3)}; break;
            // (A block is a running circuit of its own: the design it lands
            // in costs every later check more, so blocks come a quarter of
            // the time.)
            case 6: a.args = {kSideDrag, draw(4) == 0 ? 1 : 0, draw(1000), draw(1000), draw(1000)}; break;
            case 7: a.args = {kKeyInDrag, draw(1000), draw(DragKeys().size()), draw(241) - 120, draw(241) - 120}; break;
            default: a.args = {kDialogOk, draw(1000)}; break;
        }
        if (a.args[0] == kAccel && known_.count("paste") && Accelerators()[static_cast<size_t>(a.args[1])].code == 'v')
            return false;
        return true;
    }
    // The commands whose dialogs the walk drives as the program shows them:
    // Sound Sampling, the probes' quantities to copy, the pictures' folder.
    static const std::vector<int>& DialogCommands() {
        static const std::vector<int> ids = {36541, 36004, kCmdPictureFolderAll};  // Sound Sampling..., Copy Probe Data
        return ids;
    }
    // A command picked from the menu bar whose dialog, shown modally by the
    // program, takes a change and OK.
    void AnswerOwnDialogOk(long pick) {
        const int id = DialogCommands()[static_cast<size_t>(pick) % DialogCommands().size()];
        wxMenuBar* bar = Main().GetMenuBar();
        wxMenuItem* item = bar ? bar->FindItem(ToWxId(id)) : nullptr;
        if (!item) return;
        bar->UpdateMenus();
        if (!item->IsEnabled()) return;
        lastDialog_ = {id, false};
        ui_->realDialogs = true;
        changeAndOk_ = true;
        wxCommandEvent picked(wxEVT_MENU, item->GetId());
        picked.SetEventObject(&Main());
        Main().GetEventHandler()->ProcessEvent(picked);
        ui_->realDialogs = false;
        changeAndOk_ = false;
    }
    // One change in a modal dialog (a tick turned over, a number moved one
    // step), then its OK button pressed through the button's own event;
    // once per action. False when it has no OK button.
    bool ChangeAndOk(wxDialog* d) {
        changeAndOk_ = false;
        auto* ok = dynamic_cast<wxButton*>(d->FindWindow(wxID_OK));
        if (!ok || !ok->IsEnabled()) return false;
        std::function<bool(wxWindow*)> change = [&](wxWindow* w) {
            for (wxWindow* c : w->GetChildren()) {
                if (!c->IsShown() || !c->IsEnabled()) continue;
                if (auto* box = dynamic_cast<wxCheckBox*>(c)) {
                    box->SetValue(!box->GetValue());
                    wxCommandEvent ticked(wxEVT_CHECKBOX, box->GetId());
                    ticked.SetEventObject(box);
                    ticked.SetInt(box->GetValue());
                    box->GetEventHandler()->ProcessEvent(ticked);
                    return true;
                }
                if (auto* edit = dynamic_cast<wxTextCtrl*>(c); edit && edit->IsEditable()) {
                    edit->SetValue(edit->IsEmpty() ? wxString("pictures") : edit->GetValue() + "x");
                    return true;
                }
                if (auto* spin = dynamic_cast<wxSpinCtrl*>(c)) {
                    spin->SetValue(spin->GetValue() < spin->GetMax() ? spin->GetValue() + 1 : spin->GetValue() - 1);
                    wxSpinEvent moved(wxEVT_SPINCTRL, spin->GetId());
                    moved.SetEventObject(spin);
                    moved.SetPosition(spin->GetValue());
                    spin->GetEventHandler()->ProcessEvent(moved);
                    return true;
                }
                if (change(c)) return true;
            }
            return false;
        };
        lastDialog_.second = change(d);
        wxCommandEvent pressed(wxEVT_BUTTON, wxID_OK);
        pressed.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(pressed);
        return true;
    }
    // The command an action of the program's keys or toolbar stands for.
    int ReachCommand(const Action& a) {
        if (a.args[0] == kToolButton) return lastTool_;
        if (a.args[0] != kAccel) return 0;
        static const std::map<std::pair<int, int>, int> commands = {
            {{'z', wxMOD_CONTROL}, kCmdUndo}, {{'y', wxMOD_CONTROL}, kCmdRedo},  {{'x', wxMOD_CONTROL}, kCmdCut},
            {{'c', wxMOD_CONTROL}, kCmdCopy}, {{'v', wxMOD_CONTROL}, kCmdPaste}, {{'a', wxMOD_CONTROL}, kCmdSelectAll},
            {{'s', wxMOD_CONTROL}, kCmdSave}, {{'n', wxMOD_CONTROL}, kCmdNew},   {{'o', wxMOD_CONTROL}, kCmdOpen},
            {{WXK_F5, 0}, 34206},
        };
        const KeyRow& k = Accelerators()[static_cast<size_t>(a.args[1]) % Accelerators().size()];
        const auto found = commands.find({k.code, k.modifiers});
        return found == commands.end() ? 0 : found->second;
    }
    void DoReach(const Action& a) {
        auto arg = [&](size_t i) { return i < a.args.size() ? a.args[i] : 0; };
        lastTool_ = 0;
        if (!desktop->MainFrame()) return;
        CVexoView* v = ActiveView();
        const auto record = [&](CVexoView* shown) {
            return ReachRecord{shown ? CountParts(shown->GetDesign()) : 0, shown ? shown->GetScrollPosition() : CPoint(),
                               shown && Marked(shown->GetDocument()), desktop->MainFrame() && Main().GetShownPart()};
        };
        const ReachRecord before = record(v);
        DoReachAction(a, arg);
        Settle(150);
        reached_.push_back({before, record(ActiveView())});
    }
    template <class Arg>
    void DoReachAction(const Action& a, Arg arg) {
        switch (a.args[0]) {
            case kAccel: PressAccelerator(arg(1), arg(2)); break;
            case kToolButton: ClickToolButton(arg(1)); break;
            case kTypedTab: TypeThenClickATab(arg(1), arg(2)); break;
            case kDoubleClick: {
                const auto parts = ShownParts();
                if (parts.empty() || Carrying(ActiveView())) return;
                sim.MouseMove(ScreenOf(parts[static_cast<size_t>(arg(1)) % parts.size()]->bounds.CenterPoint()));
                Pump(60);
                sim.MouseDblClick();
                break;
            }
            case kBand: DrawBand(arg(1), arg(2), arg(3), arg(4)); break;
            case kWheel: {
                CVexoFrame* f = ActiveFrame();
                if (!f) return;
                wxWindow* canvas = f->GetDesignCanvas();
                sim.MouseMove(canvas->GetScreenPosition() + canvas->GetClientSize() / 2);
                Pump(60);
                sim.Wheel(static_cast<int>(arg(1)));
                break;
            }
            case kSideDrag: DragFromSidePage(arg(1), arg(2), arg(3), arg(4)); break;
            case kKeyInDrag: KeyWhileDragging(arg(1), arg(2), arg(3), arg(4)); break;
            case kDialogOk: AnswerOwnDialogOk(arg(1)); break;
            default: break;
        }
    }
    // The middle of a GTK widget inside `window`, on the screen (none when
    // it is not laid out).
    static std::optional<wxPoint> ScreenCentre(void* widget, wxWindow* window) {
        int x = 0, y = 0;
        if (!widget || !window->GetHandle() || !gtk_widget_translate_coordinates(widget, window->GetHandle(), 0, 0, &x, &y))
            return std::nullopt;
        return window->GetScreenPosition() +
               wxPoint(x + gtk_widget_get_allocated_width(widget) / 2, y + gtk_widget_get_allocated_height(widget) / 2);
    }
    // A point of free sheet (no part within a few units) near (x, y), in
    // thousandths of the sheet shown, on the screen.
    std::optional<wxPoint> FreeSheetPoint(long x, long y) {
        CVexoFrame* f = ActiveFrame();
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!f || !d) return std::nullopt;
        const wxSize client = f->GetDesignCanvas()->wxWindow::GetClientSize() - wxSize(60, 60);
        if (client.x <= 0 || client.y <= 0) return std::nullopt;
        const CPoint s = v->GetDeviceScrollPosition();
        const float z = v->GetZoomFactor();
        for (long k = 0; k < 64; ++k) {
            const int px = 30 + static_cast<int>((x + k * 131) % 1000 * client.x / 1000);
            const int py = 30 + static_cast<int>((y + k * 277) % 1000 * client.y / 1000);
            const int lx = static_cast<int>((px + s.x) / z), ly = static_cast<int>((py + s.y) / z);
            bool free = true;
            CPartIterator it(d);
            while (CPart* p = it.Next())
                if (lx >= p->bounds.left - 12 && lx <= p->bounds.right + 12 && ly >= p->bounds.top - 12 &&
                    ly <= p->bounds.bottom + 12) {
                    free = false;
                    break;
                }
            if (free) return f->GetDesignCanvas()->ClientToScreen(wxPoint(px, py));
        }
        return std::nullopt;
    }
    void PressAccelerator(long pick, long focus) {
        const KeyRow& k = Accelerators()[static_cast<size_t>(pick) % Accelerators().size()];
        if (focus % 2 == 0) {
            FocusCanvas();
        } else if (wxWindow* tabs = Main().GetClientWindow()) {
            tabs->SetFocus();
            Pump(30);
        }
        sim.Char(k.code, k.modifiers);
    }
    // One of the toolbar's enabled buttons, clicked where GTK put it.
    void ClickToolButton(long pick) {
        wxToolBar* bar = Main().Toolbar();
        if (!bar || !bar->IsShownOnScreen()) return;
        std::vector<int> positions;
        for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
            const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
            if (!tool || tool->IsSeparator() || !tool->IsEnabled()) continue;
            const int id = FromWxId(tool->GetId());
            if (Excluded(id) || (known_.count("paste") && id == kCmdPaste)) continue;
            positions.push_back(static_cast<int>(i));
        }
        if (positions.empty()) return;
        const int at = positions[static_cast<size_t>(pick) % positions.size()];
        lastTool_ = FromWxId(bar->GetToolByPos(at)->GetId());
        const std::optional<wxPoint> button = ScreenCentre(gtk_toolbar_get_nth_item(bar->GTKGetToolbar(), at), bar);
        if (!button) return;
        sim.MouseMove(*button);
        Pump(60);
        sim.MouseClick();
    }
    // A number typed into a box of the property bar and not taken (no
    // Enter, no Tab), then another design's tab clicked.
    void TypeThenClickATab(long pick, long tab) {
        CVexoView* v = ActiveView();
        const auto& frames = Main().Frames();
        if (!v || frames.size() < 2 || Carrying(v)) return;
        {
            const auto parts = ShownParts();
            if (parts.empty()) return;
            CCircuit* design = v->GetDesign();
            const int commits = design ? design->commitCount : 0;
            CPart* part = parts[static_cast<size_t>(pick) % parts.size()];
            sim.MouseMove(ScreenOf(part->bounds.CenterPoint()));
            Pump(60);
            sim.MouseClick();
            Settle(150);
            // (A click that recorded a step of its own is this action's edit.)
            if (ActiveView() != v || v->GetDesign() != design || (design && design->commitCount != commits)) return;
        }
        std::vector<wxTextCtrl*> boxes;
        for (wxWindow* c : PageControls())
            if (auto* edit = dynamic_cast<wxTextCtrl*>(c); edit && edit->IsEditable()) boxes.push_back(edit);
        if (boxes.empty()) return;
        wxTextCtrl* edit = boxes[static_cast<size_t>(pick) % boxes.size()];
        const double number = std::atof(edit->GetValue().utf8_string().c_str());
        char text[64];
        std::snprintf(text, sizeof text, "%g", number == 0 ? 3.0 : number * 2);
        ClickWindow(edit);
        edit->SelectAll();
        Pump(60);
        sim.Text(text);
        Pump(100);
        CVexoFrame* shown = ActiveFrame();
        CVexoFrame* other = frames[static_cast<size_t>(tab) % frames.size()];
        if (other == shown) other = frames[(static_cast<size_t>(tab) + 1) % frames.size()];
        const std::optional<wxPoint> at = ScreenCentre(
            gtk_notebook_get_tab_label(Main().GetClientWindow()->GetHandle(), other->GetHandle()), Main().GetClientWindow());
        if (!at) return;
        sim.MouseMove(*at);
        Pump(60);
        sim.MouseClick();
    }
    // A band drawn from free sheet; `lastBand_` keeps it (logical).
    void DrawBand(long x, long y, long dx, long dy) {
        CVexoView* v = ActiveView();
        if (!v || Carrying(v)) return;
        const std::optional<wxPoint> from = FreeSheetPoint(x, y);
        if (!from) return;
        const wxRect sheet = ActiveFrame()->GetDesignCanvas()->GetScreenRect().Deflate(30);
        const wxPoint to(std::clamp(from->x + static_cast<int>(dx), sheet.GetLeft(), sheet.GetRight()),
                         std::clamp(from->y + static_cast<int>(dy), sheet.GetTop(), sheet.GetBottom()));
        const CPoint s = v->GetDeviceScrollPosition();
        const float z = v->GetZoomFactor();
        wxWindow* canvas = ActiveFrame()->GetDesignCanvas();
        const wxPoint a = canvas->ScreenToClient(*from), b = canvas->ScreenToClient(to);
        lastBand_ = CRect(static_cast<int>((std::min(a.x, b.x) + s.x) / z), static_cast<int>((std::min(a.y, b.y) + s.y) / z),
                          static_cast<int>((std::max(a.x, b.x) + s.x) / z), static_cast<int>((std::max(a.y, b.y) + s.y) / z));
        Drag(*from, to);
    }
    // An entry of the Parts or Blocks page dragged onto the sheet and put
    // down there.
    void DragFromSidePage(long page, long entry, long x, long y) {
        CVexoFrame* f = ActiveFrame();
        CSideToolBar* bar = Main().SideToolBar();
        if (!f || !bar || Carrying(ActiveView())) return;
        if (!bar->IsShownOnScreen()) {
            // A click on free sheet ends the selection: the bar comes back.
            const std::optional<wxPoint> free = FreeSheetPoint(x, y);
            if (!free) return;
            sim.MouseMove(*free);
            Pump(60);
            sim.MouseClick();
            Settle(150);
            if (!bar->IsShownOnScreen() || Carrying(ActiveView())) return;
        }
        wxWindow* pane = page % 2 ? static_cast<wxWindow*>(bar->Blocks()) : static_cast<wxWindow*>(bar->Parts());
        CDraggableTreeCtrl* tree = !pane ? nullptr : page % 2 ? bar->Blocks()->Tree() : bar->Parts()->Tree();
        if (!tree || !bar->Sheet()) return;
        const int at = bar->Sheet()->FindPage(pane);
        if (at == wxNOT_FOUND) return;
        bar->Sheet()->SetSelection(static_cast<size_t>(at));
        Settle(150);
        std::vector<wxTreeItemId> leaves;
        std::function<void(const wxTreeItemId&)> collect = [&](const wxTreeItemId& parent) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
                if (!tree->ItemHasChildren(c)) {
                    if (!tree->GetItemText(c).empty()) leaves.push_back(c);
                    continue;
                }
                // (A folder of files is read as it opens.)
                if (dynamic_cast<CDraggableFileStructure*>(tree) && !tree->IsExpanded(c)) tree->Expand(c);
                collect(c);
            }
        };
        if (tree->GetRootItem().IsOk()) collect(tree->GetRootItem());
        if (leaves.empty()) return;
        const wxTreeItemId item = leaves[static_cast<size_t>(entry) % leaves.size()];
        tree->EnsureVisible(item);
        Pump(150);
        wxRect r;
        if (!tree->GetBoundingRect(item, r, true)) return;
        const wxPoint start = tree->ClientToScreen(r.GetPosition() + r.GetSize() / 2);
        const wxRect sheet = f->GetDesignCanvas()->GetScreenRect().Deflate(60);
        const wxPoint target(sheet.GetLeft() + static_cast<int>(x * sheet.GetWidth() / 1000),
                             sheet.GetTop() + static_cast<int>(y * sheet.GetHeight() / 1000));
        sim.MouseMove(start);
        Pump(60);
        sim.MouseDown();
        Pump(60);
        for (int step = 1; step <= 10; ++step) {
            sim.MouseMove(start + (target - start) * step / 10);
            Pump(40);
        }
        sim.MouseUp();
        Pump(150);
        // A part from the Parts page follows the pointer until a click.
        if (Carrying(ActiveView())) {
            MoveInSteps(target, target + wxPoint(8, 8));
            sim.MouseClick();
        }
    }
    // A part dragged, with a key pressed half way while the button is held.
    void KeyWhileDragging(long pick, long key, long dx, long dy) {
        const auto parts = ShownParts();
        if (parts.empty() || Carrying(ActiveView())) return;
        const wxPoint from = ScreenOf(parts[static_cast<size_t>(pick) % parts.size()]->bounds.CenterPoint());
        const wxPoint to = from + wxPoint(static_cast<int>(dx), static_cast<int>(dy));
        const wxPoint half = from + (to - from) / 2;
        FocusCanvas();
        sim.MouseMove(from);
        Pump(60);
        sim.MouseDown();
        Pump(60);
        MoveInSteps(from, half);
        sim.Char(DragKeys()[static_cast<size_t>(key) % DragKeys().size()]);
        Pump(60);
        MoveInSteps(half, to);
        sim.MouseUp();
    }

    // Whether the design's file content changes as it runs by itself (a
    // mass swinging, a capacitor charging, a chip's program stepping):
    // compared over a few steps of the design.
    void SampleMotion(CVexoDoc* doc, CVexoView* v) {
        CCircuit* d = doc->GetDesign();
        if (!d || d->IsPaused() || moving_.count(doc)) return;
        const uint64_t first = ContentFingerprint(doc);
        const int steps = v->StepsDone();
        gui_harness::WaitUntil(
            [&] {
                wxTheApp->ProcessIdle();
                return v->StepsDone() >= steps + 4;
            },
            1);
        if (ContentFingerprint(doc) != first) moving_.insert(doc);
        else still_.insert(doc);
    }

    // A running design that stands still by itself may show a run begun
    // again (a click on the sheet stops and starts it): its meters and
    // levels read afresh for a few steps. True when, stepping on, it comes
    // back to what it was before the action.
    bool SettlesBack(const DocState& s, CVexoView* v, bool running) {
        if (!running || !v) return false;
        const std::string was = WithoutSolve(s.content, dir / "walk-a.wzn");
        const int start = v->StepsDone();
        int compared = start;
        bool back = false;
        gui_harness::WaitUntil(
            [&] {
                wxTheApp->ProcessIdle();
                // Compared again only once it has stepped on.
                const int steps = v->StepsDone();
                if (steps < start + 10 || steps == compared) return false;
                compared = steps;
                back = WithoutSolve(DesignFileBytes(s.doc), dir / "walk-b.wzn") == was;
                return back || steps >= start + 40;
            },
            20);
        return back;
    }

    // A design compared by its content that moves by itself after all
    // (a flowchart started again by Undo): true when it now moves.
    bool TurnsOutMoving(CVexoDoc* doc, CVexoView* v) {
        if (moving_.count(doc)) return true;
        if (!v) return false;
        still_.erase(doc);
        SampleMotion(doc, v);
        return moving_.count(doc) != 0;
    }

    // --- The checks after an action. ---
    // A part still following the pointer is not in its design: nothing of
    // it may look put down. A Flash viewer's player window on the sheet
    // plays its movie as a placed viewer does.
    std::string CheckHeldLooksHeld() {
        for (CVexoDoc* doc : desktop->App().GetDocuments())
            for (CDocumentView* dv : doc->GetViews()) {
                auto* v = dynamic_cast<CVexoView*>(dv);
                if (!v) continue;
                std::vector<CPart*> held;
                if (CPart* part = v->GetHeldNewPart()) held.push_back(part);
                if (CCircuit* holder = v->GetSelection(); holder && !holder->IsSelectionHolder()) {
                    CPartIterator it(holder);
                    while (CPart* p = it.Next()) held.push_back(p);
                }
                for (CPart* part : held) {
                    CCircuit* design = v->GetDesign();
                    auto* viewer = dynamic_cast<CFlashViewer*>(part);
                    PlayerWindow* window = viewer && viewer->GetHostWindow() ? viewer->GetHostWindow()->Window() : nullptr;
                    if (!window || !window->IsVisible()) continue;
                    if (design && design->ContainsPart(part)) continue;
                    return "held: a Flash viewer that still follows the pointer plays its movie on the sheet of \"" +
                           doc->GetTitle() + "\" as if it were put down";
                }
            }
        return "";
    }

    std::string Check(const Action& a, const std::vector<DocState>& before, int gtkBefore) {
        if (gui_harness::GtkComplaints() != gtkBefore) return "gtk: GTK reported criticals or warnings";
        const bool mainGone = !desktop->MainFrame();
        if (!mainGone)
            if (std::string held = CheckHeldLooksHeld(); !held.empty()) return held;
        // A click on a part (pressed and let go where it was, nothing held)
        // takes no part out of the design: it selects, opens, or works a
        // part.
        if (a.args[0] == kClickPart && !mainGone) {
            const std::vector<CVexoDoc*> open = desktop->App().GetDocuments();
            for (const DocState& s : before) {
                if (s.carrying || !s.plainTool || std::find(open.begin(), open.end(), s.doc) == open.end()) continue;
                if (const int lost = s.parts - CountParts(s.doc->GetDesign()); lost > 0)
                    return "lost: a click on a part took " + std::to_string(lost) +
                           " part(s) out of \"" + s.title + "\"";
            }
        }
        const std::vector<CVexoDoc*> now = mainGone ? std::vector<CVexoDoc*>{} : desktop->App().GetDocuments();
        auto isOpen = [&](CVexoDoc* d) { return std::find(now.begin(), now.end(), d) != now.end(); };
        const std::vector<Question>& questions = ui_->questions;
        std::vector<bool> used(questions.size(), false);
        auto questionFor = [&](const DocState& s, int by) -> const Question* {
            // A design saved under a new name takes the question whose Yes
            // chose that file.
            const std::string savedTo = isOpen(s.doc) ? s.doc->GetPathName() : std::string();
            const auto choseIt = [&](const Question& q) {
                return !savedTo.empty() && savedTo != s.path && !q.chosenFiles.empty() && q.chosenFiles.back() == savedTo;
            };
            // The program shows each design it asks about; one of a title
            // that another design shares is told by that.
            const auto showedIt = [&](const Question& q) { return q.shown == s.doc; };
            for (size_t i = 0; i < questions.size(); ++i)
                if (!used[i] && questions[i].style == MessageStyle::YesNoCancel &&
                    questions[i].text.find(s.title) != std::string::npos &&
                    (by == 2 || (by == 0 ? showedIt(questions[i]) : choseIt(questions[i])))) {
                    used[i] = true;
                    return &questions[i];
                }
            return nullptr;
        };
        const long kind = a.args[0];
        int id = kind == kCommand || kind == kMenu ? static_cast<int>(a.args[1]) : 0;
        if (kind == kKey) {
            const KeyRow& k = Keys()[static_cast<size_t>(a.args[1]) % Keys().size()];
            if (k.modifiers == wxMOD_CONTROL && k.code == 'z') id = kCmdUndo;
            if (k.modifiers == wxMOD_CONTROL && k.code == 'y') id = kCmdRedo;
        }
        if (kind >= kAccel && kind < kReachEnd) id = ReachCommand(a);
        bool cancelled = false;
        // Closing: every changed document closed was asked about. Designs
        // may share a title ("Untitled", one file opened twice, two files of
        // one name): each takes the question asked while it was shown (the
        // program shows the design it asks about), if any; then those that
        // closed take the questions first, then those still open that
        // a Yes saved under a new name (Close All asks in turn and stops at
        // a Cancel, the design it stopped at shown), then the design shown
        // (the one Reload asks about), then those still open take what is
        // left.
        std::vector<const DocState*> closingOrder;
        CVexoFrame* shownFrame = mainGone ? nullptr : ActiveFrame();
        const auto shown = [&](const DocState& s) { return shownFrame && FrameOf(s.doc) == shownFrame; };
        const auto renamed = [&](const DocState& s) { return s.doc->GetTitle() != s.title; };
        for (const DocState& s : before)
            if (!isOpen(s.doc)) closingOrder.push_back(&s);
        for (const DocState& s : before)
            if (isOpen(s.doc) && renamed(s)) closingOrder.push_back(&s);
        for (const DocState& s : before)
            if (isOpen(s.doc) && !renamed(s) && shown(s)) closingOrder.push_back(&s);
        for (const DocState& s : before)
            if (isOpen(s.doc) && !renamed(s) && !shown(s)) closingOrder.push_back(&s);
        std::vector<const Question*> asked(closingOrder.size(), nullptr);
        for (const int by : {0, 1, 2})
            for (size_t i = 0; i < closingOrder.size(); ++i)
                if (closingOrder[i]->marked && !asked[i]) asked[i] = questionFor(*closingOrder[i], by);
        // Two designs of one file, both saved by a Yes: the file holds the
        // one saved last.
        const auto savedTo = [&](size_t i) {
            return asked[i]->chosenFiles.empty() ? closingOrder[i]->path : asked[i]->chosenFiles.back();
        };
        const auto savedAgainLater = [&](size_t i) {
            for (size_t j = 0; j < asked.size(); ++j)
                if (j != i && asked[j] && asked[j]->answer == MessageAnswer::Yes && asked[j] > asked[i] &&
                    savedTo(j) == savedTo(i))
                    return true;
            return false;
        };
        for (size_t i = 0; i < closingOrder.size(); ++i) {
            const DocState& s = *closingOrder[i];
            const Question* q = asked[i];
            if (q && q->answer == MessageAnswer::Cancel) cancelled = true;
            if (isOpen(s.doc)) {
                if (q && q->answer == MessageAnswer::Cancel) continue;
                if (q && q->answer == MessageAnswer::Yes && !savedAgainLater(i)) {
                    if (std::string why = SavedAsItWas(s, *q); !why.empty()) return why;
                }
                continue;
            }
            if (!s.marked) continue;
            if (!q) return "closing: \"" + s.title + "\" had unsaved changes and closed without a question";
            if (q->answer == MessageAnswer::Cancel) return "closing: \"" + s.title + "\" closed although Cancel was answered";
            if (q->answer == MessageAnswer::No) {
                if (s.hadFile && ReadBytes(s.path) != s.fileBytes) return "closing: No was answered but \"" + s.path + "\" changed";
                continue;
            }
            if (savedAgainLater(i)) continue;
            if (std::string why = SavedAsItWas(s, *q); !why.empty()) return why;
        }
        for (auto it = moving_.begin(); it != moving_.end();) it = isOpen(*it) ? std::next(it) : moving_.erase(it);
        for (auto it = still_.begin(); it != still_.end();) it = isOpen(*it) ? std::next(it) : still_.erase(it);
        for (auto it = gestureStart_.begin(); it != gestureStart_.end();)
            it = isOpen(it->first) ? std::next(it) : gestureStart_.erase(it);
        if (cancelled && mainGone) return "closing: Cancel was answered but the desktop ended";
        if (mainGone) return {};
        // The edit rule, for each document still open.
        CVexoFrame* activeFrame = ActiveFrame();
        for (const DocState& held : before) {
            if (!isOpen(held.doc)) continue;
            CVexoFrame* f = FrameOf(held.doc);
            CVexoView* v = f ? f->GetDesignView() : nullptr;
            if (Carrying(v)) {
                // A step recorded while the gesture goes on (a Cut while a
                // wire is being drawn, a part put down meanwhile, a change
                // pending from a page that the press beginning a wire
                // records) is an edit of its own: the gesture goes on from
                // the design as that step holds it.
                if (held.doc->GetDesign() != held.design ||
                    (held.design && held.design->commitCount != held.commits))
                    rebase_.insert(held.doc);
                continue;
            }
            // A gesture that ended in this action (a paste or a new part
            // put down, a wire's end, a band) is compared with the design
            // as it was before the gesture began.
            const auto began = gestureStart_.find(held.doc);
            if (held.carrying && began == gestureStart_.end()) continue;
            const DocState& s = held.carrying ? began->second : held;
            // Only the active design runs: whether it moves by itself
            // shows over a few steps.
            uint64_t after = ContentFingerprint(s.doc);
            const bool runningNow = f == activeFrame && !s.doc->GetDesign()->IsPaused();
            if (after != s.fingerprint) still_.erase(s.doc);
            if (runningNow && v && !still_.count(s.doc)) {
                SampleMotion(s.doc, v);
                after = ContentFingerprint(s.doc);
            }
            // A design that starts running in the action (its tab shown,
            // its pause ended) takes up its simulation where it stood: what
            // changes then is its motion, compared as for a moving design.
            // One that stands still as it runs is compared by its content.
            const bool moving = (moving_.count(s.doc) != 0 && (s.moving || runningNow)) ||
                                (runningNow && !s.shownRunning && !still_.count(s.doc));
            const auto print = [&](CVexoDoc* d) { return moving ? CoarseFingerprint(d->GetDesign()) : ContentFingerprint(d); };
            const uint64_t was = moving ? s.coarse : s.fingerprint;
            if (moving) after = CoarseFingerprint(s.doc->GetDesign());
            const bool marked = Marked(s.doc);
            // Undo and Redo take the design back and forth; Reload reads
            // the file again. Neither is an edit of its own.
            // The display toggles change only how the design is shown:
            // they mark nothing and take no undo step.
            static const std::set<int> display = {35009, 35014, 35011, 35010, 35005, 35013,
                                                  37000, 37001, 37003, 36039, 36038, 36003};
            const bool exempt = id == kCmdUndo || id == kCmdRedo || id == 34206 || display.count(id);
            // What only the last solve left (node values, net numbers) is
            // not an edit.
            const auto sameEdits = [&](const std::string& a, const std::string& b) {
                return !moving && (a == b || WithoutSolve(a, dir / "walk-a.wzn") == WithoutSolve(b, dir / "walk-b.wzn"));
            };
            if (after != was && !sameEdits(s.content, DesignFileBytes(s.doc)) && !SettlesBack(s, v, runningNow && !moving)) {
                // How many steps the design stands from the one its file
                // holds: Undo goes one back, Redo and every edit one on.
                int& away = checked_[s.doc].stepsFromSaved;
                if (id == kCmdUndo) away = std::max(0, away - 1);
                if (id == kCmdRedo || !exempt) ++away;
                if (exempt) continue;
                // A command that saves what it changed (Lock saves the
                // design with its lock) leaves no mark: its file holds it.
                const auto inItsFile = [&] {
                    const std::string savedTo = s.doc->GetPathName();
                    return !savedTo.empty() && fs::exists(savedTo) && sameEdits(ReadBytes(savedTo), DesignFileBytes(s.doc));
                };
                // A locked design takes no mark: its file may not be saved
                // over ("This file is locked, and cannot be saved."), and
                // what is done in it (an answer picked) goes with it.
                const bool locked = s.doc->GetDesign()->IsLocked();
                if (!marked && !locked && !inItsFile() && Diagnose(s.content, DesignFileBytes(s.doc)))
                    return "edit: the content of \"" + s.title + "\" changed but its tab shows no \"*\" (" + TabText(f) + ")";
                if (f != activeFrame) continue;
                // A locked design takes no Undo or Redo.
                if (locked) continue;
                const std::string madeBytes = DesignFileBytes(s.doc);
                if (!Enabled(kCmdUndo) && Diagnose(s.content, madeBytes)) return "edit: the content of \"" + s.title + "\" changed but Undo is grey";
                // The document keeps one step back (two snapshots). A
                // gesture that the action ended may record a step of its own
                // before the action's (a text open in the in-place editor is
                // taken as a step as the editor closes, then the Delete that
                // closed it is another): Undo then takes back the action's
                // step only, to the design as the action found it.
                CCircuit* design = s.doc->GetDesign();
                const bool twoSteps =
                    held.carrying && design == held.design && held.design && design->commitCount - held.commits >= 2;
                const DocState& back = twoSteps ? held : s;
                const uint64_t wasBack = moving ? back.coarse : back.fingerprint;
                Main().RouteCommand(kCmdUndo);
                Settle(100);
                // A step is recorded as the edit ends, and the run goes on
                // from there: a part it destroyed afterwards is whole in the
                // step that Undo or Redo brings back, and the run destroys
                // it again.
                const auto sameStep = [&](const std::string& a, const std::string& b) {
                    return sameEdits(a, b) || (runningNow && !moving &&
                                               WithoutSolve(a, dir / "walk-a.wzn", true) == WithoutSolve(b, dir / "walk-b.wzn", true));
                };
                if (print(s.doc) != wasBack && !sameStep(back.content, DesignFileBytes(s.doc)) && !TurnsOutMoving(s.doc, v) &&
                    Diagnose(back.content, DesignFileBytes(s.doc), madeBytes))
                    return "edit: Undo did not bring \"" + s.title + "\" back to what it was";
                if (!Enabled(kCmdRedo)) return "edit: after Undo, Redo is grey in \"" + s.title + "\"";
                Main().RouteCommand(kCmdRedo);
                Settle(100);
                if (print(s.doc) != after && !sameStep(madeBytes, DesignFileBytes(s.doc)) && !TurnsOutMoving(s.doc, v) &&
                    Diagnose(madeBytes, DesignFileBytes(s.doc)))
                    return "edit: Redo did not bring \"" + s.title + "\" to what the action made it";
                continue;
            }
            if (marked == s.marked || exempt) continue;
            // A design that moves by itself is compared by what it is made
            // of, blind to an edit of a part's settings: the mark the action
            // put on tells that it was one, a step from what its file holds.
            if (marked && moving) ++checked_[s.doc].stepsFromSaved;
            if (marked) continue;  // a mark with no change loses nothing
            // The mark went: only a save may take it, and the file then
            // holds the design.
            // (It holds it when the two differ only where no edit is.)
            const std::string path = s.doc->GetPathName();
            const std::string fileNow = path.empty() ? std::string() : ReadBytes(path), designNow = DesignFileBytes(s.doc);
            if (path.empty() || (!sameEdits(fileNow, designNow) &&
                                 !(moving && FileFingerprint(path, true) == CoarseFingerprint(s.doc->GetDesign()))) &&
                Diagnose(fileNow, designNow))
                return "edit: \"" + s.title + "\" lost its \"*\" but its file does not hold it";
        }
        if (std::string why = CheckSpacePage(); !why.empty()) return why;
        if (std::string why = CheckGraphPage(); !why.empty()) return why;
        if (std::string why = CheckNearRelease(); !why.empty()) return why;
        if (std::string why = CheckPropertyBar(); !why.empty()) return why;
        if (std::string why = CheckDesignsAsSaved(); !why.empty()) return why;
        return CheckReopened(before);
    }

    // The display options a design stores, with their boxes on the Space page.
    struct DisplayOption {
        uint32_t flag;
        int spaceBox;
        const char* name;
    };
    static const std::vector<DisplayOption>& DisplayOptions() {
        static const std::vector<DisplayOption> options = {
            {kAnimation, space_page::kAnimation, "animation"},
            {kCurrentArrows, space_page::kCurrentArrows, "current arrows"},
            {kLogicSignals, space_page::kLogicSignals, "logic signals"},
            {kBarVoltmeters, space_page::kBarVoltmeters, "bar voltmeters"},
            {kHandlesShown, space_page::kHandles, "handles"},
            {kForceArrows, space_page::kForceArrows, "force arrows"},
            {kTorqueArrows, space_page::kTorqueArrows, "torque arrows"},
            {kShowValues, space_page::kComponentValues, "component values"},
            {kShowProbes, space_page::kProbes, "probes"},
            {kInformationBubbles, space_page::kInformationBubbles, "information bubbles"},
        };
        return options;
    }

    // A design saved in the action, opened again from a copy of its file as
    // a user opens it, shows the same display options and runs as the
    // design did when it was saved; then it is closed and the design
    // shown before is shown again.
    std::string CheckReopened(const std::vector<DocState>& before) {
        const std::vector<CVexoDoc*> docs = desktop->App().GetDocuments();
        for (const DocState& s : before) {
            if (std::find(docs.begin(), docs.end(), s.doc) == docs.end()) continue;
            const std::string path = s.doc->GetPathName();
            if (path.empty() || !fs::exists(path)) continue;
            const std::string saved = ReadBytes(path);
            if (path == s.path && s.hadFile && saved == s.fileBytes) continue;  // not saved in this action
            CVexoFrame* sourceFrame = FrameOf(s.doc);
            CVexoView* source = sourceFrame ? sourceFrame->GetDesignView() : nullptr;
            CCircuit* d = s.doc->GetDesign();
            if (!d || Marked(s.doc) || Carrying(source)) continue;
            const fs::path copy = dir / "reopened" / fs::path(path).filename();
            fs::create_directories(copy.parent_path());
            std::ofstream(copy, std::ios::binary | std::ios::trunc) << saved;
            CVexoFrame* shownFrame = ActiveFrame();
            CVexoDoc* shown = shownFrame ? shownFrame->GetDocument() : nullptr;
            const size_t asked = ui_->questions.size();
            desktop->App().OpenDocumentFile(copy.string());
            Settle(200);
            CVexoDoc* again = nullptr;
            for (CVexoDoc* doc : desktop->App().GetDocuments())
                if (std::find(docs.begin(), docs.end(), doc) == docs.end() && doc->GetPathName() == copy.string()) again = doc;
            if (!again) continue;  // a file that does not load fails elsewhere
            CVexoFrame* f = FrameOf(again);
            CVexoView* v = f ? f->GetDesignView() : nullptr;
            CCircuit* e = again->GetDesign();
            std::string why;
            for (const DisplayOption& option : DisplayOptions())
                if (why.empty() && e && ((e->GetStoredFlags() ^ d->GetStoredFlags()) & option.flag))
                    why = std::string("reopen: \"") + s.title + "\" has " + option.name + " " +
                          ((d->GetStoredFlags() & option.flag) ? "on" : "off") + ", saved and opened again " +
                          ((e->GetStoredFlags() & option.flag) ? "on" : "off");
            // It runs as the design ran: one with something to simulate,
            // animation on and not paused takes steps.
            const bool work = (d->GetGroup(kGroupComponents) && d->GetGroup(kGroupComponents)->firstChild) ||
                              (d->GetGroup(kGroupFlowObjects) && d->GetGroup(kGroupFlowObjects)->firstChild);
            if (why.empty() && v && e && work && !d->IsPaused() && !d->explosionHold && (d->GetStoredFlags() & kAnimation) &&
                !gui_harness::WaitUntil(
                    [&] {
                        wxTheApp->ProcessIdle();
                        return ActiveView() != v || v->StepsDone() > 0;
                    },
                    20))
                why = "reopen: \"" + s.title + "\" ran when it was saved, but saved and opened again takes no step (paused " +
                      std::to_string(e->IsPaused()) + ")";
            if (why.empty() && Marked(again)) why = "mark: \"" + s.title + "\" saved and opened again shows \"*\"";
            if (!why.empty()) return why;
            // Unmarked, it closes without a question.
            f->Activate();
            Pump(50);
            Main().RouteCommand(kCmdClose);
            Settle(100);
            ui_->questions.resize(asked);
            if (CVexoFrame* back = shown ? FrameOf(shown) : nullptr) {
                back->Activate();
                Settle(100);
            }
        }
        return {};
    }

    // --- A drag let go beside a free end. ---
    // The drag let go beside a free end in this action.
    struct NearRelease {
        CVexoDoc* doc = nullptr;
        CCircuit* design = nullptr;
        CTerminal* source = nullptr;
        CTerminal* target = nullptr;
        int commits = 0;
        bool marked = false;
        wxPoint off;
        std::string status;  // the status bar's text as the drag was let go
        bool drawing = false;  // a line followed the pointer before it was let go
        std::string failure;   // what the outcome broke, empty when it held
    };
    // The free ends on the sheet: terminals of shown parts with nothing
    // joined at their outer end (electric leads, shafts, a flowchart
    // block's entries and exits).
    std::vector<CTerminal*> FreeEnds() {
        std::vector<CTerminal*> ends;
        CVexoFrame* f = ActiveFrame();
        if (!f) return ends;
        wxRect client(wxPoint(0, 0), f->GetDesignCanvas()->wxWindow::GetClientSize());
        client.Deflate(12);
        for (CPart* p : ShownParts(true))
            for (CTerminal* t : static_cast<CComponent*>(p)->Terminals())
                if (t && !t->IsConnected() &&
                    client.Contains(f->GetDesignCanvas()->ScreenToClient(ScreenOf(t->GetFarEnd()))))
                    ends.push_back(t);
        return ends;
    }
    // A drag from a free end, let go 1 to 4 pixels off a free end of the
    // same kind on another net: the two are joined afterwards, or the
    // status bar says why not and nothing is recorded (CheckNearRelease).
    void ReleaseNearAnEnd(long from, long to, long dx, long dy) {
        CVexoView* v = ActiveView();
        CVexoDoc* doc = v ? v->GetDocument() : nullptr;
        CCircuit* d = doc ? doc->GetDesign() : nullptr;
        if (!d || d->IsLocked() || Carrying(v) || v->GetToolMode() != 0) return;
        const std::vector<CTerminal*> ends = FreeEnds();
        if (ends.empty()) return;
        CTerminal* source = ends[static_cast<size_t>(from) % ends.size()];
        const std::vector<CWire*> all = Segments(*d);
        const std::vector<size_t> net = NetsByLinks(all);
        const auto netOf = [&](const CWire* w) {
            const auto at = std::find(all.begin(), all.end(), w);
            return at == all.end() ? SIZE_MAX : net[static_cast<size_t>(at - all.begin())];
        };
        std::vector<CTerminal*> targets;
        for (CTerminal* t : ends)
            if (t->kind == source->kind && netOf(t) != netOf(source) && t->GetFarEnd() != source->GetFarEnd())
                targets.push_back(t);
        if (targets.empty()) return;
        CTerminal* target = targets[static_cast<size_t>(to) % targets.size()];
        const wxPoint off(dx == 0 && dy == 0 ? 1 : static_cast<int>(dx), static_cast<int>(dy));
        const wxPoint a = ScreenOf(source->GetFarEnd()), b = ScreenOf(target->GetFarEnd()) + off;
        // A release no nearer the end aimed at than the end the drag began
        // at (two ends a few pixels apart, the pointer let go between them)
        // aims at neither: the user let go where the drag began.
        const auto squared = [](wxPoint p) { return p.x * p.x + p.y * p.y; };
        if (squared(b - a) <= 4 * squared(off)) return;
        // Both ends as the user sees them: a window over the sheet (the
        // help window, say) takes the press, and the user would not aim
        // at an end it hides.
        wxWindow* canvas = ActiveFrame()->GetDesignCanvas();
        // (The information bubble is no such window: it moves off as the
        // pointer comes.)
        const auto shown = [&](wxPoint p) {
            wxWindow* w = wxFindWindowAtPoint(p);
            return w == canvas || (w && w == CBubble::Instance().Window());
        };
        if (!shown(a) || !shown(b)) return;
        // A change still pending from the page (a box ticked) is recorded
        // by the press as a step of its own, before the gesture's.
        const int pending = d->pendingChange && !(d->GetFlags() & kEditSuspends) ? 1 : 0;
        near_ = NearRelease{doc, d, source, target, d->commitCount + pending, Marked(doc), off, {}, false, {}};
        sim.MouseMove(a);
        Pump(60);
        sim.MouseDown();
        Pump(60);
        MoveInSteps(a, b);
        near_.drawing = Ctx().wireDraw.wire != nullptr;
        ui_->statusTexts.clear();
        sim.MouseUp();
        // What the program wrote on the status bar as the release was taken
        // (an information bubble over the end may take the bar soon after),
        // or the two joined; a busy machine is given time.
        const auto joined = [&] {
            const std::vector<CWire*> now = Segments(*d);
            const std::vector<size_t> nets = NetsByLinks(now);
            const auto i = std::find(now.begin(), now.end(), source), j = std::find(now.begin(), now.end(), target);
            return i == now.end() || j == now.end() || nets[static_cast<size_t>(i - now.begin())] == nets[static_cast<size_t>(j - now.begin())];
        };
        const std::string idle = LoadStringResource(CTipStatus::kIdleStatusId);
        const auto reason = [&] {
            for (auto it = ui_->statusTexts.rbegin(); it != ui_->statusTexts.rend(); ++it)
                if (!it->empty() && *it != idle) return *it;
            return std::string();
        };
        gui_harness::WaitUntil([&] { return !reason().empty() || joined(); }, 10);
        near_.status = reason();
        Settle(150);
        near_.failure = NearReleaseOutcome(near_);
    }
    // The known outcome of the drag let go beside a free end: joined, or
    // refused with the reason shown and nothing recorded. Judged as the
    // action ends (the edit rule's Undo and Redo then bring back other
    // parts), told with the action's other checks.
    std::string NearReleaseOutcome(const NearRelease& n) {
        const std::vector<CWire*> all = Segments(*n.design);
        const auto from = std::find(all.begin(), all.end(), n.source);
        const auto to = std::find(all.begin(), all.end(), n.target);
        if (from == all.end() || to == all.end()) return {};
        const std::vector<size_t> net = NetsByLinks(all);
        const bool joined = net[static_cast<size_t>(from - all.begin())] == net[static_cast<size_t>(to - all.begin())];
        nearOutcomes_.push_back(joined ? "joined" : n.status);
        std::fprintf(stderr, "walk: let go beside a free end: %s\n", joined ? "joined" : ("\"" + n.status + "\"").c_str());
        if (joined) return {};
        static const char* const kinds[] = {"an electric lead", "a shaft", "a linear link's end"};
        const auto at = [](CPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; };
        const std::string what = (n.source->kind >= 0 && n.source->kind < 3 ? kinds[n.source->kind] : "a pin") +
                                 std::string(" of \"") + n.doc->GetTitle() + "\" at " + at(n.source->GetFarEnd()) + ", let go " +
                                 at(CPoint(n.off.x, n.off.y)) + " pixels off the free end at " + at(n.target->GetFarEnd()) +
                                 " of another net,";
        if (n.status.empty())
            return "gesture: " + what + " neither joined it nor said why in the status bar (" +
                   std::to_string(n.design->commitCount - n.commits) + " steps recorded, " +
                   (n.drawing ? "a line followed the pointer" : "no line followed the pointer") +
                   (Carrying(ActiveView()) ? ", a gesture still going on)" : ")");
        if (n.design->commitCount != n.commits) return "gesture: " + what + " was refused (" + n.status + ") but took an undo step";
        if (Marked(n.doc) != n.marked) return "gesture: " + what + " was refused (" + n.status + ") but changed the mark";
        return {};
    }
    std::string CheckNearRelease() {
        const std::string failure = near_.failure;
        near_ = {};
        return failure;
    }

    // --- The Graph page. ---
    // The graph pane of the design shown, shown first when hidden, and a
    // click on it: the property bar shows the Graph page. With `stale`, the
    // page's X max box is then rewritten (no notification) with a number
    // the graph does not hold: only the test of the walk does that, and
    // the walk must catch it.
    void ShowGraphPage(bool stale) {
        CVexoFrame* f = ActiveFrame();
        CScopeWindow* pane = f ? f->GetGraphPane() : nullptr;
        if (!pane || Carrying(ActiveView())) return;
        if (!pane->IsShown()) {
            // (The command's state is its tick only.)
            Main().RouteCommand(kCmdGraph);
            Settle(100);
        }
        if (!pane->IsShownOnScreen()) return;
        const wxRect r = pane->GetScreenRect();
        sim.MouseMove(r.GetPosition() + r.GetSize() / 2);
        Pump(60);
        sim.MouseClick();
        Settle(150);
        if (!stale || !Bar() || Bar()->TemplateId() != CScopeToolbar::kPropertyPage) return;
        if (auto* box = dynamic_cast<CEditBoxWithSpinner*>(BarControl(GraphBoxes().front().id)))
            box->Edit().WriteText(std::to_string(box->GetValue() * 3 + 7));
    }
    // The number boxes of the Graph page, with the number each shows.
    struct GraphBox {
        int id;
        int trace;  // -1: the page's own
        const char* name;
        CNumber& (*number)(CScopeToolbar&, int);
    };
    static const std::vector<GraphBox>& GraphBoxes() {
        static const std::vector<GraphBox> boxes = {
            {40104, 0, "X max", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).xMaximum; }},
            {40100, 0, "X min", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).xMinimum; }},
            {40105, 0, "Y max", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).yMaximum; }},
            {40101, 0, "Y min", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).yMinimum; }},
            {40110, 1, "X max", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).xMaximum; }},
            {40106, 1, "X min", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).xMinimum; }},
            {40111, 1, "Y max", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).yMaximum; }},
            {40107, 1, "Y min", [](CScopeToolbar& s, int i) -> CNumber& { return s.Trace(i).yMinimum; }},
            {40112, -1, "Number of samples", [](CScopeToolbar& s, int) -> CNumber& { return s.GetSampleCount(); }},
        };
        return boxes;
    }
    // Whether the part is the graph settings of a design's frame.
    bool GraphSettingsShown(CPart* part) {
        for (CVexoFrame* f : Main().Frames())
            if (f->GetGraphPane() && part == &f->GetGraphPane()->Scope().Settings()) return true;
        return false;
    }
    // The Graph page, where it shows, shows the graph of the design shown:
    // its settings are those the design holds, and each box the number
    // they hold (a box being typed into shows what is typed). With no
    // design open it does not show.
    std::string CheckGraphPage() {
        CVexoControlBar* bar = Bar();
        if (!bar || !bar->IsShownOnScreen() || bar->TemplateId() != CScopeToolbar::kPropertyPage) return {};
        CVexoFrame* f = ActiveFrame();
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!f || !d || !f->GetGraphPane()) return "pages: the Graph page shows with no design open";
        CScope& scope = f->GetGraphPane()->Scope();
        CScopeToolbar& settings = scope.Settings();
        const std::string title = "\"" + v->GetDocument()->GetTitle() + "\"";
        if (bar->Part() != &settings) return "pages: the Graph page shows another graph than that of " + title;
        if (scope.GetDesign() != d || &d->GetScopeSettings() != &settings)
            return "pages: the graph of " + title + " shows another design's settings";
        for (const GraphBox& b : GraphBoxes()) {
            auto* box = dynamic_cast<CEditBoxWithSpinner*>(BarControl(b.id));
            if (!box || !box->IsShownOnScreen() || box->Edit().IsEditing() || box->Edit().IsTyping()) continue;
            double held = 0;
            b.number(settings, std::max(b.trace, 0)).GetMantissa(held);
            const double shown = box->GetValue();
            if (std::abs(shown - held) > 0.006 + 1e-3 * std::abs(held))
                return "pages: the Graph page shows " + std::string(b.name) +
                       (b.trace > 0 ? " of the second graph " : " ") + box->Edit().GetText() + " but the graph of " + title +
                       " holds " + std::to_string(held);
        }
        return {};
    }

    // The property bar shows a part of an open design (or one held by a
    // gesture), never one an Undo, a Redo or a close took away.
    std::string CheckPropertyBar() {
        CVexoControlBar* bar = Bar();
        CPart* part = bar && bar->IsShownOnScreen() ? bar->Part() : nullptr;
        if (!part || GraphSettingsShown(part)) return {};
        for (CVexoDoc* doc : desktop->App().GetDocuments()) {
            CCircuit* d = doc->GetDesign();
            if (d && (part == d || d->ContainsPart(part))) return {};
            for (CDocumentView* dv : doc->GetViews())
                if (auto* v = dynamic_cast<CVexoView*>(dv)) {
                    CCircuit* holder = v->GetSelection();
                    if (v->GetHeldNewPart() == part || (holder && (part == holder || holder->ContainsPart(part)))) return {};
                }
        }
        return "pages: the property bar shows a part that is in no open design";
    }

    // The Space page, where it is shown, shows the display options of the
    // design shown, and none when no design is open.
    std::string CheckSpacePage() {
        CSideToolBar* bar = Main().SideToolBar();
        CSpacePane* pane = bar ? bar->Space() : nullptr;
        if (!pane || !pane->IsShownOnScreen() || !pane->Panel()) return {};
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (Carrying(v)) return {};
        for (const DisplayOption& option : DisplayOptions()) {
            const uint32_t flag = option.flag;
            auto* box = dynamic_cast<wxCheckBox*>(FindChildByControlId(pane->Panel(), option.spaceBox));
            if (!box) continue;
            // The page reads the flags as the design shows them: while
            // animation is off, what only animation shows reads as off.
            const bool holds = d && (d->GetFlags() & flag);
            if (box->GetValue() != holds)
                return "pages: the Space page shows \"" + box->GetLabel().utf8_string() + "\" " +
                       (box->GetValue() ? "ticked" : "clear") + " but " +
                       (d ? "\"" + v->GetDocument()->GetTitle() + "\" has it " + (holds ? "on" : "off")
                          : std::string("no design is open"));
        }
        return {};
    }

    static uint64_t BytesPrint(const std::string& bytes) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (char b : bytes) h = (h ^ static_cast<unsigned char>(b)) * 0x100000001b3ull;
        return h ^ bytes.size();
    }
    // The rules that hold each open design against what a save of it
    // writes: its nets, and its "*" against its file. A design is checked
    // again only when those bytes (or its file, or its mark) changed, so a
    // design that stands still costs nothing after its first check.
    std::string CheckDesignsAsSaved() {
        const std::vector<CVexoDoc*> docs = desktop->App().GetDocuments();
        for (auto it = checked_.begin(); it != checked_.end();)
            it = std::find(docs.begin(), docs.end(), it->first) != docs.end() ? std::next(it) : checked_.erase(it);
        for (CVexoDoc* doc : docs) {
            CVexoFrame* f = FrameOf(doc);
            CVexoView* v = f ? f->GetDesignView() : nullptr;
            CCircuit* design = doc->GetDesign();
            if (!design || Carrying(v)) continue;
            const std::string bytes = DesignFileBytes(doc);
            Checked& last = checked_[doc];
            const uint64_t print = BytesPrint(bytes);
            if (last.content != print || !last.nets) {
                last.content = print;
                last.nets = true;
                if (std::string why = CheckNets(*design, bytes, doc->GetTitle(), DocumentFault(doc)); !why.empty()) {
                    Diagnose(bytes, bytes);
                    return why;
                }
            }
            // "*" against the saved bytes, where the file is this design's
            // alone (two designs of one file: the file holds the one saved
            // last): a design that shows "*" differs from its file. (One
            // without "*" that differs is one whose edit went unmarked,
            // which the edit rule finds; or one whose run moved it on.)
            const bool marked = Marked(doc);
            const std::string path = doc->GetPathName();
            if (!marked) last.stepsFromSaved = 0;
            if (!marked || path.empty() || !fs::exists(path)) continue;
            // An edit marks the design whatever it made: edits that by
            // chance bring back what the file holds (a probe put down, then
            // cut) leave "*", as any edit does. Only the step the file holds,
            // reached again by Undo or Redo, is known to need no save.
            if (last.stepsFromSaved > 0) continue;
            if (std::count_if(docs.begin(), docs.end(), [&](CVexoDoc* d) { return d->GetPathName() == path; }) > 1) continue;
            const std::string saved = ReadBytes(path);
            const uint64_t filePrint = BytesPrint(saved);
            if (last.file == filePrint && last.saved == print && last.marked == marked) continue;
            last.file = filePrint;
            last.saved = print;
            last.marked = marked;
            const bool same = saved == bytes || WithoutSolve(saved, dir / "walk-a.wzn", false, true) ==
                                                    WithoutSolve(bytes, dir / "walk-b.wzn", false, true);
            if (same && Diagnose(saved, bytes))
                return "mark: \"" + doc->GetTitle() + "\" shows \"*\" though a save would write what its file holds";
        }
        return {};
    }

    // The document as its file would hold it (for a failure's files).
    static std::string DesignFileBytes(CVexoDoc* doc) {
        std::vector<uint8_t> bytes;
        try {
            CArchive ar(bytes);
            doc->Serialize(ar);
        } catch (...) {
        }
        return std::string(bytes.begin(), bytes.end());
    }
    // Keeps the states of a design beside the walk's record, as files
    // that `vexo FILE` shows as XML; answers true.
    bool Diagnose(const std::string& expected, const std::string& got, const std::string& made = {}) {
        const fs::path folder = fs::path(VEXO_BINARY_DIR) / "tests" / "walk" / ("seed-" + std::to_string(options_.seed));
        fs::create_directories(folder);
        std::ofstream(folder / "expected.wzn", std::ios::binary) << expected;
        std::ofstream(folder / "got.wzn", std::ios::binary) << got;
        // What the action made, where Undo was to take it back.
        if (!made.empty()) std::ofstream(folder / "made.wzn", std::ios::binary) << made;
        // And each as the walk compares it, less what the run left.
        const auto settled = [&](const std::string& bytes, const char* name) {
            const std::string without = WithoutSolve(bytes, folder / "scratch.wzn");
            std::ofstream(folder / name, std::ios::binary) << without;
        };
        settled(expected, "expected-settled.wzn");
        settled(got, "got-settled.wzn");
        if (!made.empty()) settled(made, "made-settled.wzn");
        fs::remove(folder / "scratch.wzn");
        std::fprintf(stderr, "walk: the states are in %s/{expected,got%s}.wzn (as compared: *-settled.wzn)\n", folder.c_str(),
                     made.empty() ? "" : ",made");
        return true;
    }

    // A Yes to "save changes": the file loads as the document was.
    std::string SavedAsItWas(const DocState& s, const Question& q) {
        std::string path = s.path;
        if (!q.chosenFiles.empty()) path = q.chosenFiles.back();
        if (path.empty()) return {};
        if (!fs::exists(path)) {
            // A save that failed keeps the document open; closed, it lost the work.
            return "closing: Yes was answered for \"" + s.title + "\" but nothing was saved to " + path;
        }
        // The file holds what a save of the document wrote before the
        // question (a design that ran meanwhile: what it is made of), or
        // differs from it only where no edit is (a key let go as the run
        // stopped).
        const std::string saved = ReadBytes(path);
        // A gesture not over when the question came (parts held after a
        // refused drop, a line being drawn) is given up before the save, as
        // Escape gives it up: the file holds the design as the gesture
        // found it (one that moves by itself ran on meanwhile: what it is
        // made of).
        if (s.carrying)
            if (const auto start = gestureStart_.find(s.doc); start != gestureStart_.end() && !start->second.carrying &&
                (saved == start->second.content ||
                 (s.moving && FileFingerprint(path, true) == start->second.coarse) ||
                 WithoutSolve(saved, dir / "walk-a.wzn") == WithoutSolve(start->second.content, dir / "walk-b.wzn")))
                return {};
        if (saved != s.content && !(s.moving && FileFingerprint(path, true) == s.coarse) &&
            (s.moving || WithoutSolve(saved, dir / "walk-a.wzn") != WithoutSolve(s.content, dir / "walk-b.wzn")) &&
            Diagnose(s.content, saved))
            return "closing: Yes was answered for \"" + s.title + "\" but " + path + " does not hold the design as it was";
        return {};
    }

    // A design that ran before the action and is still shown unpaused
    // takes steps again.
    std::string CheckRunning(const std::vector<DocState>& before) {
        CVexoView* v = ActiveView();
        CCircuit* d = v ? v->GetDesign() : nullptr;
        if (!d || d->IsPaused() || Carrying(v)) return {};
        // A design with nothing to simulate takes no steps.
        const bool work = (d->GetGroup(kGroupComponents) && d->GetGroup(kGroupComponents)->firstChild) ||
                          (d->GetGroup(kGroupFlowObjects) && d->GetGroup(kGroupFlowObjects)->firstChild);
        if (!work || d->explosionHold) return {};
        // With animation off a design takes no steps: only its timer stays
        // armed, as when it is paused.
        if (!(d->GetStoredFlags() & kAnimation)) return {};
        CVexoDoc* doc = v->GetDocument();
        const bool ran = std::any_of(before.begin(), before.end(), [&](const DocState& s) { return s.doc == doc && s.running; });
        if (!ran) return {};
        const int steps = v->StepsDone();
        if (!gui_harness::WaitUntil(
                [&] {
                    wxTheApp->ProcessIdle();
                    return ActiveView() != v || v->StepsDone() > steps;
                },
                20))
            return "running: \"" + doc->GetTitle() + "\" ran before the action and takes no step after it (" +
                   std::to_string(steps) + " steps, paused " + std::to_string(d->IsPaused()) + ", explosion hold " +
                   std::to_string(d->explosionHold) + ", edit suspended " +
                   std::to_string((d->GetStoredFlags() & kEditSuspends) != 0) + ", step timer " +
                   std::to_string(d->stepTimer) + ", idle request " + std::to_string(d->idleStepRequest) +
                   ", the idle passes' view " + (ViewCtx().activeView == v ? "this" : ViewCtx().activeView ? "another" : "none") +
                   ", drawing context free " + std::to_string(IsDrawingContextFree()) + ")";
        return {};
    }

    WalkResult Walk(const WalkOptions& options) {
        options_ = options;
        known_ = KnownFaults();
        commands_ = Commands();
        startDesigns_ = StartDesigns(options.seed);
        WalkResult result;
        std::ofstream log;
        if (!options.logFile.empty()) {
            fs::create_directories(fs::path(options.logFile).parent_path());
            log.open(options.logFile);
            log << "# seed " << options.seed << "\n";
        }
        std::fprintf(stderr, "walk: seed %u, designs", options.seed);
        for (const std::string& s : startDesigns_) std::fprintf(stderr, " %s", s.c_str());
        std::fprintf(stderr, "\n");
        OpenStartDesigns();
        std::mt19937 rng(options.seed);
        const bool replaying = options.replaying || !options.replay.empty();
        const int total = replaying ? static_cast<int>(options.replay.size()) : options.count;
        for (int n = 0; n < total; ++n) {
            if (!desktop->MainFrame()) {
                Restart();
                if (HasFatalFailure()) return result;
            }
            Action a;
            if (!replaying) {
                a = Generate(rng);
            } else {
                std::optional<Action> parsed = ParseAction(options.replay[static_cast<size_t>(n)]);
                if (!parsed) continue;
                a = *parsed;
            }
            const std::string line = ActionLine(a);
            result.lines.push_back(line);
            result.actions = n + 1;
            std::fprintf(stderr, "walk: %d %s\n", n + 1, line.c_str());
            if (log.is_open()) log << line << std::endl;
            const std::vector<DocState> before = TakeStates();
            for (const DocState& s : before)
                if (rebase_.count(s.doc) && stepStates_.count(s.doc)) gestureStart_[s.doc] = stepStates_[s.doc];
                else if (!s.carrying || rebase_.count(s.doc)) gestureStart_[s.doc] = s;
            rebase_.clear();
            stepStates_.clear();
            HookSteps();
            const int gtk = gui_harness::GtkComplaints();
            ui_->Reseed(a.answers);
            std::string failure;
            try {
                Do(a);
                failure = Check(a, before, gtk);
                if (failure.empty() && desktop->MainFrame()) failure = CheckRunning(before);
            } catch (const std::exception& e) {
                failure = std::string("exception: ") + e.what();
            } catch (...) {
                failure = "exception: unknown";
            }
            if (!failure.empty()) {
                result.failure = failure;
                std::fprintf(stderr, "walk: FAILED after %d actions (seed %u): %s\n", n + 1, options.seed, failure.c_str());
                std::fprintf(stderr, "walk: replay with VEXO_WALK_REPLAY=%s (scripts/walk.sh --shrink shrinks it)\n",
                             options.logFile.c_str());
                if (log.is_open()) log << "# failed: " << failure << std::endl;
                if (options.stopAtFailure) return result;
            }
        }
        return result;
    }

    // The replay file's action lines and its seed (the "# seed N" line).
    static std::vector<std::string> ReadReplay(const std::string& path, unsigned& seed) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("# seed ", 0) == 0) seed = static_cast<unsigned>(std::stoul(line.substr(7)));
            if (line.empty() || line[0] == '#') continue;
            lines.push_back(line);
        }
        return lines;
    }

    using FakeUpdate = gui_desktop::FakeUpdate;

    WalkOptions options_;
    std::set<std::string> known_;
    CommandChoice commands_;
    std::vector<std::string> startDesigns_;
    std::set<CVexoDoc*> moving_;  // designs seen moving by themselves
    std::set<CVexoDoc*> still_;   // designs seen standing still as they ran, since their last change
    std::map<CVexoDoc*, DocState> gestureStart_;  // each design as the action before its gesture found it
    std::set<CVexoDoc*> rebase_;                   // gestures that go on from the step recorded meanwhile
    std::map<CVexoDoc*, DocState> stepStates_;     // each design as the last step it recorded in this action
    struct Checked {
        uint64_t content = 0;  // what a save writes, as its nets were checked
        bool nets = false;
        uint64_t file = 0, saved = 0;  // the file and the design, as "*" was checked against it
        bool marked = false;
        int stepsFromSaved = 0;  // edits, less the Undos, since the design last showed no "*"
    };
    std::map<CVexoDoc*, Checked> checked_;
    CVexoDoc* droppedLink_ = nullptr;  // the design whose document the next check of its nets cuts
    NearRelease near_;
    std::vector<std::string> nearOutcomes_;  // each drag let go beside a free end: "joined", or the reason shown
    CRect lastBand_;                 // the last band drawn (logical)
    int lastTool_ = 0;               // the command of the last toolbar button clicked
    bool changeAndOk_ = false;       // the next modal dialog takes a change and OK
    std::pair<int, bool> lastDialog_;  // the command whose dialog was driven, and whether it took a change
    struct ReachRecord {
        int parts = 0;  // in the active design
        CPoint scroll;  // its view's scroll position
        bool marked = false;
        bool page = false;  // a part's page shown
    };
    std::vector<std::pair<ReachRecord, ReachRecord>> reached_;  // before and after each action of the program's input paths
    CVexoView* lastView_ = nullptr;  // the active view as the action before began
    int lastSteps_ = 0;              // and its steps then
    std::unique_ptr<WalkUi> ui_;
    std::unique_ptr<ServiceScope> scope_;
    ScriptedProcessRunner runner_;
    wxTimer closer_;
    long idleCount_ = 0;
    FontDialogHook savedFont_;
    ColourDialogHook savedColour_;
};

}  // namespace desktop_walk

