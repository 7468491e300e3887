// Whole-file reads and replacing writes on a temporary folder: links,
// permissions, failures that leave nothing behind, and files that must
// not be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vexo-file-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
    fs::path dir_;
};

TEST_F(FileIoTest, WritingThroughALinkReplacesTheFileItNames) {
    const fs::path real = dir_ / "real.wzn", link = dir_ / "link.wzn";
    std::ofstream(real) << "old";
    fs::create_symlink(real.filename(), link);
    std::string reason;
    ASSERT_TRUE(WriteFileReplacing(link.string(), Bytes("new"), reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Text(real), "new");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"link.wzn", "real.wzn"}));
}

TEST_F(FileIoTest, ANewFileTakesWhatTheCreationMaskAllows) {
    struct Case {
        mode_t mask, expected;
    };
    for (const Case& k : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        const mode_t old = ::umask(k.mask);
        const fs::path p = dir_ / ("new" + std::to_string(k.mask));
        std::string reason;
        const bool ok = WriteFileReplacing(p.string(), Bytes("x"), reason);
        ::umask(old);
        ASSERT_TRUE(ok) << reason;
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, k.expected) << std::oct << k.mask;
    }
}

TEST_F(FileIoTest, AFailedWriteLeavesTheFolderAsItWas) {
    fs::create_directory(dir_ / "taken");
    std::string reason;
    EXPECT_FALSE(WriteFileReplacing((dir_ / "taken").string(), Bytes("x"), reason));
    EXPECT_NE(reason.find("taken"), std::string::npos) << reason;
    EXPECT_FALSE(WriteFileReplacing((dir_ / "missing" / "x").string(), Bytes("x"), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Listing(), std::vector<std::string>{"taken"});
}

TEST_F(FileIoTest, ReadsOnlyWholeRegularFilesWithinTheirSize) {
    std::ofstream(dir_ / "five") << "12345";
    fs::create_directory(dir_ / "folder");
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(ReadFileBytes((dir_ / "five").string(), 5, bytes, reason)) << reason;
    EXPECT_EQ(bytes, Bytes("12345"));
    EXPECT_FALSE(ReadFileBytes((dir_ / "five").string(), 4, bytes, reason));
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
    EXPECT_FALSE(ReadFileBytes((dir_ / "folder").string(), 100, bytes, reason));
    EXPECT_EQ(reason, "not a file");
    EXPECT_FALSE(ReadFileBytes((dir_ / "none").string(), 100, bytes, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
}

}  // namespace
