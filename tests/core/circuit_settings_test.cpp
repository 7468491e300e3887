/*
 * Checks numbers written as letters, the settings file that stores them, and the default font
 * record kept in the same kind of file. Values are written through one call and read back through
 * another, both given the same path, so what is tested is the text on disk. The font tests also
 * change the process-wide default font, which the fixture saves and restores.
 */
#include "core/profile_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/settings_file.h"

namespace {

// A settings file of its own for each test, removed afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name keeps tests apart. The folder is only cleared here, not created, so a test
        // starts without a file and the first write has to make the folder too.
        dir_ = std::filesystem::temp_directory_path() /
               ("vexo-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        file_ = (dir_ / "zenbrook.ini").string();
        saved_ = ProcessDefaultFont();
    }
    void TearDown() override {
        ProcessDefaultFont() = saved_;
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string file_;
    CharFormat saved_;
};

TEST(LetterInt, Writes) {
    // Base 26 with A as 0 and B as 1: 27 is 1 * 26 + 1, so "BB". Zero alone is a small "a".
    // INT_MIN has a magnitude one larger than INT_MAX, hence the last letter Y instead of X.
    struct Case {
        int value;
        const char* text;
    } cases[] = {
        {0, "a"}, {1, "B"}, {25, "Z"}, {26, "BA"}, {27, "BB"}, {676, "BAA"},
        {-27, "-BB"}, {INT_MAX, "GYTISYX"}, {INT_MIN, "-GYTISYY"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLetterInt(c.value), c.text) << c.value;
        EXPECT_EQ(ParseLetterInt(c.text), c.value) << c.text;
    }
}

TEST(LetterInt, Reads) {
    // A minus sign counts only as the first character, and a text without a capital letter after
    // it reads as 0. That is also why "a" gives 0.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"BB", 27},
        {"a", 0},
        {"BBx", 27},           // stops at the first character outside A-Z
        {"B-B", 1},
        {"", 0},
        {"-", 0},
        {"--B", 0},
        {"ZZZZZZZZ", INT_MAX},  // more than an int holds: saturates
        {"-ZZZZZZZZ", INT_MIN},
        {"BBBBBBBBBBBBBBBBBBBBBBBBB", INT_MAX},
        // Only 19 characters count: the 20th letter is not read.
        {"AAAAAAAAAAAAAAAAAAB", 1},
        {"AAAAAAAAAAAAAAAAAAAB", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLetterInt(c.text), c.value) << c.text;
}

TEST_F(SettingsFileTest, LetterIntThroughTheSettingsFile) {
    EXPECT_EQ(GetProfileLetterInt("Recent", "Count", 42, file_), 42);  // no file yet
    ASSERT_TRUE(WriteProfileLetterInt("Recent", "Count", 27, file_));
    ASSERT_TRUE(WriteProfileLetterInt("Other", "Count", 0, file_));
    ASSERT_TRUE(WriteProfileLetterInt("Recent", "Size", -3, file_));
    EXPECT_EQ(SettingsFile(file_).GetString("Recent", "Count"), "BB");
    EXPECT_EQ(SettingsFile(file_).GetString("Other", "count"), "a");
    EXPECT_EQ(GetProfileLetterInt("recent", "count", 42, file_), 27);  // names without case
    EXPECT_EQ(GetProfileLetterInt("Recent", "Size", 42, file_), -3);
    EXPECT_EQ(GetProfileLetterInt("Recent", "Missing", 42, file_), 42);
    ASSERT_TRUE(WriteProfileLetterInt("Recent", "Count", 1, file_));
    EXPECT_EQ(GetProfileLetterInt("Recent", "Count", 42, file_), 1);
    // A stored zero is the text "a" and reads as 0, not as the default; only a missing or empty
    // value gives the default.
    EXPECT_EQ(GetProfileLetterInt("Other", "Count", 42, file_), 0);
    // An empty value reads as the default.
    ASSERT_TRUE(SettingsFile(file_).WriteString("Recent", "Count", ""));
    EXPECT_EQ(GetProfileLetterInt("Recent", "Count", 42, file_), 42);
}

TEST_F(SettingsFileTest, DefaultFontRoundTripsAndFallsBack) {
    CharFormat f = MakeDefaultTextCharFormat();
    f.height = 360;
    f.SetFaceName("Times New Roman");
    ProcessDefaultFont() = f;
    ASSERT_TRUE(LoadOrSaveDefaultFont(false, file_));
    // Cleared between saving (false) and loading (true), so equality can only come from the file.
    ProcessDefaultFont() = CharFormat{};
    ASSERT_TRUE(LoadOrSaveDefaultFont(true, file_));
    EXPECT_EQ(ProcessDefaultFont(), f);

    // A damaged record (a changed digit breaks the checksum) resets the font.
    std::string text = *SettingsFile(file_).GetString("Default Font", "Format");
    ASSERT_EQ(text.size(), 122u);
    // Swapping the character keeps the length at 122, so the record fails on its checksum and not
    // on its size.
    text[10] = text[10] == '0' ? '1' : '0';
    ASSERT_TRUE(SettingsFile(file_).WriteString("Default Font", "Format", text));
    EXPECT_FALSE(LoadOrSaveDefaultFont(true, file_));
    CharFormat reset = ProcessDefaultFont();
    EXPECT_EQ(reset.height, 200);
    EXPECT_EQ(reset.charSet, 1);
    EXPECT_EQ(reset.mask, 0u);
    EXPECT_EQ(reset.GetFaceName(), "");

    // So does a record of another size, and a missing one.
    ProcessDefaultFont() = f;
    ASSERT_TRUE(SettingsFile(file_).WriteString("Default Font", "Format", "0102"));
    EXPECT_FALSE(LoadOrSaveDefaultFont(true, file_));
    EXPECT_EQ(ProcessDefaultFont().height, 200);
    std::filesystem::remove(file_);
    ProcessDefaultFont() = f;
    EXPECT_FALSE(LoadOrSaveDefaultFont(true, file_));
    EXPECT_EQ(ProcessDefaultFont().height, 200);
}

TEST_F(SettingsFileTest, WritingKeepsOtherSectionsAndLines) {
    // An output stream does not create folders, so the folder must exist before the file is
    // written by hand.
    std::filesystem::create_directories(dir_);
    {
        // The inner scope closes the stream, so the text is on disk before SettingsFile reads it.
        std::ofstream out(file_);
        out << "; comment\n[A]\nx=1\n\n[B]\ny=2\n";
    }
    SettingsFile s(file_);
    ASSERT_TRUE(s.WriteString("A", "z", "3"));
    ASSERT_TRUE(s.WriteString("B", "y", "4"));
    ASSERT_TRUE(s.WriteString("C", "w", "5"));
    EXPECT_EQ(s.GetString("A", "x"), "1");
    EXPECT_EQ(s.GetString("A", "z"), "3");
    EXPECT_EQ(s.GetString("B", "y"), "4");
    EXPECT_EQ(s.GetString("C", "w"), "5");
    // The key z was added to section A and must not show up in B.
    EXPECT_EQ(s.GetString("B", "z"), std::nullopt);
    std::ifstream in(file_);
    std::string first;
    std::getline(in, first);
    // The file was made with bare newlines; getline strips only the newline, so the \r shows that
    // lines are written back with CR LF.
    EXPECT_EQ(first, "; comment\r");
    EXPECT_FALSE(std::filesystem::exists(file_ + ".tmp"));
}

}  // namespace
