#include "shell/parts_library.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/registry.h"
#include "platform/string_table.h"
#include "shell/command_table.h"

namespace {

// "Other Parts": the Insert menu's submenu of commands the library does
// not list.
constexpr int kIdsOtherParts = 50040;

constexpr PartsLibraryRow kTable[] = {
    {50030, 5106, 11, 0},  // Electronics (analog)
        {50002, 5124, 7, 0},  // Power Supplies
            {0, 5192, 0, 32772},  // Battery
            {0, 5193, 0, 32922},  // Variable voltage supply
            {0, 5194, 0, 33531},  // Voltage rail
            {0, 5195, 0, 32889},  // Zero volt rail (ground)
            {0, 5196, 0, 32921},  // Ground (zero volts)
            {0, 5197, 0, 32920},  // Rail
            {0, 5198, 0, 33802},  // Constant current source
        {50003, 5123, 8, 0},  // Switches
            {0, 5125, 0, 32837},  // SPST switch
            {0, 5126, 0, 32835},  // Push-to-make switch
            {0, 5127, 0, 32836},  // Push-to-break switch
            {0, 5130, 0, 32838},  // SPDT switch
            {0, 5128, 0, 32900},  // DPST switch
            {0, 5129, 0, 32899},  // DPDT switch
            {0, 5188, 0, 32891},  // SPDT relay
            {0, 5131, 0, 32892},  // DPDT relay
        {50004, 5122, 9, 0},  // Input Components
            {0, 5132, 0, 33512},  // Float switch
            {0, 5133, 0, 32929},  // Thermistor
            {0, 5134, 0, 32947},  // LDR with lamp
            {0, 5135, 0, 32803},  // Light dependent resistor
            {0, 5136, 0, 33805},  // Photo-transistor with lamp
            {0, 5137, 0, 33804},  // Opto-isolator
            {0, 5138, 0, 32781},  // Variable resistor
            {0, 5139, 0, 32897},  // Potentiometer
            {0, 5140, 0, 32932},  // Fuse
        {50005, 5121, 6, 0},  // Passive Components
            {0, 5141, 0, 32769},  // Resistor
            {0, 5142, 0, 33806},  // 8 resistors
            {0, 5143, 0, 32777},  // Inductor
            {0, 5144, 0, 32770},  // Capacitor
            {0, 5145, 0, 32912},  // Electrolytic capacitor
            {0, 5146, 0, 32931},  // Transformer
        {50006, 5120, 7, 0},  // Discrete Semiconductors
            {0, 5147, 0, 33532},  // Diode
            {0, 5148, 0, 32913},  // Zener diode
            {0, 5149, 0, 32930},  // Thyristor
            {0, 5150, 0, 32910},  // N-Channel MOSFET
            {0, 5151, 0, 32911},  // P-Channel MOSFET
            {0, 5152, 0, 32906},  // NPN transistor
            {0, 5153, 0, 32908},  // PNP transistor
        {50008, 5118, 4, 0},  // Integrated Circuits
            {0, 5174, 0, 32776},  // 555 timer
            {0, 5175, 0, 32782},  // Operational amplifier
            {0, 672, 0, 33809},  // Darlington driver
            {0, 674, 0, 33816},  // Half-H driver
        {50009, 5117, 3, 0},  // Signal Generators & Sound
            {0, 5176, 0, 32839},  // Signal generator
            {0, 5177, 0, 32775},  // Buzzer
            {0, 5178, 0, 33505},  // Loudspeaker
        {50010, 5116, 6, 0},  // Light Outputs
            {0, 5179, 0, 32773},  // Signal lamp
            {0, 5180, 0, 33800},  // Filament lamp
            {0, 5181, 0, 32779},  // Red LED
            {0, 5182, 0, 32926},  // Yellow LED
            {0, 5183, 0, 32924},  // Green LED
            {0, 5184, 0, 33887},  // 7 segment display
        {50039, 5690, 4, 0},  // Electro-mechanics
            {0, 5091, 0, 33913},  // Generator
            {0, 5092, 0, 33907},  // Motor
            {0, 5083, 0, 33912},  // Microswitch
            {0, 5085, 0, 33911},  // Solenoid
        {50011, 5115, 2, 0},  // Meters
            {0, 5185, 0, 32871},  // Ammeter
            {0, 5186, 0, 32798},  // Voltmeter
        {0, 5187, 0, 32793},  // Probe
    {50013, 5100, 14, 0},  // Electronics (pictures)
        {0, 5042, 0, 33964},  // 1.5V battery
        {0, 5044, 0, 33951},  // 9V battery
        {0, 5045, 0, 33956},  // 1A fuse
        {0, 5046, 0, 33952},  // SPST switch
        {0, 5047, 0, 33954},  // SPDT switch
        {0, 5048, 0, 33953},  // Push-to-make switch
        {0, 5049, 0, 33955},  // Variable resistor
        {0, 5050, 0, 33957},  // Resistor
        {0, 5051, 0, 33958},  // Buzzer
        {0, 5052, 0, 33959},  // Filament lamp
        {0, 5053, 0, 33960},  // Red LED
        {0, 5054, 0, 33961},  // Yellow LED
        {0, 5055, 0, 33962},  // Green LED
        {0, 5056, 0, 33963},  // Motor
    {50031, 5199, 5, 0},  // Electronics (digital)
        {0, 5221, 0, 33865},  // Microcontroller
        {50007, 5119, 9, 0},  // Logic Gates
            {0, 5156, 0, 32933},  // Schmitt inverter
            {0, 5157, 0, 32780},  // Inverter
            {0, 5158, 0, 32843},  // AND gate
            {0, 5159, 0, 32771},  // 2-input NAND gate
            {0, 5160, 0, 32936},  // 3-input NAND gate
            {0, 5161, 0, 32935},  // 4-input NAND gate
            {0, 5162, 0, 32844},  // OR gate
            {0, 5163, 0, 32799},  // NOR gate
            {0, 5164, 0, 32874},  // Exclusive-OR gate
        {50008, 5118, 10, 0},  // Integrated Circuits
            {0, 5166, 0, 32876},  // RS flip-flop
            {0, 5167, 0, 32875},  // D-type flip-flop
            {0, 5168, 0, 32937},  // JK flip-flop
            {0, 5169, 0, 32939},  // 4-bit binary counter
            {0, 5170, 0, 32940},  // BCD decade counter
            {0, 5171, 0, 32938},  // Decoder (4 to 10 lines)
            {0, 5172, 0, 33803},  // BCD to 7 segment decoder
            {0, 669, 0, 33808},  // Decade counter with 7 segment output
            {0, 670, 0, 33807},  // Decade counter (4017)
            {0, 5173, 0, 32941},  // Decade counter (falling clock)
        {50032, 5200, 13, 0},  // Inputs
            {0, 5154, 0, 32946},  // Clock
            {0, 5155, 0, 32918},  // Logic input
            {0, 5202, 0, 33880},  // Push switch
            {0, 5203, 0, 33871},  // Pressure pad
            {0, 5204, 0, 33881},  // Coin sensor
            {0, 5205, 0, 33879},  // Latch switch
            {0, 5206, 0, 33883},  // Tilt sensor
            {0, 5207, 0, 33510},  // Reed switch
            {0, 5208, 0, 33884},  // Moisture sensor
            {0, 5209, 0, 33874},  // Light sensor
            {0, 5210, 0, 33873},  // Temperature sensor
            {0, 5211, 0, 33878},  // Sound sensor
            {0, 5220, 0, 33895},  // Receiver
        {50033, 5201, 9, 0},  // Outputs
            {0, 5165, 0, 32942},  // Logic indicator
            {0, 5213, 0, 33890},  // Illuminated sign
            {0, 5214, 0, 33877},  // Alarm
            {0, 5215, 0, 33875},  // Heater
            {0, 5216, 0, 33876},  // Lamp
            {0, 5217, 0, 33882},  // Can dispenser
            {0, 5218, 0, 33886},  // Wheel
            {0, 5219, 0, 33885},  // 7 segment display
            {0, 5212, 0, 33896},  // Transmitter
    {50034, 5222, 14, 0},  // Programming
        {0, 5223, 0, 33851},  // Start
        {0, 5224, 0, 33852},  // Stop
        {0, 5225, 0, 33853},  // Delay
        {0, 5226, 0, 33855},  // Beep
        {0, 680, 0, 33503},  // Sound
        {0, 5227, 0, 33897},  // Send
        {0, 5228, 0, 33898},  // Receive
        {0, 5229, 0, 33868},  // Call subroutine
        {0, 5230, 0, 33866},  // Subroutine
        {0, 5231, 0, 33867},  // Return from subroutine
        {0, 5245, 0, 33892},  // Monitor flowchart viewer
        {0, 5246, 0, 33893},  // BASIC viewer
        {50035, 5232, 9, 0},  // Variable Elements
            {0, 5233, 0, 33860},  // Variable (positive integer)
            {0, 5235, 0, 33861},  // Increment by one
            {0, 676, 0, 33900},  // Random
            {0, 5234, 0, 33864},  // Test variable
            {0, 5239, 0, 33894},  // Test bit
            {0, 5236, 0, 33870},  // Enter variable
            {0, 5237, 0, 33869},  // Display variable
            {0, 5238, 0, 33872},  // Enter variable box
            {0, 5247, 0, 33899},  // Display variable box
        {50036, 5240, 6, 0},  // Microcontroller Elements
            {0, 5221, 0, 33865},  // Microcontroller
            {0, 5241, 0, 33856},  // Test input pin
            {0, 5243, 0, 33859},  // Set output pin
            {0, 677, 0, 33891},  // Read input
            {0, 681, 0, 33857},  // Write output
            {0, 5244, 0, 33502},  // Motor control
    {50012, 5096, 2, 0},  // Mechanisms
        {50028, 5098, 7, 0},  // Linear Mechanics
            {0, 5080, 0, 33919},  // Carts
            {0, 5081, 0, 33902},  // Force
            {0, 5082, 0, 33915},  // Mass
            {0, 5083, 0, 33912},  // Microswitch
            {0, 5084, 0, 33923},  // Pulley
            {0, 5085, 0, 33911},  // Solenoid
            {0, 5086, 0, 33908},  // Spring
        {50029, 5099, 9, 0},  // Rotational Mechanics
            {0, 5087, 0, 33910},  // Chain drive
            {0, 5088, 0, 33914},  // Constant speed motor
            {0, 5089, 0, 33916},  // Flywheel
            {0, 5090, 0, 33921},  // Gears
            {0, 5091, 0, 33913},  // Generator
            {0, 5092, 0, 33907},  // Motor
            {0, 5093, 0, 33901},  // Rack and pinion
            {0, 5094, 0, 33905},  // Torque
            {0, 5095, 0, 33920},  // Rotational coupling
    {50024, 5102, 5, 0},  // General
        {0, 5103, 0, 33522},  // Text box
        {0, 5104, 0, 33521},  // Picture
        {0, 631, 0, 33967},  // Block
        {0, 5105, 0, 33523},  // Group box
        {0, 5107, 0, 33524},  // Flash viewer
};

// The text of the string with its first letter in upper case.
std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string Folded(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether the registry makes a part for the command.
bool CanInsert(int id, std::set<int>& usable) { return usable.count(id) != 0; }

// Commands the library does not list that belong to one of its families:
// the Insert menu shows them in that family's submenu.
struct MenuFamilyRow {
    int commandId;
    int folderTextId;
};
constexpr MenuFamilyRow kMenuFamilies[] = {
    {32890, 50002},  // negative voltage rail: Power Supplies
    {32845, 50009},  // waveform generator: Signal Generators & Sound
    {33529, 50009},  // triangle wave generator: Signal Generators & Sound
    {33888, 50035},  // analog value to variable: Variable Elements
};

// What the menu has listed so far: the commands and their names.
struct Listed {
    std::set<int> ids;
    std::set<std::string> names;
    void Add(const InsertMenuNode& entry) {
        ids.insert(entry.id);
        names.insert(Folded(entry.label));
    }
};

// The folder at `at` with its subtree; `at` moves past it.
InsertMenuNode BuildFolder(std::span<const PartsLibraryRow> table, size_t& at, std::set<int>& usable, Listed& listed) {
    const PartsLibraryRow& folder = table[at++];
    InsertMenuNode node;
    node.label = PartsLibraryText(folder);
    for (int i = 0; i < folder.childCount && at < table.size(); ++i) {
        const PartsLibraryRow& row = table[at];
        if (row.folderTextId != 0) {
            InsertMenuNode sub = BuildFolder(table, at, usable, listed);
            if (!sub.children.empty()) node.children.push_back(std::move(sub));
            continue;
        }
        ++at;
        if (!CanInsert(row.commandId, usable)) continue;
        node.children.push_back({PartsLibraryText(row), row.commandId, {}});
        listed.Add(node.children.back());
    }
    for (const MenuFamilyRow& family : kMenuFamilies) {
        if (family.folderTextId != folder.folderTextId || listed.ids.count(family.commandId)) continue;
        if (!CanInsert(family.commandId, usable)) continue;
        const PartsLibraryRow row{0, 0, 0, family.commandId};
        node.children.push_back({PartsLibraryText(row), family.commandId, {}});
        listed.Add(node.children.back());
    }
    return node;
}

// Within one submenu every name is its own (compared without case): a
// second item of the same name carries its command's status text.
void MakeNamesDistinct(InsertMenuNode& node) {
    std::set<std::string> seen;
    for (InsertMenuNode& child : node.children) {
        if (child.id == 0) {
            MakeNamesDistinct(child);
        } else if (!seen.insert(Folded(child.label)).second) {
            const CommandTexts texts = SplitCommandString(LoadStringResource(child.id));
            std::string help = texts.help;
            if (help.rfind("Add ", 0) == 0) help.erase(0, 4);
            while (!help.empty() && (help.back() == '.' || help.back() == ' ')) help.pop_back();
            child.label = Capitalised(help.empty() ? child.label + " (" + std::to_string(child.id) + ")" : help);
            seen.insert(Folded(child.label));
        }
    }
}

}  // namespace

bool CanMakePart(const CPartRegistryEntry& row) { return row.factory || row.PartClass() || row.Replacement(); }

std::span<const PartsLibraryRow> PartsLibraryTable() { return kTable; }

std::string PartsLibraryText(const PartsLibraryRow& row) {
    if (row.folderTextId != 0) return LoadStringResource(row.folderTextId);
    const std::string text = LoadStringResource(row.commandId);
    const CommandTexts texts = SplitCommandString(text);
    return Capitalised(texts.tip.empty() ? text : texts.tip);
}

std::vector<InsertMenuNode> InsertMenuTree() {
    std::set<int> usable;
    for (const InsertItem& item : InsertMenuItems()) usable.insert(item.id);
    Listed listed;
    std::vector<InsertMenuNode> menu;
    const std::span<const PartsLibraryRow> table = PartsLibraryTable();
    size_t at = 0;
    while (at < table.size()) {
        if (table[at].folderTextId == 0) {
            // An entry at the top of the tree stands as it is.
            const PartsLibraryRow& row = table[at++];
            if (!CanInsert(row.commandId, usable)) continue;
            menu.push_back({PartsLibraryText(row), row.commandId, {}});
            listed.Add(menu.back());
            continue;
        }
        InsertMenuNode folder = BuildFolder(table, at, usable, listed);
        if (!folder.children.empty()) menu.push_back(std::move(folder));
    }
    InsertMenuNode others;
    others.label = LoadStringResource(kIdsOtherParts);
    // What is left: commands of no family. One whose name an entry already
    // has is an older form of that entry and is not offered twice.
    for (const InsertItem& item : InsertMenuItems()) {
        const std::string label = Capitalised(item.label);
        if (listed.ids.count(item.id) || listed.names.count(Folded(label))) continue;
        others.children.push_back({label, item.id, {}});
    }
    if (!others.children.empty()) menu.push_back(std::move(others));
    InsertMenuNode root;
    root.children = std::move(menu);
    MakeNamesDistinct(root);
    return std::move(root.children);
}
