#include "support/mechanical/mechanical_designs.h"

#include "components/mechanical/gears.h"
#include "components/mechanical/loads.h"
#include "components/mechanical/rack.h"
#include "components/mechanical/rotating.h"
#include "core/context.h"
#include "core/part.h"
#include "platform/archive.h"
#include "support/core/design_bytes.h"
#include "support/core/scope_fixtures.h"
#include "support/electronic/electronic_designs.h"
#include "text/value_label.h"

int ShaftIndex(CComponent& part, bool up) {
    for (int i = 0; i < part.GetTerminalCount(); ++i) {
        auto* t = dynamic_cast<CMechTerm*>(part.GetTerminal(i));
        if (t && t->IsRotation() && (t->orientation == kWireRising) == up) return i;
    }
    return -1;
}

std::unique_ptr<CCircuit> BuildFlywheelCoupling(FlywheelCouplingParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A constant speed motor turning two coupled flywheels");
    design->SetSampleRate(kExampleRate);
    ElectronicLayout lay(*design);
    // The motor's shaft runs up a diagonal shaft to the first flywheel; the
    // coupling joins its upper shaft to the lower shaft of the second.
    const CPoint motorEnd(64, 256), wheelEnd(96, 224);
    auto* motor = lay.Place(new CVelSource, motorEnd);
    motor->direction = 1;
    SetLabelValue(*motor, kExampleMotorRpm, 4);
    lay.Wire(motorEnd, wheelEnd, kWireRotation);
    auto* first = lay.Place(new CFlywheel, wheelEnd, 0, kFlywheelLowerShaft);
    auto* coupling =
        lay.Place(new CMechRotCouple, ElectronicLayout::FarEnd(*first, kFlywheelUpperShaft), 0, kCouplingLowerShaft);
    auto* second =
        lay.Place(new CFlywheel, ElectronicLayout::FarEnd(*coupling, kCouplingUpperShaft), 0, kFlywheelLowerShaft);
    for (CFlywheel* f : {first, second}) SetLabelValue(*f, kExampleFlywheelGramMetres / 1000.0, 5);
    if (out) *out = {motor, first, coupling, second};
    return design;
}

std::unique_ptr<CCircuit> BuildChainAndGears(ChainAndGearsParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A constant speed motor turning a chain drive and an 8:40 cog pair into a flywheel");
    design->SetSampleRate(kChainExampleRate);
    ElectronicLayout lay(*design);
    // The motor's shaft meets the large sprocket's lower shaft; the small
    // sprocket's upper shaft meets the small cog's lower shaft, and the
    // large cog's upper shaft the flywheel's lower one.
    const CPoint drive(96, 416);
    auto* chain = lay.Place(new CChain, drive, 0, kDriveSecondLower);
    auto* motor = lay.Place(new CVelSource, drive);
    motor->direction = 1;
    SetLabelValue(*motor, kExampleMotorRpm, 4);
    auto* pair = new CTwoCogs;
    pair->SetCircuit(design.get());
    pair->Build(8, 40);
    auto* gears = lay.Place(pair, ElectronicLayout::FarEnd(*chain, kDriveFirstUpper), 0, kDriveFirstLower);
    auto* flywheel = lay.Place(new CFlywheel, ElectronicLayout::FarEnd(*gears, kDriveSecondUpper), 0,
                               kFlywheelLowerShaft);
    if (out) *out = {motor, chain, gears, flywheel};
    return design;
}

std::unique_ptr<CCircuit> BuildRackAndPinion(RackAndPinionParts* out) {
    auto design = NewElectronicDesign();
    design->SetTitle("A constant speed motor turning a pinion that runs its rack to the stop");
    design->SetSampleRate(kRackExampleRate);
    ElectronicLayout lay(*design);
    // The motor's shaft meets the pinion's lower shaft.
    const CPoint drive(160, 320);
    auto* rack = lay.Place(new CRackPin, drive, 0, kRackPinionLower);
    auto* motor = lay.Place(new CVelSource, drive);
    motor->direction = 1;
    SetLabelValue(*motor, kRackExampleRpm, 4);
    if (out) *out = {motor, rack};
    return design;
}

std::unique_ptr<CCircuit> BuildCogTrain(int pairs) {
    auto design = NewElectronicDesign();
    design->SetTitle("A train of cog pairs");
    design->SetSampleRate(kExampleRate);
    ElectronicLayout lay(*design);
    const CPoint start(64, 64);
    auto* motor = lay.Place(new CVelSource, start);
    SetLabelValue(*motor, kExampleMotorRpm, 4);
    CPoint at = start;
    for (int k = 0; k < pairs; ++k) {
        auto* pair = lay.Place(new CTwoCogs, at, 0, kDriveFirstLower);
        at = ElectronicLayout::FarEnd(*pair, kDriveSecondUpper);
    }
    lay.Place(new CFlywheel, at, 0, kFlywheelLowerShaft);
    return design;
}

std::unique_ptr<CCircuit> BuildMechanicalLoadsSample() {
    auto design = NewElectronicDesign();
    design->SetTitle("A torque, a pulley and a force");
    design->SetSampleRate(kChainExampleRate);
    ElectronicLayout lay(*design);
    auto* wheel = lay.Place(new CFlywheel, CPoint(96, 224), 0, kFlywheelLowerShaft);
    auto* torque = lay.Place(new CTorque, ElectronicLayout::FarEnd(*wheel, kFlywheelUpperShaft));
    torque->direction = 1;
    auto* pulley = lay.Place(new CPulley, CPoint(320, 96));
    const CPoint rope = ElectronicLayout::FarEnd(*pulley, 0);
    // A wire joins at its first free end: the rope's wire is held at its
    // left end first, by a wire rising to it.
    lay.Wire(rope + CSize(-64, 32), rope + CSize(-32, 0), kWireLinear);
    lay.Wire(rope + CSize(-32, 0), rope, kWireLinear);
    auto* force = lay.Place(new CForce, CPoint(320, 400));
    force->SetControlState(nullptr, 1);
    const CPoint rod = ElectronicLayout::FarEnd(*force, 0);
    lay.Wire(rod, rod + CSize(32, 0), kWireLinear);
    return design;
}

namespace {

// Stands for the design in the archive: its class record is the design's,
// its stored form the version-3 layout. While it is written, the parts'
// references to their design name it.
class Version3Design : public CPart {
public:
    explicit Version3Design(CCircuit& design) : design_(design) {}
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CCircuit); }

    void Serialize(CArchive& ar) override {
        constexpr uint16_t kVersion = 3;
        CoreContext& ctx = Ctx();
        // The version record is read while the word is still 2.
        ctx.fileVersion = 2;
        ctx.topLevelObject = false;
        CSerializeHack record;
        record.version = kVersion;
        ar.WriteObject(&record);
        ctx.fileVersion = kVersion;
        for (int group : {kGroupOthers, kGroupComponents, kGroupWires, kGroupProbes}) {
            ctx.topLevelObject = false;
            ar.WriteObject(design_.GetGroup(group));
        }
        ar.WriteObject(nullptr);
        DesignBytes b;
        b.Rect16(CRect()).U16(0);  // the design's own rectangle and selection
        Raw(ar, b);
        // The link section: the links each part keeps in every version
        // (wire and terminal ends), group by group; the design's own list
        // came later.
        for (int group : {kGroupOthers, kGroupComponents, kGroupWires, kGroupProbes})
            if (CPart* g = design_.GetGroup(group)) g->SerializeLinks(ar);
        b = DesignBytes{};
        b.U16(design_.gridSize).U16(static_cast<uint16_t>(design_.GetNextFreeNode()));
        Raw(ar, b);
        ar.WriteObject(nullptr);  // no reference part
        b = DesignBytes{};
        b.U16(0).U16(1).U16(0).U16(0).U32(design_.GetFlags());
        b.U16(static_cast<uint16_t>(design_.GetLogicFamily())).F64(design_.GetLogicSupply()).Str(design_.GetTitle());
        b.U16(0).U16(0).I32(design_.soundSampleRate).F64(design_.minimumSampleRate).I32(0).U16(0);
        b.F64(design_.sampleRate).U16(0).U16(0).I32(5000).I32(400);
        b.U16(1).U16(0).U16(1).U16(0);  // probe slot flags
        b.Append(ScopeSettingsBytes(kVersion));
        Raw(ar, b);
        ctx.fileVersion = kThisFileVersion;
    }

private:
    static void Raw(CArchive& ar, const DesignBytes& b) { ar.Write(b.bytes.data(), b.bytes.size()); }
    CCircuit& design_;
};

}  // namespace

std::vector<uint8_t> SaveVersion3Design(CCircuit& design) {
    std::vector<uint8_t> out;
    {
        CArchive ar(out);
        static Version3Design* writing = nullptr;
        Version3Design writer(design);
        writing = &writer;
        DesignRootAccess& access = GetDesignRootAccess();
        const auto saved = access.asPart;
        access.asPart = [](CCircuit*) -> CPart* { return writing; };
        Ctx().wholeDesignTransfer = true;
        ar.WriteObject(&writer);
        Ctx().wholeDesignTransfer = false;
        access.asPart = saved;
        writing = nullptr;
    }
    Ctx().fileVersion = kThisFileVersion;
    return out;
}
