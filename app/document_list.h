// The open documents as the commands that act on all of them see them:
// the application keeps the list and closes a document with its windows.
// Without an application the list is empty.
#pragma once

#include <vector>

class CVexoDoc;

class DocumentList {
public:
    virtual ~DocumentList() = default;
    // The open documents in the order they were opened.
    virtual std::vector<CVexoDoc*> GetDocuments() const { return {}; }
    // Closes the document and its windows without asking; the document is
    // gone afterwards.
    virtual void CloseDocumentNow(CVexoDoc* document) { (void)document; }
};

// The installed list, or the empty default.
DocumentList& TheDocumentList();
// Installs a list (null: the default again); answers the previous one.
DocumentList* SetDocumentList(DocumentList* list);
