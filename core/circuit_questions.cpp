// What the design asks of its question set (core/question_set.h); the set
// does the work with the question parts (text/question_range.h).
#include "core/circuit.h"
#include "core/design_services.h"
#include "core/question_set.h"

void CCircuit::UpdateQuestionRange() { questionSet_->Renumber(); }

void CCircuit::ResolveQuestionFile(CCircuit* other) { questionSet_->ResolveAnswerFile(other); }

void CCircuit::ResolveQuestionFilesOfOpenDocuments() {
    auto list = GetDesignServiceHooks().openDesigns;
    if (!list) return;
    for (CCircuit* design : list())
        if (design) design->ResolveQuestionFile(this);
}
