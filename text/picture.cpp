/*
 * Shows a bitmap on the design, from a file or from the built-in set, and carries out what a click
 * on it asks for. CBitmapDocument turns a reference into a loaded bitmap; CPicture stores the
 * reference, loads it in AfterLoad and takes its size from the result. A release without a drag
 * leads to ClickAction, which may ask for another file to be opened, record an answer, pause the
 * design, close linked documents or ask for a reload. In `buttonState` bit 1 means pressed and bit
 * 0 means lit; clicks, the state methods and the drawing code share it.
 */
#include "text/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/part_geometry.h"
#include "graphics/primitives.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "core/design_services.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "platform/stored_path.h"

#ifndef VEXO_BUILTIN_PICTURES_DIR
#define VEXO_BUILTIN_PICTURES_DIR "resources/builtin-pictures"
#endif

IMPLEMENT_SERIAL(CPicture, CPartCircuit, 1)

namespace {

// Stored forms: the options and the answer record from word 400 on.
constexpr uint16_t kPictureOptionsVersion = 400;
// The button look adds a frame of 4 on each side.
constexpr int kButtonInset = 4;
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kMissingCrossWidth = 3;

// The built-in pictures: their names and the files that hold them.
constexpr struct {
    const char* name;
    const char* file;
} kBuiltIns[] = {
    {"<LOCAL>=ICONS\\LINE:BOTTOM-100", "icons/line-bottom-100.png"},
    {"<LOCAL>=ICONS\\LINE:BOTTOM-LEFT", "icons/line-bottom-left.png"},
    {"<LOCAL>=ICONS\\LINE:BOTTOM-RIGHT", "icons/line-bottom-right.png"},
    {"<LOCAL>=ICONS\\LINE:SIDE", "icons/line-side.png"},
    {"<LOCAL>=ICONS\\LINE:TOP-10", "icons/line-top-10.png"},
    {"<LOCAL>=ICONS\\LINE:TOP-LEFT", "icons/line-top-left.png"},
    {"<LOCAL>=ICONS\\LINE:TOP-RIGHT", "icons/line-top-right.png"},
    {"<LOCAL>=ICONS\\LOGO:AMBRINE", "icons/logo-ambrine.png"},
    {"<LOCAL>=ICONS\\LOGO:CORVANE", "icons/logo-corvane.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:A", "controls-blue/answer-a.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:B", "controls-blue/answer-b.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:C", "controls-blue/answer-c.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:D", "controls-blue/answer-d.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:E", "controls-blue/answer-e.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:BOOKS", "controls-blue/button-books.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:DOWN", "controls-blue/button-down.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:HAND", "controls-blue/button-hand.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:LEFT", "controls-blue/button-left.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:RELOAD", "controls-blue/button-reload.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:RIGHT", "controls-blue/button-right.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:UP", "controls-blue/button-up.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:UP_ONE_LEVEL", "controls-blue/button-up-one-level.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\PAUSE", "controls-blue/pause.png"},
    {"<LOCAL>=CONTROLS\\BLUE\\TICK", "controls-blue/tick.png"},
};

// Changes only a to z, independent of the locale, so the bytes of other UTF-8 characters pass
// through unharmed.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(0, e));
}

// The built-in pictures loaded so far (null: looked for and not found).
std::map<std::string, std::unique_ptr<CBitmap>>& BuiltInCache() {
    static std::map<std::string, std::unique_ptr<CBitmap>> cache;
    return cache;
}

}  // namespace

// --- Built-in pictures ---

int BuiltInPictureCount() { return static_cast<int>(std::size(kBuiltIns)); }

std::string BuiltInPictureName(int index) {
    if (index < 0 || index >= BuiltInPictureCount()) return {};
    return kBuiltIns[index].name;
}

std::string GetBuiltInPicturesDirectory() {
    // An environment variable that is set but empty counts as not set, and the directory built
    // into the program is used.
    if (const char* env = std::getenv("VEXO_BUILTIN_PICTURES"); env && *env) return env;
    return VEXO_BUILTIN_PICTURES_DIR;
}

bool IsBuiltInReference(std::string_view reference) {
    // At least one character must follow the prefix; the bare prefix is not a reference. The
    // comparison is sensitive to case.
    return reference.size() >= kBuiltInPrefix.size() + 1 && reference.substr(0, kBuiltInPrefix.size()) == kBuiltInPrefix;
}

std::string ShownPictureReference(const std::string& reference) {
    if (!IsBuiltInReference(reference)) return reference;
    const size_t slash = reference.find_last_of('\\');
    // The name starts after the last backslash, or right after the prefix when there is none.
    // "<LOCAL>=ICONS\LINE:TOP-LEFT" gives "LINE:TOP-LEFT" and is shown as "Line Top Left (built-in
    // picture)".
    const std::string name = reference.substr(slash == std::string::npos ? kBuiltInPrefix.size() : slash + 1);
    // Words split at ':', '_', '-' and blanks, each capitalised.
    std::string shown;
    bool wordStart = true;
    for (char c : name) {
        if (c == ':' || c == '_' || c == '-' || c == ' ') {
            // A run of separators gives a single blank and a leading one gives none; a blank left
            // by a trailing separator is removed after the loop.
            if (!wordStart) shown += ' ';
            wordStart = true;
            continue;
        }
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        shown += wordStart ? UpperAscii(c) : lower;
        wordStart = false;
    }
    if (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return (shown.empty() ? std::string("Picture") : shown) + " (built-in picture)";
}

const CBitmap* GetBuiltInBitmap(const std::string& reference) {
    if (!IsBuiltInReference(reference)) return nullptr;
    // Resource names are found without regard to case.
    const std::string key = UpperAscii(reference);
    auto& cache = BuiltInCache();
    // A null entry is returned as well, so a picture that could not be read is not looked for on
    // disk again. Callers keep the plain pointer: the cache owns the bitmap, and entries are not
    // removed here.
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
    std::unique_ptr<CBitmap> picture;
    for (const auto& b : kBuiltIns) {
        if (key != b.name) continue;
        auto loaded = std::make_unique<CBitmap>(CBitmap::ReadPng(GetBuiltInPicturesDirectory() + "/" + b.file));
        if (!loaded->IsNull()) picture = std::move(loaded);
        break;
    }
    return (cache[key] = std::move(picture)).get();
}

// --- CBitmapDocument ---

void CBitmapDocument::SetPathName(std::string reference) {
    pathName_ = std::move(reference);
    // The title is made from `pathName_`, because `reference` has already been moved from.
    title_ = UpperAscii(PathFileName(pathName_));
}

CSize CBitmapDocument::GetSize() const {
    if (!loaded_) return CSize(0, 0);
    return builtIn_ ? builtIn_->GetSize() : bitmap_.GetSize();
}

bool CBitmapDocument::OpenFile(const std::string& candidate) {
    const std::string local = FindExistingFile(candidate);
    if (local.empty()) return false;
    // The file is read into local objects and moved into the members only on success, so a
    // candidate that fails leaves the document ready for the next one.
    CBitmap bitmap;
    CBitmapInfoHeader header;
    CPalette palette;
    if (!ReadBitmapFile(local, bitmap, &header, &palette, nullptr)) return false;
    bitmap_ = std::move(bitmap);
    header_ = header;
    palette_ = std::move(palette);
    loaded_ = true;
    loadedFile_ = local;
    return true;
}

bool CBitmapDocument::Load(const std::string& reference, const std::string& designPath) {
    // Everything from the previous picture is dropped first, so after a failed load the document
    // holds only the new reference, which Draw then shows as text.
    loaded_ = false;
    builtIn_ = nullptr;
    bitmap_.DeleteObject();
    palette_.DeleteObject();
    loadedFile_.clear();
    SetPathName(reference);
    // A built-in reference is settled here: when its picture is not found, no file of that name is
    // searched for.
    if (IsBuiltInReference(reference)) {
        builtIn_ = GetBuiltInBitmap(reference);
        loaded_ = builtIn_ != nullptr;
        return loaded_;
    }
    std::string candidate = reference;
    // A reference that begins with '.' is resolved against the design's path and tried first. If
    // it cannot be opened, its absolute form becomes the last candidate.
    if (!reference.empty() && reference[0] == '.') {
        std::string absolute;
        if (MakeAbsolutePath(reference, designPath, &absolute)) {
            if (OpenFile(absolute)) return true;
            candidate = absolute;
        }
    }
    // Next the bare file name is looked for beside the design and then in the pictures folder
    // below it, so a design moved together with its pictures still finds them when the stored
    // folder no longer exists.
    if (!designPath.empty()) {
        std::string name(PathFileName(reference));
        // The length test keeps the subtraction from wrapping round on short names. "pump" becomes
        // "pump.BMP", while "pump.bmp" is kept as it is.
        if (name.size() < 4 || UpperAscii(name.substr(name.size() - 4)) != ".BMP") name += ".BMP";
        const std::string folder(PathFolder(designPath));
        // The separator follows the style of the design's folder. The folder is joined to the name
        // directly, so it must already end in a separator.
        const char sep = !folder.empty() && folder.back() == '/' ? '/' : '\\';
        if (!folder.empty()) {
            if (OpenFile(folder + name)) return true;
            if (OpenFile(folder + LoadStringResource(kIdsPicturesFolder) + sep + name)) return true;
        }
    }
    return OpenFile(candidate);
}

bool CBitmapDocument::Choose(const std::string& reference, const std::string& basePath) {
    // A reference that starts with the built-in prefix, in any case, goes straight to Load without
    // a file dialog.
    if (reference.size() >= kBuiltInPrefix.size() && UpperAscii(reference.substr(0, kBuiltInPrefix.size())) == kBuiltInPrefix)
        return Load(reference, basePath);
    auto choose = GetDesignServiceHooks().chooseFile;
    if (!choose) return false;
    std::string current = reference;
    std::string relative;
    if (!choose(kFileDialogBitmaps, basePath, current, &relative)) return false;
    // The relative path is preferred when the dialog gives one, so that the stored reference does
    // not depend on where the design lies.
    if (!Load(relative.empty() ? current : relative, basePath)) {
        // The user picked this file: say why nothing came of it.
        Ui().MessageBox(LoadStringResource(kIdsPictureUnreadable) + current, MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    const CSize size = GetSize();
    if (size.cx > kMaxChosenPictureSize || size.cy > kMaxChosenPictureSize) {
        Ui().MessageBox(LoadStringResource(kIdsPictureTooLarge), MessageStyle::Ok, MessageAnswer::Ok);
        // Marking the document as not loaded makes GetSize return 0 by 0 and Draw show the
        // reference in place of the bitmap.
        loaded_ = false;
        return false;
    }
    return true;
}

void CBitmapDocument::Draw(const CRect& rect) {
    if (loaded_) {
        // The right and bottom edges lie just outside the rectangle, so the outline ends one pixel
        // before them.
        DrawRectOutline(rect.TopLeft(), CPoint(rect.right - 1, rect.bottom - 1), kWhite, kSolidOutline, 1, kSameColour);
        DrawBitmapWithPalette(builtIn_ ? *builtIn_ : bitmap_, rect, &palette_);
        return;
    }
    DrawTextString(pathName_, rect, rect.right, rect.top, 2, nullptr, 0, kBlack, -1, 0);
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    DrawRectOutline(inner.TopLeft(), inner.BottomRight(), kBlack, kSolidOutline, 1, kSameColour);
}

// --- CPicture ---

CPicture::CPicture() {
    propertyPageId = kPicturePropertyPage;
    // The options carry a pointer back to their picture, so it has to be set again whenever they
    // are read or replaced as a whole.
    options.picture = this;
}

CPicture::~CPicture() = default;

void CPicture::Serialize(CArchive& ar) {
    CPartCircuit::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(GetReference());
        options.Serialize(ar);
        answer.Serialize(ar);
        return;
    }
    std::string reference = ReadStoredPath(ar);
    // Older files hold nothing after the reference, and reading on would take the next part's
    // data; the options and the answer then keep their defaults.
    if (Ctx().fileVersion >= kPictureOptionsVersion) {
        options.Serialize(ar);
        answer.Serialize(ar);
    }
    options.picture = this;
    if (reference.empty()) reference = kMissingPictureName;
    SetReference(std::move(reference));
    // The button state is not stored but follows from the answer: 2 is pressed and not lit, 0 is
    // released.
    buttonState = answer.chosen ? 2 : 0;
}

void CPicture::AfterLoad(CCircuit* design, int pass) {
    CPartCircuit::AfterLoad(design, pass);
    // The bounds are fitted only after a successful load; otherwise the picture keeps the bounds
    // it was stored with.
    if (document_.Load(GetReference(), GetDesignDocumentPath(circuit))) {
        SizeToPicture();
    } else {
        // A missing or damaged picture never stops the load: the picture
        // shows its reference and the load warnings say which it is.
        Ui().AddWarning(fmt::format("{} {}", LoadStringResource(kIdsCannotFindFile), GetReference()));
    }
    if (options.opensOther) UpdateTargetMissing();
}

// A typed answer is not given by clicking a picture, so there is no record to hand out and the
// picture stays out of the question.
CQuestionAnswer* CPicture::GetAnswerRecord() { return answer.kind != CQuestionAnswer::kTyped ? &answer : nullptr; }
int CPicture::GetQuestionAnswer() { return GetAnswerRecord() ? 1 : 0; }

void CPicture::SizeToPicture() {
    if (!document_.IsLoaded()) return;
    const CSize size = document_.GetSize();
    // The button frame takes kButtonInset on both sides: a bitmap of 32 by 32 gives bounds of 40
    // by 40. The top left corner stays in place.
    const int extra = options.buttonLook ? 2 * kButtonInset : 0;
    bounds.right = bounds.left + size.cx + extra;
    bounds.bottom = bounds.top + size.cy + extra;
}

void CPicture::UpdateTargetMissing() {
    // A file that exists but is empty counts as missing too.
    targetMissing = !IsNonEmptyFile(options.otherFile, GetDesignDocumentPath(circuit));
}

bool CPicture::SetFolder(const std::string& folder) {
    // Accepts only a folder that starts with '.' and a separator, so "..\pics" is refused and the
    // reference stays unchanged. With ".\pics" a reference to "C:\a\pump.bmp" becomes
    // ".\pics\pump.bmp".
    if (folder.size() < 2 || folder[0] != '.' || !IsPathSeparator(folder[1])) return false;
    std::string reference = folder;
    if (!IsPathSeparator(reference.back())) reference += '\\';
    reference += PathFileName(GetReference());
    SetReference(std::move(reference));
    return true;
}

bool CPicture::LoadPicture(const std::string& reference) {
    // When nothing was chosen or the picture could not be used, the bounds stay as they are.
    if (!document_.Choose(reference, options.basePath)) return false;
    SizeToPicture();
    return true;
}

// --- Clicks ---

int CPicture::OnMouseUp(CCircuit* design, int x, int y) {
    CDragState& drag = Ctx().drag;
    // A drag sprite means that the part was really moved; that release, or one outside the bounds,
    // goes to the ordinary part handling.
    if (!drag.sprite && bounds.PtInRect(CPoint(x, y))) {
        // A press without a drag: the click is the picture's, not a move.
        drag.dragging = false;
        return ClickAction(design);
    }
    return CPartCircuit::OnMouseUp(design, x, y);
}

int CPicture::ClickAction(CCircuit* circuitArg) {
    CCircuit* design = RealDesign(circuitArg);
    if (!design) return kClickNothing;
    // Opening another file, closing documents and reloading happen only while bit 0 of these flags
    // is clear; answering and pausing work in either case.
    const bool publishing = !(design->GetFlags2() & 1);
    bool requested = false;
    if (options.opensOther && publishing) {
        // The file is looked up again at each click, because it may have appeared or gone since
        // the design was loaded.
        UpdateTargetMissing();
        if (!targetMissing) {
            CDesignOpenRequest request;
            request.path = options.otherFile;
            request.closeThisFile = options.closeThis;
            request.scrollX = options.scrollX;
            request.scrollY = options.scrollY;
            request.picture = this;
            // This points into the picture's own options, so it is valid only as long as the
            // picture exists.
            request.spareWord = &options.spareWord;
            if (auto open = GetDesignServiceHooks().openRequest) open(design, request);
            requested = true;
        }
    }
    const uint32_t flags = DesignFlags(design);
    if (options.pictureAnswer) {
        // An answer is one recorded step of its own: an answer still being
        // typed and any change still waiting are recorded first, then this
        // one, so that Undo takes back the last answer only and Redo brings
        // it back.
        GetTextEditorHost().Close();
        design->CommitPendingChange();
        // The answer picked again changes nothing and records nothing.
        std::vector<std::pair<CPicture*, std::vector<uint8_t>>> before;
        // The stored bytes of all pictures are kept, not just this one's, because an answer also
        // changes the other pictures of the same question.
        CPartIterator all(design);
        while (CPart* p = all.Next())
            if (auto* picture = dynamic_cast<CPicture*>(p)) before.emplace_back(picture, SavePartToBytes(*picture));
        // Each part decides for itself whether the click concerns it. If A was chosen and B of the
        // same question is clicked, A clears its mark and B sets its own.
        CPartIterator it(design);
        while (CPart* p = it.Next()) p->ApplyStyleFrom(this);
        design->Redraw(flags);
        if (std::any_of(before.begin(), before.end(), [](const auto& b) { return SavePartToBytes(*b.first) != b.second; }))
            design->SetModifiedAndSnapshot();
    } else {
        // Without an answer to give, the picture is a simple switch: each click turns it over, and
        // nothing is recorded for Undo.
        answer.chosen = answer.chosen ? 0 : 1;
        buttonState = answer.chosen ? 3 : 0;
        Redraw(flags);
    }
    if (options.pause) design->SetPaused(1);
    if (options.closeAll && publishing)
        if (CQuestionRange* master = design->GetQuestionRange().GetMaster())
            master->CloseLinkedDocuments(requested ? design : nullptr);
    // The result tells the caller what to do after the click; a reload and an open request can be
    // reported together.
    if (options.reload && publishing) return requested ? kClickReloadAndOpen : kClickReload;
    return requested ? kClickOpenRequested : kClickNothing;
}

void CPicture::ApplyStyleFrom(CPart* clicked) {
    auto* other = dynamic_cast<CPicture*>(clicked);
    CQuestionAnswer* mine = GetAnswerRecord();
    CQuestionAnswer* theirs = other ? other->GetAnswerRecord() : nullptr;
    // Pictures without an answer record and those of another question number are left as they are;
    // a click on one question must not clear another.
    if (!mine || !theirs || mine->number != theirs->number) return;
    answer.chosen = clicked == this ? 1 : 0;
    buttonState = answer.chosen ? 3 : 0;
    // Every picture of the question receives the clicked picture's text as the user's answer,
    // including those that are not chosen. Blanks at its end are dropped.
    answer.userAnswer = TrimRight(theirs->correctText);
    Redraw(DesignFlags(circuit));
}

int CPicture::PictureStateDown() {
    if (!options.buttonLook) return 0;
    // Clears the lit bit and keeps the pressed one: 3 becomes 2 and 1 becomes 0. The result is 1
    // only when the state changed; PictureStateUp does the reverse.
    if (buttonState == 3) buttonState = 2;
    else if (buttonState == 1) buttonState = 0;
    else return 0;
    return 1;
}

int CPicture::PictureStateUp() {
    if (!options.buttonLook) return 0;
    if (buttonState == 0) buttonState = 1;
    else if (buttonState == 2) buttonState = 3;
    else return 0;
    return 1;
}

int CPicture::GetToolTip(CPoint, uint32_t, CCircuit*) {
    // Gives the click cursor only for a picture on which one of these actions is set; a link whose
    // file is missing does not count.
    const bool acts = (options.opensOther && !targetMissing) || options.pictureAnswer || options.closeAll ||
                      options.reload || options.spareBool;
    return acts ? kPictureClickCursor : 0;
}

int CPicture::Describe(std::string& text, int, CCircuit*, int, int) {
    // With the button look the text is the answer's; otherwise it is the bubble text from the
    // property page.
    text = options.buttonLook ? answer.correctText : options.bubbleText;
    return 0;
}

bool CPicture::IsEditablePart() { return true; }
bool CPicture::HasInfoAt(int, int) { return true; }
bool CPicture::HasPropertyPage() { return true; }
uint32_t CPicture::GetHitClass() { return 0x10; }

void CPicture::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    if (excluded == this) return;
    CPartCircuit::RedrawInRect(drawFlags, mode, rect, excluded);
}

// --- Drawing ---

void CPicture::DrawButtonFrame() {
    struct Pair {
        COLORREF first, second;
    };
    // Indexed by the two state bits, from released to pressed and lit; each pair gives the two
    // colours passed for the inner rings.
    static constexpr Pair kPairs[] = {{kWhite, kWhite}, {kWhite, kGrey}, {kGrey, kWhite}, {kGrey, kSilver}};
    const int state = buttonState & 3;
    const Pair pair = kPairs[state];
    CRect r = bounds;
    auto outline = [&r](COLORREF a, COLORREF b) {
        DrawRectOutline(r.TopLeft(), CPoint(r.right - 1, r.bottom - 1), a, kSolidOutline, 1, b);
        // Each call shrinks the rectangle, so the next ring is drawn just inside the last.
        r.DeflateRect(1, 1);
    };
    outline(kWhite, kSameColour);
    outline(state != 0 ? kSilver : kWhite, kSameColour);
    outline(pair.first, pair.second);
    outline(pair.first, pair.second);
    // This fifth ring lies at the inset of 4, where the picture begins and is drawn afterwards.
    // When a pressed picture is shifted by one pixel, the ring's left and top edges stay
    // uncovered.
    if (state == 1) outline(kGrey, kGrey);
    else outline(pair.first, pair.second);
}

void CPicture::DrawMissingCross() {
    const CRect& r = bounds;
    DrawLine(r.left + 1, r.top + 1, r.right - 2, r.bottom - 2, kRed, PS_SOLID, kMissingCrossWidth);
    DrawLine(r.left + 1, r.bottom - 2, r.right - 2, r.top + 1, kRed, PS_SOLID, kMissingCrossWidth);
}

void CPicture::Draw(uint32_t drawFlags) {
    CRect r = bounds;
    if (options.buttonLook) {
        if (options.pause) {
            CCircuit* design = RealDesign(circuit);
            const int lit = buttonState & 1;
            // A pause button follows the design rather than its own clicks: the pressed bit is
            // taken from the paused state and the lit bit is kept, so a lit button on a paused
            // design has state 3.
            buttonState = (design && design->IsPaused() ? 2 : 0) | lit;
        }
        DrawButtonFrame();
        r.DeflateRect(kButtonInset, kButtonInset);
        // A pressed button shows its picture one pixel further right and down.
        if (buttonState >= 2) r.OffsetRect(1, 1);
    }
    document_.Draw(r);
    // The cross is drawn after the bitmap so that it lies on top.
    if (options.opensOther && targetMissing) DrawMissingCross();
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

// --- Property page ---

void CPicture::DoPropertyExchange(PropertyExchange& dx) {
    CPartCircuit::DoPropertyExchange(dx);
    dx.ExchangeText(kIdPictureBubble, options.bubbleText);
    // The page works on a local copy, so whatever comes back from the control does not reach the
    // stored reference.
    std::string path = ShownPictureReference(GetReference());
    dx.ExchangeText(kIdPicturePath, path);  // shown only
}

void CPicture::InitPropertyPage(PropertyPageHost* page) {
    if (page) ReplaceOrderButtons(*page);
}

int CPicture::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kIdPicturePath) {
        ui.Enable(false);
        return 1;
    }
    return CPartCircuit::OnUpdatePropertyControl(ui);
}

void CPicture::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    const std::string designPath = GetDesignDocumentPath(circuit);
    const QuestionDialogHooks& dialogs = GetQuestionDialogHooks();
    // A dialog cancelled, or left with OK as it showed, changes nothing and
    // records nothing.
    const std::vector<uint8_t> before = SavePartToBytes(*this);
    switch (controlId) {
        case kIdPictureBrowse:
            options.basePath = designPath;
            // The old area is erased while the bounds still describe it, since loading may change
            // the size.
            Erase();
            LoadPicture(GetReference());
            if (options.opensOther) UpdateTargetMissing();
            break;
        case kIdPictureClicking: {
            options.basePath = designPath;
            const bool hadPause = options.pause;
            // The dialog edits a copy, so the options stay untouched when it is cancelled or when
            // no dialog is installed.
            CPictureOptionsDlg edited = options;
            if (dialogs.runPictureOptionsDlg && dialogs.runPictureOptionsDlg(edited)) {
                options = edited;
                options.picture = this;
                // Pausing needs the button look to show its state. The look is taken away only
                // when pausing was just switched off, so a picture that has it for another reason
                // keeps it.
                if (options.pause) options.buttonLook = true;
                else if (hadPause) options.buttonLook = false;
            }
            Erase();
            SizeToPicture();
            if (options.opensOther) UpdateTargetMissing();
            break;
        }
        case kIdPictureQuestion: {
            CPictureQuestionDlg dlg;
            dlg.answerText = answer.correctText;
            dlg.questionNumber = answer.number;
            dlg.pictureAnswer = options.pictureAnswer;
            dlg.correct = options.correctFlag != 0;
            if (dialogs.runPictureQuestionDlg && dialogs.runPictureQuestionDlg(dlg)) {
                // The look before the change is remembered because the frame alters the size:
                // switching it on adds 8 to the width and height, and switching it off takes them
                // away.
                const bool lookBefore = options.buttonLook;
                options.pictureAnswer = dlg.pictureAnswer;
                options.buttonLook = dlg.pictureAnswer;
                options.questionNumber = dlg.questionNumber;
                options.correctFlag = dlg.correct ? 1 : 0;
                if (options.buttonLook != lookBefore) SizeToPicture();
                // The question number and the correct mark are held in both the options and the
                // answer record, so both must be updated together.
                answer.number = dlg.questionNumber;
                answer.correctText = dlg.answerText;
                // The kind decides whether GetAnswerRecord gives out the record: with the picture
                // answer switched off it becomes kTyped, and clicks no longer count as answers.
                answer.kind = !dlg.pictureAnswer ? CQuestionAnswer::kTyped
                              : dlg.correct      ? CQuestionAnswer::kCorrectPicture
                                                 : CQuestionAnswer::kPicture;
            }
            break;
        }
        case kIdBringToFront:
        case kIdSendToBack:
            // Reordering tells the design of the edit itself.
            ReorderSelectedParts(circuit, controlId == kIdBringToFront ? 16 : 2);
            InvalidateDesignView(circuit);
            return;
        default: CPartCircuit::OnPropertyCommand(page, controlId); return;
    }
    // Comparing the stored bytes finds a real change whichever dialog was used, so only then is
    // the design told of an edit; the view is redrawn in either case.
    if (SavePartToBytes(*this) != before) NotifyDesignEdited(circuit);
    InvalidateDesignView(circuit);
}
