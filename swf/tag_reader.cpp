/*
 * Decodes primitive values from one span of bytes. Byte and bit readers share pos_, while
 * bitBuffer_ and bitCount_ hold the unread bits of the last byte taken for bits. The readers of
 * rectangles, matrices and colour transforms realign before and after their bit fields, so byte
 * reads can follow directly. Numeric reads past the end give zeros and set overrun_, which stays
 * set until the next Attach.
 */
#include "swf/tag_reader.h"

#include <algorithm>
#include <cstring>

namespace swf {

void TagReader::Attach(const uint8_t* data, size_t pos, size_t end) {
    data_ = data;
    pos_ = pos;
    // Null data gets an end of 0, so the bounds checks fail before data_ is dereferenced.
    end_ = data ? end : 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    overrun_ = false;
}

void TagReader::SetPosition(size_t pos) {
    pos_ = pos;
    bitCount_ = 0;
}

uint32_t TagReader::GetBits(int n) {
    uint32_t value = 0;
    n = std::clamp(n, 0, 32);
    while (n > 0) {
        if (bitCount_ == 0) {
            if (pos_ < end_) {
                bitBuffer_ = data_[pos_++];
            } else {
                bitBuffer_ = 0;
                overrun_ = true;
            }
            bitCount_ = 8;
        }
        // A field may span bytes, so each round takes what the current byte still holds, highest
        // bits first. With 0xB5 next, GetBits(3) gives 5 and leaves five bits; a GetBits(7) after
        // it takes 21 from those and two bits from the next byte.
        const int take = std::min(n, bitCount_);
        const uint32_t bits = (bitBuffer_ >> (bitCount_ - take)) & ((1u << take) - 1);
        value = (value << take) | bits;
        bitCount_ -= take;
        n -= take;
    }
    return value;
}

int32_t TagReader::GetSBits(int n) {
    if (n <= 0) return 0;
    n = std::min(n, 32);
    uint32_t v = GetBits(n);
    // Copies the sign bit upwards: for n = 5, 29 (binary 11101) becomes -3. A width of 32 is
    // already complete, and shifting by 32 would be undefined.
    if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
    return static_cast<int32_t>(v);
}

uint8_t TagReader::GetByte() {
    bitCount_ = 0;
    if (pos_ < end_) return data_[pos_++];
    overrun_ = true;
    return 0;
}

uint16_t TagReader::GetWord() {
    const uint16_t lo = GetByte();
    const uint16_t hi = GetByte();
    return static_cast<uint16_t>(lo | hi << 8);
}

uint32_t TagReader::GetDWord() {
    const uint32_t lo = GetWord();
    const uint32_t hi = GetWord();
    return lo | hi << 16;
}

Rect TagReader::ReadRect() {
    InitBits();
    const int n = static_cast<int>(GetBits(5));
    Rect r;
    r.xmin = GetSBits(n);
    r.xmax = GetSBits(n);
    r.ymin = GetSBits(n);
    r.ymax = GetSBits(n);
    InitBits();
    return r;
}

Matrix TagReader::ReadMatrix() {
    InitBits();
    Matrix m;
    if (GetBits(1)) {
        const int n = static_cast<int>(GetBits(5));
        m.a = GetSBits(n);
        m.d = GetSBits(n);
    }
    if (GetBits(1)) {
        const int n = static_cast<int>(GetBits(5));
        m.b = GetSBits(n);
        m.c = GetSBits(n);
    }
    const int n = static_cast<int>(GetBits(5));
    m.tx = GetSBits(n);
    m.ty = GetSBits(n);
    InitBits();
    return m;
}

ColorTransform TagReader::ReadCxform(bool withAlpha) {
    InitBits();
    ColorTransform cx;
    const uint32_t flags = GetBits(2);  // add terms, then multiply terms
    const int n = static_cast<int>(GetBits(4));
    // The multiply flag is the second bit read, but its terms come first in the data, so this
    // block must stay ahead of the add terms.
    if (flags & 1) {
        cx.redMul = static_cast<int16_t>(GetSBits(n));
        cx.greenMul = static_cast<int16_t>(GetSBits(n));
        cx.blueMul = static_cast<int16_t>(GetSBits(n));
        if (withAlpha) cx.alphaMul = static_cast<int16_t>(GetSBits(n));
    }
    if (flags & 2) {
        cx.redAdd = static_cast<int16_t>(GetSBits(n));
        cx.greenAdd = static_cast<int16_t>(GetSBits(n));
        cx.blueAdd = static_cast<int16_t>(GetSBits(n));
        if (withAlpha) cx.alphaAdd = static_cast<int16_t>(GetSBits(n));
    }
    InitBits();
    CxUpdateFlags(cx);
    return cx;
}

uint32_t TagReader::ReadRGB() {
    const uint32_t r = GetByte();
    const uint32_t g = GetByte();
    const uint32_t b = GetByte();
    return ColorWord(r, g, b, 255);
}

uint32_t TagReader::ReadRGBA() {
    const uint32_t r = GetByte();
    const uint32_t g = GetByte();
    const uint32_t b = GetByte();
    const uint32_t a = GetByte();
    return ColorWord(r, g, b, a);
}

std::string_view TagReader::ReadString() {
    bitCount_ = 0;
    if (pos_ >= end_) return {};
    // The result points into data_ and lives only as long as those bytes; ReadStringCopy is for
    // keeping it.
    const uint8_t* start = data_ + pos_;
    const void* zero = std::memchr(start, 0, end_ - pos_);
    if (!zero) {
        const size_t n = end_ - pos_;
        pos_ = end_;
        overrun_ = true;
        return {reinterpret_cast<const char*>(start), n};
    }
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
    pos_ += n + 1;
    return {reinterpret_cast<const char*>(start), n};
}

size_t TagReader::ReadBytes(uint8_t* buffer, size_t n) {
    bitCount_ = 0;
    const size_t take = std::min(n, Remaining());
    if (take) std::memcpy(buffer, data_ + pos_, take);
    pos_ += take;
    if (take < n) overrun_ = true;
    return take;
}

void TagReader::Skip(size_t n) {
    bitCount_ = 0;
    if (n > Remaining()) {
        overrun_ = true;
        // A position already beyond the end is kept rather than pulled back.
        pos_ = std::max(pos_, end_);
        return;
    }
    pos_ += n;
}

}  // namespace swf
