// Every part the Parts page offers can be added both ways a user has: from
// the Insert menu and from the page, and the command makes a part of the
// class its registry row names (the picture and the Flash viewer after
// their file choosers). The Insert menu keeps each family's commands in
// its submenu and offers no command twice under one name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../shell/view_editing_fixture.h"
#include "app/open_file_dialog.h"
#include "core/design_services.h"
#include "core/registry.h"
#include "platform/string_table.h"
#include "shell/parts_library.h"
#include "swf/viewer/flash_viewer.h"
#include "text/picture.h"
#include "ui/parts_library.h"

namespace fs = std::filesystem;

namespace {

// Every entry of the menu with the labels of the submenus above it.
void Walk(const std::vector<InsertMenuNode>& nodes, std::vector<std::string>& path,
          const std::function<void(const InsertMenuNode&, const std::vector<std::string>&)>& visit) {
    for (const InsertMenuNode& node : nodes) {
        if (node.id != 0) {
            visit(node, path);
            continue;
        }
        path.push_back(node.label);
        Walk(node.children, path, visit);
        path.pop_back();
    }
}

// The submenus (innermost last) that hold each command.
std::multimap<int, std::vector<std::string>> MenuPlaces() {
    std::multimap<int, std::vector<std::string>> places;
    std::vector<std::string> path;
    Walk(InsertMenuTree(), path,
         [&](const InsertMenuNode& entry, const std::vector<std::string>& at) { places.emplace(entry.id, at); });
    return places;
}

// A 4 x 3 picture in 24-bit colour.
std::vector<uint8_t> SmallBitmap() {
    const int w = 4, h = 3, stride = 12;
    const uint32_t size = 54 + stride * h;
    std::vector<uint8_t> b(size, 0x40);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, stride * h, 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    return b;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The commands of the Parts page's entries, each once.
std::vector<int> LibraryCommands() {
    std::vector<int> ids;
    std::set<int> seen;
    for (const PartsLibraryRow& row : PartsLibraryTable())
        if (row.commandId != 0 && seen.insert(row.commandId).second) ids.push_back(row.commandId);
    return ids;
}

class InsertableParts : public shelltest::ViewEditingFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        saved = GetDesignServiceHooks();
        GetDesignServiceHooks().chooseFile = &ChooseFileThroughDialog;
        folder = fs::temp_directory_path() / ("vexo-insertable-" + std::to_string(GetParam()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Write(folder / "small.bmp", SmallBitmap());
    }
    void TearDown() override {
        GetDesignServiceHooks() = saved;
        ViewEditingFixture::TearDown();
        fs::remove_all(folder);
    }
    // Moves the part that follows the pointer to a free place of the sheet
    // (its top-left there) and clicks.
    void Drop(CPart* part, CPoint topLeft = CPoint(400, 300)) {
        const CPoint placing = view->DeviceToLogical(CPoint(0, 8));
        const CPoint to = placing + CSize(topLeft.x - part->bounds.left, topLeft.y - part->bounds.top);
        Move(to);
        Click(to);
    }
    DesignServiceHooks saved;
    fs::path folder;
};

TEST_P(InsertableParts, FromTheMenuAndFromThePartsPage) {
    const int id = GetParam();
    const CPartRegistry& registry = GetPartRegistry();
    const int index = registry.IndexOfId(id);
    ASSERT_GE(index, 0);
    const CPartRegistryEntry& row = registry.Row(index);
    SCOPED_TRACE(row.partClass);
    // The menu has the entry, under a name.
    const auto places = MenuPlaces();
    ASSERT_EQ(places.count(id) > 0, true) << "not in the Insert menu";
    // The page offers it for this design.
    EXPECT_TRUE(IsPartsItemEnabled(id, Design()));
    // Both send the command to the view, which makes the part of the row's
    // class; the choosers are given a file.
    if (id == 33521) ui.fileChoices = {(folder / "small.bmp").string()};
    if (id == 33524) ui.fileChoices = {std::string(VEXO_SOURCE_DIR) + "/examples/flash-viewer.swf"};
    EXPECT_TRUE(view->OnCommand(id));
    CCircuit* holder = view->GetSelection();
    ASSERT_NE(holder, nullptr) << "nothing was made";
    CPart* made = holder->GetFirstPart();
    ASSERT_NE(made, nullptr);
    const CRuntimeClass* expected = row.Replacement() ? row.Replacement() : row.PartClass();
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(made->IsKindOf(expected)) << made->GetRuntimeClass()->m_lpszClassName;
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    // It follows the pointer and a click puts it down on the empty sheet.
    Drop(made);
    EXPECT_TRUE(Design()->ContainsPart(made));
}

INSTANTIATE_TEST_SUITE_P(EveryLibraryEntry, InsertableParts, ::testing::ValuesIn(LibraryCommands()),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The picture and the Flash viewer in a design that was never saved: the
// chooser opens all the same and the file is named by its full path; a
// file that is not what the chooser asked for is refused with a message.
class ChosenFiles : public InsertableParts {};

TEST_P(ChosenFiles, APictureAndAMovieComeInAndARefusedFileIsSaidSo) {
    struct Case {
        const char* what;
        int command;
        std::string file;
        bool added;
        int message;  // the message's text id, 0 for none
    };
    const std::string bitmap = (folder / "small.bmp").string();
    const std::string movie = std::string(VEXO_SOURCE_DIR) + "/examples/flash-viewer.swf";
    Write(folder / "not-a-picture.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    Write(folder / "not-a-movie.swf", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    const Case cases[] = {
        {"a picture", 33521, bitmap, true, 0},
        {"a movie", 33524, movie, true, 0},
        {"a file that is no picture", 33521, (folder / "not-a-picture.bmp").string(), false, kIdsPictureUnreadable},
        {"a file that is no movie", 33524, (folder / "not-a-movie.swf").string(), false, kIdsViewerUnplayable},
        {"the chooser cancelled", 33521, "", false, 0},
    };
    ASSERT_TRUE(doc.GetPathName().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        ui.fileDialogs.clear();
        ui.fileChoices = {c.file};
        EXPECT_TRUE(view->OnCommand(c.command));
        EXPECT_EQ(ui.fileDialogs.size(), 1u) << "the chooser did not open";
        CCircuit* holder = view->GetSelection();
        CPart* made = holder ? holder->GetFirstPart() : nullptr;
        EXPECT_EQ(made != nullptr, c.added);
        if (auto* picture = dynamic_cast<CPicture*>(made)) {
            EXPECT_EQ(picture->GetReference(), c.file);
            EXPECT_EQ(picture->bounds.Width(), 4);
            EXPECT_EQ(picture->bounds.Height(), 3);
        }
        if (auto* viewer = dynamic_cast<CFlashViewer*>(made)) EXPECT_EQ(viewer->GetMovieName(), c.file);
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].rfind(LoadStringResource(c.message), 0), 0u) << ui.messages[0];
            EXPECT_NE(ui.messages[0].find(c.file), std::string::npos) << ui.messages[0];
        } else {
            EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        }
        if (made) {
            Drop(made, c.command == 33521 ? CPoint(96, 96) : CPoint(400, 200));
            EXPECT_TRUE(Design()->ContainsPart(made));
            view->DeselectAll(true, true);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UnsavedDesign, ChosenFiles, ::testing::Values(0));

// Commands the Parts page does not list stand in their family's submenu;
// those that only repeat a name the menu already has are not offered again,
// and "Other Parts" keeps only what belongs to no family.
TEST(InsertMenu, FamiliesHoldTheirCommandsAndNoNameComesTwice) {
    const auto places = MenuPlaces();
    const auto innermost = [&](int id) {
        const auto it = places.find(id);
        return it == places.end() || it->second.empty() ? std::string("(none)") : it->second.back();
    };
    const struct {
        int command;
        const char* submenu;
    } families[] = {
        {32845, "Signal Generators & Sound"},  // waveform generator
        {33529, "Signal Generators & Sound"},  // triangle wave generator
        {32890, "Power Supplies"},             // negative voltage rail
        {33888, "Variable Elements"},          // analog value to variable
        {33524, "General"},                    // Flash viewer
        {33521, "General"},                    // picture
    };
    for (const auto& f : families) EXPECT_EQ(innermost(f.command), f.submenu) << f.command;
    // Older forms of listed entries: the battery of the starter set, the
    // two-ended spring and the old voltage rail.
    for (int repeat : {33950, 33904, 32888}) EXPECT_EQ(places.count(repeat), 0u) << repeat;
    // No name twice in the menu, except where the Parts page itself lists
    // a command in two families (the same command, the same name).
    std::map<std::string, std::set<int>> byName;
    std::vector<std::string> path;
    Walk(InsertMenuTree(), path, [&](const InsertMenuNode& entry, const std::vector<std::string>& at) {
        const std::string where = at.empty() ? std::string() : at.front();
        std::string folded = entry.label;
        for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        byName[where + "/" + folded].insert(entry.id);
    });
    for (const auto& [name, ids] : byName) EXPECT_EQ(ids.size(), 1u) << name << " names more than one command";
    const std::string others = LoadStringResource(50040);
    for (const auto& [id, at] : places)
        if (!at.empty() && at.front() == others) ADD_FAILURE() << "\"Other Parts\" holds " << id;
}

}  // namespace
