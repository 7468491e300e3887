// Reads a whole design file from bytes and runs its after-load pass. A
// design that loads is written as its XML document, as the converter does,
// and the document must be valid against the project's grammar
// (export/vexo-document.rng, checked with libxml2's RELAX NG validator);
// then it is saved, and what was saved must load again and save to the
// same bytes.
#include <libxml/parser.h>
#include <libxml/relaxng.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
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

// The first message of libxml2 about a document, for the report.
std::string g_xmlMessage;
void KeepXmlMessage(void*, const char* format, ...) {
    if (!g_xmlMessage.empty()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_xmlMessage = text;
}

// The document grammar, read once.
xmlRelaxNGPtr Grammar() {
    static xmlRelaxNGPtr grammar = [] {
        xmlSetGenericErrorFunc(nullptr, &KeepXmlMessage);
        xmlRelaxNGParserCtxtPtr parser = xmlRelaxNGNewParserCtxt(VEXO_SOURCE_DIR "/export/vexo-document.rng");
        xmlRelaxNGPtr g = parser ? xmlRelaxNGParse(parser) : nullptr;
        xmlRelaxNGFreeParserCtxt(parser);
        if (!g) Fail(("the document grammar does not load: " + g_xmlMessage).c_str());
        return g;
    }();
    return grammar;
}

// A document that is not well-formed or breaks the grammar is a finding.
void CheckDocument(const std::string& xml) {
    g_xmlMessage.clear();
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "fuzz.xml", nullptr, XML_PARSE_NONET);
    if (!doc) Fail(("a converted document is not well-formed: " + g_xmlMessage).c_str());
    xmlRelaxNGValidCtxtPtr valid = xmlRelaxNGNewValidCtxt(Grammar());
    xmlRelaxNGSetValidErrors(valid, &KeepXmlMessage, &KeepXmlMessage, nullptr);
    const int result = xmlRelaxNGValidateDoc(valid, doc);
    xmlRelaxNGFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    if (result != 0) Fail(("a converted document breaks the grammar: " + g_xmlMessage).c_str());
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
        CheckDocument(xml.str());
        std::vector<uint8_t> saved = SaveDesignToBytes(*loaded.design);
        DesignLoadResult again = LoadDesignFromBytes(saved.data(), saved.size());
        if (!again.design) Fail(("a saved design does not load: " + again.error).c_str());
        if (SaveDesignToBytes(*again.design) != saved) Fail("a saved design saves to other bytes after loading");
    }
    ResetCoreContext();
    return 0;
}
