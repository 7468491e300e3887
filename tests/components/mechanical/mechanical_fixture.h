// Shared pieces of the mechanical parts' tests: the electronic fixture (a
// design and fake services), and a part that applies a constant torque or
// force to another part's terminal, as a torque or force source would.
#pragma once

#include "../electronic/electronic_fixture.h"
#include "components/mechanical/mech_comp.h"
#include "components/mechanical/mechanical_conventions.h"
#include "core/context.h"
#include "core/part_archive.h"

namespace mechanical_test {

using electronic_test::ElectronicTest;
using electronic_test::Find;
using electronic_test::RoundTrip;

// Pushes a constant torque (or force) into the node of a terminal of
// another part: positive values act towards increasing angle.
class CTorqueStamp : public CMechComp {
public:
    CTorqueStamp(CTerminal* target, double torque) : target_(target), torque_(torque) {}
    void Stamp(CMatrix& m) override { StampToReference(m, 0.0, -torque_, target_); }
    // Of the kind of a source: never the design's reference.
    int GetElementKind() override { return 5; }

private:
    CTerminal* target_;
    double torque_;
};

class MechanicalTest : public ElectronicTest {};

// A part read back from its stored form under a file-version word, after
// its after-load pass; null (and a failure) when reading threw.
inline std::unique_ptr<CPart> ReadBackPart(const std::vector<uint8_t>& bytes, uint16_t version) {
    Ctx().fileVersion = version;
    std::unique_ptr<CPart> read;
    try {
        CArchive in(bytes.data(), bytes.size());
        read.reset(ReadPartObject(in));
    } catch (const CArchiveException& e) {
        ADD_FAILURE() << e.what();
    }
    Ctx().fileVersion = kThisFileVersion;
    if (read) read->AfterLoad(nullptr, 0);
    return read;
}

}  // namespace mechanical_test
