/*
 * Supplies the fallback behaviour of the view's dialogs and lets a caller install its own set in
 * their place. Most fallbacks decline by returning false or do nothing, while program generation
 * does its work here. The default font choice stands apart and goes through the question dialog
 * hooks.
 */
#include "shell/view_dialogs.h"

#include "core/circuit.h"
#include "core/profile_settings.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"
#include "text/question_dialogs.h"

namespace {
ViewDialogs g_defaults;
ViewDialogs* g_dialogs = nullptr;
}  // namespace

bool ViewDialogs::ChooseFlowExport(CCircuit&, std::string&, std::string&) { return false; }

bool ViewDialogs::GenerateFlowProgram(CCircuit& design, const std::string& flowchart, std::string& text, int& code) {
    CFlowStart* start = FindFlowStart(&design, flowchart);
    // False means that no start was found; the generator's own result travels in code.
    if (!start) return false;
    code = start->GenerateProgram(text);
    return true;
}

void ViewDialogs::ExportFlowProgram(CVexoDoc&, const std::string&, const std::string&) {}
bool ViewDialogs::SaveSound(CCircuit&, CPart&) { return false; }
bool ViewDialogs::EditUnits(CCircuit&) { return false; }
bool ViewDialogs::ChooseDefaultFont(CCircuit&) { return false; }

bool ChooseDesignDefaultFont(CCircuit& design) {
    auto choose = GetQuestionDialogHooks().chooseFont;
    const CharFormat was = design.GetDefaultFont();
    CharFormat format = was;
    if (!choose || !choose(format)) return false;
    // The process default takes the choice before the design is checked, so false can still follow
    // a chosen font.
    ProcessDefaultFont() = format;
    LoadOrSaveDefaultFont(false);
    // A locked design takes no edit: it keeps the font it was saved with.
    if (design.IsLocked() || format == was) return false;
    design.SetDefaultFont(format);
    return true;
}

ViewDialogs& TheViewDialogs() { return g_dialogs ? *g_dialogs : g_defaults; }

ViewDialogs* SetViewDialogs(ViewDialogs* dialogs) {
    ViewDialogs* previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}
