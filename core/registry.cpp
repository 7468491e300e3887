#include "core/registry.h"

#include <cstring>
#include <utility>

#include "core/part.h"

namespace {

// The rows in table order. Lookups take the first matching row: command
// 32920 finds the retired rail end (which creates a rail), and a class with
// several rows answers the first row's id.
const CPartRegistryEntry kRows[] = {
    {33921, "CTwoCogs", nullptr, 0, nullptr},  // short name "gears"
    {33803, "C4511", nullptr, 0, nullptr},  // short name "BCD to 7 segment decoder"
    {32776, "C555", nullptr, 0, nullptr},  // short name "555 timer"
    {32782, "C741", nullptr, 0, nullptr},  // short name "operational amplifier"
    {32880, "C741Y", "C741", 0, nullptr},  // no text
    {32871, "CAmmeter", nullptr, 0, nullptr},  // short name "ammeter"
    {32872, "CAmmeterH", "CAmmeter", 0, nullptr},  // no text
    {32843, "CAND", nullptr, 0, nullptr},  // short name "AND gate"
    {32772, "CBattery", nullptr, 0, nullptr},  // short name "battery"
    {33964, "CBattery", nullptr, 0, nullptr},  // short name "1.5V battery"
    {33950, "CBattery", nullptr, 36045, nullptr},  // short name "1.5V battery"
    {33951, "CBattery9V", nullptr, 0, nullptr},  // short name "9V battery"
    {33958, "CBuzzer", nullptr, 0, nullptr},  // short name "buzzer"
    {33957, "CResistor", nullptr, 0, nullptr},  // short name "resistor"
    {33960, "CLED", nullptr, 0, nullptr},  // short name "red LED"
    {33961, "CLED_Y", nullptr, 0, nullptr},  // short name "yellow LED"
    {33962, "CLED_G", nullptr, 0, nullptr},  // short name "green LED"
    {33956, "CFuse", nullptr, 0, nullptr},  // short name "1A fuse"
    {33952, "CSPST", nullptr, 0, nullptr},  // short name "SPST switch"
    {33955, "CVResistor", nullptr, 0, nullptr},  // short name "variable resistor"
    {33953, "CPushMake", nullptr, 0, nullptr},  // short name "push-to-make switch"
    {33954, "CSPDT", nullptr, 0, nullptr},  // short name "SPDT switch"
    {33963, "CMotorEM", nullptr, 0, nullptr},  // short name "motor"
    {33959, "CFilament", nullptr, 0, nullptr},  // short name "filament lamp"
    {32919, "CBatteryD", "CBattery", 0, nullptr},  // no text
    {32943, "CBatteryL", "CBattery", 0, nullptr},  // no text
    {32944, "CBatteryR", "CBattery", 0, nullptr},  // no text
    {32773, "CBulb", nullptr, 0, nullptr},  // short name "signal lamp"
    {32895, "CBulbH", "CBulb", 0, nullptr},  // no text
    {32775, "CBuzzer", nullptr, 0, nullptr},  // short name "buzzer"
    {32770, "CCapacitor", nullptr, 0, nullptr},  // short name "capacitor"
    {32832, "CCapacitorH", "CCapacitor", 0, nullptr},  // no text
    {33910, "CChain", nullptr, 0, nullptr},  // short name "chain drive"
    {32946, "CClock", nullptr, 0, nullptr},  // short name "clock"
    {32940, "CCounter10", nullptr, 0, nullptr},  // short name "BCD decade counter"
    {32941, "CCounter10B", nullptr, 0, nullptr},  // short name "Decade counter (falling clock)"
    {32939, "CCounter16", nullptr, 0, nullptr},  // short name "4-bit binary counter"
    {33807, "C4017", nullptr, 0, nullptr},  // short name "Decade counter (4017)"
    {33808, "C4026", nullptr, 0, nullptr},  // short name "decade counter with 7 segment output"
    {33809, "C2803A", nullptr, 0, nullptr},  // short name "Darlington driver"
    {33816, "C293", nullptr, 0, nullptr},  // short name "half-H driver"
    {33802, "CCurrent", nullptr, 0, nullptr},  // short name "constant current source"
    {32938, "CDecoder", nullptr, 0, nullptr},  // short name "decoder (4 to 10 lines)"
    {33532, "CDiode", nullptr, 0, nullptr},  // short name "diode"
    {32902, "CDiodeD", "CDiode", 0, nullptr},  // no text
    {32905, "CDiodeL", "CDiodeD", 0, nullptr},  // no text
    {32904, "CDiodeR", "CDiodeD", 0, nullptr},  // no text
    {32903, "CDiodeU", "CDiodeD", 0, nullptr},  // no text
    {32899, "CDPDT", nullptr, 0, nullptr},  // short name "DPDT switch"
    {32900, "CDPST", nullptr, 0, nullptr},  // short name "DPST switch"
    {32875, "CDtype", nullptr, 0, nullptr},  // short name "D-type flip-flop"
    {32921, "CEarth", nullptr, 0, nullptr},  // short name "ground (zero volts)"
    {32915, "CECapacitorD", "CECapacitor", 0, nullptr},  // no text
    {32916, "CECapacitorL", "CECapacitor", 0, nullptr},  // no text
    {32917, "CECapacitorR", "CECapacitor", 0, nullptr},  // no text
    {32914, "CECapacitorU", "CECapacitor", 0, nullptr},  // no text
    {32912, "CECapacitor", nullptr, 0, nullptr},  // short name "electrolytic capacitor"
    {33800, "CFilament", nullptr, 0, nullptr},  // short name "filament lamp"
    {33801, "CFilamentH", "CFilament", 0, nullptr},  // no text
    {33512, "CFloatSwitch", nullptr, 0, nullptr},  // short name "float switch"
    {33916, "CFlywheel", nullptr, 0, nullptr},  // short name "flywheel"
    {33902, "CForce", nullptr, 0, nullptr},  // short name "force"
    {33906, "CForce", nullptr, 0, nullptr},  // short name "force"
    {32932, "CFuse", nullptr, 0, nullptr},  // short name "fuse"
    {33913, "CGenerator", nullptr, 0, nullptr},  // short name "generator"
    {33523, "CGroupBox", nullptr, 0, nullptr},  // short name "group box"
    {33524, "CFlashViewer", nullptr, 0, &CPartFactoryView::CreateFlashViewer},  // short name "Flash viewer"
    {32777, "CInductor", nullptr, 0, nullptr},  // short name "inductor"
    {32831, "CInductorH", "CInductor", 0, nullptr},  // no text
    {32780, "CInverter", nullptr, 0, nullptr},  // short name "inverter"
    {33804, "CIsolator", nullptr, 0, nullptr},  // short name "opto-isolator"
    {32937, "CJK", nullptr, 0, nullptr},  // short name "JK flip-flop"
    {32803, "CLDR", nullptr, 0, nullptr},  // short name "light dependent resistor"
    {32947, "CLDR_Lamp", nullptr, 0, nullptr},  // short name "LDR with lamp"
    {32779, "CLED", nullptr, 0, nullptr},  // short name "red LED"
    {32924, "CLED_G", nullptr, 0, nullptr},  // short name "green LED"
    {32896, "CLEDH", "CLED", 0, nullptr},  // no text
    {32925, "CLEDH_G", "CLED_G", 0, nullptr},  // no text
    {32927, "CLEDH_Y", "CLED_Y", 0, nullptr},  // no text
    {32926, "CLED_Y", nullptr, 0, nullptr},  // short name "yellow LED"
    {32918, "CLogicIn", nullptr, 0, nullptr},  // short name "logic input"
    {32942, "CLogicOut", nullptr, 0, nullptr},  // short name "logic indicator"
    {33505, "CLoudSpeaker", nullptr, 0, &CPartFactoryView::CreateLoudSpeaker},  // short name "loudspeaker"
    {33915, "CMassComp", nullptr, 0, nullptr},  // short name "mass"
    {33920, "CMechRotCouple", nullptr, 0, nullptr},  // short name "rotational coupling"
    {33912, "CMicroSwitch", nullptr, 0, nullptr},  // short name "microswitch"
    {32910, "CMOSFETn", nullptr, 0, nullptr},  // short name "N-Channel MOSFET"
    {32911, "CMOSFETp", nullptr, 0, nullptr},  // short name "P-Channel MOSFET"
    {32877, "CMotor", nullptr, 0, nullptr},  // no text
    {33907, "CMotorEM", nullptr, 0, nullptr},  // short name "motor"
    {33917, "CMotorEMH", "CMotorEM", 0, nullptr},  // no text
    {32928, "CMotorH", "CMotor", 0, nullptr},  // no text
    {32771, "CNAND", nullptr, 0, nullptr},  // short name "2-input NAND gate"
    {32936, "CNAND3", nullptr, 0, nullptr},  // short name "3-input NAND gate"
    {32935, "CNAND4", nullptr, 0, nullptr},  // short name "4-input NAND gate"
    {32799, "CNOR", nullptr, 0, nullptr},  // short name "NOR gate"
    {32906, "CNPN", nullptr, 0, nullptr},  // short name "NPN transistor"
    {32907, "CNPNB", "CNPN", 0, nullptr},  // no text
    {32844, "COR", nullptr, 0, nullptr},  // short name "OR gate"
    {33805, "CPhotoQ", nullptr, 0, nullptr},  // short name "photo-transistor with lamp"
    {33521, "CPicture", nullptr, 0, &CPartFactoryView::CreatePicture},  // short name "picture"
    {33525, "CPicture", nullptr, 0, &CPartFactoryView::CreateStandardPicture},  // status text only: "Add a standard picture"
    {32908, "CPNP", nullptr, 0, nullptr},  // short name "PNP transistor"
    {32909, "CPNPB", "CPNP", 0, nullptr},  // no text
    {32897, "CPot", nullptr, 0, nullptr},  // short name "potentiometer"
    {32793, "CProbe", nullptr, 0, &CPartFactoryView::CreateProbe},  // short name "probe"
    {33923, "CPulley", nullptr, 0, nullptr},  // short name "pulley"
    {32836, "CPushBreak", nullptr, 0, nullptr},  // short name "push-to-break switch"
    {32898, "CPushBreakV", "CPushBreak", 0, nullptr},  // no text
    {32835, "CPushMake", nullptr, 0, nullptr},  // short name "push-to-make switch"
    {32847, "CPushMakeV", "CPushMake", 0, nullptr},  // no text
    {33901, "CRackPin", nullptr, 0, nullptr},  // short name "rack and pinion"
    {32920, "CRailEnd", "CRailThru", 0, nullptr},  // short name "rail"
    {32945, "CRailEndL", "CRailThru", 0, nullptr},  // no text
    {32920, "CRailThru", nullptr, 0, nullptr},  // short name "rail"
    {32769, "CResistor", nullptr, 0, nullptr},  // short name "resistor"
    {33806, "CResistors", nullptr, 0, nullptr},  // short name "8 resistors"
    {32800, "CResistorH", "CResistor", 0, nullptr},  // no text
    {32892, "CRelayDPDT", nullptr, 0, nullptr},  // short name "DPDT relay"
    {32891, "CRelaySPDT", nullptr, 0, nullptr},  // short name "SPDT relay"
    {32876, "CRS", nullptr, 0, nullptr},  // short name "RS flip-flop"
    {32933, "CSchmitt", nullptr, 0, nullptr},  // short name "Schmitt inverter"
    {33887, "CSevenSegmentDisplay", nullptr, 0, nullptr},  // short name "7 segment display"
    {33911, "CSolenoid", nullptr, 0, nullptr},  // short name "solenoid"
    {32838, "CSPDT", nullptr, 0, nullptr},  // short name "SPDT switch"
    {32848, "CSPDTX", "CSPDT", 0, nullptr},  // no text
    {32948, "CSpecial", nullptr, 0, nullptr},  // short name "diverging beam"
    {33904, "CSpring", nullptr, 0, nullptr},  // short name "spring"
    {33908, "CSpringFixed", nullptr, 0, nullptr},  // short name "spring"
    {32837, "CSPST", nullptr, 0, nullptr},  // short name "SPST switch"
    {32846, "CSPSTV", "CSPST", 0, nullptr},  // no text
    {33522, "CTextLabel", nullptr, 0, &CPartFactoryView::CreateTextLabel},  // short name "text box"
    {32929, "CThermistor", nullptr, 0, nullptr},  // short name "thermistor"
    {32930, "CThyristor", nullptr, 0, nullptr},  // short name "thyristor"
    {33905, "CTorque", nullptr, 0, nullptr},  // short name "torque"
    {33903, "CTorque", nullptr, 0, nullptr},  // no text
    {33919, "CTrolleys", nullptr, 0, nullptr},  // short name "carts"
    {32931, "CTransformer", nullptr, 0, nullptr},  // short name "transformer"
    {33914, "CVelSource", nullptr, 0, nullptr},  // short name "constant speed motor"
    {33918, "CVelSource", nullptr, 0, nullptr},  // no text
    {32890, "CVNeg", "CVoltRail", 0, nullptr},  // short name "negative voltage rail"
    {32798, "CVoltmeter", nullptr, 0, nullptr},  // short name "voltmeter"
    {32841, "CVoltmeterH", "CVoltmeter", 0, nullptr},  // no text
    {32888, "CVPos", "CVoltRail", 0, nullptr},  // short name "Voltage rail"
    {32839, "CVPulse", nullptr, 0, nullptr},  // short name "signal generator"
    {32781, "CVResistor", nullptr, 0, nullptr},  // short name "variable resistor"
    {32845, "CVSine", "CVPulse", 0, nullptr},  // short name "waveform generator"
    {33531, "CVoltRail", nullptr, 0, nullptr},  // short name "voltage rail"
    {32922, "CVSlide", nullptr, 0, nullptr},  // short name "variable voltage supply"
    {33529, "CVTriangle", "CVPulse", 0, nullptr},  // short name "triangle wave generator"
    {32889, "CVZero", nullptr, 0, nullptr},  // short name "zero volt rail (ground)"
    {32874, "CXOR", nullptr, 0, nullptr},  // short name "exclusive-OR gate"
    {32913, "CZener", nullptr, 0, nullptr},  // short name "zener diode"
    {33998, "CValueBigUnits", "CValue", 0, nullptr},  // no text
    {33851, "CFlowStart", nullptr, 0, nullptr},  // short name "start"
    {33852, "CFlowStop", nullptr, 0, nullptr},  // short name "stop"
    {33853, "CFlowWait", nullptr, 0, nullptr},  // short name "delay"
    {33855, "CFlowBeep", nullptr, 0, nullptr},  // short name "beep"
    {33856, "CFlowDecision", nullptr, 0, nullptr},  // short name "test input pin"
    {33859, "CFlowOutput", nullptr, 0, nullptr},  // short name "set output pin"
    {33865, "CChip", nullptr, 0, nullptr},  // short name "microcontroller"
    {33860, "CFlowVariable", nullptr, 0, nullptr},  // short name "variable (positive integer)"
    {33861, "CFlowIncrement", nullptr, 0, nullptr},  // short name "increment by one"
    {33864, "CFlowCheckVar", nullptr, 0, nullptr},  // short name "test variable"
    {33868, "CFlowGoSub", nullptr, 0, nullptr},  // short name "call subroutine"
    {33867, "CFlowReturn", nullptr, 0, nullptr},  // short name "return from subroutine"
    {33866, "CFlowSubStart", nullptr, 0, nullptr},  // short name "subroutine"
    {33871, "CPressureSensor", nullptr, 0, nullptr},  // short name "pressure pad"
    {33873, "CTempSensor", nullptr, 0, nullptr},  // short name "temperature sensor"
    {33874, "CLightSensor", nullptr, 0, nullptr},  // short name "light sensor"
    {33878, "CSoundSensor", nullptr, 0, nullptr},  // short name "sound sensor"
    {33875, "CSystemHeater", nullptr, 0, nullptr},  // short name "heater"
    {33876, "CSystemLamp", nullptr, 0, nullptr},  // short name "lamp"
    {33877, "CSystemAlarm", nullptr, 0, nullptr},  // short name "alarm"
    {33879, "CSwitchSensor", nullptr, 0, nullptr},  // short name "latch switch"
    {33880, "CPushSwitchSensor", nullptr, 0, nullptr},  // short name "push switch"
    {33881, "CCoinSensor", nullptr, 0, nullptr},  // short name "coin sensor"
    {33882, "CSystemCan", nullptr, 0, nullptr},  // short name "can dispenser"
    {33890, "CSystemMessage", nullptr, 0, nullptr},  // short name "illuminated sign"
    {33892, "CMonitor", nullptr, 0, nullptr},  // short name "monitor flowchart viewer"
    {33886, "CSystemMotor", nullptr, 0, nullptr},  // short name "wheel"
    {33502, "CFlowMotor", nullptr, 0, nullptr},  // short name "motor control"
    {33885, "CSystem7SLED", nullptr, 0, nullptr},  // short name "7 segment display"
    {33510, "CReedSensor", nullptr, 0, nullptr},  // short name "reed switch"
    {33884, "CMoistureSensor", nullptr, 0, nullptr},  // short name "moisture sensor"
    {33883, "CTiltSensor", nullptr, 0, nullptr},  // short name "tilt sensor"
    {33869, "CFlowWrite", nullptr, 0, nullptr},  // short name "display variable"
    {33870, "CFlowRead", nullptr, 0, nullptr},  // short name "enter variable"
    {33872, "CInputBox", nullptr, 0, nullptr},  // short name "enter variable box"
    {33893, "CPBasicViewer", nullptr, 0, nullptr},  // short name "BASIC viewer"
    {33888, "CFlowXanal", nullptr, 0, nullptr},  // short name "analog value to variable"
    {33894, "CFlowTestBit", nullptr, 0, nullptr},  // short name "test bit"
    {33895, "CSystemAReceive", nullptr, 0, nullptr},  // short name "receiver"
    {33896, "CSystemASend", nullptr, 0, nullptr},  // short name "transmitter"
    {33897, "CFlowSend", nullptr, 0, nullptr},  // short name "send"
    {33898, "CFlowReceive", nullptr, 0, nullptr},  // short name "receive"
    {33899, "CWriteBox", nullptr, 0, nullptr},  // short name "display variable box"
    {33854, "CMonitorVar", "CMonitor", 0, nullptr},  // no text
    {33891, "CFlowReadInput", nullptr, 0, nullptr},  // short name "read input"
    {33857, "CFlowWriteOutput", nullptr, 0, nullptr},  // short name "write output"
    {33900, "CFlowRandom", nullptr, 0, nullptr},  // short name "random"
    {33503, "CFlowSound", nullptr, 0, nullptr},  // short name "sound"
    {33967, "CCtrlBlock", nullptr, 0, nullptr},  // short name "block"
};
static_assert(std::size(kRows) == CPartRegistry::kStandardRowCount);

// An object that only answers a class record: it stands for an object of a
// retired class while its replacement is made.
class CRetiredStandIn : public CObject {
public:
    explicit CRetiredStandIn(const CRuntimeClass* cls) : cls_(cls) {}
    const CRuntimeClass* GetRuntimeClass() const override { return cls_; }

private:
    const CRuntimeClass* cls_;
};

// Retired classes: older versions stored them, this one creates their
// replacements instead. Each has a class record of its own so that the
// archive finds it by name.
template <size_t N>
CObject* CreateRetired();

template <size_t... I>
struct RetiredRecords {
    static const CRuntimeClass records[sizeof...(I)];
};

constexpr const char* kRetiredNames[] = {
    "CAmmeterH", "CVoltmeterH", "CBatteryD", "CBatteryL", "CBatteryR", "CBulbH", "CFilamentH", "CCapacitorH",
    "CECapacitorU", "CECapacitorR", "CECapacitorD", "CECapacitorL", "CInductorH", "CResistorH", "CDiodeD", "CDiodeL",
    "CDiodeU", "CDiodeR", "CNPNB", "CPNPB", "CLEDH", "CLEDH_G", "CLEDH_Y", "C741Y", "CMotorH", "CMotorEMH", "CSPSTV",
    "CSPDTX", "CPushMakeV", "CPushBreakV", "CVPos", "CVNeg", "CVSine", "CVTriangle", "CRailEndL", "CRailEnd",
    "CValueBigUnits", "CMonitorVar",
};
constexpr size_t kRetiredCount = std::size(kRetiredNames);

// Retired classes have no schema of their own in this program (they are
// never written); their records name the part base as their base.
template <size_t... I>
const CRuntimeClass RetiredRecords<I...>::records[sizeof...(I)] = {
    {kRetiredNames[I], 1, &CreateRetired<I>, RUNTIME_CLASS(CPart)}...};

template <size_t... I>
auto MakeRetired(std::index_sequence<I...>) -> RetiredRecords<I...>;
using Retired = decltype(MakeRetired(std::make_index_sequence<kRetiredCount>{}));

template <size_t N>
CObject* CreateRetired() {
    return GetPartRegistry().CreateForRetiredClass(&Retired::records[N]);
}

// Replacement chains are short; a longer one can only be a table loop.
constexpr int kMaxReplacementDepth = 8;
thread_local int replacementDepth = 0;

}  // namespace

int RetiredClassCount() { return static_cast<int>(kRetiredCount); }

const CRuntimeClass* RetiredClass(int index) {
    return index >= 0 && index < RetiredClassCount() ? &Retired::records[index] : nullptr;
}

void CPartRegistry::Build() {
    count_ = 0;
    for (const auto& row : kRows) Add(row);
}

bool CPartRegistry::Add(const CPartRegistryEntry& row) {
    if (count_ >= kCapacity) return false;
    rows_[static_cast<size_t>(count_++)] = row;
    return true;
}

CObject* CPartRegistry::CreateForRow(const CPartRegistryEntry& row) const {
    const CRuntimeClass* cls = row.replacement ? row.Replacement() : row.PartClass();
    return cls ? cls->CreateObject() : nullptr;
}

CObject* CPartRegistry::CreateByIndex(int index, CPartFactoryView* view, int* extra) const {
    if (index < 0 || index >= count_) return nullptr;
    const CPartRegistryEntry& row = rows_[static_cast<size_t>(index)];
    if (extra) *extra = row.extra;
    if (view && row.factory) return (view->*row.factory)();
    return CreateForRow(row);
}

int CPartRegistry::IndexOfId(int commandId) const {
    for (int i = 0; i < count_; ++i)
        if (rows_[static_cast<size_t>(i)].commandId == commandId) return i;
    return -1;
}

CObject* CPartRegistry::CreateById(int commandId, CPartFactoryView* view, int* extra) const {
    return CreateByIndex(IndexOfId(commandId), view, extra);
}

int CPartRegistry::IndexOfClassName(std::string_view className) const {
    for (int i = 0; i < count_; ++i)
        if (className == rows_[static_cast<size_t>(i)].partClass) return i;
    return -1;
}

int CPartRegistry::IndexOfClass(const CRuntimeClass* cls) const {
    return cls ? IndexOfClassName(cls->m_lpszClassName) : -1;
}

int CPartRegistry::IdOfClassName(std::string_view className) const {
    int i = IndexOfClassName(className);
    return i < 0 ? 0 : rows_[static_cast<size_t>(i)].commandId;
}

int CPartRegistry::IdOfClass(const CRuntimeClass* cls) const {
    return cls ? IdOfClassName(cls->m_lpszClassName) : 0;
}

CObject* CPartRegistry::CreateByClass(const CRuntimeClass* cls, CPartFactoryView* view) const {
    int i = IndexOfClass(cls);
    if (i < 0) return nullptr;
    const CPartRegistryEntry& row = rows_[static_cast<size_t>(i)];
    if (view && row.factory) return (view->*row.factory)();
    return CreateForRow(row);
}

CObject* CPartRegistry::CreateReplacement(const CObject* retired) const {
    if (!retired) return nullptr;
    int i = IndexOfClass(retired->GetRuntimeClass());
    if (i < 0) return nullptr;
    const CRuntimeClass* replacement = rows_[static_cast<size_t>(i)].Replacement();
    if (!replacement) return nullptr;
    if (replacementDepth >= kMaxReplacementDepth) return nullptr;
    ++replacementDepth;
    // A replacement that is itself retired runs its own factory in turn,
    // so the chain ends at a current class.
    CObject* obj = replacement->CreateObject();
    --replacementDepth;
    // Each level writes after the level below it: the part records the
    // outermost retired class, the one the design named.
    if (auto* part = dynamic_cast<CPart*>(obj)) part->legacyClass = retired->GetRuntimeClass();
    return obj;
}

CObject* CPartRegistry::CreateForRetiredClass(const CRuntimeClass* retired) const {
    CRetiredStandIn standIn(retired);
    return CreateReplacement(&standIn);
}

bool CPartRegistry::IsClassNameInChain(std::string_view className, const CRuntimeClass* cls) {
    for (const CRuntimeClass* c = cls; c; c = c->m_pBaseClass)
        if (className == c->m_lpszClassName) return true;
    return false;
}

bool CPartRegistry::StringsEqual(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

const CPartRegistry& GetPartRegistry() {
    static const CPartRegistry registry = [] {
        CPartRegistry r;
        r.Build();
        return r;
    }();
    return registry;
}
