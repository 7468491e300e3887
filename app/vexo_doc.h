// The document of one design file and its item, which owns the design.
//
// Reading and writing go document -> item -> one archived design
// (CVexoItem::SerializeCircuit), with the file-version word and the
// whole-design switch set for the transfer. Messages and load warnings go
// through the UI service (standard error on the conversion road). Opening
// a file only reads it: its permissions and contents stay as they were.
// The desktop's frames, views and embedding come with the shell.
#pragma once

#include <memory>
#include <string>

class CArchive;
class CCircuit;
class CVexoDoc;

class CVexoItem {
public:
    // With a new, empty design that belongs to the document.
    explicit CVexoItem(CVexoDoc* document);
    ~CVexoItem();
    CVexoItem(const CVexoItem&) = delete;
    CVexoItem& operator=(const CVexoItem&) = delete;

    CCircuit* GetDesign() const { return design_.get(); }
    CVexoDoc* GetDocument() const { return document_; }

    // The whole design in either direction.
    void Serialize(CArchive& ar);
    // Loading reads one design object into `design` (replacing what it
    // held) and, with `full`, runs its after-load; storing writes it. The
    // whole-design switch is on for the transfer, and the file-version word
    // is this build's again afterwards, also when the transfer fails (the
    // exception goes on to the caller). Answers 1.
    int SerializeCircuit(std::unique_ptr<CCircuit>& design, CArchive& ar, bool full);

private:
    CVexoDoc* document_;
    std::unique_ptr<CCircuit> design_;
};

class CVexoDoc {
public:
    CVexoDoc();
    virtual ~CVexoDoc();
    CVexoDoc(const CVexoDoc&) = delete;
    CVexoDoc& operator=(const CVexoDoc&) = delete;

    // A new design with its default state.
    bool OnNewDocument();
    // Reads the file (a symbolic link or a "file:" name through its target).
    // False, with the reason shown, when the file cannot be read or holds no
    // design this program can load; the document is then empty.
    bool OnOpenDocument(const std::string& path);
    // Writes the design to the file through a temporary file in its folder;
    // a read-only file is refused with its message and left alone.
    bool OnSaveDocument(const std::string& path);
    // Saves to the document's path unless the design is locked.
    bool DoFileSave();
    void OnCloseDocument();
    // Deletes the item and with it the design.
    void DeleteContents();
    // Reads the document's file again (losing changes); false, and nothing
    // changed, when the file cannot be read.
    bool Reload();
    // The document's path names a file that can be read.
    bool FileExists() const;
    void Serialize(CArchive& ar);

    // A locked design only takes a clear of the modified flag.
    void SetModifiedFlag(bool modified);
    bool IsModified() const { return modified_; }
    const std::string& GetPathName() const { return pathName_; }
    void SetPathName(std::string path) { pathName_ = std::move(path); }

    CVexoItem* GetItem() const { return item_.get(); }
    // The design through the item; null when there is none.
    CCircuit* GetDesign() const;

    // Copies the part-definition file FOLDERNAME.xml (folder and name
    // joined as they are) into FOLDERNAME_termdefs.txt, with the definition
    // pads of this design's component of each part class put where the
    // file marks them. Each file that cannot be opened is reported and the
    // copy goes on without it. No command of the program calls this.
    void ExportTerminalDefinitions(const std::string& folder, const std::string& name);

private:
    void ShowLoadWarnings(const std::string& path);

    std::unique_ptr<CVexoItem> item_;
    std::string pathName_;
    bool modified_ = false;
};

// The number of documents that exist in the process.
int GetOpenDocumentCount();
// With more than 11 documents open, warns that they use up the computer's
// resources; the document that is opening opens all the same.
void CheckOpenDocumentCount();
constexpr int kMaxQuietDocumentCount = 11;

// String ids of the document's messages.
constexpr int kIdsFailedToOpenFile = 14003;   // "Failed to open file."
constexpr int kIdsManyDocumentsOpen = 35101;  // "When you open a lot of simulations ..."
constexpr int kIdsFileLocked = 36620;    // "This file is locked, and cannot be saved."
constexpr int kIdsFileReadOnly = 61732;  // "Unable to write to %1, it is read-only or opened by someone else."
