// The loudspeaker example recorded through vexo-bench --sound: the WAV file
// written is checked with sox, independently of the program's own reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/services.h"
#include "support/core/file_text.h"

namespace {
namespace fs = std::filesystem;

// What the command writes, its errors included.
std::string Capture(const std::string& command) { return RunShellCommand(command + " 2>&1").out; }

// The number after "label" in sox's output, or NaN.
double Field(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return std::nan("");
    const size_t colon = text.find(':', at);
    return colon == std::string::npos ? std::nan("") : std::atof(text.c_str() + colon + 1);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SoundFileTool, TheLoudspeakerExampleRecordsItsSine) {
    char pattern[] = "/tmp/vexo-sound-tool-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const std::string wav = std::string(dir) + "/a.wav";
    const std::string err = std::string(dir) + "/err.txt";
    ProcessRequest request;
    request.argv = {std::string(VEXO_TOOLS_DIR) + "/vexo-bench",
                    std::string(VEXO_SOURCE_DIR) + "/examples/loudspeaker-sine.wzn", "--steps", "9999", "--sound", wav};
    request.stdoutPath = std::string(dir) + "/out.txt";
    request.stderrPath = err;
    ProcessRunner runner;
    ProcessId id = 0;
    std::string error;
    ProcessStatus status;
    ASSERT_TRUE(runner.Start(request, id, error)) << error;
    ASSERT_TRUE(runner.Wait(id, -1, status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.exitCode, 0);
    std::ifstream in(err);
    std::stringstream messages;
    messages << in.rdbuf();
    // The full sample paused the design once.
    EXPECT_EQ(Count(messages.str(), "Recording finished"), 1) << messages.str();

    const std::string info = Capture("sox --i '" + wav + "'");
    EXPECT_EQ(Field(info, "Sample Rate"), 11025) << info;
    EXPECT_EQ(Field(info, "Channels"), 1) << info;
    EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
    EXPECT_NE(info.find("= 9999 samples"), std::string::npos) << info;

    const std::string stat = Capture("sox '" + wav + "' -n stat");
    EXPECT_NEAR(Field(stat, "Maximum amplitude"), 0.2, 0.002) << stat;
    EXPECT_NEAR(Field(stat, "Rough   frequency"), 440, 8.8) << stat;

    // A design without a loudspeaker has no sound to write.
    request.argv = {std::string(VEXO_TOOLS_DIR) + "/vexo-bench",
                    std::string(VEXO_SOURCE_DIR) + "/examples/voltage-divider.wzn", "--sound", wav + "2"};
    ASSERT_TRUE(runner.Start(request, id, error)) << error;
    ASSERT_TRUE(runner.Wait(id, -1, status));
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_FALSE(fs::exists(wav + "2"));
    fs::remove_all(dir);
}

// A sound file that cannot be written fails the run with one message that
// names the file once, and no measurement line before it that reads as if
// all went well.
TEST(SoundFileTool, AFailedWriteSaysSoOnceNamingTheFileOnce) {
    const std::string out = Capture("{ " + std::string(VEXO_TOOLS_DIR) + "/vexo-bench '" + VEXO_SOURCE_DIR +
                                    "/examples/loudspeaker-sine.wzn' --steps 200 --sound /dev/full >/dev/null; echo exit $?; }");
    EXPECT_NE(out.find("exit 1"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "vexo-bench:"), 1) << out;
    EXPECT_EQ(Count(out, "/dev/full"), 1) << out;
    EXPECT_NE(out.find("vexo-bench: cannot write /dev/full: "), std::string::npos) << out;
    EXPECT_EQ(out.find("steps in"), std::string::npos) << out;
}

}  // namespace
