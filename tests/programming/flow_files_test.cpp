// Stored forms of the flowchart parts: every class survives a round trip
// through the design file byte for byte, older forms load with the
// constructed values, and counts a file claims are held to their tables.
#include <climits>

#include "flowchart_fixture.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"

namespace {

using namespace flowchart_test;

class FlowFilesTest : public FlowchartTest {};

TEST_F(FlowFilesTest, EveryClassSurvivesARoundTrip) {
    StartWaitStop f = BuildStartWaitStop(5.0, 2.5);
    FlowchartLayout more(*f.design);
    auto* beep = more.Head(new CFlowStart, CPoint(500, 120));
    (void)beep;
    auto* b = more.Next(new CFlowBeep);
    f.start->AddVariable("level");
    f.start->SetVariable("level", 7);
    f.start->SetProgrammable(1);  // with its program button
    f.start->lastCode = 2004;
    f.stop->stopped = 1;
    b->status = kFlowTooManyVariables;
    b->latched = 1;
    b->litShown = 1;

    // A loaded design asks for idle steps; from the first load on, the
    // bytes stay the same.
    std::unique_ptr<CCircuit> loaded = RoundTrip(*f.design);
    ASSERT_NE(loaded, nullptr);
    std::unique_ptr<CCircuit> again = RoundTrip(*loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SaveDesignToBytes(*again), SaveDesignToBytes(*loaded));

    auto* start = Find<CFlowStart>(*loaded);
    auto* wait = Find<CFlowWait>(*loaded);
    auto* stop = Find<CFlowStop>(*loaded);
    auto* beep2 = Find<CFlowBeep>(*loaded);
    ASSERT_TRUE(start && wait && stop && beep2);
    EXPECT_EQ(start->name, "Flowchart 1");
    EXPECT_EQ(start->FindVariableValue("LEVEL"), 7);
    EXPECT_EQ(start->lastCode, 2004);
    EXPECT_NE(dynamic_cast<CFlowRecordButton*>(start->firstChild), nullptr);
    EXPECT_EQ(start->FindTitleChild()->editable, 1);
    EXPECT_DOUBLE_EQ(wait->GetDuration(), 2.5);
    EXPECT_EQ(wait->text, " Wait 2.5s");
    EXPECT_EQ(wait->GetStart(), start);
    EXPECT_EQ(stop->stopped, 1);
    EXPECT_EQ(beep2->status, kFlowTooManyVariables);
    EXPECT_EQ(beep2->latched, 1);
    // Blocks are in the flowchart group, not among the components.
    EXPECT_EQ(loaded->GroupFirst(kGroupComponents), nullptr);
    EXPECT_NE(loaded->GroupFirst(kGroupFlowObjects), nullptr);
}

// A block placed before the head it runs from (a start or a subroutine's
// start placed later and wired to it) is stored ahead of that head: the
// design loads whole, each block with its head, and nothing is left over.
TEST_F(FlowFilesTest, ABlockStoredBeforeItsHeadLoadsWithIt) {
    auto* wait = Add(new CFlowWait);
    auto* beep = Add(new CFlowBeep);
    auto* head = Add(new CFlowStart);
    auto* sub = Add(new CFlowSubStart);
    wait->SetStart(head);
    beep->SetSubStart(sub);
    std::vector<std::string> warnings;
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(Find<CFlowStart>(*loaded, 1), nullptr);
    EXPECT_EQ(Find<CFlowSubStart>(*loaded, 1), nullptr);
    auto* wait2 = Find<CFlowWait>(*loaded);
    auto* beep2 = Find<CFlowBeep>(*loaded);
    ASSERT_TRUE(wait2 && beep2);
    EXPECT_EQ(wait2->GetStart(), Find<CFlowStart>(*loaded));
    EXPECT_EQ(beep2->GetSubStart(), Find<CFlowSubStart>(*loaded));
    // The same bytes again: nothing moved or doubled.
    std::unique_ptr<CCircuit> again = RoundTrip(*loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SaveDesignToBytes(*again), SaveDesignToBytes(*loaded));
}

TEST_F(FlowFilesTest, AHeadClaimingMoreEntriesThanItsTablesLoadsClamped) {
    auto* head = Add(new CFlowStart);
    head->AddVariable("a");
    head->variableCount = 5000;
    head->checkErrorCount = 5000;
    head->callDepth = 7;
    head->inputBoxCount = 42;
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* read = Find<CFlowStart>(*loaded);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->variableCount, CFlowStart::kMaxVariables);
    EXPECT_EQ(read->checkErrorCount, CFlowStart::kMaxCheckErrors);
    EXPECT_EQ(read->callDepth, 0);
    EXPECT_EQ(read->inputBoxCount, 0);
    EXPECT_EQ(read->FindVariableValue("a"), -1);
    head->variableCount = 1;
}

// The block and head forms of older files: a wait without the latch and
// lit words, a head without the input fields and routine flags.
class COldWait : public CFlowWait {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlowWait); }
    void Serialize(CArchive& ar) override {
        CComponent::Serialize(ar);
        ar << busy << done << spareTime << value << int32_t{0} << text << name << holdReset << countdown << active
           << auxText << spareFlag << caption << resetPending << status << blinkCount << errorShown;
        ar.WriteObject(nullptr);
        ar.WriteObject(nullptr);
    }
};

TEST_F(FlowFilesTest, OlderBlockFormsLeaveTheLatchAndLitStateAtTheirConstructedValues) {
    struct Case {
        uint16_t version;
        bool old;
        int latched;
    };
    const Case cases[] = {{0x20B0, true, 0}, {0x10B2, true, 0}, {0x20B1, false, 1}, {kThisFileVersion, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CFlowWait* w = c.old ? new COldWait : new CFlowWait;
        std::unique_ptr<CFlowWait> part(w);
        part->latched = 1;
        part->litShown = 1;
        part->value.SetMantissa(3.5, 4);
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            Ctx().fileVersion = c.version;
            out.WriteObject(part.get());
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(in.BytesLeft(), 0u);
        auto* loaded = dynamic_cast<CFlowWait*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->latched, c.latched);
        EXPECT_EQ(loaded->litShown, c.latched);
        EXPECT_DOUBLE_EQ(loaded->GetDuration(), 3.5);
        EXPECT_EQ(loaded->countdown, -1);
        EXPECT_EQ(loaded->status, kFlowOk);
    }
}

class COldStart : public CFlowStart {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlowStart); }
    bool withInputFields = false;
    void Serialize(CArchive& ar) override {
        CFlowObject::Serialize(ar);
        for (const Variable& v : variables) ar << v.name << v.value;
        for (int i = 0; i < kMaxCheckErrors; ++i) ar << int32_t{0};
        ar << title << checkFailed << spareC << checkErrorCount << variableCount << callDepth << lastCode;
        for (size_t i = 0; i < 4; ++i) ar << spareA[i] << spareB[i];
        if (withInputFields) ar << inputWaitFlag << inputWaitValue << inputBoxCount << showProgramButton << programmable;
    }
};

TEST_F(FlowFilesTest, OlderHeadFormsLoadWithTheirDefaults) {
    struct Case {
        uint16_t version;
        bool inputFields;
        int programmable;
        int showButton;
    };
    // Before the input fields every head counts as programmable; before
    // the routine flags these are 0.
    const Case cases[] = {{0x20B5, false, 1, 1}, {0x20B6, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto* head = new COldStart;
        head->withInputFields = c.inputFields;
        std::unique_ptr<CFlowStart> owned(head);
        head->programmable = 0;
        head->showProgramButton = 0;
        head->routineFlags = 5;
        head->title = "Old";
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            Ctx().fileVersion = c.version;
            out.WriteObject(head);
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(in.BytesLeft(), 0u);
        auto* loaded = dynamic_cast<CFlowStart*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->programmable, c.programmable);
        EXPECT_EQ(loaded->showProgramButton, c.showButton);
        EXPECT_EQ(loaded->routineFlags, 0);
        EXPECT_EQ(loaded->title, "Old");
    }
}

}  // namespace

namespace {

using namespace flowchart_test;

TEST_F(FlowFilesTest, RunCountersFromAFileStartInsideTheirRanges) {
    design->sampleRate = 5.0;
    auto* wait = Add(new CFlowWait);
    wait->active = 1;
    wait->countdown = INT_MIN;
    wait->blinkCount = INT_MAX;
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* read = Find<CFlowWait>(*loaded);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->countdown, -1);
    EXPECT_EQ(read->blinkCount, 11);
    // Stepping on from there counts without overflowing.
    for (int step = 0; step < 3; ++step) StepWithInput(*read, 0.0);
    EXPECT_EQ(read->countdown, -4);
}

}  // namespace
