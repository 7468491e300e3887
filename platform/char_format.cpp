/*
 * Keeps the character format record and its 60 stored bytes in step. Saving passes through ToBytes
 * and loading through FromBytes, so a change to one's offsets must be made in the other. The face
 * name stays in Windows-1252 inside the record and is converted only by its getter and setter.
 */
#include "platform/char_format.h"

#include <cstring>

#include "platform/archive.h"
#include "platform/text_encoding.h"

namespace {
// Shifting puts the lowest byte first on a machine of either byte order: 0x11223344 is stored as
// 44 33 22 11.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

std::string CharFormat::GetFaceName() const {
    const char* begin = faceName.data();
    // FromBytes may load 32 bytes without a zero among them; the search then stops at the end of
    // the array and all 32 are the name.
    const char* end = std::find(begin, begin + faceName.size(), '\0');
    return Cp1252ToUtf8(std::string_view(begin, static_cast<size_t>(end - begin)));
}

void CharFormat::SetFaceName(std::string_view utf8) {
    std::string bytes = Utf8ToCp1252(utf8);
    if (bytes.size() > kFaceNameSize - 1) bytes.resize(kFaceNameSize - 1);
    // Clearing the whole array supplies the terminator and removes the tail of a longer former
    // name, which would otherwise be stored and make equal formats compare unequal.
    faceName.fill('\0');
    std::copy(bytes.begin(), bytes.end(), faceName.begin());
}

std::array<uint8_t, CharFormat::kStoredSize> CharFormat::ToBytes() const {
    std::array<uint8_t, kStoredSize> b{};
    Put32(&b[0], size);
    Put32(&b[4], mask);
    Put32(&b[8], effects);
    Put32(&b[12], static_cast<uint32_t>(height));
    Put32(&b[16], static_cast<uint32_t>(offset));
    Put32(&b[20], colour);
    b[24] = charSet;
    b[25] = pitchAndFamily;
    std::memcpy(&b[26], faceName.data(), kFaceNameSize);
    b[58] = reserved[0];
    b[59] = reserved[1];
    return b;
}

// Needs 60 readable bytes at the pointer and takes every value as it comes; the limit on the
// height is applied in Serialize.
CharFormat CharFormat::FromBytes(const uint8_t* b) {
    CharFormat f;
    f.size = Get32(&b[0]);
    f.mask = Get32(&b[4]);
    f.effects = Get32(&b[8]);
    f.height = static_cast<int32_t>(Get32(&b[12]));
    f.offset = static_cast<int32_t>(Get32(&b[16]));
    f.colour = Get32(&b[20]);
    f.charSet = b[24];
    f.pitchAndFamily = b[25];
    std::memcpy(f.faceName.data(), &b[26], kFaceNameSize);
    f.reserved = {b[58], b[59]};
    return f;
}

namespace {
// 1638 points, in twips.
constexpr int32_t kLargestStoredHeight = 1638 * 20;
}  // namespace

void CharFormat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        auto b = ToBytes();
        ar.Write(b.data(), b.size());
    } else {
        std::array<uint8_t, kStoredSize> b{};
        ar.ReadExact(b.data(), b.size());
        *this = FromBytes(b.data());
        // A height that only a damaged file holds (below 0, or above the
        // largest that text is drawn at) reads as 0: the default height.
        if (height < 0 || height > kLargestStoredHeight) height = 0;
    }
}

CharFormat MakeDefaultTextCharFormat() {
    CharFormat f;
    f.mask = kCharMaskBold | kCharMaskItalic | kCharMaskUnderline | kCharMaskStrikeout | kCharMaskSize |
             kCharMaskColour | kCharMaskFace | kCharMaskCharSet;
    f.charSet = 1;
    f.pitchAndFamily = 34;
    f.SetFaceName("Arial");
    return f;
}

CharFormat MakeResetCharFormat() { return CharFormat{}; }
