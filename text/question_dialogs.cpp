/*
 * Runs the state behind the dialogs for text questions, picture questions and picture options,
 * exchanging values with the controls through PropertyExchange. In the text question dialog the
 * remark map holds the data, and the list rows are a copy of it that FillList rebuilds. The
 * enabling table decides whether the list has rows and whether a selection counts, so handlers
 * that change the map refill the rows, pick a row, refresh the enabling and then call
 * ShowSelection, which sets the current key and loads the editor. Edits go back from the editor
 * into the map under that key. The two picture dialogs are simpler: they exchange fields, check
 * number ranges when saving and refresh their controls.
 */
#include "text/question_dialogs.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/archive.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/text_encoding.h"
#include "core/design_services.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_part.h"
#include "platform/stored_path.h"

namespace {

constexpr int kMaxQuestionNumberInDialog = 9999;

void Message(int id) { Ui().MessageBox(LoadStringResource(id), MessageStyle::Ok, MessageAnswer::Ok); }

// The framework's message for a number outside its range.
void RangeMessage(int lo, int hi) {
    Ui().MessageBox(fmt::format("Please enter an integer between {} and {}.", lo, hi), MessageStyle::Ok,
                    MessageAnswer::Ok);
}

// The plain text of a remark block, as the list shows it.
std::string BlockPlainText(const CRTFData& block) {
    // A block without stored bytes answers with its text. Stored bytes are either RTF, reduced to
    // plain text, or Windows-1252 text converted to UTF-8, so the list receives UTF-8 from both.
    if (!block.HasBlock()) return block.GetText();
    if (block.GetFormat() & kRtfFormatRtf) return RtfPlainText(block.GetBlock());
    return Cp1252ToUtf8(block.GetBlock());
}

// A block of RTF made from the text in the format.
std::unique_ptr<CRTFData> RtfBlockFromText(const std::string& utf8, const CharFormat& format) {
    auto block = std::make_unique<CRTFData>();
    // The block carries the text twice, as formatted RTF and as the plain string, and both must
    // come from the same text.
    block->SetBlock(MakeRtfFromText(utf8, RichDefaultsFromCharFormat(format)), kRtfFormatRtf);
    block->SetString(utf8);
    return block;
}

// A block whose bytes are the plain text, marked as RTF the way new remark
// blocks always were (the reader takes bytes that are no RTF as text).
std::unique_ptr<CRTFData> TextBytesBlock(const std::string& utf8) {
    auto block = std::make_unique<CRTFData>();
    // The bytes are stored as Windows-1252 while the string beside them stays UTF-8.
    block->SetBlock(Utf8ToCp1252(utf8), kRtfFormatRtf);
    block->SetString(utf8);
    return block;
}

// Turns the codes for correct, wrong and nothing into the string table's words; other keys pass
// unchanged. ShowSelection recognises these remarks by the same words, so an unmapped code would
// be shown as an "other" answer.
std::string MapKeyWord(const std::string& key) {
    if (key == kCodeCorrect) return LoadStringResource(kIdsCorrectWord);
    if (key == kCodeWrong) return LoadStringResource(kIdsWrongWord);
    if (key == kCodeNothing) return LoadStringResource(kIdsNothingWord);
    return key;
}

// An editor window that keeps its document in memory.
class MemoryEditor : public RichTextEditorWindow {
public:
    bool IsVisible() const override { return visible_; }
    void Show() override { visible_ = true; }
    void Hide() override { visible_ = false; }
    void Invalidate() override {}
    void SetBackgroundColour(uint32_t) override {}
    void SetDefaultFormat(const RichTextDefaults& format) override { defaults_ = format; }
    void SetSelectionFormat(const RichTextDefaults& format) override {
        // The selection is the whole text: every run takes the format.
        defaults_ = format;
        // Going through plain text drops whatever formatting the runs had before.
        doc_ = MakeRichTextFromPlain(RichPlainText(doc_), format);
    }
    void SetTextLimit(int) override {}
    // This editor reports no changes by itself; OnEditorChanged runs only when it is called.
    void SetChangeNotification(bool) override {}
    void LoadRtf(std::string_view rtf) override { doc_ = ReadRtf(rtf); }
    void LoadPlainText(std::string_view utf8) override { doc_ = MakeRichTextFromPlain(utf8, defaults_); }
    std::string SaveRtf() const override { return WriteRtf(doc_); }
    std::string GetPlainText() const override { return RichPlainText(doc_); }
    void SetTextColourAll(uint32_t colour) override { defaults_.colour = colour; }
    void ToggleSelectionEffect(uint32_t) override {}
    bool SelectionHasEffect(uint32_t) const override { return false; }

private:
    bool visible_ = false;
    RichTextDefaults defaults_;
    RichTextDocument doc_;
};

}  // namespace

// The editor a CQuestionDlg gets when it is constructed without one.
std::unique_ptr<RichTextEditorWindow> MakeMemoryRichTextEditor() { return std::make_unique<MemoryEditor>(); }

QuestionDialogHooks& GetQuestionDialogHooks() {
    // One instance for the whole process, created at the first call, so a hook set here is seen by
    // every dialog that asks later.
    static QuestionDialogHooks hooks;
    return hooks;
}

// --- The feedback map ---

void CopyFeedbackMap(const CFeedbackMap& from, CFeedbackMap& to) {
    // Without this test, copying a map onto itself would clear the source before it is read.
    if (&from == &to) return;
    to.clear();
    // Blocks are copied, not shared, and a null block becomes an empty one, so the target holds no
    // null entries. If a code and its word are both in the source, they land on one key and the
    // one visited later stays.
    for (const auto& [key, block] : from)
        to[MapKeyWord(key)] = block ? std::make_unique<CRTFData>(*block) : std::make_unique<CRTFData>();
}

void ClearFeedbackMap(CFeedbackMap& map) { map.clear(); }

// A key counts when it contains one of the three codes anywhere, not only when it equals it. Such
// a remark must stand alone, which OnNew and OnOK enforce through this test.
bool HasAlwaysCode(const CFeedbackMap& map) {
    for (const auto& entry : map) {
        const std::string& k = entry.first;
        if (k.find(kCodeScoreAlways) != std::string::npos || k.find(kCodeUserAlways) != std::string::npos ||
            k.find(kCodeCorrectAlways) != std::string::npos)
            return true;
    }
    return false;
}

std::string SampleRemarkRtf() {
    // Three string-table lines, each ended by a newline. Callers store the result as an RTF block
    // and take the plain string from RtfPlainText.
    return LoadStringResource(kIdsSampleRemarkFirst) + "\n" + LoadStringResource(kIdsSampleRemarkSecond) + "\n" +
           LoadStringResource(kIdsSampleRemarkThird) + "\n";
}

// --- CQuestionDlg ---

CQuestionDlg::CQuestionDlg(std::unique_ptr<RichTextEditorWindow> editor)
    : editor_(editor ? std::move(editor) : MakeMemoryRichTextEditor()) {}

CQuestionDlg::~CQuestionDlg() = default;

bool CQuestionDlg::IsEnabled(int id) const {
    auto it = enabled_.find(id);
    // A control that has no entry yet counts as enabled, which holds for all of them until the
    // first UpdateEnabling.
    return it == enabled_.end() || it->second;
}

bool CQuestionDlg::SelectionValid() const {
    // Checks the row against the map, not against the displayed rows; code that indexes rows_
    // needs its own bound check as well. With the list disabled, no row is valid.
    return selectedRow >= 0 && static_cast<size_t>(selectedRow) < remarks.size() && IsEnabled(kIdRemarkList);
}

// Derives the whole enabling table from mode, selectedRow, answerKind and the size of the map, so
// it must run after a change to any of them and before IsEnabled or SelectionValid is relied on.
void CQuestionDlg::UpdateEnabling() {
    enabled_[kIdCorrectText] = mode == kModeUserEnters;
    enabled_[kIdQuestionNumber] = mode != kModeNormal && mode != kModeScore;
    const bool remarksMode = mode == kModeRemarks;
    for (int id : {kIdRemarkList, kIdNew, kIdRemove}) enabled_[id] = remarksMode;
    const bool row = remarksMode && selectedRow >= 0 && static_cast<size_t>(selectedRow) < remarks.size();
    for (int id : {kIdFont, kIdClearFont, kIdAnswerChoice, kIdRemarkEditor}) enabled_[id] = row;
    // Depends on answerKind, which ShowSelection works out from the key; that is why ShowSelection
    // calls this method again.
    enabled_[kIdOtherAnswer] = row && answerKind == kChoiceOther;
    // White while a remark can be edited, light grey otherwise.
    editor_->SetBackgroundColour(row ? 0xFFFFFFu : 0xF0F0F0u);
}

void CQuestionDlg::FillList() {
    rows_.clear();
    // Outside the remarks mode the list stays empty even if the map holds an entry, and lastRow
    // keeps its earlier value.
    if (!IsEnabled(kIdRemarkList)) return;
    for (const auto& [key, block] : remarks) rows_.push_back({key, block ? BlockPlainText(*block) : std::string()});
    // The index of the last row, or -1 for an empty map; SelectKey falls back to it.
    lastRow = static_cast<int>(rows_.size()) - 1;
}

void CQuestionDlg::ShowSelection() {
    // The map and the rows can differ in size, so the index is checked against both before a row
    // is read.
    const bool valid = SelectionValid() && static_cast<size_t>(selectedRow) < rows_.size();
    if (valid && IsEnabled(kIdOtherAnswer)) otherAnswer = rows_[static_cast<size_t>(selectedRow)].key;
    else otherAnswer.clear();
    if (!valid) {
        editor_->LoadPlainText("");
        return;
    }
    const std::string key = rows_[static_cast<size_t>(selectedRow)].key;
    // From here on, edits, renames and removal act on this key.
    currentKey = key;
    if (auto it = remarks.find(key); it != remarks.end() && it->second) it->second->LoadIntoWindow(*editor_, false);
    static const std::string kChoiceKeys[] = {"A", "B", "C", "D", "E"};
    if (key == LoadStringResource(kIdsCorrectWord)) answerKind = 0;
    else if (key == LoadStringResource(kIdsWrongWord)) answerKind = 1;
    else if (key == LoadStringResource(kIdsNothingWord)) answerKind = 2;
    else {
        auto at = std::find(std::begin(kChoiceKeys), std::end(kChoiceKeys), key);
        // The letters follow the three words: "A" gives 3 and "C", found at index 2, gives 5. A
        // key that is neither word nor letter is an "other" answer.
        answerKind = at != std::end(kChoiceKeys) ? 3 + static_cast<int>(at - std::begin(kChoiceKeys)) : kChoiceOther;
    }
    // answerKind may just have changed, and the "other answer" field is enabled by it; the next
    // line reads the refreshed state.
    UpdateEnabling();
    if (IsEnabled(kIdOtherAnswer)) otherAnswer = key;
}

void CQuestionDlg::SelectKey(const std::string& key) {
    // The last row is chosen when no row has the key. FillList must have run before, since both
    // the rows and lastRow come from it.
    selectedRow = lastRow;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key) selectedRow = static_cast<int>(i);
}

// Updates one row in place without a refill, so selectedRow keeps pointing at it while the user
// types. The rows return to the map's order at the next FillList.
void CQuestionDlg::RewriteSelectedRow(const std::string& key) {
    if (selectedRow < 0 || static_cast<size_t>(selectedRow) >= rows_.size()) return;
    Row& row = rows_[static_cast<size_t>(selectedRow)];
    row.key = key;
    auto it = remarks.find(key);
    row.remark = it != remarks.end() && it->second ? BlockPlainText(*it->second) : std::string();
}

void CQuestionDlg::StoreEditorUnder(const std::string& key) {
    // Creates the entry when the key is new, and gives a null entry a block, before the editor's
    // content is read into it.
    auto& block = remarks[key];
    if (!block) block = std::make_unique<CRTFData>();
    block->ReadFromWindow(*editor_);
}

std::string CQuestionDlg::NextGeneratedKey() {
    // Numbering starts again at 1 only when the map is empty; otherwise it goes on from the last
    // number, even after removals. Two new remarks in an empty map get the numbers 1 and 2.
    answerCounter = remarks.empty() ? 1 : answerCounter + 1;
    return fmt::format("{}{}", LoadStringResource(kIdsSomeAnswer), answerCounter);
}

void CQuestionDlg::Exchange(PropertyExchange& dx) {
    dx.ExchangeInt(kIdQuestionNumber, questionNumber);
    dx.ExchangeText(kIdCorrectText, correctText);
    // The mode travels as one integer under this single id.
    dx.ExchangeInt(kIdModeNormal, mode);
    dx.ExchangeInt(kIdAnswerChoice, answerKind);
}

void CQuestionDlg::OnInitDialog(PropertyExchange& dx) {
    Exchange(dx);
    // Must come before FillList, which adds no rows while the list is disabled.
    UpdateEnabling();
    editor_->SetDefaultFormat(RichDefaultsFromCharFormat(defaultFormat));
    editor_->SetChangeNotification(true);
    FillList();
    ShowSelection();
    // Sent last, because ShowSelection can still change the table.
    for (const auto& [id, on] : enabled_) dx.EnableControl(id, on);
}

void CQuestionDlg::OnModeClicked(int newMode) {
    mode = newMode;
    // Each of these modes is stored as a single remark under its own code, with the matching
    // string as text.
    static constexpr struct {
        int mode;
        const char* code;
        int text;
    } kAlways[] = {{kModeScore, kCodeScoreAlways, kIdsCodeScoreAlways},
                   {kModeShowUser, kCodeUserAlways, kIdsCodeUserAlways},
                   {kModeShowCorrect, kCodeCorrectAlways, kIdsCodeCorrectAlways}};
    for (const auto& a : kAlways) {
        if (a.mode != newMode) continue;
        // The earlier remarks are discarded, since a code of this kind may not share the map with
        // others.
        ClearFeedbackMap(remarks);
        remarks[a.code] = RtfBlockFromText(LoadStringResource(a.text), defaultFormat);
        UpdateEnabling();
        FillList();
        ShowSelection();
        return;
    }
    UpdateEnabling();
    if (newMode == kModeUserEnters) ShowSelection();
    if (newMode == kModeRemarks) {
        // Starts from an empty map: a leftover code would make OnNew refuse, and the emptiness
        // makes the generated key start at 1.
        ClearFeedbackMap(remarks);
        selectedRow = -1;
        currentKey.reset();
        UpdateEnabling();
        OnNew();
    }
}

void CQuestionDlg::OnNew() {
    if (HasAlwaysCode(remarks)) {
        Message(kIdsSpecialCodeAlone);
        return;
    }
    const std::string key = NextGeneratedKey();
    auto block = std::make_unique<CRTFData>();
    const std::string sample = SampleRemarkRtf();
    block->SetBlock(sample, kRtfFormatRtf);
    block->SetString(RtfPlainText(sample));
    remarks[key] = std::move(block);
    // The order matters: SelectKey searches the refilled rows, and ShowSelection needs the
    // enabling for the new selection.
    FillList();
    SelectKey(key);
    UpdateEnabling();
    ShowSelection();
}

void CQuestionDlg::OnRemove() {
    const int previous = selectedRow;
    if (currentKey) remarks.erase(*currentKey);
    FillList();
    currentKey.reset();
    // The index stays, so the row after the removed one moves into the selection. With three rows,
    // removing index 1 keeps 1, removing index 2 selects 0, and removing an only row leaves -1.
    if (previous >= 0 && static_cast<size_t>(previous) < rows_.size()) selectedRow = previous;
    else selectedRow = rows_.empty() ? -1 : 0;
    UpdateEnabling();
    ShowSelection();
}

void CQuestionDlg::OnRowSelected(int row) {
    selectedRow = row;
    UpdateEnabling();
    ShowSelection();
}

// Gives the current remark a new key according to the chosen kind: 0 to 2 are the fixed words, 3
// to 7 the letters, and other values a generated key.
void CQuestionDlg::OnChoiceChanged(int choice) {
    answerKind = choice;
    std::string key;
    std::unique_ptr<CRTFData> remark;
    if (choice >= 0 && choice <= 2) {
        static constexpr int kWords[] = {kIdsCorrectWord, kIdsWrongWord, kIdsNothingWord};
        static constexpr int kRemarks[] = {kIdsCorrectAnswer, kIdsWrongAnswer, kIdsNotAnswered};
        key = LoadStringResource(kWords[choice]);
        remark = TextBytesBlock(LoadStringResource(kRemarks[choice]));
    } else if (choice >= 3 && choice <= 7) {
        // Choice 3 gives "A" and choice 7 gives "E", the reverse of the mapping in ShowSelection.
        key = std::string(1, static_cast<char>('A' + (choice - 3)));
        remark = TextBytesBlock(LoadStringResource(kIdsMultipleChoice));
    } else {
        // Taken while the old entry is still in the map, so the counter goes on instead of
        // restarting at 1.
        key = NextGeneratedKey();
        const std::string sample = SampleRemarkRtf();
        remark = std::make_unique<CRTFData>();
        remark->SetBlock(sample, kRtfFormatRtf);
        remark->SetString(RtfPlainText(sample));
    }
    // What the user typed is kept; the default remark fills an empty editor.
    const bool keepEditor = !editor_->GetPlainText().empty();
    // The old entry goes only when the new key is free; if that key already has a remark, the old
    // entry stays.
    if (currentKey && remarks.find(key) == remarks.end()) remarks.erase(*currentKey);
    if (keepEditor) StoreEditorUnder(key);
    else remarks[key] = std::move(remark);
    currentKey = key;
    FillList();
    SelectKey(key);
    UpdateEnabling();
    ShowSelection();
}

void CQuestionDlg::OnEditorChanged() {
    // Without the focus flag a change is not the user's typing and is not stored.
    if (!editorHasFocus || !SelectionValid()) return;
    // The key is looked for in order: the "other answer" field, the current key, then the selected
    // row. A remark without a key cannot be stored, hence the message below.
    std::string key = otherAnswer;
    if (key.empty() && currentKey) key = *currentKey;
    if (key.empty() && static_cast<size_t>(selectedRow) < rows_.size()) key = rows_[static_cast<size_t>(selectedRow)].key;
    if (key.empty()) {
        Message(kIdsMustHaveCondition);
        return;
    }
    StoreEditorUnder(key);
    RewriteSelectedRow(key);
    editor_->Invalidate();
}

void CQuestionDlg::OnOtherAnswerChanged(std::string_view text) {
    otherAnswer = std::string(text);
    if (!otherAnswerHasFocus || !SelectionValid()) return;
    // An empty name, or one that another remark already has, renames nothing, so typing cannot
    // overwrite a different remark.
    if (otherAnswer.empty() || !currentKey || remarks.count(otherAnswer)) return;
    // Taking the node out and changing its key moves the remark without copying its block.
    auto node = remarks.extract(*currentKey);
    if (node.empty()) return;
    node.key() = otherAnswer;
    remarks.insert(std::move(node));
    StoreEditorUnder(otherAnswer);
    currentKey = otherAnswer;
    RewriteSelectedRow(otherAnswer);
}

void CQuestionDlg::OnFont() {
    auto choose = GetQuestionDialogHooks().chooseFont;
    CharFormat format = defaultFormat;
    // No hook or a cancelled choice leaves the text as it is.
    if (!choose || !choose(format)) return;
    editor_->SetSelectionFormat(RichDefaultsFromCharFormat(format));
    const bool focus = editorHasFocus;
    // OnEditorChanged ignores changes without the focus flag, so it is set for the call and then
    // restored.
    editorHasFocus = true;
    OnEditorChanged();
    editorHasFocus = focus;
}

void CQuestionDlg::OnClearFont() {
    editor_->LoadPlainText("");
    editor_->SetDefaultFormat(RichDefaultsFromCharFormat(defaultFormat));
    // Set so that OnEditorChanged stores the emptied text under the current key.
    editorHasFocus = true;
    OnEditorChanged();
}

bool CQuestionDlg::OnOK(PropertyExchange& dx) {
    // Exchanged through a local, so a refused number does not replace the stored one.
    int number = questionNumber;
    dx.ExchangeInt(kIdQuestionNumber, number);
    // When the user enters the answer the number must be 1 to 9999; in the other modes -1 and 0
    // are accepted too.
    const int lo = IsEnabled(kIdCorrectText) ? 1 : -1;
    if (number < lo || number > kMaxQuestionNumberInDialog) {
        dx.MarkInvalid(kIdQuestionNumber, true);
        RangeMessage(lo, kMaxQuestionNumberInDialog);
        return false;
    }
    questionNumber = number;
    dx.ExchangeText(kIdCorrectText, correctText);
    dx.ExchangeInt(kIdModeNormal, mode);
    dx.ExchangeInt(kIdAnswerChoice, answerKind);
    // A remark with one of these codes must be the only one; when it is, the checks on ordinary
    // remarks are skipped.
    if (HasAlwaysCode(remarks)) {
        if (remarks.size() >= 2) {
            Message(kIdsSpecialCodeAlone);
            return false;
        }
        return true;
    }
    if (mode == kModeRemarks) {
        if (remarks.empty()) {
            Message(kIdsNoRemarks);
            return false;
        }
        // Only advice: the dialog is still accepted without a remark for wrong answers.
        if (remarks.find(LoadStringResource(kIdsWrongWord)) == remarks.end()) Message(kIdsWrongRemarkAdvised);
    }
    return true;
}

// --- CPictureQuestionDlg ---

bool CPictureQuestionDlg::DoDataExchange(PropertyExchange& dx) {
    bool ok = true;
    if (dx.IsSaving()) {
        bool answer = pictureAnswer;
        dx.ExchangeCheck(kIdPictureAnswer, answer);
        int number = questionNumber;
        dx.ExchangeText(kIdAnswerText, answerText);
        dx.ExchangeCheck(kIdCorrect, correct);
        dx.ExchangeInt(kIdQuestionNumber, number);
        // A picture that is an answer needs a question number of at least 1; otherwise 0 will do.
        // So 0 is refused with the box checked and accepted with it clear.
        const int lo = answer ? 1 : 0;
        // This field, the answer text and the correct flag are taken over even when the number is
        // refused.
        pictureAnswer = answer;
        if (number < lo || number > kMaxQuestionNumberInDialog) {
            dx.MarkInvalid(kIdQuestionNumber, true);
            RangeMessage(lo, kMaxQuestionNumberInDialog);
            ok = false;
        } else {
            questionNumber = number;
        }
    } else {
        dx.ExchangeText(kIdAnswerText, answerText);
        dx.ExchangeCheck(kIdPictureAnswer, pictureAnswer);
        dx.ExchangeCheck(kIdCorrect, correct);
        dx.ExchangeInt(kIdQuestionNumber, questionNumber);
    }
    // Runs when loading and when saving, so the question controls follow the check box in both
    // directions.
    OnPictureAnswerClicked(pictureAnswer, dx);
    return ok;
}

void CPictureQuestionDlg::OnPictureAnswerClicked(bool checked, PropertyExchange& dx) {
    pictureAnswer = checked;
    for (int id : {kIdQuestionNumber, kIdAnswerText, kIdCorrect}) dx.EnableControl(id, checked);
}

// --- CPictureOptionsDlg ---

void CPictureOptionsDlg::Serialize(CArchive& ar) {
    // The stored form is two strings, one word of flags and ten 16-bit words. Reading must follow
    // the same order, since an added or moved value shifts everything after it in the archive.
    if (ar.IsStoring()) {
        ar.WriteString(bubbleText);
        ar.WriteString(otherFile);
        // Three flags share one word: opensOther and pause together, without spareBool, give 1 + 4
        // = 5.
        ar << static_cast<uint16_t>((opensOther ? 1 : 0) | (spareBool ? 2 : 0) | (pause ? 4 : 0));
        for (int v : {static_cast<int>(closeThis), static_cast<int>(pictureAnswer), static_cast<int>(reload),
                      static_cast<int>(closeAll), static_cast<int>(buttonLook), scrollX, scrollY, questionNumber,
                      correctFlag, spareWord})
            ar << static_cast<uint16_t>(v);
        return;
    }
    bubbleText = ar.ReadString();
    otherFile = ReadStoredPath(ar);
    uint16_t flags = 0;
    ar >> flags;
    opensOther = flags & 1;
    spareBool = (flags & 2) != 0;
    pause = (flags & 4) != 0;
    // The positions match the writing list above, from closeThis at 0 to spareWord at 9. The words
    // are unsigned, so values come back as 0 to 65535.
    uint16_t w[10];
    for (uint16_t& v : w) ar >> v;
    closeThis = w[0] != 0;
    pictureAnswer = w[1] != 0;
    reload = w[2] != 0;
    closeAll = w[3] != 0;
    buttonLook = w[4] != 0;
    scrollX = w[5];
    scrollY = w[6];
    questionNumber = w[7];
    correctFlag = w[8];
    spareWord = w[9];
}

bool CPictureOptionsDlg::IsEnabled(int id) const {
    auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
}

// Keeps the options consistent: pause rules out reloading, opening and closing all, and reload and
// closeAll exclude each other.
void CPictureOptionsDlg::UpdateControls() {
    enabled_[kIdPause] = true;
    enabled_[kIdOpensOther] = !pause;
    enabled_[kIdReload] = !pause && !closeAll;
    // Must come before closeAll's state is worked out. If both are set, reload is disabled and
    // cleared here, and closeAll then stays enabled.
    if (!enabled_[kIdReload]) reload = false;
    enabled_[kIdCloseAll] = !reload && !pause;
    const bool target = opensOther && !pause;
    for (int id : {kIdOtherFile, kIdBrowse, kIdScrollX, kIdScrollY, kIdCloseThis}) enabled_[id] = target;
}

bool CPictureOptionsDlg::DoDataExchange(PropertyExchange& dx) {
    dx.ExchangeCheck(kIdReload, reload);
    dx.ExchangeCheck(kIdCloseAll, closeAll);
    dx.ExchangeCheck(kIdPause, pause);
    dx.ExchangeCheck(kIdOpensOther, opensOther);
    dx.ExchangeCheck(kIdCloseThis, closeThis);
    dx.ExchangeText(kIdOtherFile, otherFile);
    bool ok = true;
    for (auto [id, field] : {std::pair{kIdScrollX, &scrollX}, std::pair{kIdScrollY, &scrollY}}) {
        // A local copy keeps a value out of range from reaching the field; the check applies only
        // when saving.
        int v = *field;
        dx.ExchangeInt(id, v);
        if (!dx.IsSaving()) continue;
        if (v < 0 || v > kMaxScroll) {
            dx.MarkInvalid(id, true);
            // Both fields are marked when both are wrong, but the message appears once.
            if (ok) RangeMessage(0, kMaxScroll);
            ok = false;
        } else {
            *field = v;
        }
    }
    // Follows the exchange because it depends on the check boxes just read, and it may clear
    // reload.
    UpdateControls();
    for (const auto& [id, on] : enabled_) dx.EnableControl(id, on);
    return ok;
}

void CPictureOptionsDlg::OnBrowse() {
    auto choose = GetDesignServiceHooks().chooseFile;
    if (!choose) return;
    std::string current = otherFile;
    std::string relative;
    // Only an accepted choice changes the field. The relative form is preferred, and the chosen
    // path itself is used when there is none.
    if (choose(kFileDialogDesigns, basePath, current, &relative)) otherFile = relative.empty() ? current : relative;
}
