// The ".bmp" reader and the DIB decoder on arbitrary bytes: no input may
// crash, hang, read outside the data or allocate beyond a small multiple of
// its size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "graphics/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CBitmap bitmap;
    CBitmapInfoHeader header;
    std::string error;
    if (ReadBitmapBytes(bytes, bitmap, &header, nullptr, &error)) {
        // A picture read goes through its DIB form unchanged.
        const CDib dib = BitmapToDib(nullptr, bitmap, nullptr, nullptr, nullptr, nullptr, false);
        CBitmap back;
        if (!CreateBitmapFromDib(dib, nullptr, back) || !back.PixelsEqual(bitmap)) __builtin_trap();
    }
    // The same bytes taken as a packed DIB (no file header).
    CBitmap packed;
    CreateBitmapFromDib(bytes, nullptr, packed);
    (void)DibNumColours(bytes);
    (void)DibBitsOffset(bytes);
    return 0;
}
