// Answer files: a design whose question set follows another design's
// links to that design's question set once the answer file is open.
#include <string>
#include <string_view>

#include "core/circuit.h"
#include "core/design_services.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/question_range.h"

namespace {

void ShowMessage(const std::string& text) { Ui().MessageBox(text, MessageStyle::Ok, MessageAnswer::Ok); }

// A reference that names its own root (a separator first, or a drive).
bool IsRootedReference(std::string_view path) {
    if (path.empty()) return false;
    if (IsPathSeparator(path[0])) return true;
    return path.size() >= 2 && path[1] == ':';
}

// The answer file's full path: a relative reference is taken from the
// folder of the document's own file.
std::string FullAnswerFilePath(const std::string& answerFile, const std::string& documentPath) {
    if (IsRootedReference(answerFile)) return answerFile;
    const std::string dotted = answerFile[0] == '.' ? answerFile : ".\\" + answerFile;
    std::string full;
    if (!MakeAbsolutePath(dotted, documentPath, &full)) return answerFile;
    return full;
}

// Two paths name the same file: letter case and the form of the
// separators aside.
bool SamePath(const std::string& a, const std::string& b) {
    return !a.empty() && TextEqualsIgnoringCase(ToLocalPath(a), ToLocalPath(b));
}

// The design's document is the file of that full path.
bool IsDocumentOf(CCircuit* design, const std::string& fullPath) {
    return design && SamePath(GetDesignDocumentPath(design), fullPath);
}

}  // namespace

void CQuestionRange::ResolveAnswerFile(CCircuit* other) {
    CQuestionRange& range = *this;
    const std::string documentPath = GetDesignDocumentPath(design_);
    if (!range.IsFollower() || range.GetAnswerFile().empty() || documentPath.empty()) {
        if (!other) Renumber();
        return;
    }
    const std::string fullPath = FullAnswerFilePath(range.GetAnswerFile(), documentPath);

    // Already linked to the design of that file.
    CQuestionRange* current = range.GetMaster();
    if (current && current != &range && IsDocumentOf(current->GetDesign(), fullPath)) return;

    if (other) {
        if (!IsDocumentOf(other, fullPath)) return;
        CQuestionRange* master = other->GetQuestionRange().GetMaster();
        if (!master) return;
        if (master->IsFollower()) {
            ShowMessage(LoadStringResource(kIdsAnswerFileInvalid));
            return;
        }
        range.AddLink(master);
        Renumber();
        return;
    }

    auto open = GetDesignServiceHooks().openDocument;
    CCircuit* opened = open ? open(fullPath) : nullptr;
    if (opened) {
        CQuestionRange* master = opened->GetQuestionRange().GetMaster();
        if (!master) return;
        if (master->IsFollower()) {
            ShowMessage(LoadStringResource(kIdsAnswerFileInvalid));
            return;
        }
        range.AddLink(master);
    } else {
        range.RemoveLink(nullptr);
        ShowMessage(LoadStringResource(kIdsAnswerFileNotOpened) + range.GetAnswerFile());
    }
    Renumber();
}
