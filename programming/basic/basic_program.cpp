// The BASIC program of a flowchart. The generator does not interpret the
// flowchart: it follows the wires from the start block, asks every block it
// reaches for its statements, declaration and shared routine, and lays the
// texts out with labels, indents and gotos so that the drawing's control
// flow becomes the program's. Subroutine bodies and routines go to the
// section after the one that calls them; the sections follow the
// declarations and the chip's init line.
#include <algorithm>

#include "core/circuit.h"
#include "core/terminal.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "text/question_range.h"

namespace {

constexpr int kIdsMain = 790;
constexpr int kIdsLabel = 762;
constexpr int kIdsGoto = 798;
constexpr int kIdsErrorInExport = 825;
// The constants above with kIds in their names are loaded as texts; from here to kTooManyVariables
// they are result codes, which IsWarning divides into errors and warnings.
constexpr int kBadSyntax = 824;
constexpr int kMissingSubroutine = 831;
constexpr int kBadSubroutine = 832;
constexpr int kRangeWarning = 2001;
constexpr int kTooManyVariables = 2002;
constexpr int kMostSymbols = 14;
constexpr int kLastSection = 100;
constexpr const char* kIndent = "            ";

bool IsWarning(int code) { return code >= 2001 && code <= 2099; }

// A node can have several entries. A flag other than 0 marks one that code written later may reach
// by a goto; an entry with flag 0 still counts as visited.
struct Visit {
    unsigned node = 0;
    int flag = 0;
};

// One generation's walk over the head's fields and its two working lists.
class ProgramWalk {
public:
    explicit ProgramWalk(CFlowStart& head) : head_(head) {}

    int WriteBlockCode(CFlowObject& b, unsigned node, int flag, int s);
    int WriteSubroutine(const std::string& name, int s);

    // The last error and the last warning any block reported.
    int lastError = 0;
    int lastWarning = 0;
    bool overflow = false;
    std::vector<Visit> visited;

private:
    std::string& Section(int s) {
        // An index past the limit is clamped, so that text still has a place to go, and noted in
        // overflow. That stops the walk's loops, and GenerateProgram then discards the whole text.
        if (s > kLastSection) overflow = true;
        const auto at = static_cast<size_t>(std::clamp(s, 0, kLastSection));
        if (head_.sections.size() <= at) head_.sections.resize(at + 1);
        return head_.sections[at];
    }
    void WriteIndent(int s) {
        // indentPending is 0 right after a label, so the statement stays on the label's line; the
        // skip holds once, and the next line is indented again.
        if (head_.indentPending) Section(s) += kIndent;
        head_.indentPending = 1;
    }
    CFlowStart::Label& NewLabel(unsigned node) {
        const auto at = static_cast<size_t>(std::max(head_.labelCount, 0));
        if (head_.labels.size() <= at + 1) head_.labels.resize(at + 2);
        // The number in the label is its index in the list. GenerateProgram gives index 0 to the
        // start node and sets labelCount to 1, so numbering begins at 1.
        head_.labels[at] = {static_cast<uint16_t>(node), LoadStringResource(kIdsLabel) + std::to_string(at)};
        ++head_.labelCount;
        return head_.labels[at];
    }
    std::vector<size_t> LabelsOf(unsigned node) const {
        std::vector<size_t> found;
        // size() - 1 needs a list that is not empty; GenerateProgram fills it before the walk
        // begins.
        const size_t last = std::min(static_cast<size_t>(std::max(head_.labelCount, 0)), head_.labels.size() - 1);
        for (size_t i = 0; i <= last; ++i)
            if (head_.labels[i].node == node) found.push_back(i);
        return found;
    }
    void WriteLabelText(const std::string& text, int s) {
        Section(s) += text + ":  " + (text.size() > 6 ? " " : "");
        head_.indentPending = 0;
    }
    // A node without a label always gets one. One that has labels is written again only with
    // writeExisting, which is needed where an earlier goto created the label before its place in
    // the text was reached.
    void WriteLabel(unsigned node, bool writeExisting, int s) {
        const std::vector<size_t> found = LabelsOf(node);
        if (found.empty()) {
            WriteLabelText(NewLabel(node).text, s);
            return;
        }
        if (!writeExisting) return;
        for (size_t i : found) WriteLabelText(head_.labels[i].text, s);
    }
    // True when the node had a label already.
    bool WriteGoto(unsigned node, bool create, bool omitGoto, int s) {
        std::string texts;
        const std::vector<size_t> found = LabelsOf(node);
        for (size_t i : found) texts += head_.labels[i].text;
        if (found.empty() && create) texts = NewLabel(node).text;
        // With omitGoto the label alone is added, straight after what the section already holds,
        // so it completes a line that the block's own text began.
        Section(s) += (omitGoto ? std::string() : LoadStringResource(kIdsGoto)) + texts + "\n";
        return !found.empty();
    }
    bool IsVisited(unsigned node) const {
        return std::any_of(visited.begin(), visited.end(), [node](const Visit& v) { return v.node == node; });
    }
    // Kinds 1 and 2 have a bit each in routineFlags and go out at most once in a program; a
    // routine of another kind is not written. The text goes to the section after its caller's.
    void AppendRoutineOnce(const std::string& routine, int kind, int s) {
        const int bit = kind == 1 ? 1 : kind == 2 ? 2 : 0;
        if (!bit || (head_.routineFlags & bit)) return;
        head_.routineFlags |= bit;
        Section(s + 1) += routine;
    }
    // The block's statements, declaration and routine, with the indent
    // first when `indent`.
    int WriteParts(CFlowObject& p, int s, bool indent) {
        // The indent must come before the block's lines. The code answered is the one from
        // GetBasicLines; declaration and routine report none.
        if (indent) WriteIndent(s);
        int code = 0;
        Section(s) += p.GetBasicLines(code, &head_);
        int kind = 0;
        const std::string declaration = p.GetBasicDeclarations(kind, &head_);
        head_.DeclareSymbols(declaration, kind);
        const std::string routine = p.GetBasicRoutine(0, &head_);
        if (!routine.empty()) AppendRoutineOnce(routine, p.GetBasicRoutineKind(), s);
        head_.featureFlags |= p.GetFeatureFlags();
        return code;
    }
    // Errors and warnings are kept apart, so a later warning cannot hide an earlier error.
    void Note(int code) {
        if (code == 0) return;
        if (IsWarning(code)) lastWarning = code;
        else lastError = code;
    }

    CFlowStart& head_;
    // Nodes that a decision jumps to by label. WriteBlockCode looks here to know that a join's
    // existing label still has to be written.
    std::vector<unsigned> decisionExits_;
};

// Writes the blocks entered from `node`, then calls itself for their exits with the block just
// written in the place of `b`. `b` is the block the walk comes from and is skipped. The answer is
// the code of the last block written at this level; codes from deeper levels reach GenerateProgram
// through Note.
int ProgramWalk::WriteBlockCode(CFlowObject& b, unsigned node, int flag, int s) {
    // Recorded before any block is written, so a wire that leads back here finds the node visited
    // and the recursion ends.
    visited.push_back({node, flag});
    std::vector<CFlowObject*> blocks = head_.CollectFlowObjects();
    int onNode = 0;
    for (CFlowObject* p : blocks) {
        bool entry = false;
        if (p != &b && p->FindTerminalOnNode(node, entry)) ++onNode;
    }
    // Blocks other than `b` are counted. When A and C both lead to B, coming from A finds C and B,
    // so the count is 2 and the node needs a label for the second way in.
    const bool join = onNode > 1;
    const bool decisionExit = std::find(decisionExits_.begin(), decisionExits_.end(), node) != decisionExits_.end();
    int result = 0;
    for (CFlowObject* pp : blocks) {
        if (overflow) break;
        CFlowObject& p = *pp;
        bool entry = false;
        // A block that touches the node with something other than its entry leads into the node,
        // and is not what follows.
        if (&p == &b || !p.FindTerminalOnNode(node, entry) || !entry) continue;
        std::vector<std::pair<unsigned, bool>> next;
        p.ListOtherTerminals(node, next);
        p.SetStart(&head_);
        visited.push_back({node, 1});
        const bool decision = p.IsTwoExitBlock();
        const bool fromStart = &b == static_cast<CFlowObject*>(&head_);
        int code = 0;

        // 5. Writing the block.
        if (join && !decision) {
            // If the node is a decision's exit, its label may exist already through that
            // decision's jump and is written here. It may also have been written just before the
            // descent; GenerateProgram removes such a repeat at the end.
            WriteLabel(node, decisionExit, s);
            code = WriteParts(p, s, true);
        } else if (next.empty()) {
            if (IsKindOfClassNamed(&p, "CFlowStop") || IsKindOfClassNamed(&p, "CFlowReturn")) {
                code = WriteParts(p, s, true);
            } else if (decision) {
                WriteLabel(node, false, s);
                code = WriteParts(p, s, false);
                WriteGoto(node, false, true, s);
                Section(s) += kIndent;
                head_.indentPending = 1;
                WriteGoto(node, false, false, s);
            } else {
                // A block with no further exit that is neither a stop nor a return is written as a
                // loop: label, its lines, and a goto back to that label.
                WriteLabel(node, false, s);
                code = WriteParts(p, s, false);
                WriteIndent(s);
                Section(s) += kIndent;
                head_.indentPending = 1;
                WriteGoto(node, false, false, s);
            }
        } else if (next.size() == 1 && decision) {
            WriteLabel(node, !fromStart, s);
            code = WriteParts(p, s, false);
            WriteIndent(s);
            int sides[3] = {0, 0, 0};
            int count = 0;
            p.GetTerminalSidesOnNode(node, sides, count);
            const bool bottomOnNode = std::find(sides, sides + count, 2) != sides + count;
            // Chooses which exit the decision's jump takes. With orientation 1 and side 2 on the
            // node this is false; with orientation 0 and side 2 on the node it is true.
            // Orientation 3 is true in either case.
            const bool caseA = p.orientation == 3 || ((p.orientation == 1) != bottomOnNode);
            const unsigned other = next[0].first;
            if (caseA) {
                // The jump goes back to the node and the flow falls through to the other exit.
                // Should that exit be written already, falling through would miss it, so a goto
                // follows.
                WriteGoto(node, false, true, s);
                for (const Visit& v : std::vector<Visit>(visited))
                    if (v.node == other && v.flag) {
                        WriteIndent(s);
                        WriteGoto(other, false, false, s);
                    }
            } else {
                // The jump leaves for the other exit and the next line returns to the node. A
                // label created here is written at once, because the descent continues with that
                // exit; one that existed is not written a second time.
                const bool existed = WriteGoto(other, true, true, s);
                Section(s) += kIndent;
                head_.indentPending = 1;
                WriteGoto(node, false, false, s);
                if (!existed) WriteLabel(other, true, s);
            }
        } else if (next.size() == 2 && join) {
            WriteLabel(node, !fromStart, s);
            code = WriteParts(p, s, false);
            // WriteParts was called without an indent and leaves indentPending alone, so it is set
            // here for the line that follows.
            head_.indentPending = 1;
        } else {
            code = WriteParts(p, s, true);
        }

        // 6. Post-steps.
        if (IsKindOfClassNamed(&p, "CFlowGoSub")) code = WriteSubroutine(p.GetTargetName(), s);
        Note(code);
        bool seen = false;
        for (const auto& [succ, succEntry] : next)
            for (const Visit& v : std::vector<Visit>(visited)) {
                if (v.node != succ) continue;
                seen = true;
                // The successor's code stands elsewhere in the text, so falling through would run
                // the wrong lines and a goto is written. A decision gets its jumps in the descent
                // below.
                if (v.flag && !decision) {
                    WriteIndent(s);
                    WriteGoto(succ, false, false, s);
                }
            }

        // 7. Descent.
        if (next.size() == 1) {
            if (!IsVisited(next[0].first)) WriteBlockCode(p, next[0].first, next[0].second ? 1 : 0, s);
        } else if (next.size() == 2) {
            // The first exit follows the decision directly and the second is reached by its label.
            // `seen` tells that at least one of them was visited before this block, which changes
            // which jumps are needed.
            const unsigned e0 = next[0].first, e1 = next[1].first;
            for (int k = 0; k < 2; ++k) {
                // Asked again in each round, since the walk down the first exit may have reached
                // the second one.
                const bool visitedExit = IsVisited(k == 0 ? e0 : e1);
                if (!seen) {
                    if (k == 0 && !visitedExit) {
                        // Must come before the descent: if the first branch runs into e1 at a
                        // join, the label that the jump below creates is written there, and the
                        // second round has nothing left to do.
                        decisionExits_.push_back(e1);
                        WriteGoto(e1, true, true, s);
                        // Both exits lie on one wire. The second round will find it visited, so
                        // the label has to be written now.
                        if (e0 == e1) WriteLabel(e1, true, s);
                        WriteBlockCode(p, e0, next[0].second ? 1 : 0, s);
                    } else if (k == 1 && !visitedExit) {
                        decisionExits_.push_back(e1);
                        WriteLabel(e1, true, s);
                        WriteBlockCode(p, e1, next[1].second ? 1 : 0, s);
                    }
                } else if (k == 0 && visitedExit) {
                    // The first exit is written already, so nothing can fall through to it: the
                    // jump takes e1 and the next line is a goto to e0.
                    WriteGoto(e1, true, true, s);
                    WriteIndent(s);
                    WriteGoto(e0, false, false, s);
                } else if (k == 0) {
                    // Here e1 is the exit visited before, so no label is created for it; e0
                    // follows as the fall-through.
                    WriteGoto(e1, false, true, s);
                    WriteBlockCode(p, e0, next[0].second ? 1 : 0, s);
                } else if (!visitedExit) {
                    WriteLabel(e1, true, s);
                    WriteBlockCode(p, e1, next[1].second ? 1 : 0, s);
                }
            }
        }
        result = code;
    }
    return result;
}

// Writes the body of a named subroutine into the section after the caller's and answers its code.
// The name is compared without case, and kMissingSubroutine stays the answer when no head matches.
// A body that fails its check is still written, with kBadSubroutine noted.
int ProgramWalk::WriteSubroutine(const std::string& name, int s) {
    int code = kMissingSubroutine;
    for (CPart* part : head_.CollectPartsOf("CFlowSubStart")) {
        auto* sub = static_cast<CFlowSubStart*>(part);
        if (!TextEqualsIgnoringCase(sub->name, name)) continue;
        // The body is checked afresh: the head's stored result dates from
        // the last time editing resumed and may not hold any more.
        CTerminal* out = sub->GetTerminal(0);
        std::vector<FlowVisit> checked;
        std::vector<FlowCheckProblem> problems;
        const bool bodyFailed = !out || sub->CheckSubroutineWalk(out->GetNode(), 0, checked, sub, problems) != 0;
        code = sub->checkFailed || bodyFailed ? kBadSubroutine : 0;
        Note(code);
        if (!out) continue;
        const unsigned node = out->GetNode();
        // A body is written once. A second call to it, or a call from within itself, finds the
        // node visited and ends here with the result of the check.
        if (IsVisited(node)) break;
        const auto at = static_cast<size_t>(std::max(head_.labelCount, 0));
        if (head_.labels.size() <= at + 1) head_.labels.resize(at + 2);
        // Enters the subroutine's name as the label of its first node, so a goto back to that node
        // uses the name and not a number.
        head_.labels[at] = {static_cast<uint16_t>(node), name};
        ++head_.labelCount;
        head_.indentPending = 0;
        // The body's blocks ask their subroutine head for the flowchart it
        // serves (its chip and ports): while written, it serves this one.
        CFlowStart* served = sub->GetStart();
        sub->SetStart(&head_);
        int ignored = 0;
        Section(s + 1) += sub->GetBasicLines(ignored, &head_);
        // Replaces the result of the check, which Note has already kept for the final answer.
        code = WriteBlockCode(*sub, node, 0, s + 1);
        sub->SetStart(served);
    }
    return code;
}

}  // namespace

// Ends without a line break and clears indentPending, so the first statement stands on the same
// line as this label.
std::string CFlowStart::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    indentPending = 0;
    return LoadStringResource(kIdsMain) + ":    ";
}

// Kind 0 makes AppendRoutineOnce write nothing, so a block that supplies a routine has to override
// this as well.
int CFlowObject::GetBasicRoutineKind() { return 0; }
int CFlowObject::GetFeatureFlags() { return 0; }

int CFlowStart::GenerateProgram(std::string& program) {
    // 1. Reset.
    int ignored = 0;
    sections.assign(kSectionCount, std::string());
    sections[0] = GetBasicLines(ignored, this);
    featureFlags = 0;
    declarations.clear();
    // Entry 0 is taken by the start node's label, set below; a wire back to that node therefore
    // jumps to this text.
    labelCount = 1;
    lastCode = 0;
    symbolCount = 0;
    variableIndex = 0;
    generatorSpare = 0;
    symbols.assign(kMaxSymbols, std::string());
    labels.assign(kMaxLabels, Label{});
    CTerminal* out = GetTerminal(0);
    const unsigned startNode = out ? out->GetNode() : 0;
    labels[0] = {static_cast<uint16_t>(startNode), LoadStringResource(kIdsMain)};

    // 2. The connection check (the blocks' statuses stay as they are).
    std::vector<FlowVisit> checked;
    std::vector<FlowCheckProblem> problems;
    // A start block without a terminal counts as failed, so the walk never begins without a node.
    checkFailed = out ? CheckWalk(startNode, 0, checked, this, problems) : 1;
    if (checkFailed) {
        program = LoadStringResource(kIdsErrorInExport);
        return kBadSyntax;
    }

    // 3. The walk.
    ProgramWalk walk(*this);
    const int first = walk.WriteBlockCode(*this, startNode, 0, 0);
    if (walk.overflow) {
        program = LoadStringResource(kIdsErrorInExport);
        return kBadSyntax;
    }

    // The result: the first block's code, the range warning, the last
    // warning and error of the walk, too many variables; an error is never
    // replaced by a warning.
    int code = first;
    // With a first code of 2001 and a last error of 831 the result becomes 831, and a later 2002
    // is ignored. Among warnings the later one wins.
    auto apply = [&code](int candidate) {
        if (candidate == 0) return;
        if (IsWarning(candidate) && code != 0 && !IsWarning(code)) return;
        code = candidate;
    };
    if (circuit && DesignVariableRange(circuit) > 65535) apply(kRangeWarning);
    apply(walk.lastWarning);
    apply(walk.lastError);
    // Holds what the blocks reported; the warnings for range and number of variables are not
    // included.
    lastCode = walk.lastError ? walk.lastError : walk.lastWarning;
    if (symbolCount > kMostSymbols) apply(kTooManyVariables);

    // Composition.
    std::string text = declarations;
    if (!text.empty()) text += "\n";
    if (FlowChipAccess* chipAccess = ChipAccess()) text += chipAccess->GetInitLine();
    chip = nullptr;
    for (const std::string& section : sections) {
        text += section;
        text += "\n\n";
    }
    spareNumber.SetValue(0.0);
    // AppendRoutineOnce reads these flags and the reset at the top does not clear them, so without
    // this line the next generation would leave its routines out.
    routineFlags = 0;
    // Only the trailing run of empty lines goes; a single line end closes
    // the text.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    text += "\n";
    // A line that begins with the same label twice keeps it once.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t lineEnd = end == std::string::npos ? text.size() : end;
        const size_t colon = text.find(':', at);
        if (colon != std::string::npos && colon < lineEnd && colon > at) {
            const std::string label = text.substr(at, colon - at);
            size_t after = colon + 1;
            while (after < lineEnd && text[after] == ' ') ++after;
            // The colon is part of the comparison, so "X1" does not match "X10:". A line "X1:  X1:
            // text" becomes "X1:  text". Text with a blank before the colon is not taken for a
            // label.
            if (label.find(' ') == std::string::npos && text.compare(after, label.size() + 1, label + ":") == 0)
                text.erase(colon + 1, after + label.size() + 1 - (colon + 1));
        }
        at = lineEnd + 1;
    }
    program = text;
    return code;
}
