// The sound sample: its coding of values, and WAV files written (checked by
// sox) and read (sox-made files and hand-made damaged ones).
#include "instruments/sound_sample.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "instruments/probe.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/file_text.h"

namespace {
namespace fs = std::filesystem;

// What the command writes, its errors included.
std::string RunCommand(const std::string& command) { return RunShellCommand(command + " 2>&1").out; }

// Stream buffer iterators take the bytes unformatted, so whitespace is not skipped. A file that
// cannot be opened gives an empty vector, which SoxMadeFilesLoad checks for before it parses.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a fresh directory for one test. The destructor removes it with its contents, also when a
// failed ASSERT returns from the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vexo-sound-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code, remove_all reports a failed removal through ec instead of throwing
        // out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Derives the block size and byte rate so that the fields agree: 2 channels of 16 bits give blocks
// of 4 bytes and, at 11025 Hz, 44100 bytes per second.
PcmFormat Format(int channels, int bits, uint32_t rate = 11025) {
    PcmFormat f;
    f.channels = static_cast<uint16_t>(channels);
    f.bits = static_cast<uint16_t>(bits);
    f.rate = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.bytesPerSecond = rate * f.blockAlign;
    return f;
}

// --- Coding ---

TEST(SoundSampleCoding, ValuesAndSamples) {
    // 16-bit codes are signed and cut toward zero: 1 V of 10 V is about 3276.7 and codes as 3276,
    // and -1 V gives -3276, not -3277. 8-bit codes are unsigned around 128, so 0 V is 128 and 5 V
    // of 10 V is 128 + 64 = 192. A full scale of 0 has to give code 0 rather than a division by
    // zero.
    struct Case {
        const char* name;
        int bits;
        double fullScale;
        double value;
        int code;
    } cases[] = {
        {"1 V of 10 V, 16 bits", 16, 10.0, 1.0, 3276},
        {"full scale, 16 bits", 16, 10.0, 10.0, 32767},
        {"minus full scale, 16 bits", 16, 10.0, -10.0, -32768},
        {"beyond full scale is clamped", 16, 10.0, 25.0, 32767},
        {"-1 V of 10 V, 16 bits", 16, 10.0, -1.0, -3276},
        {"full scale 0, 16 bits", 16, 0.0, 3.0, 0},
        {"0 V, 8 bits", 8, 10.0, 0.0, 128},
        {"full scale, 8 bits", 8, 10.0, 10.0, 255},
        {"minus full scale, 8 bits", 8, 10.0, -10.0, 0},
        {"5 V of 10 V, 8 bits", 8, 10.0, 5.0, 192},
        {"not a number codes as 0", 16, 10.0, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        CSoundSample s;
        s.SetFormat(Format(1, c.bits));
        s.fullScale = c.fullScale;
        EXPECT_EQ(s.Encode(c.value), c.code) << c.name;
    }
    CSoundSample s16;
    // A new sample starts as 16 bits with a full scale of 10. Both end codes decode to exactly 10
    // in size, although the negative side has one code more.
    EXPECT_DOUBLE_EQ(s16.Decode(32767), 10.0);
    EXPECT_DOUBLE_EQ(s16.Decode(-32768), -10.0);
    s16.fullScale = 0.0;
    EXPECT_EQ(s16.Decode(32767), 0.0);
    CSoundSample s8;
    s8.SetFormat(Format(1, 8));
    EXPECT_EQ(s8.Decode(128), 0.0);
    EXPECT_DOUBLE_EQ(s8.Decode(0), -10.0);
}

TEST(SoundSampleCoding, RecordedValuesReadBack) {
    CSoundSample s;
    ASSERT_TRUE(s.Resize(4));
    EXPECT_FALSE(s.IsFull());
    // Resize made room for four values without counting them as held, so it takes these four
    // appends to fill the sample.
    for (double v : {1.0, -1.0, 10.0, 0.5}) EXPECT_TRUE(s.AppendValue(v));
    EXPECT_TRUE(s.IsFull());
    EXPECT_EQ(s.Count(), 4);
    // One 16-bit code is about 0.0003 V at this full scale, so the cut made in coding stays well
    // inside the tolerance of 0.001.
    EXPECT_NEAR(s.GetValue(0), 1.0, 1e-3);
    EXPECT_NEAR(s.GetValue(1), -1.0, 1e-3);
    EXPECT_DOUBLE_EQ(s.GetValue(2), 10.0);
    // Index 4 is one past the last value held and reads as 0.
    EXPECT_EQ(s.GetValue(4), 0.0);
    // Filled with ones so that the refused read below can be seen to clear the block and not just
    // leave it alone.
    uint8_t block[2] = {1, 1};
    EXPECT_TRUE(s.ReadSample(0, block));
    // Samples are stored low byte first: 3276 is 0x0CCC, so the block holds 0xCC and then 0x0C.
    EXPECT_EQ(block[0] | (block[1] << 8), 3276);
    EXPECT_FALSE(s.ReadSample(-1, block));
    EXPECT_EQ(block[0] + block[1], 0);
    // Appending beyond the room grows the sample.
    EXPECT_TRUE(s.AppendValue(2.0));
    EXPECT_EQ(s.Count(), 5);
    // The fifth value made more room than it needed itself, or the sample would be full again.
    EXPECT_FALSE(s.IsFull());
}

TEST(SoundSampleCoding, TooLargeASampleFailsWithTheMemoryMessage) {
    ScriptedUiService ui;
    ServiceScope scope(&ui);
    CSoundSample s;
    ASSERT_TRUE(s.Resize(10));
    EXPECT_FALSE(s.Resize(CSoundSample::kMaxSamples + 1));
    // A failed Resize also gives up the room for 10 values it had before. A caller cannot go on
    // with the old buffer, unlike after a refused LoadWav, which keeps the old sample.
    EXPECT_EQ(s.Capacity(), 0);
    EXPECT_FALSE(s.IsReady());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsSoundSampleMemory));
}

TEST(SoundSampleLoop, ASineLoopsOverWholePeriods) {
    CSoundSample s;
    const int period = 25;
    // 507 values, 7 more than 20 whole periods, so a loop over the entire sample would fail the
    // check below: 507 % 25 is 7.
    for (int i = 0; i < 20 * period + 7; ++i) s.AppendValue(5.0 * std::sin(2 * M_PI * i / period));
    int start = -1, length = -1;
    ASSERT_TRUE(s.FindLoop(0, start, length));
    // The loop has to start in the first fifth, before value 101, and cover at least half, 253
    // values. Only a length that is a multiple of 25 joins end to start without a jump in the
    // sine.
    EXPECT_LT(start, s.Count() / 5);
    EXPECT_GE(length, s.Count() / 2);
    EXPECT_EQ(length % period, 0) << "start " << start << " length " << length;
    CSoundSample one;
    // A single value holds nothing to loop over, so the search has to report failure.
    one.AppendValue(1.0);
    EXPECT_FALSE(one.FindLoop(0, start, length));
}

TEST(SoundSampleResource, TheBuzzerLoads) {
    CSoundSample s;
    ASSERT_TRUE(s.LoadFromResource(kBuzzerSoundId));
    EXPECT_EQ(s.Format(), PcmFormat::Mono16(11025));
    EXPECT_EQ(s.Count(), 2200);
    EXPECT_FALSE(s.LoadFromResource(401));
}

// --- Writing ---

TEST(SoundSampleWav, WrittenFilesPassSox) {
    TempDir dir;
    for (int channels : {1, 2}) {
        for (int bits : {8, 16}) {
            // Of the eight combinations only 99 samples of mono 8 bits give an odd data size; the
            // other three formats have an even block size.
            for (int samples : {99, 100}) {
                CSoundSample s;
                s.SetFormat(Format(channels, bits, 22050));
                // One appended value fills a whole block, so in stereo it takes up both channels
                // and the count stays the number of blocks.
                for (int i = 0; i < samples; ++i) s.AppendValue(3.0 * std::sin(i * 0.3));
                const std::string name = std::to_string(channels) + "ch" + std::to_string(bits) + "b" +
                                         std::to_string(samples) + ".wav";
                std::string reason;
                ASSERT_TRUE(s.SaveWavFile(dir / name, reason)) << reason;
                const std::vector<uint8_t> bytes = ReadAll(dir / name);
                // An odd data size is padded, and the pad is counted.
                const size_t data = size_t(samples) * channels * bits / 8;
                // 44 is the 12-byte RIFF header, the 24-byte fmt chunk and the 8-byte data header.
                // The 99-byte case makes a file of 144 bytes, whose RIFF size is 136.
                EXPECT_EQ(bytes.size(), 44 + data + (data & 1)) << name;
                // The top byte is widened to unsigned first, since shifting it as an int could run
                // into the sign bit.
                const uint32_t riff = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (uint32_t(bytes[7]) << 24);
                EXPECT_EQ(riff, bytes.size() - 8) << name;
                const std::string info = RunCommand("sox --i '" + (dir / name).string() + "'");
                EXPECT_NE(info.find("Channels       : " + std::to_string(channels)), std::string::npos) << info;
                EXPECT_NE(info.find("Sample Rate    : 22050"), std::string::npos) << info;
                EXPECT_NE(info.find("Precision      : " + std::to_string(bits) + "-bit"), std::string::npos) << info;
                EXPECT_NE(info.find(std::to_string(samples) + " samples"), std::string::npos) << info;
                // RunCommand merges the error output into the text, so a sox warning about the
                // header would show up here.
                EXPECT_EQ(info.find("WARN"), std::string::npos) << info;
                // And it reads back the same.
                CSoundSample back;
                ASSERT_TRUE(back.LoadWav(bytes.data(), bytes.size()));
                EXPECT_EQ(back.Count(), samples);
                EXPECT_EQ(back.Format(), s.Format());
                // Comparing the last sample shows that the data neither shifted nor lost its end.
                EXPECT_DOUBLE_EQ(back.GetValue(samples - 1), s.GetValue(samples - 1));
            }
        }
    }
}

TEST(SoundSampleWav, ASelectionIsClampedToTheSamplesHeld) {
    CSoundSample s;
    // Each value differs from the others, so the first value read back tells where the saved range
    // began.
    for (int i = 0; i < 50; ++i) s.AppendValue(i * 0.1);
    CProbe probe(4, nullptr);
    s.probe = &probe;
    s.saveSelection = 1;
    // With saveSelection set and nothing selected the result is empty; it does not fall back to
    // the whole sample.
    EXPECT_TRUE(s.SaveWav().empty()) << "no selection";
    struct Case {
        int start, end, samples, first;
    } cases[] = {{10, 19, 10, 10}, {19, 10, 10, 10}, {-5, 4, 5, 0}, {45, 80, 5, 45}};
    // Both ends belong to the selection and may come in either order: 10 to 19 is 10 samples. Of
    // -5 to 4 the samples 0 to 4 remain, and of 45 to 80 the samples 45 to 49.
    for (const Case& c : cases) {
        probe.selectionStart = c.start;
        probe.selectionEnd = c.end;
        const std::vector<uint8_t> bytes = s.SaveWav();
        CSoundSample back;
        ASSERT_TRUE(back.LoadWav(bytes.data(), bytes.size()));
        EXPECT_EQ(back.Count(), c.samples) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ(back.GetValue(0), s.GetValue(c.first));
    }
    probe.selectionStart = 60;
    probe.selectionEnd = 70;
    EXPECT_TRUE(s.SaveWav().empty()) << "a selection past the samples";
}

// --- Reading ---

std::vector<uint8_t> Bytes(std::initializer_list<std::string> parts) {
    std::vector<uint8_t> out;
    for (const std::string& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Little-endian, as RIFF requires; each char conversion keeps only the low 8 bits.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string U16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
// The size goes into the header and also sets the body's length. The fields take 16 bytes, so 18
// adds two zero bytes and 14 cuts off the bits field.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits, uint32_t size = 16) {
    std::string body = U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
    body.resize(size, '\0');
    return "fmt " + U32(size) + body;
}
// The size field leaves out the pad byte, as RIFF prescribes. Passing false for pad omits that
// byte, which puts the next chunk at an odd offset.
std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    return id + U32(uint32_t(body.size())) + body + (pad && body.size() % 2 ? std::string(1, '\0') : "");
}
// The RIFF size counts the four letters of the form as well as the body. A sizeDelta of 2 makes it
// claim two bytes more than there are.
std::vector<uint8_t> Riff(const std::string& body, const char* form = "WAVE", int sizeDelta = 0) {
    return Bytes({"RIFF", U32(uint32_t(body.size() + 4 + sizeDelta)), form, body});
}
// The length is given because the data holds zero bytes, at the first of which a plain literal
// would end. The 8 bytes make four mono 16-bit samples or two stereo blocks.
const std::string kFour = std::string("\x10\x00\x20\x00\x30\x00\x40\x00", 8);

TEST(SoundSampleWav, HandMadeFilesAreTakenOrRefused) {
    // Without its pad, the odd chunk makes the reader skip the f of "fmt ". It then takes the
    // bytes 0, 0, 0, 1 as a size of 16777216, far past the end, hence kTruncated. In the last case
    // 9 data bytes hold four whole blocks and the odd byte is dropped.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        WavStatus status;
        int samples;
    } cases[] = {
        {"plain mono", Riff(Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour)), WavStatus::kAccepted, 4},
        {"stereo: block align 4", Riff(Fmt(1, 2, 8000, 4, 16) + Chunk("data", kFour)), WavStatus::kAccepted, 2},
        {"odd chunk and its pad before fmt",
         Riff(Chunk("LIST", "abc") + Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour)), WavStatus::kAccepted, 4},
        {"odd chunk without its pad", Riff(Chunk("LIST", "abc", false) + Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour)),
         WavStatus::kTruncated, 0},
        {"fmt of 18 bytes", Riff(Fmt(1, 1, 11025, 2, 16, 18) + Chunk("data", kFour)), WavStatus::kAccepted, 4},
        {"fmt of 14 bytes", Riff(Fmt(1, 1, 11025, 2, 16, 14) + Chunk("data", kFour)), WavStatus::kNoFormat, 0},
        {"block align 0", Riff(Fmt(1, 1, 11025, 0, 16) + Chunk("data", kFour)), WavStatus::kNotPlainPcm, 0},
        {"24 bits", Riff(Fmt(1, 1, 11025, 3, 24) + Chunk("data", kFour)), WavStatus::kNotPlainPcm, 0},
        {"not PCM", Riff(Fmt(3, 1, 11025, 4, 32) + Chunk("data", kFour)), WavStatus::kNotPlainPcm, 0},
        {"rate 0", Riff(Fmt(1, 1, 0, 2, 16) + Chunk("data", kFour)), WavStatus::kNotPlainPcm, 0},
        {"three channels", Riff(Fmt(1, 3, 11025, 6, 16) + Chunk("data", kFour)), WavStatus::kNotPlainPcm, 0},
        {"no data", Riff(Fmt(1, 1, 11025, 2, 16)), WavStatus::kNoData, 0},
        {"no fmt", Riff(Chunk("data", kFour)), WavStatus::kNoFormat, 0},
        {"data size past the end", Riff(Fmt(1, 1, 11025, 2, 16) + "data" + U32(1000) + kFour), WavStatus::kTruncated, 0},
        {"RIFF size past the end", Riff(Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour), "WAVE", 2),
         WavStatus::kTruncated, 0},
        {"RIFF with AVI", Riff(Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour), "AVI "), WavStatus::kNotRiffWave, 0},
        {"too short", Bytes({"RIFF", U32(4)}), WavStatus::kNotRiffWave, 0},
        {"odd data keeps whole blocks", Riff(Fmt(1, 1, 11025, 2, 16) + Chunk("data", kFour + "x")),
         WavStatus::kAccepted, 4},
    };
    for (const Case& c : cases) {
        WavContents wav;
        EXPECT_EQ(ParseWav(c.bytes.data(), c.bytes.size(), wav), c.status) << c.name;
        ScriptedUiService ui;
        ServiceScope scope(&ui);
        CSoundSample s;
        // Seven values, a count no case in the table expects, so the count tells the old sample
        // from a loaded one.
        for (int i = 0; i < 7; ++i) s.AppendValue(1.0);
        const bool taken = s.LoadWav(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(taken, c.status == WavStatus::kAccepted) << c.name;
        if (taken) {
            EXPECT_EQ(s.Count(), c.samples) << c.name;
            EXPECT_TRUE(ui.messages.empty()) << c.name;
        } else {
            // The old sample stays, and both messages show.
            EXPECT_EQ(s.Count(), 7) << c.name;
            EXPECT_NEAR(s.GetValue(6), 1.0, 1e-3) << c.name;
            ASSERT_EQ(ui.messages.size(), 2u) << c.name;
            EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsSoundFileFormat));
            EXPECT_EQ(ui.messages[1], LoadStringResource(kIdsSoundSampleRetained));
        }
    }
}

// Each file lasts 0.1 s, so the sample count is a tenth of the rate, with 1102.5 rounded up to
// 1103. Refused cases carry a count of 0 that is not compared.
TEST(SoundSampleWav, SoxMadeFilesLoad) {
    TempDir dir;
    struct Case {
        const char* args;
        int channels, bits, rate, samples;
        bool taken;
    } cases[] = {
        {"-r 11025 -c 1 -b 16", 1, 16, 11025, 1103, true},
        {"-r 22050 -c 2 -b 16", 2, 16, 22050, 2205, true},
        {"-r 8000 -c 1 -b 8 -e unsigned", 1, 8, 8000, 800, true},
        {"-r 44100 -c 2 -b 8 -e unsigned", 2, 8, 44100, 4410, true},
        {"-r 11025 -c 1 -b 24", 1, 24, 11025, 0, false},
        {"-r 11025 -c 1 -b 32 -e float", 1, 32, 11025, 0, false},
        {"-r 11025 -c 1 -b 8 -e u-law", 1, 8, 11025, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = dir / ("f" + std::to_string(n++) + ".wav");
        // The format options stand right before the output name, so sox applies them to the file
        // it writes; -n stands for no input file, as synth makes the signal.
        const std::string made = RunCommand(std::string("sox -n ") + c.args + " '" + file.string() +
                                     "' synth 0.1 sine 440 vol 0.5");
        const std::vector<uint8_t> bytes = ReadAll(file);
        // If sox wrote nothing, the test stops here and shows what sox said instead of failing
        // later in the reader.
        ASSERT_FALSE(bytes.empty()) << made;
        ScriptedUiService ui;
        ServiceScope scope(&ui);
        CSoundSample s;
        EXPECT_EQ(s.LoadWav(bytes.data(), bytes.size()), c.taken) << c.args;
        if (!c.taken) continue;
        EXPECT_EQ(s.Count(), c.samples) << c.args;
        EXPECT_EQ(s.Format().channels, c.channels);
        EXPECT_EQ(s.Format().bits, c.bits);
        EXPECT_EQ(s.Format().rate, uint32_t(c.rate));
        EXPECT_EQ(s.Format().blockAlign, c.channels * c.bits / 8);
        double peak = 0;
        for (int i = 0; i < s.Count(); ++i) peak = std::max(peak, std::abs(s.GetValue(i)));
        // A volume of 0.5 is half the full scale of 10. The tolerance leaves room for 8-bit steps
        // of about 0.08 and for samples that miss the exact crest.
        EXPECT_NEAR(peak, 5.0, 0.2) << c.args;
    }
}

}  // namespace
