// The paths of picture references: relative and absolute forms in the
// Windows form that designs store, for Windows-form and local paths, and
// the lookup of files at the file-system boundary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_paths.h"
#include "question_support.h"

namespace {

using question_test::TempFolder;

// A path becomes relative by dropping the folders it shares with the design, adding one ".." for
// each design folder left over, then the rest of the path. For D:\A\PICS\P.BMP against
// D:\A\WORK\X.WZN the shared part is D:\A, WORK is left over, and the result is ..\PICS\P.BMP.
// Folder names match whole and without regard to case, so /hoard and /home share nothing but the
// root.
TEST(PicturePaths, RelativeToTheDesign) {
    struct Case {
        const char* path;
        // The base is the path of the design file itself, not of its folder, so its last name
        // never counts as a folder to climb out of.
        const char* base;
        bool made;
        const char* result;
    } cases[] = {
        {"D:\\A\\PICS\\P.BMP", "D:\\A\\WORK\\X.WZN", true, "..\\PICS\\P.BMP"},
        {"D:\\A\\WORK\\P.BMP", "D:\\A\\WORK\\X.WZN", true, ".\\P.BMP"},
        {"d:\\a\\work\\Sub\\P.bmp", "D:\\A\\WORK\\X.WZN", true, ".\\Sub\\P.bmp"},
        {"D:\\P.BMP", "D:\\A\\WORK\\X.WZN", true, "..\\..\\P.BMP"},
        {"E:\\A\\PICS\\P.BMP", "D:\\A\\WORK\\X.WZN", false, "E:\\A\\PICS\\P.BMP"},
        // Local paths share the root "/"; nothing depends on the first two
        // characters.
        {"/home/u/pics/p.bmp", "/home/u/work/x.wzn", true, "..\\pics\\p.bmp"},
        {"/home/u/work/p.bmp", "/home/u/work/x.wzn", true, ".\\p.bmp"},
        {"/tmp/p.bmp", "/home/u/x.wzn", true, "..\\..\\tmp\\p.bmp"},
        {"/hoard/p.bmp", "/home/x.wzn", true, "..\\hoard\\p.bmp"},
        {"/p.bmp", "/x.wzn", true, ".\\p.bmp"},
        {"\\\\server\\share\\p.bmp", "\\\\SERVER\\share\\d\\x.wzn", true, "..\\p.bmp"},
        // A relative path, or one on another kind of root, stays as it is.
        {"pics\\p.bmp", "/home/x.wzn", false, "pics\\p.bmp"},
        {"/home/p.bmp", "D:\\home\\x.wzn", false, "/home/p.bmp"},
        {"", "/home/x.wzn", false, ""},
    };
    for (const Case& c : cases) {
        std::string result;
        // The result is checked for refused paths too: the output must then hold the path exactly
        // as given, so a caller can store it without looking at the return value.
        EXPECT_EQ(MakeRelativePath(c.path, c.base, &result), c.made) << c.path;
        EXPECT_EQ(result, c.result) << c.path << " against " << c.base;
    }
}

// Climbing stops at the root: D:\A\WORK has two folders, so the third ".." of ..\..\..\P.BMP is
// dropped and D:\P.BMP remains. The separators follow the base, which is why ..\p.bmp against
// /home/u/work/x.wzn comes out with forward slashes.
TEST(PicturePaths, AbsoluteAgainstTheDesign) {
    struct Case {
        const char* path;
        const char* base;
        bool made;
        const char* result;
    } cases[] = {
        {".\\P.BMP", "D:\\A\\WORK\\X.WZN", true, "D:\\A\\WORK\\P.BMP"},
        {"..\\PICS\\P.BMP", "D:\\A\\WORK\\X.WZN", true, "D:\\A\\PICS\\P.BMP"},
        {"..\\..\\..\\P.BMP", "D:\\A\\WORK\\X.WZN", true, "D:\\P.BMP"},
        {".\\.\\sub\\..\\P.BMP", "D:\\A\\X.WZN", true, "D:\\A\\P.BMP"},
        {"./pics/p.bmp", "/home/u/x.wzn", true, "/home/u/pics/p.bmp"},
        {"..\\p.bmp", "/home/u/work/x.wzn", true, "/home/u/p.bmp"},
        {"..\\..\\..\\p.bmp", "/home/x.wzn", true, "/p.bmp"},
        {".\\p.bmp", "work\\x.wzn", true, "work\\p.bmp"},
        // Only references beginning with "." are resolved, and only against
        // a base that has a folder.
        {"P.BMP", "D:\\A\\X.WZN", false, "P.BMP"},
        {"/abs/p.bmp", "/home/x.wzn", false, "/abs/p.bmp"},
        {".\\P.BMP", "X.WZN", false, ".\\P.BMP"},
        {"", "/home/x.wzn", false, ""},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(MakeAbsolutePath(c.path, c.base, &result), c.made) << c.path;
        EXPECT_EQ(result, c.result) << c.path << " against " << c.base;
    }
}

TEST(PicturePaths, ResolvingNeverUsesTheCurrentFolder) {
    TempFolder temp;
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    std::string first, second;
    MakeAbsolutePath(".\\p.bmp", "rel\\x.wzn", &first);
    // The same reference and relative base are resolved once on each side of this change of
    // folder; a result built on the current folder would differ between the two.
    ASSERT_EQ(chdir(temp.Path().c_str()), 0);
    MakeAbsolutePath(".\\p.bmp", "rel\\x.wzn", &second);
    char during[PATH_MAX];
    ASSERT_NE(getcwd(during, sizeof during), nullptr);
    // The current folder belongs to the whole process, so it is put back before the comparisons
    // and before the temporary folder is removed.
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(first, second);
    // This proves the folder really had changed during the second call. The canonical form is
    // needed because getcwd reports a path with symbolic links resolved, and the temporary folder
    // may lie behind one.
    EXPECT_EQ(std::filesystem::path(during), std::filesystem::canonical(temp.Path()));
}

TEST(PicturePaths, FilesAreFoundWithoutRegardToCase) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "Work/Pictures");
    std::ofstream(temp / "Work/Pictures/Photo.BMP") << "x";
    std::ofstream(temp / "Work/empty.bmp");
    struct Case {
        std::string reference;
        std::string found;
    } cases[] = {
        {temp / "Work/Pictures/Photo.BMP", temp / "Work/Pictures/Photo.BMP"},
        {temp.Path() + "\\work\\pictures\\photo.bmp", temp / "Work/Pictures/Photo.BMP"},
        {temp.Path() + "/WORK/./Pictures/PHOTO.bmp", temp / "Work/Pictures/Photo.BMP"},
        {temp / "Work/Pictures/other.bmp", ""},
        {temp / "Work/Pictures", ""},  // a folder is no file
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string found = FindExistingFile(c.reference);
        // The file found is compared by identity, not by spelling, since a reference may reach it
        // in other case or through "." parts. The empty check comes first because equivalent
        // reports an error for a path that does not exist.
        if (c.found.empty()) EXPECT_EQ(found, "") << c.reference;
        else EXPECT_TRUE(!found.empty() && std::filesystem::equivalent(found, c.found)) << c.reference << " -> " << found;
    }
    // The design file is never created: its path just supplies the folder. Unlike
    // MakeAbsolutePath, this lookup also accepts a name without a leading ".", such as
    // Pictures\Photo.bmp.
    const std::string design = temp / "Work/design.wzn";
    EXPECT_TRUE(IsNonEmptyFile(".\\pictures\\PHOTO.BMP", design));
    EXPECT_TRUE(IsNonEmptyFile("Pictures\\Photo.bmp", design));
    EXPECT_FALSE(IsNonEmptyFile(".\\EMPTY.BMP", design));
    EXPECT_FALSE(IsNonEmptyFile(".\\missing.wzn", design));
    EXPECT_TRUE(IsNonEmptyFile(temp / "Work/Pictures/Photo.BMP", design));
}

}  // namespace
