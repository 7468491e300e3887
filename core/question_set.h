// The design's question set as the core sees it: the fields the design
// stores in place, and the two things the design asks of the set. The set
// itself, with its table of answer records, numbering and answer files,
// lives with the question parts (CQuestionRange, text/question_range.h);
// that library installs its maker at start-up, as part classes join the
// class registry. With none installed (the core on its own) a design holds
// these fields alone, which store the same bytes and ask nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive.h"

class CCircuit;

class CQuestionSetFields : public CObject {
public:
    // The stored form, written in place by the design: highest number
    // (int), answer file (string), follower flag (WORD).
    void Serialize(CArchive& ar) override;

    // The master of the set renumbers its questions; nothing without one.
    virtual void Renumber() {}
    // A follower links to the question set of the design its answer file
    // names (see CCircuit::ResolveQuestionFile).
    virtual void ResolveAnswerFile(CCircuit* other) { (void)other; }

    CCircuit* GetDesign() const { return design_; }
    void SetDesign(CCircuit* design) { design_ = design; }
    int GetHighestNumber() const { return highestNumber_; }
    void SetHighestNumber(int highest) { highestNumber_ = highest; }
    bool IsFollower() const { return follower_ != 0; }
    void SetFollower(bool on) { follower_ = on ? 1 : 0; }
    const std::string& GetAnswerFile() const { return answerFile_; }
    void SetAnswerFile(std::string path) { answerFile_ = std::move(path); }

protected:
    // The fields a load has read, taken over (the set empties its table
    // first and sizes it to the highest number).
    virtual void TakeLoadedFields(int32_t highest, std::string answerFile, uint16_t follower);

    CCircuit* design_ = nullptr;  // not owned
    int32_t highestNumber_ = 0;
    int follower_ = 0;
    std::string answerFile_;
};

using QuestionSetMaker = std::unique_ptr<CQuestionSetFields> (*)();
void SetQuestionSetMaker(QuestionSetMaker make);
std::unique_ptr<CQuestionSetFields> MakeQuestionSet();
