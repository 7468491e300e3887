// CPicture: a bitmap on the design sheet, from a ".bmp" file named by a
// reference relative to the design, or one of the program's built-in
// pictures ("<LOCAL>=..." references). A picture can also act as a button
// in a published design (reload the design, open another design at a
// scroll position, close the designs that share an answer file, pause the
// simulation), and pictures can be the answers of picture questions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/part.h"
#include "graphics/bitmap.h"
#include "graphics/dib.h"
#include "text/question_dialogs.h"
#include "text/question_range.h"

// String ids.
constexpr int kIdsPicturesFolder = 36578;   // "Pictures"
constexpr int kIdsPictureTooLarge = 36579;
// A chosen file that is no picture the program can read.
constexpr int kIdsPictureUnreadable = 36581;
constexpr int kIdsCannotFindFile = 36630;   // "Cannot find file :"

// The prefix of a built-in picture's reference.
inline constexpr std::string_view kBuiltInPrefix = "<LOCAL>=";
// What an empty stored reference becomes.
inline constexpr const char* kMissingPictureName = ".\\BAD_NO_NAME_ERROR.BMP";
// A picture the user chooses may be at most this wide and high.
constexpr int kMaxChosenPictureSize = 800;

// Controls and commands of the picture's property page (540).
constexpr int kPicturePropertyPage = 540;
enum : int {
    kIdPictureBubble = 45106,
    kIdPicturePath = 45105,
    kIdPictureBrowse = 45109,
    kIdPictureClicking = 45107,
    kIdPictureQuestion = 45108,
};

// What a click on a picture asks of the view.
enum PictureClickAnswer : int {
    kClickNothing = 0,
    kClickOpenRequested = 12,
    kClickReload = 13,
    kClickReloadAndOpen = 14,
};
// The tool-tip answer of a picture that does something when clicked.
constexpr int kPictureClickCursor = 20;

// The 24 built-in pictures, by their whole reference. The image of a name
// that is not among them (or whose file is missing) is not found.
int BuiltInPictureCount();
std::string BuiltInPictureName(int index);
// The folder the built-in pictures' files are in.
std::string GetBuiltInPicturesDirectory();
// The picture of a built-in reference, loaded at most once; null when
// there is none.
const CBitmap* GetBuiltInBitmap(const std::string& reference);
// Whether the reference names a built-in picture: at least 9 characters
// beginning with exactly "<LOCAL>=".
bool IsBuiltInReference(std::string_view reference);
// The reference as a user reads it on the picture's page: a built-in
// picture by its name ("<LOCAL>=CONTROLS\BLUE\ANSWER:A" shows as
// "Answer A (built-in picture)"), a file by its reference as stored.
std::string ShownPictureReference(const std::string& reference);

// The picture a part shows and its file reference.
class CBitmapDocument {
public:
    // Loads the picture of the reference: a built-in one; otherwise for a
    // reference beginning with "." its absolute form against the design;
    // then, when the design's path is known, the reference's file name
    // (with ".BMP" added when it has no such ending) in the design's folder
    // and in its "Pictures" subfolder; then the reference itself. Answers
    // whether a picture loaded. Files are read through the validated
    // bitmap reader: a damaged file is not loaded, whatever it holds.
    bool Load(const std::string& reference, const std::string& designPath);
    // A reference beginning with "<LOCAL>=" in any case goes to Load as
    // it is; otherwise the file dialog for bitmaps chooses a file. A
    // picture larger than 800 by 800 is refused with a message.
    bool Choose(const std::string& reference, const std::string& basePath);
    // The picture, or its reference in an outlined box when none loaded.
    void Draw(const CRect& rect);

    void SetPathName(std::string reference);
    const std::string& GetPathName() const { return pathName_; }
    const std::string& GetTitle() const { return title_; }
    bool IsLoaded() const { return loaded_; }
    CSize GetSize() const;
    // Where the last file read came from (for the load warnings); empty for
    // a built-in picture.
    const std::string& GetLoadedFile() const { return loadedFile_; }

private:
    bool OpenFile(const std::string& candidate);

    CBitmap bitmap_;
    CBitmapInfoHeader header_;
    CPalette palette_;
    bool loaded_ = false;
    const CBitmap* builtIn_ = nullptr;  // from the process-wide cache
    std::string pathName_;
    std::string title_;
    std::string loadedFile_;
};

class CPicture : public CPartCircuit, public CQuestionHolder {
public:
    DECLARE_SERIAL(CPicture)

    CPicture();
    ~CPicture() override;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    int GetToolTip(CPoint point, uint32_t circuitFlags, CCircuit* circuit) override;
    int Describe(std::string& text, int stringId, CCircuit* circuit, int x, int y) override;
    int GetQuestionAnswer() override;
    void ApplyStyleFrom(CPart* clicked) override;
    int PictureStateDown() override;
    int PictureStateUp() override;
    bool IsEditablePart() override;
    bool HasInfoAt(int x, int y) override;
    bool HasPropertyPage() override;
    uint32_t GetHitClass() override;
    void RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) override;
    void Draw(uint32_t drawFlags) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;
    void OnPropertyCommand(PropertyPageHost* page, int controlId) override;
    // The bring-to-front and send-to-back buttons.
    void InitPropertyPage(PropertyPageHost* page) override;

    // --- The picture's own operations. ---
    CQuestionAnswer* GetAnswerRecord() override;
    // A folder beginning with ".\" takes the reference's file name (answer
    // true); any other folder changes nothing.
    bool SetFolder(const std::string& folder);
    // The file dialog (or a built-in reference) and, on success, the size.
    bool LoadPicture(const std::string& reference);
    // What a plain click does (the view's answer code).
    int ClickAction(CCircuit* circuit);
    // Width and height of the picture, 8 more each with the button look.
    void SizeToPicture();
    // Whether the other file of the open option is missing or empty.
    void UpdateTargetMissing();
    void DrawButtonFrame();
    void DrawMissingCross();

    const std::string& GetReference() const { return document_.GetPathName(); }
    void SetReference(std::string reference) { document_.SetPathName(std::move(reference)); }
    CBitmapDocument& GetDocument() { return document_; }

    // --- Fields. ---
    CQuestionAnswer answer;
    int32_t buttonState = 0;  // 0 up, 1 up and lit, 2 down, 3 down and lit
    bool targetMissing = false;
    CPictureOptionsDlg options;

private:
    CBitmapDocument document_;
};
