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

// A save killed after it made its temporary file leaves it behind; the
// next save of the same file that succeeds removes it, and only it.
TEST_F(FileIoTest, TheNextSaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
    const std::string target = (dir_ / "design.wzn").string();
    std::string reason;
    ASSERT_TRUE(WriteFileReplacing(target, Bytes("first"), reason)) << reason;
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SafeFileWriter writer;
            if (writer.Open(target)) {
                writer.Write("half a design");
                ::raise(SIGKILL);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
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

}  // namespace
