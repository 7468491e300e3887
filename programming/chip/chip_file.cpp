// The chip in design files (the present layout and the two older ones it
// reads) and as an XML part element.
#include <fmt/format.h>

#include <algorithm>

#include "core/context.h"
#include "core/part_archive.h"
#include "export/xml_exporter.h"
#include "platform/archive.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "platform/numbers/number.h"

namespace KX_CHIP {

namespace {

// The smallest stored port record: an empty name and three ints.
constexpr size_t kSmallestPortRecord = 13;

// The warning is added before the throw, so the reason is already in the archive when the
// exception unwinds the load. Callers need no path for a return: the code after a failed check is
// not reached.
[[noreturn]] void Refuse(CArchive& ar, const std::string& why) {
    ar.AddWarning(why);
    throw CArchiveException(CArchiveException::badSchema, why);
}

void SkipStrings(CArchive& ar, int n) {
    for (int i = 0; i < n; ++i) (void)ar.ReadString();
}

void SkipDwords(CArchive& ar, int n) {
    uint32_t dropped = 0;
    for (int i = 0; i < n; ++i) ar >> dropped;
}

// Goes through ReadNumber and drops the result, so the stream moves on by exactly what that reader
// consumes.
void SkipNumbers(CArchive& ar, int n) {
    for (int i = 0; i < n; ++i) {
        CNumber dropped;
        ReadNumber(ar, dropped);
    }
}

// The object has to be read in full to get past it; ownership comes back to this function, which
// deletes it at once.
void SkipPartObject(CArchive& ar) { delete ReadPartObject(ar); }

}  // namespace

// Storing writes a name and four ints. Loading takes the fourth, enabled, from files of the
// present layout alone; for older ones the default of 1 stands, so their ports load as enabled. An
// unknown role adds a warning but does not stop the load.
void SerializePort(CArchive& ar, CChipPort& port, uint16_t fileVersion) {
    if (ar.IsStoring()) {
        ar << port.name << static_cast<int32_t>(port.digital) << static_cast<int32_t>(port.value)
           << static_cast<int32_t>(port.role) << static_cast<int32_t>(port.enabled);
        return;
    }
    int32_t digital = 1, value = 0, role = 0, enabled = 1;
    ar >> port.name >> digital >> value >> role;
    if (IsFileVersionAtLeast(fileVersion, kChipCurrentSibling, kChipCurrentThis)) ar >> enabled;
    port.digital = digital;
    port.value = value;
    port.role = role;
    port.enabled = enabled;
    if (!IsPortRole(role))
        ar.AddWarning(fmt::format("the microcontroller port {} has the unknown role {}; it keeps its own", port.name, role));
}

// The base part's data comes first in both directions. Storing produces the present layout, whose
// field order must stay the same as in ReadCurrentLayout. Loading tests for the newest layout
// first, then the middle one, and treats what is left as the oldest.
void CChip::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    const uint16_t v = Ctx().fileVersion;
    if (ar.IsStoring()) {
        ar << typeName << flowchartName << serialSending << static_cast<uint32_t>(serialIndex)
           << static_cast<uint32_t>(serialCount);
        for (int32_t bit : serialBits) ar << bit;
        CMCUBase::PortRefs ports;
        if (model) model->CollectPorts(ports, true);
        // The count goes ahead of the records because the reader sizes its vector from it. Without
        // a model it is 0 and no records follow.
        ar << static_cast<uint32_t>(ports.size());
        for (CChipPort* p : ports) SerializePort(ar, *p, v);
        return;
    }
    if (IsFileVersionAtLeast(v, kChipCurrentSibling, kChipCurrentThis)) ReadCurrentLayout(ar, v);
    else if (v > kChipOldestLast) ReadMiddleLayout(ar, v);
    else ReadOldestLayout(ar);
}

// typeName must be set before this call. The new model is adopted after the null test, and the
// layout readers then use model without testing it again.
void CChip::MakeModelOrRefuse(CArchive& ar) {
    std::unique_ptr<CMCUBase> made = CreateModel(typeName);
    if (!made) Refuse(ar, fmt::format("a microcontroller of the unknown type \"{}\" was left out", typeName));
    AdoptModel(std::move(made));
}

void CChip::ReadCurrentLayout(CArchive& ar, uint16_t v) {
    uint32_t index = 0, count = 0, n = 0;
    ar >> typeName >> flowchartName >> serialSending >> index >> count;
    for (int32_t& bit : serialBits) ar >> bit;
    ar >> n;
    // Tested before the vector is allocated, so a damaged count cannot ask for a huge one. A count
    // of 100 needs at least 100 * 13 = 1300 bytes still unread.
    if (n > kMaxStoredPorts || n * kSmallestPortRecord > ar.BytesLeft())
        Refuse(ar, fmt::format("a microcontroller stores {} ports", n));
    // The bit stream holds 120 bits.
    serialCount = static_cast<int32_t>(std::min<uint32_t>(count, kSerialBits));
    // Clamped against the count that was itself just clamped, which keeps 0 <= serialIndex <=
    // serialCount <= 120. A stored count of 200 with index 150 gives 120 and 120; a count of 8
    // with index 9 gives 8 and 8.
    serialIndex = static_cast<int32_t>(std::min<uint32_t>(index, static_cast<uint32_t>(serialCount)));
    std::vector<CChipPort> stored(n);
    for (CChipPort& p : stored) SerializePort(ar, p, v);
    // The ports are read into a temporary vector first; their states can be copied once the model
    // exists.
    MakeModelOrRefuse(ar);
    model->CopyPortStates(stored);
}

// Most fields of this layout have no use here, but each must be skipped with its right type and in
// order, or all later reads would start at the wrong byte.
void CChip::ReadMiddleLayout(CArchive& ar, uint16_t v) {
    SkipStrings(ar, 1);
    ar >> flowchartName;
    SkipStrings(ar, 5);
    SkipDwords(ar, 1);
    SkipNumbers(ar, 2);
    SkipStrings(ar, 1);
    SkipDwords(ar, 2);
    uint16_t n = 0;
    ar >> n;
    if (n > kMaxStoredPorts || n * kSmallestPortRecord > ar.BytesLeft())
        Refuse(ar, fmt::format("a microcontroller stores {} ports", n));
    SkipDwords(ar, 2 + 3 + 1);
    int32_t kind = 0;
    ar >> kind;
    SkipDwords(ar, 1);
    SkipNumbers(ar, 3);
    SkipDwords(ar, 3);
    SkipStrings(ar, 1);
    SkipDwords(ar, 1 + 2);
    uint32_t index = 0, count = 0;
    ar >> serialSending >> index >> count;
    SkipDwords(ar, 1);
    if (IsFileVersionAtLeast(v, kChipMiddleExtraSibling, kChipMiddleExtraThis)) SkipDwords(ar, 1);
    // The port count was read far above, while the records start here. Each one is followed by a
    // part object that has to be consumed before the next port.
    std::vector<CChipPort> stored(n);
    for (CChipPort& p : stored) {
        SerializePort(ar, p, v);
        SkipPartObject(ar);
    }
    for (int32_t& bit : serialBits) ar >> bit;
    serialCount = static_cast<int32_t>(std::min<uint32_t>(count, kSerialBits));
    serialIndex = static_cast<int32_t>(std::min<uint32_t>(index, static_cast<uint32_t>(serialCount)));
    // This layout holds a kind number in place of a usable type name, so the type is derived from
    // it before the model is made.
    typeName = GetDefaultTypeForKind(kind);
    MakeModelOrRefuse(ar);
    model->UpdatePorts(stored);
}

// No type is read from this layout: the name comes from the string table, and the model is made
// before anything is read.
void CChip::ReadOldestLayout(CArchive& ar) {
    typeName = LoadStringResource(1044);
    MakeModelOrRefuse(ar);
    SkipDwords(ar, 8);
    SkipStrings(ar, 1);
    ar >> flowchartName;
    SkipStrings(ar, 13);
    SkipDwords(ar, 1);
    std::array<std::string, 4> a, b;
    for (std::string& name : a) {
        SkipPartObject(ar);
        ar >> name;
    }
    for (std::string& name : b) {
        SkipPartObject(ar);
        ar >> name;
    }
    std::vector<CChipPort> stored;
    // The second group of names becomes the inputs, last name first (b[3], b[2], b[1], b[0]); the
    // first group becomes the outputs in stored order.
    for (int k = 3; k >= 0; --k) stored.emplace_back(kRoleInput, b[static_cast<size_t>(k)], 0);
    for (int k = 0; k < 4; ++k) stored.emplace_back(kRoleOutput, a[static_cast<size_t>(k)], 0);
    model->UpdatePorts(stored);
    relayoutAfterLoad = 1;
}

// --- XML ---

void CChip::ExportXml(CXmlExporter& xml) {
    xml.OpenPart("microcontroller");
    static const char* const kClasses[] = {"STAMP", "PICAXE", "PIC", "Generic"};
    const int family = GetMcuClassIndex(typeName);
    // A class index outside 0 to 3 is written as an empty class, which also keeps the array access
    // in range.
    xml.WriteTextProperty(CXmlPropertyTag("mcu-class"), family >= 0 && family < 4 ? kClasses[family] : "");
    xml.WriteTextProperty(CXmlPropertyTag("mcu-type"), typeName);
    xml.WriteTextProperty(CXmlPropertyTag("pins-initialised"), "true");
    xml.WriteTextProperty(CXmlPropertyTag("reset-enabled"), IsResetEnabled() ? "true" : "false");
    xml.WriteTextProperty(CXmlPropertyTag("serial-comms-enabled"), IsSerialEnabled() ? "true" : "false");
    xml.WriteNumberProperty(CXmlPropertyTag("height"), bounds.Height(), 6);
    xml.WritePlacement(*this);
    if (model) {
        for (const CChipPin& pin : model->BindPins(inputTerminals, outputTerminals)) {
            CXmlChipPin out;
            out.kind = pin.port->role;
            out.digital = pin.port->digital != 0;
            out.used = pin.port->enabled != 0;
            out.portName = pin.port->name;
            out.terminal = pin.terminal;
            out.number = pin.number;
            // The roles are packed as a bit set, one bit per role value: a pin with roles 1 and 3
            // would give 2 + 8 = 10.
            for (int role : {kPinDigitalInput, kPinAnalogInput, kPinOutput, kPinSerialReceive, kPinSerialSend})
                if (pin.HasRole(role)) out.roles |= 1u << role;
            xml.WriteMcuPinPad(out);
        }
    }
    xml.ClosePart();
}

}  // namespace KX_CHIP
