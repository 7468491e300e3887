// Builds the stored form of designs by hand, from the file layout itself:
// object records, counted strings, numbers, markers and the fields of the
// design root, so that fixtures do not depend on the program's own writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

class DesignBytes {
public:
    std::vector<uint8_t> bytes;

    DesignBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    DesignBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    DesignBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    DesignBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    DesignBytes& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    DesignBytes& Raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    DesignBytes& Append(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // A counted string of up to 254 Windows-1252 bytes.
    DesignBytes& Str(std::string_view s) { return U8(static_cast<uint8_t>(s.size())).Raw(s); }

    // Object records: a new class (0xFFFF, schema, name length, name), an
    // object of a class already seen, a back reference, null.
    DesignBytes& NewClass(std::string_view name, uint16_t schema) {
        return U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size())).Raw(name);
    }
    DesignBytes& OldClass(uint16_t classIndex) { return U16(static_cast<uint16_t>(0x8000 | classIndex)); }
    DesignBytes& Ref(uint16_t objectIndex) { return U16(objectIndex); }
    DesignBytes& Null() { return U16(0); }

    DesignBytes& Rect16(const CRect& r) {
        return U16(static_cast<uint16_t>(r.left))
            .U16(static_cast<uint16_t>(r.top))
            .U16(static_cast<uint16_t>(r.right))
            .U16(static_cast<uint16_t>(r.bottom));
    }
    DesignBytes& Size16(int cx, int cy) { return U16(static_cast<uint16_t>(cx)).U16(static_cast<uint16_t>(cy)); }
    DesignBytes& Marker(std::string_view eight) { return Raw(eight.substr(0, 8)); }
    // The block-copy record of a nested part.
    DesignBytes& BlockCopy(bool copy) { return U8(copy ? 'Y' : 'N').Raw("estBCM").U8(0); }
    // The base fields of a part: bounds, then (for words above 2) selection,
    // orientation and options.
    DesignBytes& PartBase(const CRect& r, bool full, uint16_t selected = 0, uint16_t orientation = 0,
                          uint16_t options = 0) {
        Rect16(r);
        if (full) U16(selected).U16(orientation).U16(options);
        return *this;
    }
    // A number: value in base units, display factor, prefix byte, unit,
    // range kind.
    DesignBytes& Number(double value, uint8_t prefix = ' ', std::string_view unit = "", uint16_t rangeKind = 5,
                        double factor = 1.0) {
        return F64(value).F64(factor).U8(prefix).Str(unit).U16(rangeKind);
    }
    size_t size() const { return bytes.size(); }
};
