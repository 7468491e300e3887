// Design files for tests, tools and fuzz seeds: byte fixtures built from
// the file layout for each stored form the reader knows, and designs built
// in code and saved through the program's own writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

class CCircuit;

// What a byte fixture holds. Every layout stores the same settings, as far
// as its fields go (the values below), and four groups of parts:
//   OTHERS      (where the layout has it) a plain part at kOthersPartRect
//   COMPONENTS  a diverging beam at kComponentRect with a nested plain
//               child at kNestedRect
//   WIRES       a plain part at kWirePartRect with a plain child at
//               kWireChildRect
//   PROBES      empty
struct DesignFixture {
    uint16_t version = 0x20C1;   // 2: no version record
    bool oldestLayout = false;   // the option word carries 0x800
    bool storeMarker = false;    // a DWORD 1 before the slot flags, as other writers put it
    bool damagedGroup = false;   // an unreadable group entry (unknown class) before WIRES
    uint16_t productEntry = 0x2080;  // product table entry of this edition
    uint32_t extensionLength = 8;    // bytes of the extension block (gravity first)
    bool links = true;           // (current form) a link between two parts and a click area's target
    bool unknownChild = false;   // (named forms) a part of an unknown class in OTHERS

    static constexpr CRect kOthersPartRect{100, 110, 140, 150};
    static constexpr CRect kComponentRect{200, 210, 260, 250};
    static constexpr CRect kNestedRect{204, 214, 208, 218};
    static constexpr CRect kWirePartRect{300, 310, 320, 330};
    static constexpr CRect kWireChildRect{302, 312, 304, 314};
    static constexpr uint16_t kGrid = 16;
    static constexpr uint16_t kNextNode = 5;
    static constexpr uint16_t kProbeCount = 2;
    // The stored option word: the default word with the bits every load
    // clears (0x10000000, 0x80000) and 0x2000000 (cleared before version 4).
    static constexpr uint32_t kStoredFlags = 0x697324D7u | 0x10000000u | 0x80000u | 0x2000000u;
    static constexpr int kFamily = 1;
    static constexpr double kSupply = 9.0;
    static constexpr const char* kTitle = "Fixture";
    static constexpr int kSoundRate = 22050;
    static constexpr double kMinimumSampleRate = 30.0;
    static constexpr double kSampleRate = 50.0;
    static constexpr int kSoundLength = 5000;
    static constexpr int kAutoPlayLength = 400;
    static constexpr CRect kExtent{0, 0, 800, 600};
    static constexpr uint32_t kFlags2 = 0xFFFFFFFBu;
    static constexpr int kChipFirst = 100;
    static constexpr int kChipSetting = 200;
    static constexpr int kLanguage = 1;
    static constexpr double kChipDouble = 0.5;
    static constexpr const char* kChip18 = "16F628";
    static constexpr const char* kChip28 = "16F877";
    static constexpr int kPort = 3;
    static constexpr const char* kProgrammer = "Programmer X";
    static constexpr int kChangeMask = 7;
    static constexpr const char* kPackage = "28 pin PIC";
    static constexpr double kGravity = 9.81;
    static constexpr int kFontHeight = 240;
};

// The bytes of a design file of that fixture.
std::vector<uint8_t> BuildDesignFileBytes(const DesignFixture& fixture);

// Named fixtures for the seed corpus: every layout above and the two
// refused ones.
struct NamedDesignFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<NamedDesignFile> DesignFileSeeds();

// A design built in code with parts of every base class, test stand-ins
// for components, wires and probes, links, a title and settings that
// differ from the defaults.
std::unique_ptr<CCircuit> BuildSampleDesign();
