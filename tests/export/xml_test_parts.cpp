/*
 * Gives exporter tests a component whose runtime class and XML class name the test picks. The
 * constructor resolves the kind to a class record once, through a cache that returns the same
 * pointer for the same kind, and GetRuntimeClass then reports that pointer in place of the real
 * class.
 */
#include "export/xml_test_parts.h"

#include <deque>
#include <map>

#include "core/component.h"
#include "graphics/visual/picture_library.h"

const CRuntimeClass* XmlStandInClass(const char* kind) {
    // Records live as long as the program (past the end of static
    // objects), and so do their names.
    static auto& records = *new std::map<std::string, const CRuntimeClass*>;
    // A deque does not move its elements when it grows at the end, so the c_str() pointers given
    // to the records stay valid.
    static auto& names = *new std::deque<std::string>;
    if (!kind || !*kind) return RUNTIME_CLASS(CTestConductance);
    auto it = records.find(kind);
    if (it != records.end()) return it->second;
    const CRuntimeClass* base = CRuntimeClass::FromName(kind);
    if (!base) base = new CRuntimeClass(names.emplace_back(kind).c_str(), 0xFFFF, nullptr, RUNTIME_CLASS(CComponent));
    const std::string& name = names.emplace_back(std::string("CXmlTest_") + kind);
    const CRuntimeClass* record = new CRuntimeClass(name.c_str(), 0xFFFF, nullptr, base);
    records.emplace(kind, record);
    return record;
}

CXmlTestComponent::CXmlTestComponent(std::string xml, const char* kind, CVisual* visual)
    : CTestConductance(visual ? visual : (RegisterTestPictures(), CPictureLibrary::Instance().FindClass("CTestConductance"))),
      xmlClass(std::move(xml)),
      record_(XmlStandInClass(kind)) {}

const CRuntimeClass* CXmlTestComponent::GetRuntimeClass() const { return record_; }

std::string& CXmlTestComponent::GetXmlClassName(std::string& out) {
    out = xmlClass;
    return out;
}
