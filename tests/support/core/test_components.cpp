/*
 * Implements two serialisable parts whose pictures come from a manifest in the test support
 * folder. Constructing either one through its default constructor first registers that manifest,
 * then looks up its picture set by class name. Stamping only counts the call and leaves the matrix
 * untouched.
 */
#include "support/core/test_components.h"

#include <filesystem>

#include "graphics/visual/picture_library.h"

IMPLEMENT_SERIAL(CTestConductance, CComponent, 1)
IMPLEMENT_SERIAL(CTestSource, CComponent, 1)

std::string TestPicturesDirectory() {
    return (std::filesystem::path(VEXO_SUPPORT_DIR) / "pictures").string();
}

void RegisterTestPictures() {
    // A function-local static, so the manifest is added on the first call only, however many parts
    // are made.
    static const bool added = CPictureLibrary::Instance().AddManifest(TestPicturesDirectory());
    (void)added;
}

namespace {
CVisual* ClassPictures(const char* className) {
    RegisterTestPictures();
    return CPictureLibrary::Instance().FindClass(className);
}
}  // namespace

CTestConductance::CTestConductance() : CTestConductance(ClassPictures("CTestConductance")) {}

CTestConductance::CTestConductance(CVisual* visual) {
    SetVisual(visual);
    LoadRatingsFromText("Default");
}

void CTestConductance::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    // Only the conductance follows the base data; elementKind and stamps are not stored.
    if (ar.IsStoring()) ar << conductance;
    else ar >> conductance;
}

void CTestConductance::Stamp(CMatrix&) { ++stamps; }

CTestSource::CTestSource() {
    SetVisual(ClassPictures("CTestSource"));
    LoadRatingsFromText("MaxI=2");
}

void CTestSource::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) ar << volts;
    else ar >> volts;
}

void CTestSource::Stamp(CMatrix&) { ++stamps; }
