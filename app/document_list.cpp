#include "app/document_list.h"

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
