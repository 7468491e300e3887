// The part chain's stored form: children with their markers, the base
// fields, the block-copy record, the link record, and the version record.
#include "core/part_archive.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "core/design_version.h"
#include "core/part.h"
#include "core/context.h"
#include "core/registry.h"
#include "platform/services.h"
#include "platform/string_table.h"

namespace {
// The block-copy record: "TestBCM" and a zero byte, its first byte replaced
// by 'Y' or 'N'.
constexpr char kBlockCopyRecord[] = "TestBCM";
constexpr size_t kBlockCopyRecordLength = 8;

// Versions from which parts store their links and control block.
constexpr uint16_t kLinksSiblingMinimum = 0x1FFF;
constexpr uint16_t kLinksThisMinimum = 0x20BE;

uint16_t CurrentFileVersion() { return Ctx().fileVersion; }

}  // namespace

CPart* ReadPartReferenceOfClass(CArchive& ar, const char* className) {
    const CRuntimeClass* cls = CRuntimeClass::FromName(className);
    CObject* obj = ar.ReadReference(cls ? cls : RUNTIME_CLASS(CPart));
    if (obj && !cls) {
        ar.AddWarning(fmt::format("a {} stands where a {} belongs", obj->GetRuntimeClass()->m_lpszClassName, className));
        return nullptr;
    }
    return dynamic_cast<CPart*>(obj);
}

const char* ChildListMarker(int mode) {
    switch (mode) {
        case 1: return kMarkerTopLevelChild;
        case 2: return kMarkerNestedChild;
        default: return nullptr;
    }
}

int NestedChildListMode(uint16_t word) { return HasProductNibble(word) && FileVersionNumber(word) >= 130 ? 2 : 0; }

bool SkipToArchiveMarker(CArchive& ar, const char* marker, size_t length) {
    if (length == 0) return true;
    // Knuth-Morris-Pratt: after a mismatch the scan goes on with the longest
    // part of the marker that the bytes just read still match, so a marker
    // right after a partial copy of itself is found.
    std::vector<size_t> fallback(length, 0);
    for (size_t i = 1, k = 0; i < length; ++i) {
        while (k > 0 && marker[i] != marker[k]) k = fallback[k - 1];
        if (marker[i] == marker[k]) ++k;
        fallback[i] = k;
    }
    size_t count = 0;
    try {
        while (count < length) {
            uint8_t b;
            if (ar.Read(&b, 1) == 0) break;
            while (count > 0 && static_cast<char>(b) != marker[count]) count = fallback[count - 1];
            if (static_cast<char>(b) == marker[count]) ++count;
        }
    } catch (const CArchiveException&) {
        count = 0;
    }
    return count >= length;
}

CPart* ReadPartObject(CArchive& ar) {
    // Dynamic creation by name may run the retired classes' factories.
    GetPartRegistry();
    CObject* obj = ar.ReadOwnedObject(RUNTIME_CLASS(CPart));
    auto* part = dynamic_cast<CPart*>(obj);
    if (obj && !part) throw std::logic_error("a class record names CPart as a base of a class that is no CPart");
    return part;
}

void WriteVersionRecord(CArchive& ar) {
    CoreContext& ctx = Ctx();
    ctx.fileVersion = kNoVersionRecordFileVersion;
    ctx.topLevelObject = false;
    // The archive remembers written objects by address, so the record is
    // one object that lives as long as the program: no part written later
    // can take its address and be stored as a reference to it.
    static CSerializeHack* record = new CSerializeHack;
    record->version = kThisFileVersion;
    ar.WriteObject(record);
    ctx.fileVersion = kThisFileVersion;
}

bool ReadVersionRecord(CArchive& ar, uint16_t* word) {
    CoreContext& ctx = Ctx();
    ctx.fileVersion = kNoVersionRecordFileVersion;
    ctx.topLevelObject = false;
    CPart* first = ReadPartObject(ar);
    bool later = false;
    if (auto* record = dynamic_cast<CSerializeHack*>(first)) {
        ctx.fileVersion = record->version;
        later = record->version > kThisFileVersion;
    }
    ar.Discard(first);
    if (word) *word = ctx.fileVersion;
    if (later) {
        Ui().MessageBox(LoadStringResource(kIdsLaterVersion), MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    return true;
}

// --- CPart ---

namespace {

// A part beyond what the file's 16-bit coordinates hold is refused by name
// and place: the save fails and the file on disk stays as it was. (Checked
// before a part's children, so that a component is named rather than one
// of its terminals.)
void RefuseBoundsBeyondFile(CPart& part) {
    const CRect& b = part.bounds;
    const auto fits = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (fits(b.left) && fits(b.top) && fits(b.right) && fits(b.bottom)) return;
    std::string name = part.GetDisplayName();
    if (name.empty()) name = part.GetRuntimeClass()->m_lpszClassName;
    throw CArchiveException(CArchiveException::genericException,
                            fmt::format("the part \"{}\" at ({}, {}, {}, {}) lies beyond what a design file holds "
                                        "(-32768 to 32767)",
                                        name, b.left, b.top, b.right, b.bottom));
}

}  // namespace

void CPart::Serialize(CArchive& ar) {
    CoreContext& ctx = Ctx();
    if (ctx.topLevelObject) {
        // A top-level object of a group: its children carry the top-level
        // marker and it has no block-copy record.
        ctx.topLevelObject = false;
        SerializeChildren(ar, 1);
        SerializeBase(ar);
        return;
    }
    SerializeChildren(ar, NestedChildListMode(ctx.fileVersion));
    SerializeBase(ar);
    if (ctx.fileVersion > 2) SerializeBlockCopyFlag(ar);
}

void CPart::SerializeChildren(CArchive& ar, int mode) {
    const char* marker = ChildListMarker(mode);
    if (ar.IsStoring()) {
        RefuseBoundsBeyondFile(*this);
        for (CPart* c = firstChild; c; c = c->next) {
            ar.WriteObject(c);
            if (marker) ar.Write(marker, kMarkerLength);
        }
        ar.WriteObject(nullptr);
        return;
    }
    DeleteChildren();
    CPart* last = nullptr;
    while (CPart* child = ReadChildEntry(ar, mode)) {
        NoteDesignChange();
        child->next = nullptr;
        if (last) last->next = child;
        else firstChild = child;
        last = child;
    }
}

CPart* CPart::ReadChildEntry(CArchive& ar, int mode) {
    size_t start = ar.Position();
    std::unique_ptr<CPart> child;
    try {
        child.reset(ReadPartObject(ar));
        if (!child) return nullptr;
        if (mode != 0) {
            char marker[kMarkerLength];
            ar.ReadExact(marker, kMarkerLength);  // not compared
        }
        return child.release();
    } catch (const CArchiveException& e) {
        // A child read whole whose marker is missing goes back to the
        // archive, so that no later reference reaches it.
        if (child) ar.Discard(child.release());
        if (mode == 0 || !ChildListMarker(mode)) throw;
        // A read that failed before taking a byte (end of file, nesting
        // used up) would fail the same way for a stand-in: give up here.
        if (ar.Position() == start) throw;
        return RecoverChild(ar, mode, e);
    }
}

CPart* CPart::RecoverChild(CArchive& ar, int mode, const CArchiveException& failure) {
    CArchiveException saved = failure;
    // A plain part stands in for the object: when the object's stored form
    // started here, it recovers the common part (children and base fields).
    auto placeholder = std::make_unique<CPart>();
    try {
        CArchive::NestingGuard nesting(ar);
        placeholder->SerializeChildren(ar, NestedChildListMode(CurrentFileVersion()));
        placeholder->SerializeBase(ar);
    } catch (const CArchiveException&) {
        // What could be read is kept; the marker decides.
    }
    if (!SkipToArchiveMarker(ar, ChildListMarker(mode), kMarkerLength)) throw saved;
    placeholder->options |= kPartPlaceholder;
    ar.AddWarning(fmt::format("an object that could not be read ({}) is left out up to offset {}", saved.what(),
                              ar.Position()));
    return placeholder.release();
}

void CPart::SerializeBase(CArchive& ar) {
    const uint16_t v = CurrentFileVersion();
    // The writer stores what a reader of the same word reads. (This build
    // saves with its own word, where all fields are present.)
    if (ar.IsStoring()) {
        RefuseBoundsBeyondFile(*this);
        WriteRectInt16(ar, bounds);
        if (v > 2) ar << static_cast<uint16_t>(Ctx().wholeDesignTransfer ? 0 : selected);
        if (v > 3) ar << static_cast<uint16_t>(orientation);
        if (v >= 400) ar << options;
        return;
    }
    bounds = ReadRectInt16(ar);
    if (v > 2) {
        uint16_t w;
        ar >> w;
        selected = w;
    }
    if (v > 3) {
        uint16_t w;
        ar >> w;
        orientation = w;
    }
    if (v >= 400) {
        ar >> options;
        options &= static_cast<uint16_t>(~kPartPlaceholder);
    } else {
        options = 0;
    }
    if (propertyPageId == 0) ChoosePropertyPage();
}

void CPart::SerializeBlockCopyFlag(CArchive& ar) {
    if (!HasProductNibble(CurrentFileVersion())) return;
    if (ar.IsStoring()) {
        char record[kBlockCopyRecordLength] = {};
        std::copy(kBlockCopyRecord, kBlockCopyRecord + 7, record);
        record[0] = isBlockCopy ? 'Y' : 'N';
        ar.Write(record, kBlockCopyRecordLength);
        return;
    }
    char record[kBlockCopyRecordLength];
    ar.ReadExact(record, kBlockCopyRecordLength);
    if (record[0] == 'Y') isBlockCopy = 1;
}

void CPart::SerializeLinks(CArchive& ar) {
    for (CPart* c = firstChild; c; c = c->next) c->SerializeLinks(ar);
    if (!IsFileVersionAtLeast(CurrentFileVersion(), kLinksSiblingMinimum, kLinksThisMinimum)) return;
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(links_.size());
        for (CPart* p : links_) ar.WriteObject(p);
        ar.WriteObject(controlBlock_);
        return;
    }
    uint32_t count;
    ar >> count;
    ar.CheckCount(count, 2);  // each reference takes at least a 2-byte tag
    for (uint32_t i = 0; i < count; ++i) {
        // A reference that reads as null (damaged, or of another class) is
        // left out: a null in the list would end every walk of it early.
        if (auto* part = static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart)))) AddLink(part);
    }
    AssignControlBlock(ReadPartReferenceOfClass(ar, "CCtrlBlock"));
}

// --- CPartCircuit ---

void CPartCircuit::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    // Older files stored the design only with components: a writer of
    // their words leaves it out as their readers do.
    const bool withDesign = CurrentFileVersion() >= 400 || IsKindOfClassNamed(this, "CComponent");
    if (ar.IsStoring()) {
        if (withDesign) ar.WriteObject(DesignAsPart(circuit));
        return;
    }
    if (!withDesign) {
        circuit = nullptr;
        return;
    }
    circuit = DesignFromPart(ReadPartReferenceOfClass(ar, "CCircuit"));
}

// --- CDummyPart ---

void CDummyPart::SerializeLinks(CArchive& ar) {
    CPart::SerializeLinks(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(target_);
        return;
    }
    SetTarget(static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
}

// --- CSerializeHack ---

void CSerializeHack::Serialize(CArchive& ar) {
    CPart::Serialize(ar);
    if (ar.IsStoring()) ar << version;
    else ar >> version;
}
