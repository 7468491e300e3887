// Readers of SWF records: little-endian bytes, bit fields most significant
// bit first, rectangles, matrices, colour transforms, colours and strings.
//
// A reader covers one tag's data: every read stops at the tag's end, and a
// read past it yields zeros (and notes the overrun), so that no record can
// take the reader outside its tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "swf/color.h"
#include "swf/geometry.h"

namespace swf {

class TagReader {
public:
    TagReader() = default;
    TagReader(const uint8_t* data, size_t pos, size_t end) { Attach(data, pos, end); }
    void Attach(const uint8_t* data, size_t pos, size_t end);

    // Drops the bit buffer, so that the next bit read starts at a byte.
    void InitBits() { bitCount_ = 0; }
    uint32_t GetBits(int n);  // n <= 32, unsigned
    int32_t GetSBits(int n);  // sign-extended from bit n - 1

    // Byte readers start at a byte boundary.
    uint8_t GetByte();
    uint16_t GetWord();
    int16_t GetSWord() { return static_cast<int16_t>(GetWord()); }
    uint32_t GetDWord();

    Rect ReadRect();
    Matrix ReadMatrix();
    ColorTransform ReadCxform(bool withAlpha);
    uint32_t ReadRGB();   // colour word, alpha 255
    uint32_t ReadRGBA();
    // A zero-terminated string in place; without a terminator, the rest of
    // the tag.
    std::string_view ReadString();
    std::string ReadStringCopy() { return std::string(ReadString()); }
    // Up to n bytes, never past the tag's end; answers the count copied.
    size_t ReadBytes(uint8_t* buffer, size_t n);
    void Skip(size_t n);

    const uint8_t* Data() const { return data_; }
    size_t Position() const { return pos_; }
    void SetPosition(size_t pos);
    size_t End() const { return end_; }
    size_t Remaining() const { return pos_ < end_ ? end_ - pos_ : 0; }
    // True once a read wanted bytes beyond the tag's end.
    bool Overrun() const { return overrun_; }

private:
    const uint8_t* data_ = nullptr;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint32_t bitBuffer_ = 0;  // the last byte read for bits
    int bitCount_ = 0;        // its unread bits
    bool overrun_ = false;
};

}  // namespace swf
