// The WAV reader on arbitrary bytes: no input may crash, hang, read outside
// the data or allocate beyond a small multiple of its size. A file taken
// writes back to one that reads the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "instruments/sound_sample.h"
#include "platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The refusal messages go nowhere.
    static ScriptedUiService ui;
    static ServiceScope scope(&ui);
    ui.messages.clear();
    WavContents wav;
    if (ParseWav(data, size, wav) == WavStatus::kAccepted) {
        if (wav.data.size() > size) __builtin_trap();
        const std::vector<uint8_t> back = BuildWav(wav.format, wav.data.data(), wav.data.size());
        WavContents again;
        if (ParseWav(back.data(), back.size(), again) != WavStatus::kAccepted || again.data != wav.data ||
            !(again.format == wav.format))
            __builtin_trap();
    }
    CSoundSample sample;
    if (sample.LoadWav(data, size)) {
        for (int i = 0; i < sample.Count(); i += 97) (void)sample.GetValue(i);
        int start = 0, length = 0;
        if (sample.FindLoop(0, start, length) && (start < 0 || length < 0 || start + length > sample.Count()))
            __builtin_trap();
        (void)sample.SaveWav();
    }
    return 0;
}
