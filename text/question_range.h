// Questions of a design: the answer record that every question part
// carries, and the design's question set, which gathers the records by
// question number. Designs can share one set through an answer file: the
// follower's set links to the master's, whose table then holds the records
// of every linked design.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/question_set.h"
#include "platform/archive.h"

class CCircuit;
class CPart;
class CQuestionRange;

// Highest question number in use; also caps the table a file can ask for.
constexpr int kMaxQuestionNumber = 9999;

// Messages of the numbering.
constexpr int kIdsDuplicateQuestion = 36586;
constexpr int kIdsTwoCorrectPictures = 36617;
// Messages of answer files.
constexpr int kIdsAnswerFileNotOpened = 36585;
constexpr int kIdsAnswerFileInvalid = 36603;

// Compares two texts without regard to letter case (the letters of
// Windows-1252, whatever their UTF-8 length).
bool TextEqualsIgnoringCase(std::string_view a, std::string_view b);

// Results of CQuestionRange::Register.
enum QuestionRegisterResult {
    kQuestionRegistered = 0,
    kQuestionOutOfRange = 2,
    kQuestionNumberTaken = 3,
    kQuestionNotListed = 5,
};

// The answer record of a question part, owned by value by the part.
class CQuestionAnswer {
public:
    enum Kind { kTyped = 0, kPicture = 1, kCorrectPicture = 2 };

    CQuestionAnswer() = default;
    // A copy has the fields of the original but belongs to no table.
    CQuestionAnswer(const CQuestionAnswer& other);
    CQuestionAnswer& operator=(const CQuestionAnswer& other);
    ~CQuestionAnswer();

    // Typed answers: the user's answer equals the correct text, ignoring
    // letter case; correct pictures: chosen; other pictures never.
    bool IsCorrect() const;
    bool IsAnswered() const;
    // Leaves the current owner's table; with a set, registers there and
    // answers the set's code (the set becomes the owner on 0).
    int AttachToRange(CQuestionRange* range);

    // The stored form: correct text and user answer as archive strings,
    // then number, chosen and kind as 16-bit words.
    void Serialize(CArchive& ar);

    CQuestionRange* GetOwner() const { return owner_; }

    int number = 0;
    std::string correctText;
    std::string userAnswer;
    int chosen = 0;
    int kind = kTyped;

private:
    void LeaveOwner();
    friend class CQuestionRange;
    CQuestionRange* owner_ = nullptr;  // not owned, not stored
};

// A part that carries an answer record (question boxes, picture answers).
class CQuestionHolder {
public:
    // The record while the part is a question part, else null.
    virtual CQuestionAnswer* GetAnswerRecord() = 0;

protected:
    ~CQuestionHolder() = default;
};
// The record of a part that is a question part now, else null.
CQuestionAnswer* GetPartQuestionAnswer(CPart* part);

// Counts filled by CQuestionRange::Score (the caller zeroes them).
struct CQuestionScore {
    int total = 0;
    int answered = 0;
    int correct = 0;
    int inTable = 0;
};

// The design's question set: its stored fields (core/question_set.h) and
// the table of answer records. The design holds one of its own, made
// through the maker this library installs.
class CQuestionRange : public CQuestionSetFields {
public:
    DECLARE_SERIAL(CQuestionRange)

    CQuestionRange() = default;
    ~CQuestionRange() override;
    CQuestionRange(const CQuestionRange&) = delete;
    CQuestionRange& operator=(const CQuestionRange&) = delete;

    // The master renumbers (UpdateQuestionRange).
    void Renumber() override;
    // Answer files (question_files.cpp): without `other` the file is opened
    // as a document (one already open answers as it is); with `other` only
    // that design is considered, and only when its document is the answer
    // file.
    void ResolveAnswerFile(CCircuit* other) override;

    // 2: no record, or its number outside the table; 5: a record that is
    // never listed (a wrong picture); 0: stored, or already there; 3: the
    // entry holds another record.
    int Register(CQuestionAnswer* answer);
    CQuestionAnswer* GetAnswer(int number) const;
    // Every record leaves the table; the table keeps its length.
    void DetachQuestions();
    CQuestionRange* GetMaster();
    void AddLink(CQuestionRange* other);
    void RemoveLink(CQuestionRange* other);
    void Score(CQuestionScore& score) const;
    // Rebuilds the table from the question parts of its own design and of
    // the designs of its links (run on the master): the highest number met
    // sizes the table, then every record registers. A clash of numbers
    // keeps the record met first and is reported once per numbering; a
    // second correct picture of a number becomes a wrong one, with a
    // message each time.
    void CheckQuestionNumbers();
    // The counts of the results dialog, shown through the dialog hook
    // (and answered).
    CQuestionScore ShowResults();
    // The document of every linked set's design, then of its own design,
    // closes, except the given design's.
    void CloseLinkedDocuments(CCircuit* except);

    size_t GetTableLength() const { return table_.size(); }
    void ResizeTable(int length);
    const std::vector<CQuestionRange*>& GetLinks() const { return links_; }
    void ClearLinks() { links_.clear(); }

protected:
    // Loading empties the table and sizes it to the highest number.
    void TakeLoadedFields(int32_t highest, std::string answerFile, uint16_t follower) override;

private:
    friend class CQuestionAnswer;
    void Forget(CQuestionAnswer* answer);
    // A follower drops its links; each master it leaves, other than
    // `keep`, takes it out of its own list.
    void DropFollowerLinks(CQuestionRange* keep);
    // The designs the numbering walks: its own, then those of its links
    // up to the first link without one.
    std::vector<CCircuit*> NumberedDesigns() const;

    std::vector<CQuestionAnswer*> table_;  // entry n - 1: question n; not owned
    std::vector<CQuestionRange*> links_;   // not owned
};

// The master of the design's question set rebuilds its numbering; nothing
// without a design or a master.
void UpdateQuestionRange(CCircuit* design);
