// Damaged and hostile design files: each one either loads, with the load
// warnings that say what was left out, or is refused with its message;
// nothing reads freed memory (the tests run under the sanitizers), and a
// design that loads saves to bytes that load and save to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "platform/display_text.h"
#include "platform/services.h"
#include "shell/vexo_app.h"
#include "support/core/file_text.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"

namespace fs = std::filesystem;

namespace {

const std::string kSeeds = VEXO_SOURCE_DIR "/fuzz/corpus/design/";

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string text = ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool AnyHolds(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class DamagedDesignsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
        RegisterTestPictures();
    }
    void TearDown() override { ResetCoreContext(); }

    ScopedTestPartHooks hooks;
};

// The reproducers of the damaged and hostile designs, with what loading
// each one does.
TEST_F(DamagedDesignsTest, EachReproducerLoadsWithItsWarningsOrIsRefused) {
    struct LoadCase {
        std::string file;
        bool loads;
        std::string said;  // part of a warning (or of the error when refused)
    };
    const std::vector<LoadCase> cases = {
        // A wire's link names a handle that the rack and pinion of an old
        // file made again: the link reads as null, not as the freed knob.
        {"uaf-rackpin-old-version-handles.wzn", true, "names an object that could not be read"},
        {"uaf-flywheel-rotateknobs.wzn", true, "names an object that could not be read"},
        // Loads; the programmer's part text is refused only when a transfer
        // is asked for.
        {"programmer-arg-injection.wzn", true, ""},
        {"freeze-70k-movie-path.wzn", true, "is longer than this system allows"},
        {"freeze-70k-picture-name.wzn", true, "is longer than this system allows"},
        {"roundtrip-drift-every-save.wzn", true, ""},
        {"roundtrip-drift-once.wzn", true, ""},
        {"empty-warnings-box-invalid-utf8.wzn", true, "CE\u2021apacitor"},
        {"pango-negative-font-size.wzn", true, ""},
        // A wire of a control block stored empty across is made one pixel
        // wide, so that its end meets the wire its link names.
        {"block-delete-wrong-reference.wzn", true, "is empty across; it is made one pixel wide"},
        // A component stored in another group than the components: taking
        // it out of that group missed it, so deleting it left the group
        // pointing at it. It moves to the components.
        {"select-all-delete-1.wzn", true, "a CResistor stored in "},
        {"select-all-delete-2.wzn", true, "a CCtrlBlockRail stored in "},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = Bytes(kSeeds + c.file);
        ASSERT_FALSE(bytes.empty());
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        EXPECT_EQ(loaded.design != nullptr, c.loads) << loaded.error;
        if (!c.said.empty()) {
            std::vector<std::string> said = loaded.warnings;
            said.push_back(loaded.error);
            EXPECT_TRUE(AnyHolds(said, c.said)) << c.said;
        }
        // Every text of the load is UTF-8.
        for (const std::string& w : loaded.warnings) EXPECT_EQ(w, RepairUtf8(w));
    }
}

// The converter says what it left out in full: the whole stored name.
TEST_F(DamagedDesignsTest, TheConverterPrintsAStoredNameThatIsTooLongWhole) {
    for (const char* file : {"freeze-70k-movie-path.wzn", "freeze-70k-picture-name.wzn"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = Bytes(kSeeds + file);
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        ASSERT_TRUE(loaded.design);
        const auto longest = std::max_element(loaded.warnings.begin(), loaded.warnings.end(),
                                              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        ASSERT_NE(longest, loaded.warnings.end());
        EXPECT_GT(longest->size(), 70000u);
        std::ostringstream out, err;
        RunVexo({kSeeds + file}, out, err);
        EXPECT_NE(err.str().find(*longest), std::string::npos);
    }
}

// Load, save, load, save: the two saves give the same bytes, for the
// shipped examples and every design seed of the fuzz run (the reproducers
// among them).
TEST_F(DamagedDesignsTest, LoadSaveLoadSaveGivesTheSameBytes) {
    std::vector<std::string> files;
    for (const std::string& folder : {std::string(VEXO_SOURCE_DIR "/examples"), kSeeds})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && (folder == kSeeds || entry.path().extension() == ".wzn"))
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 2u);
    int loadedCount = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ResetCoreContext();
        const std::vector<uint8_t> bytes = Bytes(file);
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        if (!loaded.design) continue;
        ++loadedCount;
        const std::vector<uint8_t> first = SaveDesignToBytes(*loaded.design);
        loaded.design.reset();
        DesignLoadResult again = LoadDesignFromBytes(first.data(), first.size());
        ASSERT_TRUE(again.design) << again.error;
        const std::vector<uint8_t> second = SaveDesignToBytes(*again.design);
        if (second != first) {
            const auto at = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
            ADD_FAILURE() << "the second save differs from offset " << (at.first - first.begin()) << " (sizes "
                          << first.size() << ", " << second.size() << ")";
        }
    }
    // The drift files and the examples are among the designs that load.
    EXPECT_GT(loadedCount, 30);
}

}  // namespace
