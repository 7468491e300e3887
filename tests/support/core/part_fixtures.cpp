/*
 * Builds a part tree with varied classes, options and links, and turns such a tree into bytes:
 * first the archive, then the fuzz input that puts two header bytes before it.
 */
#include "support/core/part_fixtures.h"

#include <algorithm>

#include "core/context.h"
#include "core/part.h"
#include "platform/archive.h"

std::unique_ptr<CPart> BuildSamplePartTree() {
    auto root = std::make_unique<CPart>();
    root->bounds = CRect(10, 20, 110, 80);
    root->orientation = 1;
    root->options = kPartMayMoveWhenLocked | kPartPanelUsableWhenLocked;

    auto* first = new CPart;
    first->bounds = CRect(12, 22, 40, 50);
    first->orientation = 6;
    auto* grandchild = new CPart;
    grandchild->bounds = CRect(14, 24, 20, 30);
    grandchild->isBlockCopy = 1;
    first->AppendChild(grandchild);
    root->AppendChild(first);

    auto* aware = new CPartCircuit;
    aware->bounds = CRect(50, 22, 70, 40);
    aware->options = kPartMayChangeValueWhenLocked;
    root->AppendChild(aware);

    auto* area = new CDummyPart(CRect(72, 22, 84, 31), first);
    root->AppendChild(area);

    auto* beam = new CSpecial;
    beam->orientation = 17;
    root->AppendChild(beam);

    // The links go both ways, so the saved link section holds a cycle between two siblings.
    first->AddLink(aware);
    aware->AddLink(first);
    return root;
}

std::vector<uint8_t> SavePartTree(CPart& root, uint16_t fileVersion, bool topLevel, bool withLinks) {
    CoreContext& ctx = Ctx();
    // The version is shared context state, so it is put back for whatever saves next.
    uint16_t saved = ctx.fileVersion;
    ctx.fileVersion = fileVersion;
    std::vector<uint8_t> out;
    {
        // The inner block destroys the archive before out is returned.
        CArchive ar(out);
        ctx.topLevelObject = topLevel;
        ar.WriteObject(&root);
        // The flag covers the root object only and is cleared before the links are written.
        ctx.topLevelObject = false;
        if (withLinks) root.SerializeLinks(ar);
    }
    ctx.fileVersion = saved;
    return out;
}

std::vector<uint8_t> EncodePartFuzzInput(uint8_t versionIndex, bool topLevel, bool withLinks,
                                         const std::vector<uint8_t>& archive) {
    std::vector<uint8_t> input(archive.size() + 2);
    input[0] = versionIndex;
    // Top-level form with links gives 1 | 2 = 3; links alone give 2.
    input[1] = static_cast<uint8_t>((topLevel ? 1 : 0) | (withLinks ? 2 : 0));
    std::copy(archive.begin(), archive.end(), input.begin() + 2);
    return input;
}
