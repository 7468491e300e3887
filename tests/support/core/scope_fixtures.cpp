#include "support/core/scope_fixtures.h"

#include "core/context.h"
#include "support/core/design_bytes.h"

std::vector<uint8_t> ScopeSettingsBytes(uint16_t v) {
    DesignBytes b;
    if (IsFileVersionAtLeast(v, 0x10C0, 0x20BF)) {
        const bool styleWord = v == 0x10C0 || v == 0x10C1 || v == 0x20BF || v == 0x20C0;
        // Trace 0: current against time, 0 to 20 ms, -5 to 5 A.
        b.U16(1).U16(0).U16(1).U16(0).U16(1).U16(0);
        b.I32(0x10000).I32(0x2);
        b.Number(0, ' ', "", 13).Number(0.02, 'm', "", 13).Number(-5, ' ', "", 12).Number(5, ' ', "", 12);
        b.Number(10, ' ', "", 15).Number(1, ' ', "", 15);
        b.U16(1).U16(0).U16(1).U16(1);
        if (styleWord) b.U16(0).U16(1);  // "Points"
        b.U16(1);
        if (IsFileVersionAtLeast(v, 0x10C1, 0x20C0)) b.I32(7);
        if (IsFileVersionAtLeast(v, 0x10C2, 0x20C1)) b.Str("Points");
        // Trace 1: voltage of the purple probe against the green one.
        b.U16(0).U16(0).U16(0).U16(1).U16(0).U16(0);
        b.I32(0x1).I32(0x1);
        b.Number(-1, ' ', "", 13).Number(1, ' ', "", 13).Number(-2000, 'k', "", 12).Number(2000, 'k', "", 12);
        b.Number(0.5, ' ', "", 15).Number(1000, 'k', "", 15);
        b.U16(0).U16(1).U16(0).U16(1);
        if (styleWord) b.U16(0).U16(0);  // "Lines"
        b.U16(1);
        if (IsFileVersionAtLeast(v, 0x10C1, 0x20C0)) b.I32(3);
        if (IsFileVersionAtLeast(v, 0x10C2, 0x20C1)) b.Str("Lines & points");
        b.Number(500, ' ', "", 15);
        if (IsFileVersionAtLeast(v, 0x10C2, 0x20C1)) b.U16(0);
    } else if (v > 3) {
        // Two traces: curves, y-quantity list index, y maximum, y minimum.
        b.U16(1).U16(1).U16(0).U16(0).U16(1).U16(0).I32(1).Number(0.5, 'm').Number(-200, ' ');
        b.U16(0).U16(0).U16(1).U16(1).U16(0).U16(1).I32(6).Number(20, ' ').Number(-20, ' ');
        // Trace 1 enabled, two ignored words, an ignored DWORD, the time
        // span (2 ms: each trace shows 0 to 25 ms).
        b.U16(1).U16(7).U16(8).U32(9).Number(0.002, 'm');
    } else {
        // Time span 8 in prefix index 4 - 1 (m), y range 3 to -3 in prefix
        // index 4 - 0, then the two difference curves and an ignored word.
        b.F64(8).F64(3).F64(-3).U32(1).U32(0).U16(1).U16(1).U16(5);
    }
    return b.bytes;
}
