// Terminal marks without decoding: the build's table of the program's
// pictures against the pictures themselves, loading designs without
// decoding any picture, and a picture edited since the table was made.
#include "core/part_pictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::tuple<int, int, int>> Plain(const std::vector<CVisual::Mark>& marks) {
    std::vector<std::tuple<int, int, int>> out;
    for (const CVisual::Mark& m : marks) out.emplace_back(m.side, m.x, m.y);
    return out;
}

// Every set of the program's manifest, each as a fresh set of its own so
// that what other tests loaded does not count.
std::vector<CVisualDescription> ProgramSets() {
    std::vector<CVisualDescription> sets;
    for (CVisual* v : CPictureLibrary::Instance().AllSets())
        if (v->GetDescription().directory == GetPicturesDirectory()) sets.push_back(v->GetDescription());
    return sets;
}

}  // namespace

// The table holds every set whose picture loads, with the marks the
// picture gives, and a set's marks come from it without loading the
// picture.
TEST(PictureMarksTest, TheTableHoldsEverySetAsItsPictureGivesIt) {
    const std::vector<CVisualDescription> sets = ProgramSets();
    ASSERT_FALSE(sets.empty()) << CPictureLibrary::Instance().GetError();
    int withMarks = 0;
    for (const CVisualDescription& d : sets) {
        SCOPED_TRACE(d.origin);
        CVisual decoded(d);
        if (!decoded.LoadBitmaps()) continue;
        const std::vector<CVisual::Mark> expected = decoded.FindMarks();
        withMarks += !expected.empty();
        std::vector<CVisual::Mark> found;
        ASSERT_TRUE(FindTableMarks(kProgramPictureMarks, d, &found));
        EXPECT_EQ(Plain(found), Plain(expected));
        CVisual fresh(d);
        EXPECT_EQ(Plain(TerminalMarks(fresh)), Plain(expected));
        EXPECT_FALSE(fresh.IsLoaded());
        // Drawing still loads the picture.
        EXPECT_NE(fresh.GetBitmap(0), nullptr);
    }
    EXPECT_GT(withMarks, 0);
}

// Loading a design places its terminals without decoding a picture.
TEST(PictureMarksTest, LoadingTheExamplesDecodesNoPicture) {
    ResetCoreContext();
    std::set<const CVisual*> loadedBefore;
    for (CVisual* v : CPictureLibrary::Instance().AllSets())
        if (v->IsLoaded()) loadedBefore.insert(v);
    int designs = 0;
    for (const auto& entry : fs::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".wzn") continue;
        SCOPED_TRACE(entry.path().filename().string());
        DesignLoadResult r = LoadDesignFile(entry.path().string());
        ASSERT_TRUE(r.design) << r.error;
        ++designs;
        for (CVisual* v : CPictureLibrary::Instance().AllSets())
            EXPECT_TRUE(!v->IsLoaded() || loadedBefore.count(v)) << v->GetDescription().origin;
    }
    EXPECT_GT(designs, 0);
    ResetCoreContext();
}

// A table entry stands for its picture only as the file was when the table
// was made, in the table's folder, with the frame size and inset it was
// scanned with; anything else is decoded.
TEST(PictureMarksTest, AnEntryHoldsOnlyForTheUnchangedFile) {
    const fs::path dir = fs::temp_directory_path() / ("vexo-marks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "part.png").string();
    CVisualBitmap picture(8, 8, kPictureWhite);
    picture.Set(7, 3, kPictureBlack);
    ASSERT_TRUE(SavePngFile(picture, file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Marks unlike the picture's, to tell which were answered.
    const CVisual::Mark marks[] = {{2, 5, 6}};
    const PictureMarksEntry entry{"part.png", 8, 8, 1, static_cast<int64_t>(info.st_size), info.st_mtim.tv_sec,
                                  info.st_mtim.tv_nsec, 0, 1};
    const std::string directory = dir.string();
    const PictureMarksTable table{directory.c_str(), &entry, 1, marks};
    CVisualDescription set;
    set.directory = directory;
    set.file = "part.png";
    set.frameWidth = 8;
    set.frameHeight = 8;
    set.markInset = 1;

    std::vector<CVisual::Mark> found;
    ASSERT_TRUE(FindTableMarks(table, set, &found));
    EXPECT_EQ(Plain(found), (std::vector<std::tuple<int, int, int>>{{2, 5, 6}}));

    struct Case {
        const char* what;
        void (*change)(CVisualDescription&, const std::string& file);
    };
    const Case cases[] = {
        {"another folder", [](CVisualDescription& d, const std::string&) { d.directory += "/."; }},
        {"another file", [](CVisualDescription& d, const std::string&) { d.file = "other.png"; }},
        {"another frame width", [](CVisualDescription& d, const std::string&) { d.frameWidth = 4; }},
        {"another frame height", [](CVisualDescription& d, const std::string&) { d.frameHeight = 4; }},
        {"no mark inset", [](CVisualDescription& d, const std::string&) { d.markInset = 0; }},
        {"the same bytes written again later",
         [](CVisualDescription&, const std::string& f) {
             struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         }},
        {"another picture",
         [](CVisualDescription&, const std::string& f) {
             CVisualBitmap other(8, 9, kPictureWhite);
             ASSERT_TRUE(SavePngFile(other, f));
         }},
        {"the file gone", [](CVisualDescription&, const std::string& f) { fs::remove(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SavePngFile(picture, file));
        const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        CVisualDescription changed = set;
        ASSERT_TRUE(FindTableMarks(table, changed, nullptr));
        c.change(changed, file);
        EXPECT_FALSE(FindTableMarks(table, changed, &found));
    }
    fs::remove_all(dir);
}
