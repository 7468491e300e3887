/*
 * Answers three questions about an exported part by scanning fixed tables from the top: where its
 * reference point lies, what its pads are called and whether it is of a logic class. The first
 * lookup takes a class name as the XML spells it and compares the text. The other two take the
 * part itself and ask IsKindOfClassNamed about the C++ class names in their table. The tables are
 * compile-time constants, so the lookups share no changing state and need no set order of calls.
 */
#include "export/xml_tables.h"

#include <cstring>
#include <iterator>

#include "core/part.h"

namespace {

// One row of kOffsets. The name points to a string literal, which lets the whole table be
// constexpr.
struct OffsetRow {
    const char* name;
    int x, y;
};

// The reference point of each exported class, in sheet units from the top
// left of its upright picture.
constexpr OffsetRow kOffsets[] = {
    {"capacitor", 12, 12}, {"ecapacitor", 12, 12}, {"unknown", 12, 14}, {"buzzer", 12, 12},
    {"pictorial-pushmake", 17, 26}, {"pictorial-spdt", 46, 22}, {"pictorial-spst", 46, 22},
    {"pictorial-fuse", 28, 7}, {"pictorial-resistor", 28, 7}, {"pictorial-vresistor", 92, 11},
    {"pictorial-filament-lamp", 52, 50}, {"pictorial-green-led", 15, 20}, {"pictorial-yellow-led", 15, 20},
    {"pictorial-red-led", 15, 20}, {"pictorial-battery-9v", 44, 68}, {"pictorial-battery", 16, 68},
    {"pictorial-buzzer", 52, 52}, {"decade-counter-falling-clock", 20, 60}, {"decade-counter-4017", 20, 60},
    {"decade-counter-4026", 20, 60}, {"decoder-4511", 20, 52}, {"decoder", 20, 60},
    {"decade-counter-bcd", 20, 28}, {"binary-counter-with-enable", 20, 28}, {"jk-flipflop", 20, 20},
    {"dtype-flipflop", 12, 12}, {"rs-flipflop", 12, 12}, {"logic-output", 12, 8},
    {"latching-logic-input", 4, 4}, {"clock", 12, 4}, {"xor", 12, 12}, {"nor", 12, 12},
    {"or", 12, 12}, {"nand4", 28, 28}, {"nand3", 20, 20}, {"nand2", 12, 12},
    {"and", 12, 12}, {"inverter", 12, 12}, {"schmitt-inverter", 12, 12}, {"ldr", 16, 12},
    {"signal-lamp", 12, 12}, {"filament-lamp", 12, 12}, {"red-led", 20, 12}, {"yellow-led", 20, 12},
    {"green-led", 20, 12}, {"seven-segment-display", 28, 36}, {"voltmeter", 12, 12}, {"ammeter", 12, 12},
    {"vpulse", 12, 12}, {"half-h-driver", 20, 52}, {"legacy-darlington-driver", 20, 20}, {"opamp", 12, 14},
    {"555-timer", 12, 20}, {"pnp", 12, 12}, {"npn", 12, 12}, {"mosfetp", 12, 12},
    {"mosfetn", 12, 12}, {"thyristor", 12, 12}, {"zener", 12, 12}, {"diode", 12, 12},
    {"transformer", 10, 12}, {"inductor", 2, 12}, {"8-resistors", 12, 60}, {"resistor", 4, 12},
    {"fuse", 12, 4}, {"potentiometer", 20, 12}, {"vresistor", 8, 12}, {"optoisolator", 20, 12},
    {"phototransistor", 10, 12}, {"ldr-with-lamp", 16, 12}, {"thermistor", 8, 12}, {"floatswitch", 12, 10},
    {"dpdt-relay", 40, 12}, {"spdt-relay", 24, 12}, {"dpdt", 12, 28}, {"dpst", 12, 12},
    {"spdt", 12, 12}, {"pushbreak", 12, 4}, {"pushmake", 12, 8}, {"spst", 12, 4},
    {"battery", 12, 12}, {"current", 8, 12}, {"earth", 13, 4}, {"vzero", 4, 4},
    {"voltrail", 4, 4}, {"vslide", 4, 4}, {"solenoid", 28, 16}, {"microswitch", 7, 12},
    {"motor", 12, 12}, {"generator", 12, 12}, {"digital-7seg-display", 52, 64}, {"digital-can-dispenser", 60, 31},
    {"digital-wheel", 52, 34}, {"digital-lamp", 60, 32}, {"digital-heater", 60, 32}, {"digital-alarm", 60, 32},
    {"digital-message", 68, 15}, {"digital-receiver", 44, 32}, {"digital-transmitter", 52, 32},
    {"digital-push-switch", 12, 15}, {"digital-pressure-pad", 12, 15}, {"digital-coin-sensor", 12, 15},
    {"digital-sound-sensor", 12, 15}, {"digital-temperature-sensor", 12, 15}, {"digital-light-sensor", 12, 15},
    {"digital-reed-switch", 12, 15}, {"digital-tilt-sensor", 12, 15}, {"digital-latch-switch", 12, 15},
    {"digital-moisture-sensor", 12, 15},
};
// Adding or removing a row stops the build until this count is changed with it, so a line lost in
// an edit does not pass unnoticed. A changed name or offset is not caught here.
static_assert(std::size(kOffsets) == 109);

// One row of kNames: a C++ class name as IsKindOfClassNamed takes it, and the pad names as one
// blank-separated string, which is handed out unsplit.
struct NamesRow {
    const char* className;
    const char* names;
};

// Pad names by class, first match wins: subclasses come before the classes
// they derive from.
constexpr NamesRow kNames[] = {
    {"C2803A", "input gnd output"},
    {"C293", "vcc input1 input-en input2 gnd output2 output1"},
    {"C555", "8 4 7 6 2 1 5 3"},
    {"C741", "inverting noninverting output"},
    {"CBattery9V", "negative positive"},
    {"CBattery", "positive negative"},
    {"CCurrent", "positive negative"},
    {"CDiode", "anode cathode"},
    {"CDPDT", "pole1-t1 pole2-t1 pole2-t2 pole2-t3 pole1-t2 pole1-t3"},
    {"CDPST", "pole1-t1 pole2-t1 pole2-t2 pole1-t2"},
    {"CIsolator", "collector anode cathode emitter"},
    {"CMOSFETn", "drain gate source"},
    {"CPNP", "emitter base collector"},
    {"CNPN", "collector base emitter"},
    {"CPot", "t1 t2 wiper"},
    {"CRelayDPDT", "pole1-t1 pole2-t1 relay-t1 relay-t2 pole2-t2 pole2-t3 pole1-t2 pole1-t3"},
    {"CRelaySPDT", "t1 relay-t1 relay-t2 t2 t3"},
    {"CResistors", "t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 t11 t12 t13 t14 t15 t16"},
    {"CSevenSegmentDisplay", "g f e d v- point c b a"},
    {"CThyristor", "anode signal cathode"},
    {"CTransformer", "rightcoil-up leftcoil-up leftcoil-down rightcoil-down"},
    {"CZener", "anode cathode"},
    {"CDtype", "d clk ~q q"},
    {"CJK", "s j clk k r ~q q"},
    {"CRS", "r s ~q q"},
    {"CCounter10B", "en clk r 9 8 7 6 5 4 3 2 1 0"},
    {"CCounter16", "en clk r d c b a"},
    {"CDecoder", "a b c d 9 8 7 6 5 4 3 2 1 0"},
    {"C4017", "en clk r co 9 8 7 6 5 4 3 2 1 0"},
    {"C4026", "r ci clk dei deo uco co d e f g a b c"},
    {"C4511", "a b c d ~lt ~bi ~el seg-d seg-e seg-f seg-g seg-a seg-b seg-c"},
};

// Unlike in kNames, the order here has no effect, since a match on any entry gives the same
// answer. The two tables are read separately: CClock stands here without a row of its own there.
constexpr const char* kLogicClasses[] = {
    "C4017", "C4026",   "CClock", "CCounter16", "CDecoder", "CDtype", "CJK",   "CLogicIn",
    "CLogicOut", "CNAND", "CRS",  "CSchmitt",   "CXOR",     "C4511",  "CChip", "CSystemAReceive",
};

}  // namespace

// The whole name must match, case included: "resistor" gives (4, 12), while "pictorial-resistor"
// gives (28, 7).
std::optional<CPoint> FindXmlClassOffset(const std::string& name) {
    for (const OffsetRow& row : kOffsets)
        if (name == row.name) return CPoint(row.x, row.y);
    // "unknown" is a row like the others and not a fallback. A name outside the table ends here,
    // and the caller has to handle the missing value.
    return std::nullopt;
}

// The class decides before the count does: a C2803A part gets "input gnd output" whatever
// terminalCount says, because a matching row returns at once. A new row must therefore list names
// that fit the terminals of its class.
std::string TerminalNamesFor(const CPart* component, int terminalCount) {
    for (const NamesRow& row : kNames)
        if (IsKindOfClassNamed(component, row.className)) return row.names;
    // Reached only when no row matched. Three terminals give "t1 t2 t3"; a count of 0, 1 or 6
    // takes the default and gives an empty string.
    switch (terminalCount) {
        case 2: return "t1 t2";
        case 3: return "t1 t2 t3";
        case 4: return "t1 t2 t3 t4";
        case 5: return "t1 t2 t3 t4 t5";
        default: return {};
    }
}

// Subclasses match too, so a class derived from a listed one counts as logic without an entry of
// its own.
bool IsLogicPartClass(const CPart* part) {
    for (const char* name : kLogicClasses)
        if (IsKindOfClassNamed(part, name)) return true;
    return false;
}
