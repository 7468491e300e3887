#include "app/document_list.h"

#include <algorithm>

#include "app/vexo_doc.h"
#include "text/rtf/text_editor_host.h"

namespace {
DocumentList g_empty;
DocumentList* g_list = nullptr;
}  // namespace

DocumentList& TheDocumentList() { return g_list ? *g_list : g_empty; }

DocumentList* SetDocumentList(DocumentList* list) {
    DocumentList* previous = g_list;
    g_list = list;
    return previous;
}

bool AskToSaveChanges(DocumentList& list, const std::vector<CVexoDoc*>& documents) {
    // A text still open in the in-place editor is its design's change.
    GetTextEditorHost().Close();
    for (CVexoDoc* doc : documents) {
        if (!doc->HasUnsavedChange()) continue;
        list.ShowDocument(doc);
        if (!doc->SaveModified()) return false;
    }
    return true;
}

bool CloseAllDocuments(DocumentList& list, bool ask) {
    if (ask && !AskToSaveChanges(list, list.GetDocuments())) return false;
    for (CVexoDoc* doc : list.GetDocuments()) {
        // (A document may take another with it as it closes.)
        const std::vector<CVexoDoc*> open = list.GetDocuments();
        if (std::find(open.begin(), open.end(), doc) == open.end()) continue;
        doc->StopScopeTimer();
        list.CloseDocumentNow(doc);
    }
    return true;
}
