/*
 * Reads and writes the question set fields that a design stores, and creates the set through an
 * installed maker, or as the plain fields when there is none.
 */
#include "core/question_set.h"

#include "platform/file_paths.h"
#include "platform/stored_path.h"

void CQuestionSetFields::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << highestNumber_;
        ar.WriteString(answerFile_);
        ar << static_cast<uint16_t>(follower_);
    } else {
        int32_t highest = 0;
        uint16_t follower = 0;
        ar >> highest;
        std::string file = ReadStoredPath(ar);
        ar >> follower;
        // Handed over in one virtual call after all reads, so an override gets the complete record
        // and can prepare before taking it.
        TakeLoadedFields(highest, std::move(file), follower);
    }
}

void CQuestionSetFields::TakeLoadedFields(int32_t highest, std::string answerFile, uint16_t follower) {
    highestNumber_ = highest;
    answerFile_ = std::move(answerFile);
    follower_ = follower;
}

namespace {
QuestionSetMaker& Maker() {
    // Being local to the function, it is ready even if a maker is installed during static
    // initialization.
    static QuestionSetMaker make = nullptr;
    return make;
}
}  // namespace

void SetQuestionSetMaker(QuestionSetMaker make) { Maker() = make; }

std::unique_ptr<CQuestionSetFields> MakeQuestionSet() {
    return Maker() ? Maker()() : std::make_unique<CQuestionSetFields>();
}
