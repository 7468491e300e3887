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
    // Brings the document's window to the front (its view becomes the
    // active one), so that what is asked about it is asked in its sight.
    virtual void ShowDocument(CVexoDoc* document) { (void)document; }
};

// The installed list, or the empty default.
DocumentList& TheDocumentList();
// Installs a list (null: the default again); answers the previous one.
DocumentList* SetDocumentList(DocumentList* list);

// Before documents close: every one of them with a change not yet saved
// (an open in-place text taken first) is brought to the front and asked
// about in turn; Yes saves it, No leaves its file as it is. False at the
// first Cancel or failed save: the documents after it are not asked, and
// the caller closes nothing.
bool AskToSaveChanges(DocumentList& list, const std::vector<CVexoDoc*>& documents);
// Close All and Quit: every document of the list is asked about first
// (with `ask`) and only then are all of them closed; false, with every
// document still open, when the user kept one (Cancel, a failed save).
bool CloseAllDocuments(DocumentList& list, bool ask = true);
