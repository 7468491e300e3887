/*
 * Carries out a flowchart's requests on a microcontroller part by reading and writing the ports of
 * the chip model it owns. Chip and flowchart are tied only by flowchartName, which is compared
 * exactly. Port requests first filter the model's maps by role, kind and enabled flag, then return
 * names or set values, with a digital port high at FullScale and low at 0. PWM, pulse measuring
 * and serial sending are only set up here, as fields that later steps use. The model is null until
 * CreateDefaultChildren, SetChipType or loading supplies one, and until then the requests return
 * fallback values.
 */
#include "programming/chip/chip.h"

#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "core/context.h"
#include "platform/saturate.h"
#include "platform/string_table.h"
#include "programming/chip/mcu_models.h"
#include "programming/flowchart/flow_start.h"

namespace KX_CHIP {

IMPLEMENT_SERIAL(CChip, CComponent, 2)

namespace {

constexpr int kIdsRatings = 26;
constexpr int kIdsFlowchart = 719;
constexpr int kIdsRunning = 737;
constexpr int kIdsInputNone = 763;
constexpr int kIdsOutputNone = 767;
constexpr int kIdsNoPartner = 828;
constexpr int kIdsPic16F872 = 1059;
// A port-name answer meaning "no such port".
constexpr int kNoPort = 50;

// The count lets a caller leave out names at the end; GetMotorOutputNames uses this to drop the
// last output.
std::string JoinNames(const std::vector<CChipPort*>& ports, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < ports.size(); ++i) {
        if (i) out += '\n';
        out += ports[i]->name;
    }
    return out;
}

}  // namespace

void ChipSquareWave::Step() {
    // Without a sample rate the increment is 0 and the phase stands still. At 100 Hz and 1000
    // steps per second it is 0.1, so a phase of 0.95 wraps to 0.05 and the level returns to 1.
    const double increment = sampleRate > 0.0 ? frequency / sampleRate : 0.0;
    // Above half the step rate the phase jumps between 0.25 and 0.75, so the level changes on each
    // step instead of aliasing. An increment that is not a number leaves the phase alone.
    if (increment > 0.5) phase = phase > 0.5 ? 0.25 : 0.75;
    else if (std::isfinite(increment)) phase = phase + increment - std::floor(phase + increment);
    level = phase > 0.5 ? 0.0 : 1.0;
}

// Only the type name is set here; the model for it is made later, in CreateDefaultChildren or on
// loading.
CChip::CChip() : typeName("PICAXE18") {
    bounds = CRect(0, 0, kWidth, 64);
    LoadRatings(kIdsRatings);
    propertyPageId = kPropertyPage;
}

CChip::~CChip() {
    model.reset();
    pwmWave.reset();
    // The flowchart this chip ran can no longer be programmed. Not while
    // the whole design is torn down: its groups are gone then.
    CPart* design = DesignAsPart(circuit);
    if (!notifyOnDestroy || !design || !design->firstChild) return;
    if (circuit->singleList && !IsSelected()) return;
    // The flowchart is looked up by name, so it must be found before the name is cleared. With the
    // name gone, a search for the flowchart's chip no longer matches this one.
    CFlowStart* start = FindOwnFlowStart();
    flowchartName.clear();
    if (start) start->SetProgrammable(0);
}

// --- Identity and life cycle ---

int CChip::FullScale() const { return DesignFullScale(circuit); }

// The result is null for an unknown type name, so callers must check it before use.
std::unique_ptr<CMCUBase> CChip::CreateModel(const std::string& type) const {
    return KX_CHIP::CreateModel(type, FullScale());
}

int CChip::GetMcuClassIndex(const std::string& type) { return KX_CHIP::GetMcuClassIndex(type); }

// Family numbers differ from the kind numbers of GetDefaultTypeForKind: family 0 and kind 4 both
// give string 1044. An unknown family gives an empty name, while an unknown kind gives a real
// type.
std::string CChip::SelectDefaultTypeForFamily(int family) {
    switch (family) {
        case 0: return LoadStringResource(1044);
        case 1: return LoadStringResource(1047);
        case 2: return LoadStringResource(kIdsPic16F872);
        case 3: return LoadStringResource(872);
        default: return {};
    }
}

std::string CChip::GetDefaultTypeForKind(int kind) {
    switch (kind) {
        case 0: return LoadStringResource(872);
        case 1: return LoadStringResource(1057);
        case 2: return LoadStringResource(kIdsPic16F872);
        case 3: return UsartTypeName();
        case 4: return LoadStringResource(1044);
        default: return LoadStringResource(1047);
    }
}

bool CChip::SetChipType(const std::string& type) {
    // The new model is made before anything changes, so a bad name leaves the old type and model
    // working together.
    std::unique_ptr<CMCUBase> made = CreateModel(type);
    if (!made) return false;
    typeName = type;
    AdoptModel(std::move(made));
    return true;
}

std::string CChip::MakeDefaultName() {
    // Names of all chips are gathered first, this one's included if it is already in the design.
    // With numbers 1 and 3 taken, the new name ends in 2.
    std::vector<std::string> used;
    if (circuit) {
        CPartIterator it(circuit);
        while (CPart* p = it.Next())
            if (auto* chip = dynamic_cast<CChip*>(p)) used.push_back(chip->flowchartName);
    }
    const std::string prefix = LoadStringResource(kIdsFlowchart);
    // One more name than there are chips is always free.
    for (size_t n = 1;; ++n) {
        std::string candidate = prefix + std::to_string(n);
        if (std::find(used.begin(), used.end(), candidate) == used.end()) return candidate;
    }
}

CFlowStart* CChip::FindOwnFlowStart() const {
    if (!circuit) return nullptr;
    CPartIterator it(circuit);
    // If several flowchart heads carry the name, the first in part order is the one returned.
    while (CPart* p = it.Next())
        if (auto* start = dynamic_cast<CFlowStart*>(p))
            if (start->GetTargetName() == flowchartName) return start;
    return nullptr;
}

void CChip::CreateDefaultChildren() {
    // The order matters: the name is needed to find the flowchart below, and the model must exist
    // before the body is sized to its ports.
    if (circuit) flowchartName = MakeDefaultName();
    AdoptModel(CreateModel(typeName));
    ResizeToModel(1);
    serialBits.fill(0);
    if (circuit)
        if (CFlowStart* start = FindOwnFlowStart()) start->SetProgrammable(1);
}

CPoint CChip::GetReferencePoint(CPoint& out) {
    out = CPoint((bounds.left + bounds.right) / 2, bounds.top);
    return out;
}

bool CChip::HasInfoAt(int, int) { return !flowchartName.empty(); }

int CChip::Describe(std::string& text, int, CCircuit*, int, int) {
    // The USART variant is shown to the user under the plain PIC16F872 name.
    text = typeName == UsartTypeName() ? LoadStringResource(kIdsPic16F872) : typeName;
    if (FindOwnFlowStart()) text += " : " + LoadStringResource(kIdsRunning) + flowchartName;
    return 0;
}

// The destructor reads this flag; with 0 it leaves the flowchart untouched.
void CChip::OnDetach(int flag) { notifyOnDestroy = flag; }

std::string& CChip::GetXmlClassName(std::string& out) {
    out = "microcontroller";
    return out;
}

// --- Port lists ---

std::vector<CChipPort*> CChip::EnabledDigitalInputs() const {
    // The pointers in these lists lead into the model, so they must not be kept after SetChipType
    // replaces it.
    std::vector<CChipPort*> out;
    if (model)
        for (const auto& [number, p] : model->DigitalInputMap())
            if (p->role == kRoleInput && p->digital == 1 && p->enabled) out.push_back(p);
    return out;
}

std::vector<CChipPort*> CChip::EnabledAnalogInputs() const {
    // Unlike the digital list, this one does not look at the port's role.
    std::vector<CChipPort*> out;
    if (model)
        for (const auto& [number, p] : model->AnalogMap())
            if (p->digital == 0 && p->enabled) out.push_back(p);
    return out;
}

std::vector<CChipPort*> CChip::EnabledOutputs() const {
    std::vector<CChipPort*> out;
    if (model)
        for (const auto& [number, p] : model->OutputMap())
            if (p->role == kRoleOutput && p->enabled) out.push_back(p);
    return out;
}

// --- The flowchart side ---

int CChip::SetOutputByName(const std::string& name, int action) {
    // This is a copy of the port, good for checking and reading; changes have to go through
    // SetPortValue.
    CChipPort found;
    if (!model || !model->GetPort(name, found)) return 0;
    switch (action) {
        case 0: model->SetPortValue(name, 0); break;
        case 1: model->SetPortValue(name, FullScale()); break;
        case 2: model->SetPortValue(name, found.value != 0 ? 0 : FullScale()); break;
        // Action 3 only chooses the port for PWM. The wave itself is created by StartPwm.
        case 3: pwmPortNumber = model->GetPortNumber(name); break;
        default: break;
    }
    return 1;
}

int CChip::SetOutputsToNumber(int number) {
    const std::vector<CChipPort*> outs = EnabledOutputs();
    // The unsigned copy gives negative numbers a defined bit pattern, so -1 sets the first 32
    // outputs high.
    const auto bits = static_cast<uint32_t>(number);
    // Bit i belongs to the i-th enabled output, not to pin i. With pins 0, 2 and 3 enabled, the
    // number 5 raises pins 0 and 3. The check against 32 avoids an undefined shift.
    for (size_t i = 0; i < outs.size(); ++i) outs[i]->value = i < 32 && ((bits >> i) & 1u) ? FullScale() : 0;
    return 1;
}

int CChip::SetMotorPins(const std::string& name, int direction) {
    const std::vector<CChipPort*> outs = EnabledOutputs();
    auto it = std::find_if(outs.begin(), outs.end(), [&name](CChipPort* p) { return p->name == name; });
    // The last output has no partner: nothing is set.
    if (it == outs.end() || it + 1 == outs.end()) return 0;
    // A motor sits between the named output and the next enabled one. Direction 0 raises the
    // first, 2 raises the second and 1 stops the motor with both low; another value changes
    // neither but still returns 1.
    CChipPort* first = *it;
    CChipPort* second = *(it + 1);
    switch (direction) {
        case 0: first->value = FullScale(); second->value = 0; break;
        case 1: first->value = 0; second->value = 0; break;
        case 2: first->value = 0; second->value = FullScale(); break;
        default: break;
    }
    return 1;
}

std::string CChip::GetInitLine() { return model ? model->GetInitLine() : std::string(); }

int CChip::GetPlainPicPinCount() {
    // The answer 0 stands for a missing model, a type that is not a plain PIC, or a class not
    // tested below.
    if (!model || !model->IsPlainPicType()) return 0;
    if (dynamic_cast<CPIC28*>(model.get()) || dynamic_cast<CPIC16F872_USART*>(model.get())) return 28;
    if (dynamic_cast<CPIC18*>(model.get()) || dynamic_cast<CPIC16F84*>(model.get())) return 18;
    return 0;
}

std::string CChip::GetMotorPartnerName(const std::string& name) {
    const std::vector<CChipPort*> outs = EnabledOutputs();
    auto it = std::find_if(outs.begin(), outs.end(), [&name](CChipPort* p) { return p->name == name; });
    // The partner is found by the same next-output rule as in SetMotorPins, so the name shown is
    // the pin that is driven.
    if (it == outs.end() || it + 1 == outs.end()) return LoadStringResource(kIdsNoPartner);
    return (*(it + 1))->name;
}

std::string CChip::GetMotorOutputNames() {
    const std::vector<CChipPort*> outs = EnabledOutputs();
    if (outs.size() < 2) return LoadStringResource(kIdsOutputNone);
    // The last output is left out because it has no partner. The check above also keeps the
    // unsigned subtraction from wrapping.
    return JoinNames(outs, outs.size() - 1);
}

std::string CChip::GetOutputNames() {
    const std::vector<CChipPort*> outs = EnabledOutputs();
    if (outs.empty()) return LoadStringResource(kIdsOutputNone);
    return JoinNames(outs, outs.size());
}

std::string CChip::GetInputNames() {
    std::vector<CChipPort*> ins = EnabledDigitalInputs();
    const std::vector<CChipPort*> analog = EnabledAnalogInputs();
    // Digital names come first and analog names follow, each group in its own order.
    ins.insert(ins.end(), analog.begin(), analog.end());
    if (ins.empty()) return LoadStringResource(kIdsInputNone);
    return JoinNames(ins, ins.size());
}

std::string CChip::GetAnalogInputNames() {
    const std::vector<CChipPort*> analog = EnabledAnalogInputs();
    // With no analog input the answer is still shaped like a port name, the prefix followed by 0,
    // not a message text.
    if (analog.empty()) return (model ? model->AnalogPrefix() : LoadStringResource(920)) + "0";
    return JoinNames(analog, analog.size());
}

int CChip::IsAnalogInputName(const std::string& name) {
    const std::vector<CChipPort*> analog = EnabledAnalogInputs();
    // The answer for "no" is 50, not 0, so callers must compare with 1 and not test for nonzero.
    return std::any_of(analog.begin(), analog.end(), [&name](CChipPort* p) { return p->name == name; }) ? 1 : kNoPort;
}

int CChip::ReadInputsAsNumber() {
    // The inputs of EnabledDigitalInputs, in their order, read where they
    // stand (blocks read them while the program runs).
    if (!model) return 0;
    uint32_t sum = 0;
    size_t i = 0;
    for (const auto& [number, p] : model->DigitalInputMap()) {
        // Stopping after 31 inputs leaves the sign bit clear, so the result is never negative.
        if (i >= 31) break;
        if (p->role == kRoleInput && p->digital == 1 && p->enabled) {
            // Only an exact full-scale value counts as high. Three inputs at full, 0 and full give
            // 5. The index moves on for low inputs too, so bit positions stay fixed.
            if (p->value == FullScale()) sum |= 1u << i;
            ++i;
        }
    }
    return static_cast<int>(sum);
}

int CChip::GetAnalogInputValue(int number) {
    // A reading of 0 is valid, so an unusable input is reported as -2.
    if (!model) return -2;
    const auto& map = model->AnalogMap();
    auto it = map.find(number);
    if (it == map.end() || it->second->digital != 0 || !it->second->enabled) return -2;
    return it->second->value;
}

int CChip::IsDigitalPort(const std::string& name) {
    CChipPort found;
    // The answer 0 covers both an analog port and a name that does not exist.
    return model && model->GetPort(name, found) ? found.digital : 0;
}

int CChip::GetPortValueByName(const std::string& name) {
    CChipPort found;
    // The value -5 marks an unknown name, which keeps it apart from a port that is low.
    return model && model->GetPort(name, found) ? found.value : -5;
}

int CChip::GetPortNumber(const std::string& name) { return model ? model->GetPortNumber(name) : kNoPort; }

int CChip::GetAnalogPortNumber(const std::string& name) { return model ? model->GetAnalogPortNumber(name) : kNoPort; }

int CChip::CountInputs() {
    return static_cast<int>(EnabledDigitalInputs().size() + EnabledAnalogInputs().size());
}

int CChip::CountOutputs() { return static_cast<int>(EnabledOutputs().size()); }

bool CChip::IsResetEnabled() { return model && model->IsResetEnabled(); }

bool CChip::IsResetHigh() { return model && model->ResetPort() && model->ResetPort()->value == FullScale(); }

void CChip::ResetOutputs() {
    if (!model) return;
    for (CChipPort& p : model->Ports())
        if (p.enabled) p.value = p.role == kRoleSerialSend ? FullScale() : 0;
}

void CChip::RestartFlowcharts() {
    if (circuit) {
        // The heads are collected before any is started, so Start does not run while the part
        // iterator is in use.
        std::vector<CFlowStart*> starts;
        CPartIterator it(circuit);
        while (CPart* p = it.Next())
            if (auto* start = dynamic_cast<CFlowStart*>(p))
                if (start->GetTargetName() == flowchartName) starts.push_back(start);
        for (CFlowStart* start : starts) start->Start();
    }
    // Outputs are cleared after the starts, so values set by Start do not survive. The serial send
    // line keeps its level, unlike in ResetOutputs.
    if (!model) return;
    for (CChipPort& p : model->Ports())
        if (p.enabled && p.role == kRoleOutput) p.value = 0;
}

unsigned char CChip::ReadMemory(int address) const { return model ? model->ReadMemory(address) : 0; }

void CChip::WriteMemory(int address, unsigned char byte) {
    if (model) model->WriteMemory(address, byte);
}

void CChip::WriteMemoryString(int address, const std::string& text) {
    if (model) model->WriteMemoryString(address, text);
}

int CChip::GetMemorySize() const { return model ? model->GetMemorySize() : 0; }

void CChip::StartPwm(double frequency) {
    pwmFrequency = frequency;
    pwmActive = 1;
    // A new wave replaces a running one and begins at phase 0. Its sample rate is 0 at first, so
    // Step does not advance it until a rate is set.
    pwmWave = std::make_unique<ChipSquareWave>();
    pwmWave->frequency = frequency;
}

void CChip::StopPwm() {
    pwmActive = 0;
    pwmWave.reset();
}

void CChip::StartPulseMeasure(int portNumber, int level) {
    pulseLevel = level;
    pulsePortNumber = portNumber;
    // Clearing the flags and the step count keeps the result of an earlier measurement from being
    // taken for the new one.
    pulseDone = 0;
    pulseMeasuring = 0;
    pulseSteps = 0;
}

void CChip::StopPulseMeasure() {
    // The step count is kept, so GetPulseLength can still report what was counted so far.
    pulseDone = 1;
    pulseMeasuring = 0;
}

int CChip::GetPulseLength() {
    const double rate = circuit ? circuit->sampleRate : 0.0;
    // Written this way, the test also rejects a rate that is not a number, as well as zero and
    // negative rates.
    if (!(rate > 0.0)) return 0;
    // Steps times 100000 first, so that whole lengths stay whole.
    return SaturateToInt(static_cast<double>(pulseSteps) * 100000.0 / rate);
}

bool CChip::IsSerialEnabled() {
    // The serial ports may be used only after this check, since both pointers are followed below
    // without a further test.
    if (!model || !model->HasSerialPorts()) return false;
    const CChipPort* receive = model->SerialReceivePort();
    const CChipPort* send = model->SerialSendPort();
    return receive->enabled && receive->role == kRoleSerialReceive && send->enabled && send->role == kRoleSerialSend;
}

int CChip::SendSerialData(const int values[6], int fullPacket) {
    if (!IsSerialEnabled()) return 0;
    // The size fits the largest frame exactly: six values, two bytes for each and ten bits per
    // byte make 120.
    std::array<int32_t, kSerialBits> bits{};
    int n = 0;
    auto byte = [&](int v) {
        // A byte is framed by a low start bit and a high stop bit, with the lowest data bit first.
        // The value 5 becomes 0, 1 0 1 0 0 0 0 0, 1.
        bits[static_cast<size_t>(n++)] = 0;
        for (int b = 0; b < 8; ++b) bits[static_cast<size_t>(n++)] = (v >> b) & 1;
        bits[static_cast<size_t>(n++)] = 1;
    };
    for (int k = 0; k < 6; ++k) {
        if (values[k] == -1) continue;
        // The value's position, counted from 1, goes out before the value, so the receiver can
        // tell which one it is when others were skipped as -1.
        byte(k + 1);
        byte(values[k]);
    }
    // Nothing to send: the line stays as it is.
    if (n == 0) return 1;
    serialBits = bits;
    serialSending = 1;
    // Sending begins again at the first bit, so a frame still under way is replaced.
    serialIndex = 0;
    serialCount = fullPacket ? n - 1 : 20;
    return 1;
}

int CChip::ReadSerialInput() {
    if (!IsSerialEnabled()) return kNoPort;
    const int full = FullScale();
    // The integer division gives 1 only from full scale upwards: at a full scale of 255, a value
    // of 200 reads as 0. Without serial ports the answer is 50.
    return full > 0 ? model->SerialReceivePort()->value / full : 0;
}

int CChip::GetSerialReceiveNumber() {
    if (!IsSerialEnabled()) return -1;
    for (const auto& [number, p] : model->DigitalInputMap())
        if (p->role == kRoleSerialReceive && p->enabled) return number;
    // No receive pin is reported as -1, because 0 can be a real pin number.
    return -1;
}

int CChip::GetSerialSendNumber() {
    if (!IsSerialEnabled()) return -1;
    for (const auto& [number, p] : model->OutputMap())
        if (p->role == kRoleSerialSend && p->enabled) return number;
    // For the USART type the send port may be listed in the digital input map, so that map is
    // searched when the outputs do not have it.
    if (typeName == UsartTypeName())
        for (const auto& [number, p] : model->DigitalInputMap())
            if (p->role == kRoleSerialSend && p->enabled) return number;
    return -1;
}

}  // namespace KX_CHIP

void LinkChipClasses() {
    using KX_CHIP::CChip;
    static const CRuntimeClass* const records[] = {RUNTIME_CLASS(CChip)};
    // The volatile pointer keeps the compiler from dropping the table, so calling this function
    // keeps a reference to the chip's class record in the program.
    const CRuntimeClass* const* volatile keep = records;
    (void)keep;
}
