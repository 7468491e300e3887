// Reads a part tree, and the link section after it, from bytes under one of
// the file-version words, runs the after-load pass and writes the tree back.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/context.h"
#include "core/part.h"
#include "core/part_archive.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "support/core/part_fixtures.h"

namespace {
// Message boxes of the load go nowhere.
class QuietUi : public UiService {
public:
    MessageAnswer MessageBox(const std::string&, MessageStyle, MessageAnswer answer) override { return answer; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static QuietUi ui;
    ServiceScope scope(&ui);
    ResetCoreContext();
    CoreContext& ctx = Ctx();
    uint16_t version = kPartFuzzFileVersions[data[0] % std::size(kPartFuzzFileVersions)];
    bool topLevel = data[1] & 1;
    bool withLinks = data[1] & 2;

    std::unique_ptr<CPart> root;
    {
        CArchive ar(data + 2, size - 2);
        ctx.fileVersion = version;
        ctx.topLevelObject = topLevel;
        try {
            root.reset(ReadPartObject(ar));
            ctx.topLevelObject = false;
            if (root && withLinks) root->SerializeLinks(ar);
        } catch (const CArchiveException&) {
        }
    }
    if (root) {
        ctx.fileVersion = version;
        root->AfterLoad(nullptr, 0);
        std::vector<uint8_t> out;
        CArchive store(out);
        store.WriteObject(root.get());
        root->SerializeLinks(store);
    }
    ResetCoreContext();
    return 0;
}
