#include "text/question_range.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/circuit.h"
#include "platform/file_paths.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "core/design_services.h"
#include "text/question_dialogs.h"

IMPLEMENT_SERIAL(CQuestionRange, CObject, 2)

namespace {
// The design's own question set is this one.
const bool kQuestionSetMakerInstalled = [] {
    SetQuestionSetMaker([]() -> std::unique_ptr<CQuestionSetFields> { return std::make_unique<CQuestionRange>(); });
    return true;
}();
}  // namespace

// The design's side of its question set (core/circuit.h): the maker above
// made it.
CQuestionRange& CCircuit::GetQuestionRange() { return static_cast<CQuestionRange&>(GetQuestionSet()); }

namespace {
// Next code point of UTF-8 text; a malformed byte stands for itself so
// that two texts differing there never compare equal by accident.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra <= 0 ? b : (b & (0x3F >> extra));
    bool ok = extra >= 0 && static_cast<size_t>(extra) < s.size() - i;
    for (int k = 1; ok && k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        ok = (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
        ++i;
        return 0x110000u + b;  // outside Unicode: never equal to a real character
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Lower case of the letters a design's texts can hold (Windows-1252).
char32_t FoldCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    switch (c) {
        case 0x160: return 0x161;  // S caron
        case 0x152: return 0x153;  // OE
        case 0x17D: return 0x17E;  // Z caron
        case 0x178: return 0xFF;   // Y diaeresis
        default: return c;
    }
}

}  // namespace

bool TextEqualsIgnoringCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
    return i == a.size() && j == b.size();
}

CQuestionAnswer::CQuestionAnswer(const CQuestionAnswer& other)
    : number(other.number),
      correctText(other.correctText),
      userAnswer(other.userAnswer),
      chosen(other.chosen),
      kind(other.kind) {}

CQuestionAnswer& CQuestionAnswer::operator=(const CQuestionAnswer& other) {
    if (this != &other) {
        // The record keeps its own place in a table; only its fields change.
        number = other.number;
        correctText = other.correctText;
        userAnswer = other.userAnswer;
        chosen = other.chosen;
        kind = other.kind;
    }
    return *this;
}

CQuestionAnswer::~CQuestionAnswer() { LeaveOwner(); }

bool CQuestionAnswer::IsCorrect() const {
    switch (kind) {
        case kTyped: return TextEqualsIgnoringCase(userAnswer, correctText);
        case kCorrectPicture: return chosen != 0;
        default: return false;
    }
}

bool CQuestionAnswer::IsAnswered() const { return !userAnswer.empty() || kind != kTyped; }

void CQuestionAnswer::LeaveOwner() {
    if (owner_) owner_->Forget(this);
    owner_ = nullptr;
}

int CQuestionAnswer::AttachToRange(CQuestionRange* range) {
    LeaveOwner();
    if (!range) return 0;
    int code = range->Register(this);
    if (code == kQuestionRegistered) owner_ = range;
    return code;
}

void CQuestionAnswer::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(correctText);
        ar.WriteString(userAnswer);
        ar << static_cast<uint16_t>(number) << static_cast<uint16_t>(chosen) << static_cast<uint16_t>(kind);
    } else {
        correctText = ar.ReadString();
        userAnswer = ar.ReadString();
        uint16_t n = 0, c = 0, k = 0;
        ar >> n >> c >> k;
        number = n;
        chosen = c;
        kind = k;
    }
}

CQuestionRange::~CQuestionRange() {
    for (CQuestionAnswer* a : table_)
        if (a && a->owner_ == this) a->owner_ = nullptr;
    table_.clear();
    // Every linked set forgets this one: a follower drops its links, a
    // master takes this set out of its list.
    std::vector<CQuestionRange*> links;
    links.swap(links_);
    for (CQuestionRange* other : links) {
        if (!other || other == this) continue;
        if (other->IsFollower())
            other->links_.clear();
        else
            std::erase(other->links_, this);
    }
}

void CQuestionRange::Forget(CQuestionAnswer* answer) {
    for (auto& entry : table_)
        if (entry == answer) entry = nullptr;
}

void CQuestionRange::ResizeTable(int length) {
    length = std::clamp(length, 0, kMaxQuestionNumber);
    for (size_t i = static_cast<size_t>(length); i < table_.size(); ++i)
        if (table_[i] && table_[i]->owner_ == this) table_[i]->owner_ = nullptr;
    table_.resize(static_cast<size_t>(length), nullptr);
}

void CQuestionRange::TakeLoadedFields(int32_t highest, std::string answerFile, uint16_t follower) {
    DetachQuestions();
    CQuestionSetFields::TakeLoadedFields(highest, std::move(answerFile), follower);
    // A file may name any number; the table never grows past the numbers
    // in use (the next numbering sets the real highest).
    table_.clear();
    ResizeTable(highest);
}

int CQuestionRange::Register(CQuestionAnswer* answer) {
    if (!answer || answer->number < 1 || static_cast<size_t>(answer->number) > table_.size())
        return kQuestionOutOfRange;
    if (answer->kind != CQuestionAnswer::kTyped && answer->kind != CQuestionAnswer::kCorrectPicture)
        return kQuestionNotListed;
    CQuestionAnswer*& entry = table_[static_cast<size_t>(answer->number - 1)];
    if (entry == answer) return kQuestionRegistered;
    if (entry) return kQuestionNumberTaken;
    entry = answer;
    return kQuestionRegistered;
}

CQuestionAnswer* CQuestionRange::GetAnswer(int number) const {
    if (number < 1 || static_cast<size_t>(number) > table_.size()) return nullptr;
    return table_[static_cast<size_t>(number - 1)];
}

void CQuestionRange::DetachQuestions() {
    for (auto& entry : table_) {
        if (entry && entry->owner_ == this) entry->owner_ = nullptr;
        entry = nullptr;
    }
    highestNumber_ = 0;
}

CQuestionRange* CQuestionRange::GetMaster() {
    if (!IsFollower()) return this;
    return links_.empty() ? nullptr : links_.front();
}

void CQuestionRange::AddLink(CQuestionRange* other) {
    if (!other || other == this) return;
    if (IsFollower()) {
        // A follower takes its answers from a master: named to another
        // follower, it joins that one's master, so that followers never
        // link to each other (and never without end).
        if (other->IsFollower()) {
            other = other->GetMaster();
            if (!other || other == this || other->IsFollower()) other = nullptr;
        }
        DropFollowerLinks(other);
        if (!other) return;
        other->AddLink(this);
    }
    if (std::find(links_.begin(), links_.end(), other) == links_.end()) links_.push_back(other);
}

void CQuestionRange::RemoveLink(CQuestionRange* other) {
    if (links_.empty()) return;
    if (IsFollower())
        DropFollowerLinks(nullptr);
    else
        std::erase(links_, other);
}

void CQuestionRange::DropFollowerLinks(CQuestionRange* keep) {
    // The masters it leaves forget it too: a master that kept it would
    // still number the questions of its design, also after that design
    // has gone.
    for (CQuestionRange* link : links_)
        if (link && link != keep && link != this) std::erase(link->links_, this);
    links_.clear();
}

void CQuestionRange::Score(CQuestionScore& score) const {
    for (const CQuestionAnswer* a : table_) {
        if (!a) continue;
        ++score.inTable;
        if (a->IsCorrect()) ++score.correct;
        if (a->IsAnswered()) ++score.answered;
    }
    score.total = highestNumber_;
}

// --- Numbering, results and linked documents ---

CQuestionAnswer* GetPartQuestionAnswer(CPart* part) {
    auto* holder = dynamic_cast<CQuestionHolder*>(part);
    return holder ? holder->GetAnswerRecord() : nullptr;
}

std::vector<CCircuit*> CQuestionRange::NumberedDesigns() const {
    std::vector<CCircuit*> designs;
    if (design_) designs.push_back(design_);
    for (CQuestionRange* link : links_) {
        if (!link || !link->design_) break;
        designs.push_back(link->design_);
    }
    return designs;
}

void CQuestionRange::CheckQuestionNumbers() {
    const int before = highestNumber_;
    DetachQuestions();
    const std::vector<CCircuit*> designs = NumberedDesigns();
    auto forEachRecord = [&designs](auto&& visit) {
        for (CCircuit* design : designs) {
            CPartIterator it(design);
            while (CPart* p = it.Next())
                if (CQuestionAnswer* a = GetPartQuestionAnswer(p)) visit(a);
        }
    };
    int highest = 0;
    forEachRecord([&highest](CQuestionAnswer* a) { highest = std::max(highest, a->number); });
    // Numbers beyond those in use never size the table.
    highestNumber_ = std::min(highest, kMaxQuestionNumber);
    if (highestNumber_ != before || table_.size() != static_cast<size_t>(highestNumber_)) ResizeTable(highestNumber_);

    bool clashReported = false;
    forEachRecord([&](CQuestionAnswer* a) {
        if (a->AttachToRange(this) != kQuestionNumberTaken) return;
        CQuestionAnswer* holder = GetAnswer(a->number);
        if (holder && a->kind != CQuestionAnswer::kTyped && holder->kind != CQuestionAnswer::kTyped) {
            a->kind = CQuestionAnswer::kPicture;
            Ui().MessageBox(fmt::format("{}{}", LoadStringResource(kIdsTwoCorrectPictures), a->number), MessageStyle::Ok,
                            MessageAnswer::Ok);
        } else if (!clashReported) {
            clashReported = true;
            Ui().MessageBox(fmt::format("{}{}", LoadStringResource(kIdsDuplicateQuestion), a->number), MessageStyle::Ok,
                            MessageAnswer::Ok);
        }
    });
}

CQuestionScore CQuestionRange::ShowResults() {
    CQuestionScore score;
    Score(score);
    CQuestionResultsDlg dlg;
    dlg.total = score.total;
    dlg.inMemory = score.inTable;
    dlg.answered = score.answered;
    dlg.correct = score.correct;
    dlg.filesOpen = static_cast<int>(links_.size()) + 1;
    if (auto show = GetQuestionDialogHooks().showResults) show(dlg);
    return score;
}

void CQuestionRange::CloseLinkedDocuments(CCircuit* except) {
    auto close = GetDesignServiceHooks().closeDocument;
    if (!close) return;
    // The list is copied: a closing document takes its set out of it.
    std::vector<CCircuit*> designs;
    for (CQuestionRange* link : links_)
        if (link && link->design_) designs.push_back(link->design_);
    if (design_) designs.push_back(design_);
    for (CCircuit* d : designs)
        if (d != except) close(d);
}

void CQuestionRange::Renumber() {
    if (CQuestionRange* master = GetMaster()) master->CheckQuestionNumbers();
}

void UpdateQuestionRange(CCircuit* design) {
    if (design) design->GetQuestionRange().Renumber();
}
