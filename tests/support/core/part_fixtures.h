// Part trees for tests, tools and fuzz seeds, saved through the program's
// own writer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CPart;

// A tree with every part class of the part base: plain parts nested two
// deep, a design-aware part, a click area aimed at a sibling, a diverging
// beam, links between two parts, orientations, options and a panel copy.
std::unique_ptr<CPart> BuildSamplePartTree();

// The tree's stored form under a file-version word: the part itself (in
// its top-level form when asked), then, where the word stores them, the
// links of the whole tree.
std::vector<uint8_t> SavePartTree(CPart& root, uint16_t fileVersion, bool topLevel, bool withLinks);

// Inputs of the part-tree fuzz target: one byte choosing the file-version
// word (an index into kPartFuzzFileVersions), one byte of switches (bit 0
// top-level form, bit 1 a link section follows), then the archive bytes.
inline constexpr uint16_t kPartFuzzFileVersions[] = {2, 3, 4, 400, 401, 0x1080, 0x10BF, 0x2082, 0x20BD, 0x20BE, 0x20C1, 0x3001};
std::vector<uint8_t> EncodePartFuzzInput(uint8_t versionIndex, bool topLevel, bool withLinks,
                                         const std::vector<uint8_t>& archive);
