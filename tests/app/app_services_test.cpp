// Application services: the program folder, the configured folders in the
// settings file, names that are not plain paths, and the read-only test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_services.h"

namespace fs = std::filesystem;

namespace {

// Runs the application's path and file services against a real temporary folder. Before each test
// the fixture makes a fresh folder and points VEXO_SETTINGS_DIR at it, so settings written by one
// test reach neither the user's own nor the next test's; afterwards it restores the environment
// and deletes the folder. The tests build their expected paths from that folder, so they must go
// through this fixture.
class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexo-app-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        const char* old = std::getenv("VEXO_SETTINGS_DIR");
        if (old) savedSettings = old;
        // Kept apart from the saved text so that a variable set to an empty string is put back as
        // empty, while one that was absent is removed again.
        hadSettings = old != nullptr;
        ::setenv("VEXO_SETTINGS_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadSettings) ::setenv("VEXO_SETTINGS_DIR", savedSettings.c_str(), 1);
        else ::unsetenv("VEXO_SETTINGS_DIR");
        std::error_code ec;
        // Removing entries needs write permission on the folder itself, so the owner's rights are
        // added first; the error code keeps a failed cleanup from throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string dir;
    std::string savedSettings;
    bool hadSettings = false;
};

TEST_F(AppServicesTest, ProgramDirectoryIsTheFolderOfThisProgram) {
    const std::string folder = GetProgramDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "test_app")) << folder;
}

TEST_F(AppServicesTest, SettingsFileAndConfiguredFolders) {
    EXPECT_EQ(GetSettingsFilePath(), dir + "/zenbrook.ini");
    // Nothing configured: the Models folder beside the program (in the
    // build tree, beside the help pages), which holds the first model.
    const std::string shipped = FindProgramDataRoot("Models") + "Models/";
    EXPECT_EQ(GetModelsPath(), shipped);
    EXPECT_TRUE(fs::exists(shipped + "Start Here.wzn")) << shipped;
    EXPECT_EQ(FindProgramDataRoot("Models"), FindProgramDataRoot("WebHelp"));
    const std::string models = dir + "/my models";
    fs::create_directory(models);
    ASSERT_TRUE(WriteModelsPath(models));
    // This folder is never created: storing the path succeeds all the same, and existence only
    // matters when the path is read back below.
    ASSERT_TRUE(WriteBlocksPath(dir + "/missing"));
    EXPECT_EQ(GetModelsPath(), models);
    // A configured folder that does not exist gives way to the program's.
    EXPECT_EQ(GetBlocksPath(), FindProgramDataRoot("Blocks") + "Blocks/");
    EXPECT_TRUE(fs::is_directory(GetBlocksPath()));
    std::ifstream in(dir + "/zenbrook.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Paths]"), std::string::npos) << text;
}

TEST_F(AppServicesTest, ShellNamesResolveToTheirTargets) {
    const std::string target = Write("design file.wzn", "x");
    const std::string link = dir + "/shortcut.wzn";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    struct Case {
        std::string name;
        std::string resolved;
    };
    const Case cases[] = {
        {link, fs::canonical(target).string()},
        {"file://" + dir + "/design%20file.wzn", target},
        {"file://localhost" + dir + "/design%20file.wzn", target},
        {target, ""},                 // a plain path needs nothing
        {"relative/name.wzn", ""},
        {"file://otherhost/x.wzn", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveShellPath(c.name), c.resolved) << c.name;
}

TEST_F(AppServicesTest, ReadOnlyAttribute) {
    const std::string path = Write("f.wzn", "data");
    EXPECT_FALSE(IsFileReadOnly(path));
    ASSERT_TRUE(SetFileAttributeBit(path, true, kFileAttributeReadOnly));
    EXPECT_TRUE(IsFileReadOnly(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 0222 covers the write bits of owner, group and others, so all three must be gone.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(SetFileAttributeBit(path, false, kFileAttributeReadOnly));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_FALSE(SetFileAttributeBit("", true, kFileAttributeReadOnly));
    EXPECT_FALSE(SetFileAttributeBit(dir + "/none", true, kFileAttributeReadOnly));
}

}  // namespace
