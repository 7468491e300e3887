/*
 * Reads WAV bytes into a sample held in memory, writes them back out, and picks the stretch of the
 * sample that a looped play repeats. ParseWav checks a file, SetFormat empties the sample, Resize
 * makes room and Append fills it, while BuildWav goes the other way. data_ is the room, used_ the
 * bytes filled and count_ the whole samples in them. The format has to be set before bytes go in,
 * because its block align turns bytes into samples. For a play, PlaySection sets the section
 * fields and passes the sample to the sound output, which gets the bytes through SectionBytes.
 */
#include "instruments/sound_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/circuit.h"
#include "instruments/probe.h"
#include "instruments/sound_output.h"
#include "platform/file_io.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {

// The program's sounds, compiled in.
const uint8_t kBuzzerWav[] = {
#include "sounds/buzzer_wav.inc"
};

// Room added beyond what an append needs, in samples.
constexpr int kAppendSlack = 300;
// A crossing of the mean counts within this many units of it.
constexpr int kCrossingTolerance = 2;

// The top byte is made unsigned before its shift: as an int, a byte of 0x80 or more would run into
// the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

void ShowMessage(int id) { Ui().MessageBox(LoadStringResource(id), MessageStyle::Ok, MessageAnswer::Ok); }

// A usable full scale, or 0 (every value then codes to 0).
double UsableScale(double f) { return std::isfinite(f) && f > 0.0 ? f : 0.0; }

}  // namespace

// --- WAV files ---

WavStatus ParseWav(const uint8_t* bytes, size_t size, WavContents& out) {
    if (!bytes || size < 12 || !IsId(bytes, "RIFF") || !IsId(bytes + 8, "WAVE")) return WavStatus::kNotRiffWave;
    // Summed in 64 bits, since a size field near the 32-bit limit would wrap when 8 is added.
    // Bytes after this end are ignored.
    const uint64_t riffEnd = 8 + uint64_t(Le32(bytes + 4));
    if (riffEnd > size || riffEnd < 12) return WavStatus::kTruncated;
    const uint8_t* fmt = nullptr;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint64_t pos = 12;
    while (pos + 8 <= riffEnd) {
        const uint8_t* chunk = bytes + pos;
        const uint32_t chunkSize = Le32(chunk + 4);
        // The loop condition keeps pos + 8 at or below riffEnd, so this subtraction cannot wrap.
        if (chunkSize > riffEnd - pos - 8) return WavStatus::kTruncated;
        // The first "fmt " and the first "data" chunk count and later ones are stepped over. They
        // may come in either order, as both are checked after the walk.
        if (IsId(chunk, "fmt ") && !fmt) {
            if (chunkSize < 16) return WavStatus::kNoFormat;
            fmt = chunk + 8;
        } else if (IsId(chunk, "data") && !data) {
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks start on even offsets: an odd chunk is followed by a pad.
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    if (!fmt) return WavStatus::kNoFormat;
    PcmFormat f;
    f.tag = Le16(fmt);
    f.channels = Le16(fmt + 2);
    f.rate = Le32(fmt + 4);
    f.bytesPerSecond = Le32(fmt + 8);
    f.blockAlign = Le16(fmt + 12);
    f.bits = Le16(fmt + 14);
    if (f.tag != 1 || f.channels < 1 || f.channels > 2 || (f.bits != 8 && f.bits != 16) || f.rate == 0 ||
        f.blockAlign != f.channels * f.bits / 8)
        return WavStatus::kNotPlainPcm;
    // Replaces the byte rate read from the file, so that it agrees with rate and block align.
    f.bytesPerSecond = f.rate * f.blockAlign;
    if (!data) return WavStatus::kNoData;
    // The result is written only from here on, so a refused file leaves it untouched.
    out.format = f;
    // A trailing partial block is cut off: 10 data bytes of 16-bit stereo, 4 to a block, keep 8.
    const size_t whole = dataSize - dataSize % f.blockAlign;
    out.data.assign(data, data + whole);
    return WavStatus::kAccepted;
}

std::vector<uint8_t> BuildWav(const PcmFormat& format, const uint8_t* data, size_t size) {
    const size_t pad = size & 1;
    std::vector<uint8_t> out;
    out.reserve(44 + size + pad);
    PutId(out, "RIFF");
    // Counts what follows the first 8 bytes: 4 for "WAVE", 24 for the "fmt " chunk and 8 for the
    // data header. With 5 data bytes and their pad it is 42, in a file of 50 bytes.
    Put32(out, static_cast<uint32_t>(36 + size + pad));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, format.tag);
    Put16(out, format.channels);
    Put32(out, format.rate);
    Put32(out, format.bytesPerSecond);
    Put16(out, format.blockAlign);
    Put16(out, format.bits);
    PutId(out, "data");
    // The chunk's own size leaves the pad byte out, so a reader gets back the odd length.
    Put32(out, static_cast<uint32_t>(size));
    if (size) out.insert(out.end(), data, data + size);
    if (pad) out.push_back(0);
    return out;
}

// --- The sample ---

void CSoundSample::Clear() {
    data_.clear();
    data_.shrink_to_fit();
    used_ = 0;
    count_ = 0;
    capacity_ = 0;
    sectionStart = 0;
    sectionLength = 0;
    lastPlayed = 0;
}

int CSoundSample::DesignLength() const { return design_ ? design_->soundSampleLength : kDefaultSamples; }

bool CSoundSample::Resize(int samples) {
    if (samples == 0) samples = DesignLength();
    const int align = std::max<int>(format_.blockAlign, 1);
    try {
        // Raising the allocation error here sends a count out of range down the same path as
        // memory that ran out: clear, message, false.
        if (samples < 0 || samples > kMaxSamples) throw std::bad_alloc();
        const size_t bytes = size_t(samples) * size_t(align);
        data_.resize(bytes);
        capacity_ = static_cast<int>(bytes);
        // Shrinking drops the samples that no longer fit, and the count follows. Growing keeps
        // what is held.
        used_ = std::min(used_, bytes);
        count_ = static_cast<int>(used_ / align);
        return true;
    } catch (const std::bad_alloc&) {
        Clear();
        ShowMessage(kIdsSoundSampleMemory);
        return false;
    }
}

// Unlike Resize, a failure shows no message and leaves the samples as they were. The cap is tested
// on the grown size, slack included.
bool CSoundSample::Append(const uint8_t* bytes, size_t length) {
    const size_t align = std::max<size_t>(format_.blockAlign, 1);
    if (used_ + length > data_.size()) {
        // With 16-bit mono and a full room of 100 bytes, adding 2 bytes grows it to 100 + 2 + 600
        // = 702, so the next appends need no allocation.
        const size_t grown = used_ + length + kAppendSlack * align;
        if (grown / align > size_t(kMaxSamples)) return false;
        try {
            data_.resize(grown);
        } catch (const std::bad_alloc&) {
            return false;
        }
        capacity_ = static_cast<int>(grown);
    }
    if (length) std::memcpy(data_.data() + used_, bytes, length);
    used_ += length;
    count_ = static_cast<int>(used_ / align);
    return true;
}

// The caller's buffer must hold a whole block, as block align bytes are written in either case.
bool CSoundSample::ReadSample(int index, uint8_t* out) const {
    const size_t align = format_.blockAlign;
    if (index < 0 || index >= count_) {
        std::memset(out, 0, align);
        return false;
    }
    std::memcpy(out, data_.data() + size_t(index) * align, align);
    return true;
}

// Does not check the index, so callers keep it from 0 to count_ - 1. Codes at 8 bits are unsigned
// with silence at 128, those at 16 bits signed around 0.
int CSoundSample::SampleCode(int index) const {
    const uint8_t* p = data_.data() + size_t(index) * format_.blockAlign;
    if (format_.bits == 8) return p[0];
    return static_cast<int16_t>(Le16(p));
}

double CSoundSample::Decode(int code) const {
    const double f = UsableScale(fullScale);
    if (f == 0.0) return 0.0;
    if (format_.bits == 8) return f * (code - 128) / 128.0;
    // Each side has its own divisor so that both ends reach full scale: at 10.0, code 32767 gives
    // 10 and -32768 gives -10.
    return code > 0 ? f * code / 32767.0 : f * code / 32768.0;
}

double CSoundSample::GetValue(int index) const {
    if (index < 0 || index >= count_) return 0.0;
    return Decode(SampleCode(index));
}

int CSoundSample::Encode(double value) const {
    const double f = UsableScale(fullScale);
    // Infinities and NaN are coded as 0, not as full scale. A NaN would pass through the clamp
    // below unchanged.
    if (!std::isfinite(value)) value = 0.0;
    if (format_.bits == 8) {
        if (f == 0.0) return 128;
        const double x = std::clamp(value, -f, f);
        // At full scale 10, a value of 5 gives 64 + 128 = 192. The value 10 gives 256, which the
        // outer clamp brings to 255.
        return std::clamp(SaturateToInt(x * 128.0 / f + 128.0), 0, 255);
    }
    if (f == 0.0) return 0;
    const double x = std::clamp(value, -f, f);
    return SaturateToInt(x > 0 ? x * 32767.0 / f : x * 32768.0 / f);
}

bool CSoundSample::AppendValue(double value) {
    const int code = Encode(value);
    uint8_t block[8] = {};
    const int channels = std::clamp<int>(format_.channels, 1, 2);
    const int width = format_.bits == 8 ? 1 : 2;
    for (int c = 0; c < channels; ++c) {
        // The low byte goes first, as in the file: code 0x1234 is stored as 34 12, once for each
        // channel.
        block[c * width] = static_cast<uint8_t>(code);
        if (width == 2) block[c * width + 1] = static_cast<uint8_t>(code >> 8);
    }
    return Append(block, size_t(channels * width));
}

// A sample without any room counts as full, since 0 >= 0. The design's length ends a recording
// even where Append could still grow.
bool CSoundSample::IsFull() const {
    return int64_t(count_) * format_.blockAlign >= capacity_ || (design_ && count_ >= design_->soundSampleLength);
}

// The bytes are dropped because they would be cut into samples by the wrong block align under the
// new format.
void CSoundSample::SetFormat(const PcmFormat& format) {
    Clear();
    format_ = format;
}

// The samples stay, so the same data plays faster or slower afterwards.
void CSoundSample::SetRate(uint32_t rate) {
    format_.rate = rate;
    format_.bytesPerSecond = rate * format_.blockAlign;
}

// Looks for a crossing of the mean near the start and the last one in the same direction in the
// second half. For ten 8-bit codes alternating 100 and 150 the mean is 125; sample 1 crosses
// upwards and so does sample 9, so the loop is samples 1 to 8 and its end runs on into its start
// as the sound itself did.
bool CSoundSample::FindLoop(int start, int& loopStart, int& loopLength) const {
    start = std::max(start, 0);
    const int n = count_ - start;
    if (n < 2) return false;
    double sum = 0.0;
    for (int i = start; i < count_; ++i) sum += SampleCode(i);
    const double mean = sum / n;
    // A crossing at i: the samples before and at i lie on both sides of
    // the mean (or i comes within the tolerance of it while moving);
    // answers the direction, 0 for none.
    auto crossing = [&](int i) {
        const int a = SampleCode(i - 1), b = SampleCode(i);
        if (a == b) return 0;
        const bool across = (a - mean) * (b - mean) < 0 || std::abs(b - mean) <= kCrossingTolerance;
        return across ? (b > a ? 1 : -1) : 0;
    };
    int first = -1, direction = 0;
    const int fifth = std::max(n / 5, 1);
    for (int i = start + 1; i < start + 1 + fifth && i < count_; ++i) {
        if ((direction = crossing(i)) != 0) {
            first = i;
            break;
        }
    }
    // The whole stretch is the answer when either crossing is missing, so a steady sound still
    // loops.
    loopStart = start;
    loopLength = n;
    if (first < 0) return true;
    // Keeps the loop from getting too short: of 100 samples, the first crossing is at most 20 in
    // and the second at least 50 in, which leaves 30 or more.
    const int lowest = std::max(first + 1, count_ - n / 2);
    for (int i = count_ - 1; i >= lowest; --i) {
        if (crossing(i) == direction) {
            loopStart = first;
            // Sample i stays out of the loop, because the sample at first takes its place when the
            // loop repeats.
            loopLength = i - first;
            return true;
        }
    }
    return true;
}

bool CSoundSample::SectionBytes(std::vector<uint8_t>& out, int& start, int& length) const {
    if (playSelection) {
        // Clamped to the samples held: a section of 50 from sample 90 out of 100 becomes 10 long.
        // The caller gets the clamped figures back.
        start = std::clamp(sectionStart, 0, count_);
        length = std::clamp(sectionLength, 0, count_ - start);
    } else if (!FindLoop(sectionStart, start, length)) {
        return false;
    }
    if (length <= 0) return false;
    const size_t align = format_.blockAlign;
    const uint8_t* from = data_.data() + size_t(start) * align;
    out.assign(from, from + size_t(length) * align);
    return true;
}

// Leaves playSelection alone, so the caller sets it first to choose between the section as it
// stands and a loop found in it.
bool CSoundSample::PlaySection(int start, int length, bool autoPlay) {
    sectionStart = start;
    sectionLength = length;
    autoPlaying = autoPlay ? 1 : 0;
    return TheSoundOutput().Play(*this);
}

bool CSoundSample::PlayNext(bool record) {
    // The count may have dropped since the last auto-play, so the old end is brought back into
    // range.
    const int from = std::clamp(lastPlayed, 0, count_);
    // Moved on before playing, so a stretch that is too short or fails to play is not tried again.
    // With 1000 played and 1500 held, samples 1000 to 1499 play and the next call starts at 1500.
    lastPlayed = count_;
    if (record || count_ - from < 2) return true;
    playSelection = 0;
    return PlaySection(from, count_ - from, true);
}

bool CSoundSample::LoadFromResource(int id) {
    if (id != kBuzzerSoundId) return false;
    WavContents wav;
    if (ParseWav(kBuzzerWav, sizeof kBuzzerWav, wav) != WavStatus::kAccepted) return false;
    SetFormat(wav.format);
    if (wav.data.empty()) return false;
    return Resize(static_cast<int>(wav.data.size() / wav.format.blockAlign)) && Append(wav.data.data(), wav.data.size());
}

// Parses into a local first, so the old sample is given up only once the file is accepted. A file
// without samples is accepted too and leaves the sample empty in the new format.
bool CSoundSample::LoadWav(const uint8_t* bytes, size_t size) {
    WavContents wav;
    if (ParseWav(bytes, size, wav) != WavStatus::kAccepted) {
        ShowMessage(kIdsSoundFileFormat);
        ShowMessage(kIdsSoundSampleRetained);
        return false;
    }
    SetFormat(wav.format);
    const size_t samples = wav.data.size() / wav.format.blockAlign;
    if (samples == 0) return true;
    // Beyond the cap Resize refuses as an allocation that failed (36507).
    if (!Resize(static_cast<int>(std::min(samples, size_t(kMaxSamples) + 1)))) return false;
    return Append(wav.data.data(), wav.data.size());
}

std::vector<uint8_t> CSoundSample::SaveWav() const {
    size_t from = 0, to = used_ - used_ % std::max<size_t>(format_.blockAlign, 1);
    if (saveSelection) {
        if (!probe || probe->selectionStart == CProbe::kNoSelection || count_ == 0) return {};
        // The selection may have been made in either direction: from 9 back to 3 saves samples 3
        // to 9, which is 7 samples.
        const int a = std::max(std::min(probe->selectionStart, probe->selectionEnd), 0);
        const int b = std::min(std::max(probe->selectionStart, probe->selectionEnd), count_ - 1);
        if (b < a) return {};
        from = size_t(a) * format_.blockAlign;
        to = size_t(b + 1) * format_.blockAlign;
    }
    return BuildWav(format_, data_.data() + from, to - from);
}

bool CSoundSample::SaveWavFile(const std::string& path, std::string& reason) const {
    const std::vector<uint8_t> bytes = SaveWav();
    // Only a save of the selection can come back empty. A whole sample without data still yields a
    // header of 44 bytes.
    if (bytes.empty()) {
        reason = "cannot write " + path + ": the selection holds no samples";
        return false;
    }
    return WriteFileReplacing(path, bytes, reason);
}
