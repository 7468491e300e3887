// Shared pieces of the electronic parts' tests: a fixture with a design and
// fake services, a rig that solves one part's stamps with test sources
// around it, a part that records what its handles report, and a round trip
// through the design file.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "platform/archive.h"
#include "platform/random.h"
#include "platform/services.h"
#include "support/core/part_search.h"
#include "support/core/step_hosts.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

namespace electronic_test {

class ElectronicTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        ProcessRandom().Seed(1);
        design = NewElectronicDesign();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }

    // A part of the design, attached and added, its terminals on nodes of
    // their own.
    template <class C>
    C* Add(C* part) {
        part->AttachToCircuit(design.get());
        design->AddChild(part);
        part->AssignNumber(design.get());
        return part;
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    ServiceScope scope{&ui, &clock, &host};
    std::unique_ptr<CCircuit> design;
};

// A terminal of the rig: node and current accumulator, as the solver sees it.
struct RigTerminal {
    uint16_t node = 0;
    double acc = 0.0;
    uint16_t GetNode() const { return node; }
    double& CurrentAccumulator() { return acc; }
};

// Solves one part's stamps together with test stamps around it, as a step
// does: links collected, the system solved, branch and link currents
// accumulated. The part's terminals are put on nodes 1, 2, 3 ... in array
// order unless a node is given for them.
class StampRig {
public:
    explicit StampRig(CComponent& part, std::vector<uint16_t> nodes = {}) : part_(part) {
        for (int i = 0; i < part.GetTerminalCount(); ++i) {
            const uint16_t n = i < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(i)] : static_cast<uint16_t>(i + 1);
            part.GetTerminal(i)->node = n;
            highest_ = std::max<unsigned>(highest_, n);
        }
    }
    // The solve; `extra` stamps the test sources (its terminals' nodes must
    // not pass `nodes`). False when the solver refused.
    bool Solve(const std::function<void(CMatrix&)>& extra, unsigned nodes = 0) {
        const unsigned n = std::max(nodes, highest_) + 1;
        if (!m.Allocate(n)) return false;
        auto stamp = [&] {
            part_.Stamp(m);
            if (extra) extra(m);
        };
        stamp();
        links = m.GetLinkCount();
        m.BuildLinkForest();
        m.Clear();
        stamp();
        m.Solve();
        for (CTerminal* t : part_.Terminals()) t->accumulator = 0.0;
        m.BeginBranchCurrents();
        stamp();
        m.BeginLinkCurrents();
        stamp();
        return m.EndLinkCurrents();
    }
    double V(int terminal) const { return m.GetValue(part_.GetTerminal(terminal)->node); }
    // The current that flowed into the part through the terminal.
    double I(int terminal) const { return part_.GetTerminal(terminal)->accumulator; }

    CMatrix m;
    size_t links = 0;  // ideal links the stamps made

private:
    CComponent& part_;
    unsigned highest_ = 0;
};

// A part that records what its handles tell it.
class CReportRecorder : public CComponent {
public:
    void SetControlState(CPart* handle, int state) override {
        handles.push_back(handle);
        states.push_back(state);
    }
    std::vector<CPart*> handles;
    std::vector<int> states;
};

// The object written as a file of the version word and read back to its
// last byte; the version word is this program's again afterwards.
inline std::unique_ptr<CObject> ReadBackObject(CObject& object, uint16_t version) {
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        Ctx().fileVersion = version;
        out.WriteObject(&object);
    }
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CObject> read(in.ReadObject());
    Ctx().fileVersion = kThisFileVersion;
    EXPECT_EQ(in.BytesLeft(), 0u);
    return read;
}
// The same, read back as a C (null when it is none).
template <class C>
std::unique_ptr<C> ReadBackAs(CObject& object, uint16_t version) {
    std::unique_ptr<CObject> read = ReadBackObject(object, version);
    auto* c = dynamic_cast<C*>(read.get());
    if (c) read.release();
    return std::unique_ptr<C>(c);
}

// The design saved through the program's own writer and read again.
inline std::unique_ptr<CCircuit> RoundTrip(CCircuit& d, std::vector<std::string>* warnings = nullptr) {
    const std::vector<uint8_t> bytes = SaveDesignToBytes(d);
    DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(loaded.error.empty()) << loaded.error;
    if (warnings) *warnings = loaded.warnings;
    return std::move(loaded.design);
}

// The first part of class C in the design (the n-th from 0), or null.
using parttest::Find;

// A part made for a retired class, as loading makes it: through the
// registry (the registry must be built), not yet adapted.
template <class C>
C* FromRetired(const char* retiredName) {
    const CRuntimeClass* retired = CRuntimeClass::FromName(retiredName);
    EXPECT_NE(retired, nullptr) << retiredName;
    CObject* made = retired ? retired->CreateObject() : nullptr;
    auto* part = dynamic_cast<C*>(made);
    EXPECT_NE(part, nullptr) << retiredName;
    if (!part) delete made;
    return part;
}

// A retired class's part, attached to the design and adapted: it is of the
// class that replaces it, turned, with the given terminal-relative bounds.
inline void ExpectRetiredLayout(CCircuit& design, const char* retired, const char* made, int orientation,
                                const CRect& bounds) {
    SCOPED_TRACE(retired);
    auto* part = FromRetired<CComponent>(retired);
    ASSERT_NE(part, nullptr);
    part->AttachToCircuit(&design);
    design.AddChild(part);
    EXPECT_STREQ(part->GetRuntimeClass()->m_lpszClassName, made);
    ASSERT_NE(part->legacyClass, nullptr);
    part->AdaptFromLegacyClass(part->legacyClass);
    EXPECT_EQ(part->orientation, orientation);
    EXPECT_EQ(part->terminalRelBounds, bounds);
}

}  // namespace electronic_test
