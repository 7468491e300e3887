// Builds object-archive bytes by hand, from the format itself, for fixtures
// that must not depend on the program's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

class ArchiveBytes {
public:
    std::vector<uint8_t> bytes;

    ArchiveBytes& U8(uint8_t v) { bytes.push_back(v); return *this; }
    ArchiveBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ArchiveBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ArchiveBytes& Raw(std::string_view s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
    // A new class record: 0xFFFF, schema, name length, name.
    ArchiveBytes& NewClass(std::string_view name, uint16_t schema) {
        return U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size())).Raw(name);
    }
    // An object of a class already seen (its class index).
    ArchiveBytes& OldClass(uint16_t classIndex) { return U16(0x8000 | classIndex); }
    ArchiveBytes& Ref(uint16_t objectIndex) { return U16(objectIndex); }
    ArchiveBytes& Null() { return U16(0); }
    ArchiveBytes& Rect16(const CRect& r) {
        return U16(static_cast<uint16_t>(r.left)).U16(static_cast<uint16_t>(r.top)).U16(static_cast<uint16_t>(r.right)).U16(static_cast<uint16_t>(r.bottom));
    }
    ArchiveBytes& Marker(std::string_view eight) { return Raw(eight.substr(0, 8)); }
    // The block-copy record: "TestBCM" and a zero byte, the first byte
    // replaced by 'Y' or 'N'.
    ArchiveBytes& BlockCopy(bool copy) { return U8(copy ? 'Y' : 'N').Raw("estBCM").U8(0); }
    // The base fields of a part in this edition's form: bounds, selection,
    // orientation, options.
    ArchiveBytes& PartBase(const CRect& r, uint16_t selected = 0, uint16_t orientation = 0, uint16_t options = 0) {
        return Rect16(r).U16(selected).U16(orientation).U16(options);
    }
    size_t size() const { return bytes.size(); }
};
