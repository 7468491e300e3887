// Whole-file reads and safe writes on a temporary folder: links, owners,
// permissions, hard links, folders that take no new file, devices and
// pipes, failures that leave nothing behind, and files that must not be
// read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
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
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_FALSE(ReadFileBytes((dir_ / "none").string(), 100, bytes, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    // A device that never ends and a named pipe no one writes to are
    // refused at once, never read or waited on.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {{"/dev/zero", "a device"}, {(dir_ / "pipe").string(), "a named pipe"}};
    for (const auto& r : refused) {
        EXPECT_FALSE(ReadFileBytes(r.path, 100, bytes, reason)) << r.path;
        EXPECT_NE(reason.find(r.reason), std::string::npos) << reason;
        EXPECT_TRUE(bytes.empty());
    }
}

// Runs `body` in a child process and answers its exit code (-1 when it did
// not exit normally): for what must not touch this process (a user id, a
// size limit).
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct FileFacts {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
};

FileFacts Facts(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return {st.st_ino, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink};
}

// The cases a design save meets, each with what the old file had and what
// the saved one must keep.
TEST_F(FileIoTest, ASaveKeepsOwnerModeAndHardLinks) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;  // the file belongs to another user (root only)
        bool hardLink;    // the file has a second name
        OutputWay way;
    };
    const Case cases[] = {
        {"plain", 0644, false, false, OutputWay::kReplace},
        {"private", 0600, false, false, OutputWay::kReplace},
        {"group-writable setgid", 02664, false, false, OutputWay::kReplace},
        {"another user's", 0640, true, false, OutputWay::kReplace},
        {"hard-linked", 0644, false, true, OutputWay::kInPlace},
        {"another user's hard-linked", 0604, true, true, OutputWay::kInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !root) {
            std::printf("skipped \"%s\": only root may give a file to another user\n", c.name);
            continue;
        }
        const fs::path file = dir_ / "design.wzn", other = dir_ / "other-name.wzn";
        fs::remove(file);
        fs::remove(other);
        std::ofstream(file) << "old text";
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        if (c.hardLink) fs::create_hard_link(file, other);
        const FileFacts before = Facts(file);

        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(file.string())) << writer.Reason();
        EXPECT_EQ(writer.Way(), c.way);
        ASSERT_TRUE(writer.Write("new text, longer than the old") && writer.Commit()) << writer.Reason();

        EXPECT_EQ(Text(file), "new text, longer than the old");
        const FileFacts after = Facts(file);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
        EXPECT_EQ(after.links, before.links);
        if (c.hardLink) {
            EXPECT_EQ(after.inode, before.inode);
            EXPECT_EQ(Text(other), "new text, longer than the old");
        } else {
            EXPECT_NE(after.inode, before.inode);  // replaced, not overwritten
        }
    }
    // Nothing but the files themselves is left.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"design.wzn", "other-name.wzn"}));
}

// A folder the user cannot write still lets a file there that the user may
// write be saved: in place, shorter text included.
TEST_F(FileIoTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const fs::path folder = dir_ / "shared", file = folder / "design.wzn";
    fs::create_directory(folder);
    std::ofstream(file) << "a long old text that the new one is shorter than";
    const bool root = ::geteuid() == 0;
    // Root may write any folder: the save runs as another user who owns the
    // file but not the folder.
    const uid_t user = root ? 4321 : ::geteuid();
    if (root) {
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);  // the other user must reach the folder
        ASSERT_EQ(::chown(file.c_str(), user, user), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t inode = Facts(file).inode;
    const int code = InChild([&] {
        if (root && (::setgid(user) != 0 || ::setuid(user) != 0)) return 10;
        SafeFileWriter writer;
        if (!writer.Open(file.string())) return 11;
        if (writer.Way() != OutputWay::kInPlace) return 12;
        return writer.Write("short") && writer.Commit() ? 0 : 13;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Text(file), "short");
    EXPECT_EQ(Facts(file).inode, inode);
    // A new file there cannot be made, and says why.
    std::string reason;
    const int refused = InChild([&] {
        if (root && (::setgid(user) != 0 || ::setuid(user) != 0)) return 10;
        ::chmod(folder.c_str(), 0555);  // fails for the other user; the folder is 0755 root's
        return WriteFileReplacing((folder / "new.wzn").string(), Bytes("x"), reason) ? 1 : 0;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(fs::exists(folder / "new.wzn"));
}

// A write that fails half-way (a file size limit, as a full disk gives)
// leaves the old file byte for byte and no temporary file; in place, the
// room is claimed before the old text is touched.
TEST_F(FileIoTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    const fs::path file = dir_ / "design.wzn", other = dir_ / "link.wzn";
    const std::string old(300, 'o');
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replacing");
        fs::remove(other);
        std::ofstream(file, std::ios::trunc) << old;
        if (linked) fs::create_hard_link(file, other);
        std::string reason;
        const int code = InChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::vector<uint8_t> big(200000, 'n');
            if (WriteFileReplacing(file.string(), big, reason)) return 1;
            return reason.find("File too large") != std::string::npos ? 0 : 2;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Text(file), old);
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"design.wzn", "link.wzn"}));
}

// Devices and pipes are written through and stay what they are; a device
// that fails says so.
TEST_F(FileIoTest, DevicesAndPipesAreWrittenThroughAsStreams) {
    std::string reason;
    EXPECT_TRUE(WriteFileReplacing("/dev/null", Bytes("gone"), reason)) << reason;
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    EXPECT_FALSE(WriteFileReplacing("/dev/full", Bytes("no room"), reason));
    EXPECT_EQ(reason, "cannot write /dev/full: No space left on device");
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Text(fifo); });
    const std::string big(200000, 'p');  // more than a pipe holds at once
    const bool written = WriteFileReplacing(fifo.string(), big, reason);
    reader.join();
    EXPECT_TRUE(written) << reason;
    EXPECT_EQ(received, big);
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A standard stream name is the process's own stream.
    const fs::path captured = dir_ / "captured";
    const int code = InChild([&] {
        const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0) return 10;
        if (::write(1, "head ", 5) != 5) return 11;
        std::string why;
        return WriteFileReplacing("/dev/stdout", std::string_view("body"), why) ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Text(captured), "head body");
}

// Runs a save of `target` in a child process that is killed after it
// made its temporary file, as a crash or a power cut would; answers the
// name of the temporary it left in `folder` (empty when none).
std::string KillMidSave(const fs::path& target, const fs::path& folder) {
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(folder)) before.push_back(e.path().filename().string());
    const pid_t pid = ::fork();
    if (pid < 0) return "";
    if (pid == 0) {
        SafeFileWriter writer;
        if (writer.Open(target.string())) {
            writer.Write("half a design");
            ::raise(SIGKILL);
        }
        ::_exit(1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status)) return "";
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(before.begin(), before.end(), name) == before.end()) return name;
    }
    return "";
}

// A save killed after it made its temporary file leaves it behind; the
// next save of the same file that succeeds removes it, and only it.
TEST_F(FileIoTest, TheNextSaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
    const std::string target = (dir_ / "design.wzn").string();
    std::string reason;
    ASSERT_TRUE(WriteFileReplacing(target, Bytes("first"), reason)) << reason;
    for (int i = 0; i < 2; ++i) ASSERT_FALSE(KillMidSave(target, dir_).empty());
    // What is not a temporary of this file stays.
    for (const char* other : {".design.wzn.backup", ".other.wzn.Ab12Cd", ".design.wzn.Ab12C", "design.wzn.Ab12Cd"})
        std::ofstream(dir_ / other) << "keep";
    std::vector<std::string> left = Listing();
    ASSERT_EQ(left.size(), 7u);
    EXPECT_EQ(Text(target), "first");

    ASSERT_TRUE(WriteFileReplacing(target, Bytes("second"), reason)) << reason;
    EXPECT_EQ(Text(target), "second");
    EXPECT_EQ(Listing(), (std::vector<std::string>{".design.wzn.Ab12C", ".design.wzn.backup", ".other.wzn.Ab12Cd",
                                                   "design.wzn", "design.wzn.Ab12Cd"}));
}

// Sets when a file (not a link's target) was last written.
void SetWritten(const fs::path& p, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// Every name beside a saved file that is not a temporary its own saves
// left, whatever it looks like, stays after the next save; the writer's
// own leftovers go.
TEST_F(FileIoTest, ASaveRemovesOnlyTheTemporariesItsOwnKilledSavesLeft) {
    const bool root = ::geteuid() == 0;
    const fs::path work = dir_ / "work", elsewhere = dir_ / "elsewhere";
    fs::create_directory(work);
    fs::create_directory(elsewhere);
    const fs::path target = work / "design.wzn";
    std::string reason;
    ASSERT_TRUE(WriteFileReplacing(target.string(), Bytes("first"), reason)) << reason;
    std::ofstream(work / "notes.txt") << "the user's notes";
    std::ofstream(elsewhere / "precious.wzn") << "the user's design";

    // What two killed saves left: the writer's own, and nothing but
    // that form.
    const std::regex own(R"(\.design\.wzn\.vexo-save\.[A-Za-z0-9]{6})");
    std::vector<std::string> leftovers;
    for (int i = 0; i < 2; ++i) {
        leftovers.push_back(KillMidSave(target, work));
        EXPECT_TRUE(std::regex_match(leftovers.back(), own)) << leftovers.back();
    }
    ASSERT_NE(leftovers[0], leftovers[1]);

    enum Kind { kFile, kFolder, kLinkIn, kLinkOut, kHardLink, kOtherUser, kNewer };
    struct Case {
        std::string name;
        Kind kind;
    };
    const std::vector<Case> kept = {
        // Names a user gives backups and copies.
        {".design.wzn.Backup", kFile},
        {".design.wzn.BACKUP", kFile},
        {".design.wzn.v2copy", kFile},
        {".design.wzn.old001", kFile},
        {".design.wzn.202412", kFile},
        {".design.wzn.123456", kFile},
        {".design.wzn.Ab12Cd", kFile},
        {".design.wzn.bak", kFile},
        {".design.wzn.abcdef", kFile},
        {".design.wzn.backup", kFile},
        {"design.wzn~", kFile},
        {".design.wzn.Ab12C", kFile},
        {".design.wzn.Ab12Cd7", kFile},
        {".design.wzn.Fold01", kFolder},
        {".design.wzn.Link01", kLinkIn},
        // The writer's own form, but not a leftover of this file's saves.
        {".design.wzn.vexo-save.Ab12C", kFile},
        {".design.wzn.vexo-save.Ab12Cd7", kFile},
        {".design.wzn.vexo-save.Ab-2Cd", kFile},
        {".design.wzn.vexo-save.Ab12Cd.wzn", kFile},
        {"design.wzn.vexo-save.Ab12Cd", kFile},
        {".other.wzn.vexo-save.Ab12Cd", kFile},
        {".design.wzn.vexo-save.Fold01", kFolder},
        {".design.wzn.vexo-save.LinkIn", kLinkIn},
        {".design.wzn.vexo-save.LinkUp", kLinkOut},
        {".design.wzn.vexo-save.Hard01", kHardLink},
        {".design.wzn.vexo-save.Theirs", kOtherUser},
        {".design.wzn.vexo-save.Newer1", kNewer},
    };
    const time_t past = ::time(nullptr) - 3600, future = ::time(nullptr) + 24 * 3600;
    std::vector<std::string> expected = {"design.wzn", "notes.txt"};
    for (const Case& c : kept) {
        const fs::path p = work / c.name;
        switch (c.kind) {
            case kFile:
            case kOtherUser:
            case kNewer: std::ofstream(p) << "keep"; break;
            case kFolder: fs::create_directory(p); break;
            case kLinkIn: fs::create_symlink("notes.txt", p); break;
            case kLinkOut: fs::create_symlink("../elsewhere/precious.wzn", p); break;
            case kHardLink: fs::create_hard_link(work / "notes.txt", p); break;
        }
        if (c.kind == kOtherUser) {
            if (!root) {
                std::printf("skipped \"%s\": only root may give a file to another user\n", c.name.c_str());
                fs::remove(p);
                continue;
            }
            ASSERT_EQ(::chown(p.c_str(), 4321, 4321), 0);
        }
        SetWritten(p, c.kind == kNewer ? future : past);
        expected.push_back(c.name);
    }
    // Made by hand in the writer's form: as stale as the killed saves'.
    std::ofstream(work / ".design.wzn.vexo-save.Ab12Cd") << "stale";
    SetWritten(work / ".design.wzn.vexo-save.Ab12Cd", past);
    for (const std::string& name : leftovers) SetWritten(work / name, past);

    ASSERT_TRUE(WriteFileReplacing(target.string(), Bytes("second"), reason)) << reason;
    EXPECT_EQ(Text(target), "second");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(Text(work / "notes.txt"), "the user's notes");
    EXPECT_EQ(Text(elsewhere / "precious.wzn"), "the user's design");
}

// Through symbolic links the file at the end of the chain is written and
// every link stays; the clean-up stays in the folder written to, and takes
// nothing there but the writer's own leftovers; a loop is refused.
TEST_F(FileIoTest, ASaveThroughLinksWritesTheFileAtTheEndAndKeepsEveryLink) {
    const fs::path a = dir_ / "a", o = dir_ / "o";
    struct Link {
        std::string at, to;  // relative to the test's folder; `to` as the link holds it
    };
    struct Case {
        std::string name;
        std::vector<Link> links;
        std::string saved;   // the name saved to
        std::string target;  // the file written; empty: refused
        bool targetExists;
    };
    const std::string abs = (o / "final.wzn").string();
    const std::vector<Case> cases = {
        {"a link out of its folder", {{"a/link.wzn", "../o/real.wzn"}}, "a/link.wzn", "o/real.wzn", true},
        {"a link to nothing yet", {{"a/link.wzn", "../o/real.wzn"}}, "a/link.wzn", "o/real.wzn", false},
        {"a chain, relative and absolute",
         {{"a/one.wzn", "two.wzn"}, {"a/two.wzn", "../o/three.wzn"}, {"o/three.wzn", abs}},
         "a/one.wzn", "o/final.wzn", true},
        {"a chain to nothing yet",
         {{"a/one.wzn", "two.wzn"}, {"a/two.wzn", "../o/three.wzn"}, {"o/three.wzn", abs}},
         "a/one.wzn", "o/final.wzn", false},
        {"a link in a linked folder", {{"via", "a"}, {"a/link.wzn", "../o/real.wzn"}}, "via/link.wzn", "o/real.wzn",
         true},
        {"a loop", {{"a/one.wzn", "two.wzn"}, {"a/two.wzn", "one.wzn"}}, "a/one.wzn", "", false},
        {"a link to itself", {{"a/self.wzn", "self.wzn"}}, "a/self.wzn", "", false},
    };
    auto listing = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(a);
        fs::remove_all(o);
        fs::remove(dir_ / "via");
        fs::create_directory(a);
        fs::create_directory(o);
        for (const Link& l : c.links) fs::create_symlink(l.to, dir_ / l.at);
        // The user's own files in both folders, and look-alikes of the
        // writer's temporaries outside the folder written to.
        for (const char* keep : {"o/.real.wzn.Keep01", "o/.final.wzn.Keep01", "a/.real.wzn.vexo-save.Ab12Cd",
                                 "a/.link.wzn.vexo-save.Ab12Cd", "a/.one.wzn.vexo-save.Ab12Cd"})
            std::ofstream(dir_ / keep) << "keep";
        if (c.targetExists) std::ofstream(dir_ / c.target) << "old";
        std::vector<std::string> leftover;
        if (!c.target.empty() && c.targetExists) {
            // A killed save through the links leaves its temporary beside
            // the file at the end.
            leftover.push_back(KillMidSave(dir_ / c.saved, o));
            EXPECT_EQ(leftover.back().rfind("." + fs::path(c.target).filename().string() + ".vexo-save.", 0), 0u)
                << leftover.back();
        }
        const std::vector<std::string> beforeA = listing(a), beforeO = listing(o);

        SafeFileWriter writer;
        const bool written = writer.Open((dir_ / c.saved).string()) && writer.Write("new") && writer.Commit();
        for (const Link& l : c.links) {
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(dir_ / l.at, ec).string(), l.to) << l.at << " is a link no more";
        }
        if (c.target.empty()) {
            EXPECT_FALSE(written);
            EXPECT_EQ(writer.Error(), ELOOP);
            EXPECT_EQ(writer.Reason(), "cannot write " + (dir_ / c.saved).string() + ": Too many levels of symbolic links");
            EXPECT_EQ(listing(a), beforeA);
            EXPECT_EQ(listing(o), beforeO);
            continue;
        }
        ASSERT_TRUE(written) << writer.Reason();
        EXPECT_EQ(Text(dir_ / c.target), "new");
        // Only the writer's own leftover beside the file written is gone.
        std::vector<std::string> expectedO = beforeO;
        if (!c.targetExists) expectedO.push_back(fs::path(c.target).filename().string());
        for (const std::string& name : leftover) expectedO.erase(std::find(expectedO.begin(), expectedO.end(), name));
        std::sort(expectedO.begin(), expectedO.end());
        EXPECT_EQ(listing(o), expectedO);
        EXPECT_EQ(listing(a), beforeA);
        for (const char* keep : {"o/.real.wzn.Keep01", "o/.final.wzn.Keep01"}) EXPECT_EQ(Text(dir_ / keep), "keep");
    }
}

// A name too long for ".NAME.vexo-save.XXXXXX" within the file system's
// limit still saves: its temporary keeps the name's beginning, cut where a
// character begins, and a hash of the whole name, so that the clean-up of
// one long name never takes another's.
TEST_F(FileIoTest, ALongNameSavesAndCleansUpOnlyItsOwnTemporaries) {
    if (::pathconf(dir_.c_str(), _PC_NAME_MAX) != 255) GTEST_SKIP() << "the folder's names are not 255 bytes long";
    std::string euros;
    for (int i = 0; i < 83; ++i) euros += "\u20ac";  // three bytes each
    const std::vector<std::string> names = {
        euros + "ab.wzn",                   // 255 bytes, the longest name there is
        euros + "cd.wzn",                   // the same beginning
        euros.substr(0, 231) + "xy.wzn",    // 237 bytes: just fits whole
    };
    ASSERT_EQ(names[0].size(), 255u);
    ASSERT_EQ(names[2].size(), 237u);
    std::vector<std::string> temporaries;
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        std::string reason;
        ASSERT_TRUE(WriteFileReplacing((dir_ / name).string(), Bytes("first"), reason)) << reason;
        temporaries.push_back(KillMidSave(dir_ / name, dir_));
        const std::string& temp = temporaries.back();
        ASSERT_LE(temp.size(), 255u);
        const std::regex form("\\.((?:\u20ac)*)(.*)\\.vexo-save\\.[A-Za-z0-9]{6}");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(temp, m, form)) << temp;
        if (name.size() + 18 <= 255) {
            EXPECT_EQ(m[1].str() + m[2].str(), name);
        } else {
            // Whole characters of the name, then "~" and sixteen hex digits.
            EXPECT_EQ(name.rfind(m[1].str(), 0), 0u);
            EXPECT_GT(m[1].str().size() + 3 + 17 + 18, 255u) << "room for one more character";
            EXPECT_TRUE(std::regex_match(m[2].str(), std::regex("~[0-9a-f]{16}"))) << m[2].str();
        }
    }
    EXPECT_NE(temporaries[0], temporaries[1]);
    EXPECT_NE(temporaries[0].substr(0, temporaries[0].size() - 6), temporaries[1].substr(0, temporaries[1].size() - 6));
    std::vector<std::string> left = Listing();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string reason;
        ASSERT_TRUE(WriteFileReplacing((dir_ / names[i]).string(), Bytes("second"), reason)) << reason;
        EXPECT_EQ(Text(dir_ / names[i]), "second");
        left.erase(std::find(left.begin(), left.end(), temporaries[i]));
        EXPECT_EQ(Listing(), left) << "after saving name " << i;
    }
}

// The reason's system error number comes with it: a full disk is told
// apart from a file that may not be written.
TEST_F(FileIoTest, AFailedWriteGivesTheSystemsErrorNumber) {
    std::string reason;
    int error = 0;
    EXPECT_FALSE(WriteFileReplacing("/dev/full", Bytes("no room"), reason, &error));
    EXPECT_EQ(error, ENOSPC);
    EXPECT_FALSE(WriteFileReplacing((dir_ / "missing" / "x.wzn").string(), Bytes("x"), reason, &error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(FileIoTest, AWriterThatIsNotCommittedLeavesTheOldFile) {
    const fs::path file = dir_ / "design.wzn";
    std::ofstream(file) << "old";
    {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.Open(file.string()));
        EXPECT_TRUE(writer.Write("half of the new"));
    }
    EXPECT_EQ(Text(file), "old");
    EXPECT_EQ(Listing(), std::vector<std::string>{"design.wzn"});
}

// A producer that raises half-way through its output (a part that fails
// to draw, memory that runs out) unwinds the writer: the old file stays
// byte for byte and no temporary file is left, whether the file was to be
// replaced or, having a second name, rewritten in place.
TEST_F(FileIoTest, AProducerThatRaisesHalfWayLeavesTheOldFileAndNoTemporary) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place" : "replaced");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const fs::path file = dir_ / "design.wzn";
        std::ofstream(file) << "old";
        if (linked) fs::create_hard_link(file, dir_ / "second-name.wzn");
        const std::vector<std::string> before = Listing();
        auto produce = [&] {
            SafeFileWriter writer;
            if (!writer.Open(file.string())) return;
            EXPECT_EQ(writer.Way(), linked ? OutputWay::kInPlace : OutputWay::kReplace);
            writer.Write(std::string(100000, 'x'));
            if (!linked) EXPECT_EQ(Listing().size(), before.size() + 1);  // the temporary file
            throw std::runtime_error("no bitmap for the design's picture");
        };
        EXPECT_THROW(produce(), std::runtime_error);
        EXPECT_EQ(Text(file), "old");
        EXPECT_EQ(Listing(), before);
    }
}

}  // namespace
