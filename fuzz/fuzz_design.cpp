// Reads a whole design file from bytes and runs its after-load pass. A
// design that loads is written as its XML document, as the converter does,
// and saved; what was saved must load again and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "export/xml_exporter.h"
#include "platform/services.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"

namespace {
// Message boxes and warnings of the load go nowhere.
class QuietUi : public UiService {
public:
    MessageAnswer MessageBox(const std::string&, MessageStyle, MessageAnswer answer) override { return answer; }
    void AddWarning(const std::string&) override {}
};

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_design: %s\n", what);
    std::abort();
}

// The seed designs also hold the test components. Naming their class
// records links them into the program; the loader must find them by name.
void CheckSeedComponents() {
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CTestConductance), RUNTIME_CLASS(CTestSource)})
        if (CRuntimeClass::FromName(cls->m_lpszClassName) != cls) Fail("a test component is not registered");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietUi ui;
    static bool registered = (RegisterTestPartClasses(), RegisterTestPictures(), CheckSeedComponents(), true);
    (void)registered;
    ServiceScope scope(&ui);
    ScopedTestPartHooks hooks;
    ResetCoreContext();

    DesignLoadResult loaded = LoadDesignFromBytes(data, size);
    if (loaded.design) {
        std::ostringstream xml, messages;
        CXmlExporter exporter(xml, "fuzz.wzn", loaded.design.get(), &messages);
        exporter.WriteDocument();
        std::vector<uint8_t> saved = SaveDesignToBytes(*loaded.design);
        DesignLoadResult again = LoadDesignFromBytes(saved.data(), saved.size());
        if (!again.design) Fail(("a saved design does not load: " + again.error).c_str());
        if (SaveDesignToBytes(*again.design) != saved) Fail("a saved design saves to other bytes after loading");
    }
    ResetCoreContext();
    return 0;
}
