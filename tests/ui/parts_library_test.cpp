// The Parts page's rules: the library table as the tree is built from it,
// the item texts, the greying of pictures, which entries a design can take
// with the probe entry's picture, and the library's picture files.
#include "ui/parts_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part.h"
#include "core/registry.h"
#include "platform/string_table.h"
#include "shell/command_table.h"
#include "support/core/file_text.h"

namespace {

// Consumes `count` sibling rows from `first` the way the tree is filled;
// answers the rows consumed, subtrees included.
size_t Consume(std::span<const PartsLibraryRow> table, size_t first, int count, std::vector<int>* depths, int depth) {
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        const size_t at = first + used;
        if (at >= table.size()) return used + 1000;  // runs past the end
        depths->push_back(depth);
        const PartsLibraryRow& row = table[at];
        if (row.childCount > 0) used += Consume(table, at + 1, row.childCount, depths, depth + 1);
        ++used;
    }
    return used;
}

const PartsLibraryRow* RowOfCommand(int command) {
    for (const PartsLibraryRow& row : PartsLibraryTable())
        if (row.commandId == command) return &row;
    return nullptr;
}

TEST(PartsLibrary, TableIsOneTreeOfFoldersAndRegistryEntries) {
    const std::span<const PartsLibraryRow> table = PartsLibraryTable();
    // 184 rows, and the Flash viewer's entry in "General".
    ASSERT_EQ(table.size(), 185u);
    std::vector<int> depths;
    EXPECT_EQ(Consume(table, 0, kPartsLibraryRootCount, &depths, 0), table.size());
    ASSERT_EQ(depths.size(), table.size());
    const CPartRegistry& registry = GetPartRegistry();
    std::set<int> folders;
    int folderRows = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const PartsLibraryRow& row = table[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_NE(row.bitmapId, 0);
        if (row.folderTextId != 0) {
            // A folder: a text, children, no command; the top level holds
            // only folders.
            EXPECT_EQ(row.commandId, 0);
            EXPECT_GT(row.childCount, 0);
            EXPECT_FALSE(LoadStringResource(row.folderTextId).empty());
            folders.insert(row.folderTextId);
            ++folderRows;
            continue;
        }
        EXPECT_GT(depths[i], 0);
        EXPECT_EQ(row.childCount, 0);
        EXPECT_GE(registry.IndexOfId(row.commandId), 0) << row.commandId;
        const CommandTexts texts = SplitCommandString(LoadStringResource(row.commandId));
        EXPECT_FALSE(texts.help.empty()) << row.commandId;
        EXPECT_FALSE(texts.tip.empty()) << row.commandId << " has no short name";
    }
    // Folder text 50008 serves both "Integrated Circuits" folders.
    EXPECT_EQ(folderRows, 24);
    EXPECT_EQ(folders.size(), 23u);
}

TEST(PartsLibrary, ItemTexts) {
    struct Case {
        int command;
        const char* text;
    } cases[] = {
        {32776, "555 timer"},          // "Add a 555 timer.\n555 timer"
        {32769, "Resistor"},           // short name in lower case
        {32910, "N-Channel MOSFET"},   // kept as it is after the first letter
        {33851, "Start"},              // the programming entries have their texts
        {33503, "Sound"},
        {33522, "Text box"},
        {33523, "Group box"},
    };
    for (const Case& c : cases) {
        const PartsLibraryRow* row = RowOfCommand(c.command);
        ASSERT_NE(row, nullptr) << c.command;
        EXPECT_EQ(PartsLibraryText(*row), c.text);
    }
    const PartsLibraryRow folder{50009, 5117, 3, 0};
    EXPECT_EQ(PartsLibraryText(folder), "Signal Generators & Sound");
    for (const PartsLibraryRow& row : PartsLibraryTable()) {
        const std::string text = PartsLibraryText(row);
        ASSERT_FALSE(text.empty()) << row.commandId;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(text[0]))) << text;
    }
}

TEST(PartsLibrary, InsertMenuListsTheProgrammingEntries) {
    std::set<int> listed;
    for (const InsertItem& item : InsertMenuItems()) listed.insert(item.id);
    for (int command : {33503, 33521, 33522, 33523, 33851, 33860, 33865, 33892, 33900})
        EXPECT_TRUE(listed.count(command)) << command;
}

TEST(PartsLibrary, GreyingWholeRun) {
    // Three pixels a row, two rows: the run covers every byte of both.
    struct Case {
        uint8_t b, g, r;
        uint8_t grey;
    } cases[] = {{0, 0, 0, 191}, {255, 255, 255, 255}, {30, 60, 90, 206}, {90, 60, 30, 206}, {1, 1, 0, 191},
                 {200, 100, 0, 216}};
    std::vector<uint8_t> bits;
    for (const Case& c : cases) bits.insert(bits.end(), {c.b, c.g, c.r});
    bits.push_back(7);  // past the picture: untouched
    GreyBitmap(bits.data(), 3, 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(bits[3 * i + k], cases[i].grey) << "pixel " << i;
    EXPECT_EQ(bits.back(), 7);
}

TEST(PartsLibrary, EnablingAndProbePicture) {
    // No design: folders stay, every entry is greyed.
    EXPECT_TRUE(IsPartsItemEnabled(0, nullptr));
    for (int command : {32769, kPartsCmdProbe, kPartsCmdLoudspeaker, 33522}) EXPECT_FALSE(IsPartsItemEnabled(command, nullptr));
    const size_t probeRow = static_cast<size_t>(RowOfCommand(kPartsCmdProbe) - PartsLibraryTable().data());
    EXPECT_EQ(PartsItemBitmap(probeRow, nullptr), 5187);

    // Probe slots taken in order, then slot 2 freed.
    struct Step {
        const char* what;
        int take;     // slots to take (in order)
        int free;     // slot to free afterwards (-1: none)
        bool probe;   // probe entry enabled
        int picture;  // probe entry's picture
    } steps[] = {
        {"empty", 0, -1, true, 5187},   {"one", 1, -1, true, 5189},  {"two", 1, -1, true, 5191},
        {"three", 1, -1, true, 5190},   {"four", 1, -1, false, 5187}, {"slot 2 freed", 0, 2, true, 5191},
    };
    CCircuit design;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < s.take; ++i) ASSERT_GE(design.AllocateProbeColour(), 0);
        if (s.free >= 0) design.FreeProbeColour(s.free);
        EXPECT_EQ(IsPartsItemEnabled(kPartsCmdProbe, &design), s.probe);
        EXPECT_EQ(PartsItemBitmap(probeRow, &design), s.picture);
        EXPECT_TRUE(IsPartsItemEnabled(32769, &design));
        EXPECT_TRUE(IsPartsItemEnabled(kPartsCmdLoudspeaker, &design));
    }
    // Other rows keep their own picture with a design.
    EXPECT_EQ(PartsItemBitmap(0, &design), PartsLibraryTable()[0].bitmapId);

    // A loudspeaker in the design greys the loudspeaker entry only.
    CCircuit withSpeaker;
    int extra = 0;
    std::unique_ptr<CObject> made(GetPartRegistry().CreateById(kPartsCmdLoudspeaker, nullptr, &extra));
    auto* speaker = dynamic_cast<CPart*>(made.get());
    ASSERT_NE(speaker, nullptr);
    speaker->CreateDefaultChildren();
    speaker->AttachToCircuit(&withSpeaker);
    ASSERT_NE(withSpeaker.FindProbeByColour(kPartsLoudspeakerColour), nullptr);
    EXPECT_FALSE(IsPartsItemEnabled(kPartsCmdLoudspeaker, &withSpeaker));
    EXPECT_TRUE(IsPartsItemEnabled(kPartsCmdProbe, &withSpeaker));
    made.reset();
    EXPECT_TRUE(IsPartsItemEnabled(kPartsCmdLoudspeaker, &withSpeaker));

    // A command without a registry row that makes a part stays greyed.
    EXPECT_LT(GetPartRegistry().IndexOfId(32768), 0);
    EXPECT_FALSE(IsPartsItemEnabled(32768, &design));
}

TEST(PartsLibrary, PicturesAre24By24) {
    std::set<int> ids = {5189, 5190, 5191};
    for (const PartsLibraryRow& row : PartsLibraryTable()) ids.insert(row.bitmapId);
    std::string command = "identify -format '%w %h\\n'";
    for (int id : ids) command += " " + std::string(VEXO_SOURCE_DIR) + "/resources/library/" + std::to_string(id) + ".png";
    command += " 2>&1";
    const CommandOutput identify = RunShellCommand(command);
    const std::string& out = identify.out;
    EXPECT_EQ(identify.code, 0) << out;
    std::string expected;
    for (size_t i = 0; i < ids.size(); ++i) expected += "24 24\n";
    EXPECT_EQ(out, expected);
}

}  // namespace
