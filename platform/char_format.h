// The character format record of texts: 60 bytes, stored raw in design
// files (the design's default font, every text part's format) and in the
// settings file. Its layout is part of the file format:
//
//   offset size field
//    0      4   size           record size, 60
//    4      4   mask           which of the fields below are valid (kCharMask*)
//    8      4   effects        bold, italic, ... (kCharEffect*)
//   12      4   height         signed, in twips (1/20 point)
//   16      4   offset         signed baseline offset, in twips
//   20      4   colour         0x00BBGGRR
//   24      1   charSet        character set (0 ANSI, 1 default, 2 symbol, ...)
//   25      1   pitchAndFamily
//   26     32   faceName       Windows-1252, zero-terminated when shorter
//   58      2   reserved       alignment padding, kept as read
//
// All integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CArchive;

// Bits of `mask`.
enum : uint32_t {
    kCharMaskBold = 0x00000001,
    kCharMaskItalic = 0x00000002,
    kCharMaskUnderline = 0x00000004,
    kCharMaskStrikeout = 0x00000008,
    kCharMaskProtected = 0x00000010,
    kCharMaskCharSet = 0x08000000,
    kCharMaskOffset = 0x10000000,
    kCharMaskFace = 0x20000000,
    kCharMaskColour = 0x40000000,
    kCharMaskSize = 0x80000000,
};

// Bits of `effects`.
enum : uint32_t {
    kCharEffectBold = 0x00000001,
    kCharEffectItalic = 0x00000002,
    kCharEffectUnderline = 0x00000004,
    kCharEffectStrikeout = 0x00000008,
    kCharEffectProtected = 0x00000010,
    kCharEffectAutoColour = 0x40000000,
};

struct CharFormat {
    static constexpr size_t kStoredSize = 60;
    static constexpr size_t kFaceNameSize = 32;

    uint32_t size = kStoredSize;
    uint32_t mask = 0;
    uint32_t effects = 0;
    int32_t height = 0;
    int32_t offset = 0;
    uint32_t colour = 0;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    std::array<char, kFaceNameSize> faceName{};  // raw Windows-1252 bytes
    std::array<uint8_t, 2> reserved{};

    // The face name as UTF-8 (up to the first zero byte).
    std::string GetFaceName() const;
    // Sets the face name from UTF-8; a name longer than 31 bytes in
    // Windows-1252 is cut, so that the record always holds its terminator.
    void SetFaceName(std::string_view utf8);

    // The 60 stored bytes, and the record from them.
    std::array<uint8_t, kStoredSize> ToBytes() const;
    static CharFormat FromBytes(const uint8_t* bytes);

    // Stores or loads the 60 raw bytes.
    void Serialize(CArchive& ar);

    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

// The format new texts start with: every field valid, no effects, height 0
// (the default text height is filled in when the format first reaches an
// editor), black, default character set, Swiss variable pitch, "Arial".
CharFormat MakeDefaultTextCharFormat();

// A record with every field zero but its size: what a format becomes when
// it is reset.
CharFormat MakeResetCharFormat();
