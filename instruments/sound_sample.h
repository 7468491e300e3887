// A PCM sound held in memory: the loudspeaker records into one, the
// buzzer's sound is one, and the loudspeaker's probe reads its values from
// one. It is read from and written to RIFF WAVE files (the functions over
// bytes below); saving goes through the program's replacing write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_backend.h"

class CCircuit;
class CProbe;

// String-table ids of the sample's messages.
enum SoundSampleStrings : int {
    kIdsSoundFileFormat = 36500,
    kIdsSoundSampleRetained = 36501,
    kIdsSoundSampleMemory = 36507,
    kIdsSoundFiles = 130,
};

// The buzzer's sound among the program's sounds.
constexpr int kBuzzerSoundId = 402;

// --- WAV files as bytes ---

// Why a WAV file was refused (kAccepted when it was not).
enum class WavStatus {
    kAccepted,
    kNotRiffWave,    // no "RIFF" ... "WAVE" header
    kTruncated,      // a chunk runs past the end of the file
    kNoFormat,       // no "fmt " chunk of at least 16 bytes
    kNotPlainPcm,    // not PCM, or channels, bits, rate or block align unusable
    kNoData,         // no "data" chunk
};

struct WavContents {
    PcmFormat format;
    // The data chunk's bytes, whole blocks only.
    std::vector<uint8_t> data;
};

// Reads a WAV file: the chunks are walked with their pad bytes inside the
// file; only PCM with 1 or 2 channels, 8 or 16 bits, a rate above 0 and a
// block align of channels x bits / 8 is taken.
WavStatus ParseWav(const uint8_t* bytes, size_t size, WavContents& out);
// Writes a WAV file of the format and data: RIFF header, a 16-byte "fmt "
// chunk and the "data" chunk, with a pad byte after odd data (counted in
// the RIFF size).
std::vector<uint8_t> BuildWav(const PcmFormat& format, const uint8_t* data, size_t size);

// --- The sample ---

class CSoundSample {
public:
    // No design is given: sizes without a design use this many samples.
    static constexpr int kDefaultSamples = 9999;
    // The most samples one sample holds (about six minutes at 44100 Hz);
    // a larger request fails as an allocation would.
    static constexpr int kMaxSamples = 16 * 1024 * 1024;

    CSoundSample() = default;

    // Frees the samples; count, capacity and positions 0.
    void Clear();
    // Room for `samples` samples (0: the design's sample length, or 9999
    // without a design). On failure shows 36507 and clears the sample.
    bool Resize(int samples);
    // Copies the bytes in, growing by the length plus 300 samples' worth
    // when needed; the count grows by length / block align.
    bool Append(const uint8_t* bytes, size_t length);
    // Copies sample `index` (one block) to `out`; outside the samples held
    // it writes zeros and answers false.
    bool ReadSample(int index, uint8_t* out) const;
    // Sample `index` (its first channel) decoded to a value; 0 outside.
    double GetValue(int index) const;
    // The value clamped to +- full scale, as a sample (0..255 at 8 bits).
    int Encode(double value) const;
    // The sample's value decoded (code as Encode answers it).
    double Decode(int code) const;
    // Appends one encoded value (1 byte at 8 bits, 2 at 16, every channel).
    bool AppendValue(double value);
    // No room is left, or the design's sample length is reached.
    bool IsFull() const;
    // Room has been allocated and the sample is not being replaced.
    bool IsReady() const { return capacity_ > 0; }

    // The section that a looped play repeats, from `start` on: between two
    // crossings of the mean in the same direction. False when fewer than
    // two samples follow `start`.
    bool FindLoop(int start, int& loopStart, int& loopLength) const;
    // Sets the section and plays it through the sound output.
    bool PlaySection(int start, int length, bool autoPlay);
    // Plays what was recorded since the last auto-play (`record`: marks the
    // end without playing).
    bool PlayNext(bool record);
    // The bytes of the section the next play sounds: the section itself
    // when a selection plays, else the loop found from the section start.
    bool SectionBytes(std::vector<uint8_t>& out, int& start, int& length) const;

    // Reads one of the program's sounds (kBuzzerSoundId); false when the
    // program has no such sound or it does not load.
    bool LoadFromResource(int id);
    // Takes a WAV file. A refused file keeps the sample as it was and shows
    // 36500, then 36501.
    bool LoadWav(const uint8_t* bytes, size_t size);
    // The WAV file of the whole sample, or with save selection of the
    // probe's selection (start to end inclusive, clamped to the samples
    // held; empty without a probe selection).
    std::vector<uint8_t> SaveWav() const;
    // Writes SaveWav() through the replacing write.
    bool SaveWavFile(const std::string& path, std::string& reason) const;

    const PcmFormat& Format() const { return format_; }
    // A new format (rate and sizes); the samples are cleared.
    void SetFormat(const PcmFormat& format);
    void SetRate(uint32_t rate);
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    size_t UsedBytes() const { return used_; }

    CCircuit* Design() const { return design_; }
    void SetDesign(CCircuit* design) { design_ = design; }

    double fullScale = 10.0;
    // Saving writes only the probe's selection.
    int saveSelection = 0;
    // The next play sounds the section as it stands (a selection), not a
    // loop found in it.
    int playSelection = 0;
    int sectionStart = 0;
    int sectionLength = 0;
    // The end of the last auto-play, and whether the section plays as one.
    int lastPlayed = 0;
    int autoPlaying = 0;
    // The loudspeaker's probe that reads this sample (not owned).
    CProbe* probe = nullptr;

private:
    int SampleCode(int index) const;
    int DesignLength() const;

    PcmFormat format_;
    std::vector<uint8_t> data_;  // capacity_ bytes
    size_t used_ = 0;
    int count_ = 0;
    int capacity_ = 0;
    CCircuit* design_ = nullptr;  // not owned
};
