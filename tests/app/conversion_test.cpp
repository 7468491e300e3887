// The conversion road: the program itself run on design files (exit codes,
// standard output and standard error, the command-line rules, output
// failures, files left alone), and the same road in this process where a
// test needs parts that only tests have.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/wire.h"
#include "export/xml_check.h"
#include "platform/services.h"
#include "shell/vexo_view.h"
#include "support/core/design_fixtures.h"
#include "support/core/file_text.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct ProcessResult {
    int code = -1;  // exit code; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs build/vexo (or `program`) with the arguments in `cwd`, without a
// display. Standard output goes to `stdoutFd` when one is given (then `out`
// stays empty).
ProcessResult RunProgram(const std::vector<std::string>& args, const std::string& cwd, int stdoutFd = -1,
                         const std::string& program = std::string(VEXO_BINARY_DIR) + "/vexo") {
    const std::string outPath = cwd + "/../stdout.txt", errPath = cwd + "/../stderr.txt";
    ProcessResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = stdoutFd >= 0 ? stdoutFd : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(121);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (stdoutFd < 0) result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        char pattern[] = "/tmp/vexo-conv-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        work = root + "/work";
        fs::create_directory(work);
        // Settings are only read; they come from a folder of the test's own.
        const char* old = std::getenv("VEXO_SETTINGS_DIR");
        hadSettings = old != nullptr;
        if (old) savedSettings = old;
        ::setenv("VEXO_SETTINGS_DIR", (root + "/settings").c_str(), 1);
    }
    void TearDown() override {
        if (hadSettings) ::setenv("VEXO_SETTINGS_DIR", savedSettings.c_str(), 1);
        else ::unsetenv("VEXO_SETTINGS_DIR");
        std::error_code ec;
        fs::remove_all(root, ec);
        ResetCoreContext();
    }

    // A design saved by the program's own writer into the test folder.
    std::string Save(CCircuit& design, const std::string& name) {
        const std::string path = root + "/" + name;
        std::string error;
        EXPECT_TRUE(SaveDesignFile(design, path, &error)) << error;
        return path;
    }
    std::string SavePlainDesign() {
        auto design = NewTestDesign();
        design->SetTitle("plain");
        return Save(*design, "plain.wzn");
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::string root, work;
    std::string savedSettings;
    bool hadSettings = false;
};

TEST_F(ConversionTest, WithoutAnArgumentNothingIsWrittenAndTheCodeIs2) {
    const ProcessResult r = RunProgram({}, work);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
}

TEST_F(ConversionTest, DesignsThatCannotBeOpenedGiveCode2AndOnePlainLine) {
    DesignFixture later;
    later.productEntry = 0x20C2;
    const std::string good = SavePlainDesign();
    const std::string text = ReadFileText(good);
    std::vector<uint8_t> laterRecord(text.begin(), text.end());
    // The version record's word (0x20C1) raised past this version's.
    for (size_t i = 0; i + 1 < laterRecord.size(); ++i)
        if (laterRecord[i] == 0xC1 && laterRecord[i + 1] == 0x20) {
            laterRecord[i] = 0xFF;
            break;
        }
    std::vector<uint8_t> noise(3000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const size_t cut = text.size() * 2 / 3;
    enum Kind { kAbsent, kFolder, kFile, kUnreadable };
    struct Case {
        const char* name;
        Kind kind;
        std::vector<uint8_t> bytes;
        std::string words;  // the plain words after "Cannot open NAME: "
    };
    const std::vector<Case> cases = {
        {"missing.wzn", kAbsent, {}, "there is no such file."},
        {"folder.wzn", kFolder, {}, "it is a folder, not a design file."},
        {"empty.wzn", kFile, {}, "the file is empty."},
        {"noise.wzn", kFile, noise, "it is not a design file."},
        {"text.wzn", kFile, {'h', 'e', 'l', 'l', 'o', '\n'}, "it is not a design file."},
        {"truncated.wzn", kFile, std::vector<uint8_t>(text.begin(), text.begin() + static_cast<long>(cut)),
         "the design file is damaged; reading stopped at byte " + std::to_string(cut)},
        {"later-record.wzn", kFile, laterRecord, "it was made by a later version of the program and was not opened."},
        {"later-product.wzn", kFile, BuildDesignFileBytes(later),
         "it was made by a later version of the program and was not opened."},
        {"unreadable.wzn", kUnreadable, {1, 2, 3}, "the file cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads every file, so that row only runs for other users.
        if (c.kind == kUnreadable && ::geteuid() == 0) continue;
        const std::string path = root + "/" + c.name;
        if (c.kind == kFolder) fs::create_directory(path);
        if (c.kind == kFile || c.kind == kUnreadable) WriteBytes(path, c.bytes);
        if (c.kind == kUnreadable) fs::permissions(path, fs::perms::none);
        const ProcessResult r = RunProgram({path}, work);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string line = "Cannot open " + path + ": " + c.words;
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        // The plain line is the last one; a later version's own message may
        // stand before it, but nothing says the file was opened.
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.err.find("Cannot open", r.err.find(line) + 1), std::string::npos) << r.err;
    }
}

TEST_F(ConversionTest, LoadWarningsGoToStandardErrorAndTheDocumentStillConverts) {
    DesignFixture fixture;
    fixture.unknownChild = true;  // a part of a class this program does not have
    const std::string path = root + "/unknown-class.wzn";
    WriteBytes(path, BuildDesignFileBytes(fixture));
    const ProcessResult r = RunProgram({path}, work);
    // The export ran: its result flags never hold the bits 1, 2 and 4.
    EXPECT_EQ(r.code & 0x07, 0) << r.code << "\n" << r.err;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
    EXPECT_EQ(r.out.find("Warnings"), std::string::npos);
    EXPECT_EQ(r.err.rfind("Warnings generated when opening simulation: " + path + "\n", 0), 0u) << r.err;
}

TEST_F(ConversionTest, CommandLineRules) {
    const std::string design = SavePlainDesign();
    const ProcessResult plain = RunProgram({design}, work);
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(xmlcheck::Validate(plain.out), "");
    EXPECT_EQ(plain.err, "");
    struct Case {
        std::vector<std::string> args;
        int code;  // 0: the same document as the design alone
    };
    const Case cases[] = {
        {{design, "out.xml", "-w", "800", "-h", "600", "-t", "title"}, 0},
        {{design, "-w", "800"}, 0},  // 800 is the second name
        {{"-T", design}, 0},         // not the program's flag
        {{"-W", design, "x", "y"}, 0},
        {{"-p", design}, 0},
        {{"-w", "800", design}, 2},  // 800 is the design then
        {{"-t", "x"}, 2},
        {{"-Embedding", design}, 1},  // no server to stay up as
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        const ProcessResult r = RunProgram(c.args, work);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) EXPECT_EQ(r.out, plain.out);
        else EXPECT_EQ(r.out, "");
    }
}

TEST_F(ConversionTest, TheDesktopStartNeedsADisplayAndAnExactFirstArgument) {
    const std::string design = SavePlainDesign();
    // Without a display the desktop says so in one line and ends with 1,
    // whatever designs are named.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-desktop"}, {"-desktop", design}}) {
        const ProcessResult r = RunProgram(args, work);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    }
    // Anywhere else, or spelt otherwise, it is no desktop start: the design
    // converts.
    for (const std::vector<std::string>& args : {std::vector<std::string>{design, "-desktop"}, {"-Desktop", design}}) {
        const ProcessResult r = RunProgram(args, work);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(xmlcheck::Validate(r.out), "");
    }
}

// The converter carries no toolkit: it hands `-desktop` over to the desktop
// program beside it. The dynamic loader's list of the files it maps shows
// the toolkit's libraries only on the desktop's road (which then finds no
// display), and a converter without its desktop program still converts but
// says in one line that the desktop cannot start.
TEST_F(ConversionTest, TheConverterLoadsNoToolkitAndHandsTheDesktopOver) {
    const std::string design = SavePlainDesign();
    struct Case {
        std::vector<std::string> args;
        int code;
        bool toolkit;  // whether the toolkit's libraries are mapped
    };
    const Case cases[] = {
        {{design}, 0, false},
        {{"-Embedding", design}, 1, false},
        {{"-desktop", design}, 1, true},
    };
    const std::string trace = root + "/loader.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        ::setenv("LD_DEBUG", "files", 1);
        ::setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
        const ProcessResult r = RunProgram(c.args, work);
        ::unsetenv("LD_DEBUG");
        ::unsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(r.code, c.code) << r.err;
        // The loader writes one file per process id: the desktop keeps the
        // converter's process, so both images' maps go to the one file.
        std::string maps;
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename().string().rfind("loader.txt.", 0) == 0) {
                maps += ReadFileText(entry.path().string());
                fs::remove(entry.path());
            }
        ASSERT_NE(maps.find("file=libc.so.6"), std::string::npos) << "no loader trace";
        for (const char* library : {"file=libwx_", "file=libgtk-3.so", "file=libgdk-3.so", "file=libportaudio.so"})
            EXPECT_EQ(maps.find(library) != std::string::npos, c.toolkit) << library;
    }
    // A converter alone in a folder of its own.
    const std::string lone = root + "/lone";
    fs::create_directory(lone);
    std::error_code ec;
    fs::create_hard_link(std::string(VEXO_BINARY_DIR) + "/vexo", lone + "/vexo", ec);
    if (ec) fs::copy_file(std::string(VEXO_BINARY_DIR) + "/vexo", lone + "/vexo");
    const ProcessResult converted = RunProgram({design}, work, -1, lone + "/vexo");
    EXPECT_EQ(converted.code, 0) << converted.err;
    EXPECT_EQ(xmlcheck::Validate(converted.out), "");
    const ProcessResult r = RunProgram({"-desktop", design}, work, -1, lone + "/vexo");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vexo: cannot start the desktop program " + lone + "/vexo-desktop: No such file or directory\n");
}

TEST_F(ConversionTest, APartThatCannotBeExportedGivesCode0x20) {
    auto design = NewTestDesign();
    auto* part = new CComponent;
    part->bounds = CRect(100, 100, 124, 148);
    design->AddChild(part);
    const ProcessResult r = RunProgram({Save(*design, "unknown-part.wzn")}, work);
    EXPECT_EQ(r.code, 0x20) << r.err;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
    EXPECT_EQ(r.out.find("<part "), std::string::npos);
}

// Three wires meet at one point and end nowhere: their paths reach no pad
// and are left out, which the exit code says beside the line on standard
// error.
TEST_F(ConversionTest, APathThatReachesNoPadGivesCode0x80) {
    auto design = NewTestDesign();
    const CPoint hub(200, 200);
    std::vector<CWire*> ring;
    for (const CPoint far : {CPoint(136, 200), CPoint(264, 200), CPoint(200, 264)})
        ring.push_back(AddTestWire(*design, hub, far, 1));
    for (size_t i = 0; i < ring.size(); ++i) ring[i]->SetLinkAt(hub, ring[(i + 1) % ring.size()]);
    const ProcessResult r = RunProgram({Save(*design, "loose-ends.wzn")}, work);
    EXPECT_EQ(r.code, 0x80) << r.err;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
    EXPECT_NE(r.err.find("loose wire end; its link is not written"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("<junction "), std::string::npos);
}

TEST_F(ConversionTest, TheShippedExampleConverts) {
    const std::string example = std::string(VEXO_SOURCE_DIR) + "/examples/text-and-values.wzn";
    const ProcessResult r = RunProgram({example}, work);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
}

// A microcontroller port whose stored role is damaged (the blinking LED
// example with Input7's role turned from 0 into 1024) keeps the role the
// chip gives that pin: the pin keeps its place and its wire, and the
// document is valid.
TEST_F(ConversionTest, ADamagedPortRoleConvertsToAValidDocument) {
    const std::string example = std::string(VEXO_SOURCE_DIR) + "/examples/flowchart-blink.wzn";
    std::string bytes = ReadFileText(example);
    // The stored port: name, digital 1, value 0, role 0, enabled 1.
    const std::string port("\x06Input7\x01\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 23);
    const size_t at = bytes.find(port);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 7 + 8 + 1] = '\x04';
    const std::string damaged = root + "/damaged.wzn";
    WriteBytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.end()));

    const ProcessResult good = RunProgram({example}, work);
    const ProcessResult r = RunProgram({damaged}, work);
    EXPECT_EQ(r.code, good.code) << r.err;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
    EXPECT_NE(r.err.find("Input7 has the unknown role 1024"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("role=\"mcu-pin,terminal,input,7\""), std::string::npos);
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t i = 0; (i = text.find(what, i)) != std::string::npos; ++i) ++n;
        return n;
    };
    EXPECT_EQ(count(r.out, "<link "), count(good.out, "<link "));
    EXPECT_EQ(count(r.out, "<pad "), count(good.out, "<pad "));
}

TEST_F(ConversionTest, AFailedWriteToStandardOutputGivesCode3) {
    const std::string design = SavePlainDesign();
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const ProcessResult disk = RunProgram({design}, work, full);
    ::close(full);
    EXPECT_EQ(disk.code, 3);
    EXPECT_NE(disk.err.find("standard output"), std::string::npos) << disk.err;

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // nobody reads
    const ProcessResult pipe = RunProgram({design}, work, fds[1]);
    ::close(fds[1]);
    EXPECT_EQ(pipe.code, 3);
    EXPECT_NE(pipe.err.find("standard output"), std::string::npos) << pipe.err;
}

TEST_F(ConversionTest, ConversionWritesNoFileAndLeavesTheDesignAlone) {
    const std::string design = SavePlainDesign();
    ASSERT_EQ(::chmod(design.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(design.c_str(), &before), 0);
    const std::string bytes = ReadFileText(design);
    const ProcessResult r = RunProgram({design}, work);
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(design.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFileText(design), bytes);
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_FALSE(fs::exists(root + "/settings"));
}

// --- The road in this process ---

// A stream that takes nothing: every write fails.
class FailingBuffer : public std::streambuf {
protected:
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(ConversionTest, AProbeAndAPartThatCannotBeExportedGiveCode0x60) {
    ScopedTestPartHooks hooks;
    RegisterTestPartClasses();
    auto design = NewTestDesign();
    auto* part = new CComponent;
    part->bounds = CRect(100, 100, 124, 148);
    design->AddChild(part);
    CTestPart* probe = NewTestPart(TestPartKind::Probe, CRect(200, 200, 216, 216));
    probe->colour = design->AllocateProbeColour();
    design->AddChild(probe);
    const std::string path = Save(*design, "probe.wzn");
    design.reset();

    std::ostringstream out, err;
    EXPECT_EQ(RunVexo({path}, out, err), 0x60) << err.str();
    EXPECT_EQ(xmlcheck::Validate(out.str()), "");
}

TEST_F(ConversionTest, AnOutputStreamThatFailsGivesCode3) {
    const std::string design = SavePlainDesign();
    FailingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    EXPECT_EQ(RunVexo({design}, out, err), 3);
    EXPECT_NE(err.str().find("standard output"), std::string::npos);
}

TEST_F(ConversionTest, TheHiddenViewPutsThePageAtTheOriginAndStartsTheDesign) {
    auto design = NewTestDesign();
    design->SetExtent(CRect(64, 32, 864, 632));
    auto* part = new CTestConductance;
    part->AttachToCircuit(design.get());
    part->Offset(CSize(200, 200));
    design->AddChild(part);
    const CRect placed = part->bounds;
    const std::string path = Save(*design, "offset.wzn");
    design.reset();

    std::ostringstream out, err;
    CVexoApp app(out, err);
    CVexoDoc* doc = app.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr) << err.str();
    ASSERT_NE(app.GetActiveView(), nullptr);
    CCircuit* opened = app.GetActiveView()->GetDesign();
    ASSERT_EQ(opened, doc->GetDesign());
    EXPECT_EQ(opened->GetExtent(), CRect(0, 0, 800, 600));
    CPart* moved = opened->GroupFirst(kGroupComponents);
    ASSERT_NE(moved, nullptr);
    CRect expected = placed;
    expected.OffsetRect(-64, -32);
    EXPECT_EQ(moved->bounds, expected);

    // In a client larger than the page, the page is centred in whole grid
    // steps.
    const CRect page = app.GetActiveView()->CentrePage(CSize(1000, 700));
    EXPECT_EQ(page, CRect(104, 48, 904, 648));  // 100 and 50 to the nearest steps of 8
}

}  // namespace
