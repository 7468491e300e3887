// Every design the design generator writes for the classroom table and
// the benchmarks loads again without a single warning, and no fuzz seed
// lost a coordinate on the way to its file. The classrooms the table measures stand inside the sheet as far as
// their desks fit it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/design_file.h"
#include "export/xml_check.h"
#include "export/xml_exporter.h"
#include "support/core/step_components.h"
#include "support/export/document_nets.h"

namespace fs = std::filesystem;

namespace {

std::string Tool(const std::string& name) { return std::string(VEXO_TOOLS_DIR) + "/" + name; }

// Runs designgen with the arguments; its exit code.
int Designgen(const std::vector<std::string>& args) {
    std::string command = Tool("designgen");
    for (const std::string& a : args) command += " '" + a + "'";
    const int status = std::system((command + " >/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GeneratedDesignsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkStepComponentClasses();
        RegisterStepPictures();
        std::string pattern = (fs::temp_directory_path() / "vexo-generated-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Loads the design; expects it whole and without warnings. Answers its
    // parts' area (control-block pages left out).
    CRect ExpectClean(const fs::path& path) {
        SCOPED_TRACE(path.filename().string());
        DesignLoadResult loaded = LoadDesignFile(path.string());
        EXPECT_NE(loaded.design, nullptr) << loaded.error;
        std::string warnings;
        for (const std::string& w : loaded.warnings) warnings += w + "\n";
        EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.size() << " warnings, the first:\n"
                                             << warnings.substr(0, 400);
        CRect area;
        if (loaded.design) loaded.design->UnionBoundsExceptBlocks(area, false, nullptr, 0);
        return area;
    }

    fs::path dir_;
};

// The fuzz seeds include damaged and foreign designs on purpose (a later
// version, unknown classes, the tests' own parts); none of them may have
// lost a coordinate on the way to its file.
TEST_F(GeneratedDesignsTest, NoSeedDesignLosesACoordinate) {
    ASSERT_EQ(Designgen({dir_.string()}), 0);
    int designs = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.path().extension() != ".wzn") continue;
        SCOPED_TRACE(e.path().filename().string());
        const DesignLoadResult loaded = LoadDesignFile(e.path().string());
        for (const std::string& w : loaded.warnings) {
            EXPECT_EQ(w.find("extent"), std::string::npos) << w;
            EXPECT_EQ(w.find("empty across"), std::string::npos) << w;
        }
        ++designs;
    }
    EXPECT_GT(designs, 20);
}

// The classrooms of the classroom table: up to 90 desks inside the sheet
// (10000 x 10000), larger ones as a square grid within the file's
// coordinates; and the one 1,000-part classroom of the step benchmarks.
TEST_F(GeneratedDesignsTest, EveryClassroomLoadsWithoutAWarningAndTheSmallerOnesFitTheSheet) {
    for (const int desks : {1, 45, 90, 150, 200, 300}) {
        SCOPED_TRACE(desks);
        const fs::path path = dir_ / ("classroom" + std::to_string(desks) + ".wzn");
        ASSERT_EQ(Designgen({"--classroom", std::to_string(desks), path.string()}), 0);
        const CRect area = ExpectClean(path);
        EXPECT_GE(area.left, 0);
        EXPECT_GE(area.top, 0);
        if (desks <= 90) {
            EXPECT_LE(area.right, 10000);
            EXPECT_LE(area.bottom, 10000);
        }
        // Roughly square beyond the sheet: neither side more than twice the other.
        if (desks > 90) {
            EXPECT_LE(std::max(area.Width(), area.Height()), 2 * std::min(area.Width(), area.Height()));
        }
    }
}

// The step designs the benchmarks save and load again (vexo-bench, the
// whole-process and the memory rows). (The longest chains of the in-process
// rows, rc/500 and more and diodes/1000, reach beyond a file's coordinates:
// their saves are refused, and the benchmarks step them as built.)
TEST_F(GeneratedDesignsTest, EveryStepDesignTheBenchmarksSaveLoadsWithoutAWarning) {
    const struct {
        const char* kind;
        int n;
    } designs[] = {{"grid", 500},   {"grid", 1024},  {"grid", 2000},   {"rc", 100},     {"dladder", 10},
                   {"dladder", 50}, {"dladder", 200}, {"rladder", 10}, {"rladder", 50}, {"rladder", 200},
                   {"diodes", 50}};
    for (const auto& d : designs) {
        const fs::path path = dir_ / (std::string(d.kind) + std::to_string(d.n) + ".wzn");
        ASSERT_EQ(Designgen({"--bench", d.kind, std::to_string(d.n), path.string()}), 0) << d.kind << d.n;
        ExpectClean(path);
    }
}

// Every shipped example and every design the generator writes (its folder
// and the classrooms of 1 and 45 desks, where four or more wire ends meet at
// a terminal) keeps all its connections in its XML document: the pads the
// document joins are exactly the design's nets, nothing is reported, and
// the document is valid.
TEST_F(GeneratedDesignsTest, EveryDocumentJoinsExactlyTheDesignsNets) {
    std::vector<fs::path> designs;
    for (const auto& e : fs::directory_iterator(fs::path(VEXO_SOURCE_DIR) / "examples"))
        if (e.path().extension() == ".wzn") designs.push_back(e.path());
    ASSERT_EQ(Designgen({dir_.string()}), 0);
    for (const int desks : {1, 45}) {
        const fs::path path = dir_ / ("classroom" + std::to_string(desks) + ".wzn");
        ASSERT_EQ(Designgen({"--classroom", std::to_string(desks), path.string()}), 0);
    }
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().extension() == ".wzn") designs.push_back(e.path());
    std::sort(designs.begin(), designs.end());
    int checked = 0;
    for (const fs::path& path : designs) {
        SCOPED_TRACE(path.string());
        DesignLoadResult loaded = LoadDesignFile(path.string());
        // The seeds that the reader refuses on purpose have no document.
        if (!loaded.design) continue;
        const DocumentNetsReport report = CheckDocumentNets(*loaded.design);
        EXPECT_TRUE(report.Clean()) << report.Describe();
        EXPECT_EQ(report.flags & kXmlLinkLeftOut, 0u);
        EXPECT_EQ(xmlcheck::Validate(report.xml), "");
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
