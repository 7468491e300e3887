// What text labels, pictures and the question set ask of the document, the
// view and run control of a design. The desktop installs the entries; an
// entry left empty answers as a headless run does (nothing is shown,
// opened or closed).
#pragma once

#include <string>
#include <vector>

class CCircuit;
class CPicture;

// A picture's request to open another design (the view follows it).
struct CDesignOpenRequest {
    std::string path;          // the other file, relative to the design
    bool closeThisFile = false;
    int scrollX = 0;
    int scrollY = 0;
    CPicture* picture = nullptr;
    int* spareWord = nullptr;  // the picture options' spare word
};

// Kinds of the file-open dialog.
enum FileDialogKind : int { kFileDialogDesigns = 0, kFileDialogBitmaps = 1, kFileDialogMovies = 2 };

struct DesignServiceHooks {
    // The path of the design's document; empty when it has none.
    std::string (*documentPath)(CCircuit* design) = nullptr;
    // The design's document closes its main frame.
    void (*closeDocument)(CCircuit* design) = nullptr;
    // The view of the design is invalidated.
    void (*invalidateView)(CCircuit* design) = nullptr;
    // A picture asks for another design to be opened.
    void (*openRequest)(CCircuit* design, const CDesignOpenRequest& request) = nullptr;
    // The file-open dialog: starts at the current file made absolute
    // against the base path; on OK the current file becomes the full path
    // chosen and, when asked for, its form relative to the base path.
    bool (*chooseFile)(int kind, const std::string& basePath, std::string& current, std::string* relative) = nullptr;
    // The file opened as a design document through the application (a
    // document already open on it answers as it is); the view that was
    // active stays active. The document's design, or null when the file
    // cannot be opened.
    CCircuit* (*openDocument)(const std::string& path) = nullptr;
    // The designs of the open design documents, in the application's order.
    std::vector<CCircuit*> (*openDesigns)() = nullptr;
};
DesignServiceHooks& GetDesignServiceHooks();

// The path of the design's document: the installed answer, else the path
// of the design file being loaded (DesignLoadPathScope), else empty.
std::string GetDesignDocumentPath(CCircuit* design);

// A design path in its full form: one relative to the current folder is
// made absolute (the current folder is only read, never changed).
std::string FullDesignPath(std::string path);

// While a design file is read and its after-load runs, the parts that look
// for files beside it (pictures) take this path as the design's; a path
// relative to the current folder is taken in its full form.
class DesignLoadPathScope {
public:
    explicit DesignLoadPathScope(std::string path);
    ~DesignLoadPathScope();
    DesignLoadPathScope(const DesignLoadPathScope&) = delete;
    DesignLoadPathScope& operator=(const DesignLoadPathScope&) = delete;

private:
    std::string saved_;
};

// The design is told of an edit (its parts stop for editing), then run
// control toggles the edit suspension back with a snapshot: what follows
// every command of a question part's property page.
void NotifyDesignEdited(CCircuit* design);
void InvalidateDesignView(CCircuit* design);
