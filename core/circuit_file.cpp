// The design file form: the version header, the group tree, the design's
// own fields (chosen by the file-version word for every older layout) and
// the scope settings.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/component.h"
#include "core/design_file.h"
#include "core/context.h"
#include "core/part_archive.h"
#include "core/part_lists_check.h"
#include "core/terminal.h"
#include "core/wire_net.h"
#include "platform/services.h"

namespace {
constexpr uint16_t kThisProduct = 2;
constexpr uint32_t kStoredExtensionLength = 8;  // the gravity
constexpr uint32_t kClearedOnLoad = 0x10000000;
constexpr uint32_t kOldestLayoutToggle = 0xD800;
constexpr uint32_t kClearedBefore4 = 0x2000000 | 0x4000000;

// Designs being loaded right now: a design stored inside a design is
// damage, not a layout.
int designLoadsInProgress = 0;
struct LoadNesting {
    LoadNesting() {
        if (designLoadsInProgress > 0)
            throw CArchiveException(CArchiveException::badClass, "a design stands where a part belongs");
        ++designLoadsInProgress;
    }
    ~LoadNesting() { --designLoadsInProgress; }
    LoadNesting(const LoadNesting&) = delete;
    LoadNesting& operator=(const LoadNesting&) = delete;
};

std::string ProductName(int product) {
    switch (product) {
        case 1: return "Ambrine";
        case 2: return "Corvane";
        case 3: return "Tamby";
        case 4: return "Brisca";
        case 5: return "Orlin";
        default: return "Unknown";
    }
}

std::string LaterProductMessage(uint16_t entry) {
    std::string text = "This file was created by a more recent version of Quenthrix " + ProductName(entry >> 12);
    if (entry & 0x0FFF)
        text += ". You should get the most recent version of that product, or a more recent version of this product to open this file.";
    else
        text += ". You should get the most recent version of that product to ensure you can open this file.";
    return text;
}

uint16_t Word(CArchive& ar) {
    uint16_t w = 0;
    ar >> w;
    return w;
}
int32_t Long(CArchive& ar) {
    int32_t v = 0;
    ar >> v;
    return v;
}

// A count of samples from a stored number, held to an int.
int SampleCountOf(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

void SkipBytes(CArchive& ar, uint64_t n) {
    ar.CheckCount(n, 1);
    uint8_t buffer[256];
    while (n > 0) {
        size_t k = static_cast<size_t>(std::min<uint64_t>(n, sizeof buffer));
        ar.ReadExact(buffer, k);
        n -= k;
    }
}

// The four slot flags and the scope settings as one reading of the bytes
// left: whether they parsed, where they ended and whether the settings
// look like a writer's.
struct TailReading {
    bool ok = false;
    size_t end = 0;
    bool plausible = false;
    std::unique_ptr<CScopeSettings> scope;
    std::string failure;
};

TailReading ReadTail(const std::vector<uint8_t>& bytes, size_t start) {
    TailReading r;
    r.scope = std::make_unique<CScopeSettings>();
    try {
        CArchive ar(bytes.data() + start, bytes.size() - start);
        for (int i = 0; i < 4; ++i) Word(ar);
        r.scope->Serialize(ar);
        r.ok = true;
        r.end = start + ar.Position();
        r.plausible = r.scope->IsPlausible();
    } catch (const CArchiveException& e) {
        r.failure = e.what();
    }
    return r;
}
}  // namespace

// --- Storing ---

void CCircuit::SerializeVersionHeaderStore(CArchive& ar) {
    WriteVersionRecord(ar);
    for (uint16_t w : productTable_) ar << w;
}

void CCircuit::StoreGroups(CArchive& ar) {
    CoreContext& ctx = Ctx();
    for (CPart* g = firstChild; g; g = g->next) {
        ar.WriteString(GroupNameOf(g));
        ctx.topLevelObject = true;
        ar.WriteObject(g);
        ctx.topLevelObject = false;
        ar.Write(kMarkerGroupEntry, kMarkerLength);
    }
    ar.WriteString(kMarkerGroupEnd);
    ar.WriteObject(nullptr);
}

void CCircuit::StoreFields(CArchive& ar) {
    ar << gridSize << nextFreeNode_;
    ar.WriteObject(ContainsPart(referencePart) ? referencePart : nullptr);
    ar << probeSlotsUsed_ << static_cast<uint16_t>(recording) << static_cast<uint16_t>(idleStepRequest)
       << static_cast<uint16_t>(buzzerOn) << (flags_ & ~kEditSuspends);
    ar << static_cast<uint16_t>(logicFamily_) << logicSupply_;
    ar.WriteString(title_);
    ar << static_cast<uint16_t>(angleUnit) << static_cast<uint16_t>(angularSpeedUnit) << static_cast<int32_t>(soundSampleRate)
       << minimumSampleRate << static_cast<int32_t>(minimumSampleRateExponent) << static_cast<uint16_t>(slowMotion_)
       << sampleRate << static_cast<uint16_t>(slowMotion_) << static_cast<uint16_t>(paused_)
       << static_cast<int32_t>(soundSampleLength) << static_cast<int32_t>(autoPlayLength);
    WriteRectInt16(ar, GetExtent());
    ar << flags2_;
    questionSet_->Serialize(ar);
    defaultFont_.Serialize(ar);
    ar << static_cast<int32_t>(chipSettingFirst) << static_cast<uint16_t>(chipSetting)
       << static_cast<uint16_t>(programmingLanguage_) << chipSettingDouble;
    ar.WriteString(chipType18);
    ar.WriteString(chipType28);
    ar << static_cast<int32_t>(programmerPort);
    ar.WriteString(programmer);
    ar << static_cast<int32_t>(changeMask);
    ar.WriteString(chipPackage);
    WriteSizeInt16(ar, GetExtent().Size());
    ar << kStoredExtensionLength << gravity;
    // The store marker is not written: readers find the slot flags right
    // after the counted extension block.
    storeMarker = 1;
    for (int slot : probeSlots_) ar << static_cast<uint16_t>(slot);
    GetScopeFields().Serialize(ar);
}

// --- Loading ---

bool CCircuit::SerializeVersionHeaderLoad(CArchive& ar) {
    uint16_t v = 0;
    if (!ReadVersionRecord(ar, &v)) return false;
    // A file without a record keeps the format version it was made with,
    // so that its groups bind in the oldest order.
    if (v != kNoVersionRecordFileVersion) designFormatVersion_ = v;
    if (!HasProductNibble(v)) return true;
    for (uint16_t& w : productTable_) ar >> w;
    uint16_t entry = productTable_[kThisProduct];
    if (entry > kThisFileVersion) {
        Ui().MessageBox(LaterProductMessage(entry), MessageStyle::Ok, MessageAnswer::Ok);
        return false;
    }
    return true;
}

void CCircuit::LoadNamedGroups(CArchive& ar) {
    CoreContext& ctx = Ctx();
    for (;;) {
        CPart* group = nullptr;
        try {
            std::string name = ar.ReadString();
            ctx.topLevelObject = true;
            group = ReadPartObject(ar);
            ctx.topLevelObject = false;
            if (!group) break;
            char marker[kMarkerLength];
            ar.ReadExact(marker, kMarkerLength);  // not compared
            CPart::AppendChild(group);
            groupNames_[name] = group;
        } catch (const CArchiveException& e) {
            ctx.topLevelObject = false;
            if (group) ar.Discard(group);
            if (!SkipToArchiveMarker(ar, kMarkerGroupEntry, kMarkerLength)) throw;
            ar.AddWarning(fmt::format("a part group that could not be read ({}) is left out up to offset {}", e.what(),
                                      ar.Position()));
        }
    }
}

void CCircuit::LoadPositionalGroups(CArchive& ar) {
    const uint16_t v = Ctx().fileVersion;
    for (;;) {
        size_t start = ar.Position();
        try {
            CPart* group = ReadPartObject(ar);
            if (!group) break;
            CPart::AppendChild(group);
        } catch (const CArchiveException& e) {
            // These two versions go on with the next object; the others,
            // and a read that made no progress, fail.
            if ((v != 400 && v != 401) || ar.Position() == start || ar.BytesLeft() == 0) throw;
            ar.AddWarning(fmt::format("a part group that could not be read ({}) is left out", e.what()));
        }
    }
}

void CCircuit::LoadFields(CArchive& ar) {
    const uint16_t v = Ctx().fileVersion;

    // Fields 1 to 8: a design goes on with what could be read.
    uint16_t recordingRead = 0, buzzerRead = 0;
    uint32_t flags = flags_;
    CPart* reference = nullptr;
    try {
        gridSize = Word(ar);
        nextFreeNode_ = Word(ar);
        reference = ReadPartReferenceOfClass(ar, "CComponent");
        probeSlotsUsed_ = Word(ar);
        recordingRead = Word(ar);
        Word(ar);  // the idle-step request
        buzzerRead = Word(ar);
        ar >> flags;
    } catch (const CArchiveException& e) {
        ar.AddWarning(fmt::format("the design's first settings could not all be read ({})", e.what()));
    }

    // Edit suspension is a state of the editing session (a lifted
    // selection), never of the file: a design read with it set would not
    // run and would frame every part.
    flags &= ~(kClearedOnLoad | kEditSuspends);
    int family = kLogic74ACT;
    double supply = 5.0;
    if (flags & kOldestLayout) {
        designFormatVersion_ = kThisFileVersion;
        title_.clear();
        flags ^= kOldestLayoutToggle;
        CreateMissingGroups();
    } else {
        if (v == 2) designFormatVersion_ = Word(ar);
        family = static_cast<int16_t>(Word(ar));
        ar >> supply;
        title_ = ar.ReadString();
        if (v >= 3) {
            angleUnit = static_cast<int16_t>(Word(ar));
            angularSpeedUnit = static_cast<int16_t>(Word(ar));
            soundSampleRate = Long(ar);
            ar >> minimumSampleRate;
            minimumSampleRateExponent = Long(ar);
            Word(ar);  // slow motion, stored twice; the second counts
            ar >> sampleRate;
            slowMotion_ = Word(ar);
            paused_ = Word(ar);
            soundSampleLength = Long(ar);
            autoPlayLength = Long(ar);
        } else {
            minimumSampleRate = 7.0;
            sampleRate = 7.0;
            angleUnit = 0;
            angularSpeedUnit = 0;
            soundSampleRate = 11025;
            minimumSampleRateExponent = 0;
            slowMotion_ = 0;
            flags ^= kMuteSound;
        }
    }

    flags &= ~kClipboardDrawing;
    if (v < 4) flags &= ~kClearedBefore4;
    flags_ = flags;
    referencePart = reference;
    recording = recordingRead;
    buzzerOn = buzzerRead;
    idleStepRequest = 1;
    // Node 0 is the reference node; numbering starts at 1.
    if (nextFreeNode_ == 0) nextFreeNode_ = 1;
    SetLogicFamily(family, supply, !singleList);

    if (v >= 4) {
        CRect extent = ReadRectInt16(ar);
        if (v < 0x2080) {
            if (extent.Width() < 1600) extent.right = extent.left + 1600;
            if (extent.Height() < 1400) extent.bottom = extent.top + 1400;
        }
        sizeManager_->SetExtent(extent);
    }
    if (v >= 400) {
        ar >> flags2_;
        questionSet_->Serialize(ar);
        defaultFont_.Serialize(ar);
    }
    if (v < 401) {
        for (int i = 0; i < 4; ++i) Word(ar);  // slot flags: read and discarded
        probeSlots_.fill(0);
        if (v > 2) {
            auto scope = std::make_unique<CScopeSettings>();
            scope->Serialize(ar);
            GetScopeFields().CopySettingsFrom(*scope);
        }
        return;
    }

    chipSettingFirst = Long(ar);
    if (IsFileVersionAtLeast(v, 0x10B2, 0x2081)) chipSetting = Word(ar);
    if (IsFileVersionAtLeast(v, 0x10B3, 0x20B1)) {
        programmingLanguage_ = Word(ar);
        ar >> chipSettingDouble;
        chipType18 = ar.ReadString();
        chipType28 = ar.ReadString();
        programmerPort = Long(ar);
        programmer = ar.ReadString();
    }
    if (IsFileVersionAtLeast(v, 0x1FFF, 0x20B4)) changeMask = Long(ar);
    if (IsFileVersionAtLeast(v, 0x1FFF, 0x20B8)) chipPackage = ar.ReadString();
    ReadSizeInt16(ar);  // the page size: the extent holds it
    uint32_t extension = 0;
    ar >> extension;
    if (IsFileVersionAtLeast(v, 0x10B3, 0x20B3)) {
        if (extension < sizeof(double))
            throw CArchiveException(CArchiveException::badIndex,
                                    fmt::format("the design's extension block is {} bytes long", extension));
        ar.CheckCount(extension, 1);
        ar >> gravity;
        SkipBytes(ar, extension - sizeof(double));
    }
    LoadScopeAfterExtension(ar);
}

void CCircuit::LoadScopeAfterExtension(CArchive& ar) {
    probeSlots_.fill(0);
    // Some writers put a DWORD 1 between the extension block and the slot
    // flags, this one does not. Only when the next four bytes could be that
    // DWORD is there a choice: the reading that ends with the data (a
    // design is the last object of its archive) and whose scope settings a
    // writer could have made wins, the form without the DWORD on a tie.
    uint8_t head[4] = {};
    size_t left = ar.BytesLeft();
    if (left < 4) {
        for (int i = 0; i < 4; ++i) Word(ar);  // raises the end of the file
        return;
    }
    std::vector<uint8_t> rest(left);
    ar.ReadExact(rest.data(), rest.size());
    std::copy(rest.begin(), rest.begin() + 4, head);
    const bool markerPossible = head[0] == 1 && head[1] == 0 && head[2] == 0 && head[3] == 0;

    TailReading plain = ReadTail(rest, 0);
    TailReading marked;
    if (markerPossible) marked = ReadTail(rest, 4);
    auto score = [&](const TailReading& r) {
        if (!r.ok) return -1;
        return (r.end == rest.size() ? 2 : 0) + (r.plausible ? 1 : 0);
    };
    const TailReading* chosen = score(marked) > score(plain) ? &marked : &plain;
    if (!chosen->ok) throw CArchiveException(CArchiveException::endOfFile, plain.failure);
    if (chosen->end != rest.size())
        ar.AddWarning(fmt::format("{} bytes after the scope settings are left out", rest.size() - chosen->end));
    GetScopeFields().CopySettingsFrom(*chosen->scope);
}

void CCircuit::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        SerializeVersionHeaderStore(ar);
        StoreGroups(ar);
        CPart::SerializeBase(ar);
        CPart::SerializeLinks(ar);
        StoreFields(ar);
        designFormatVersion_ = kThisFileVersion;
        return;
    }

    LoadNesting nesting;
    if (Ctx().wholeDesignTransfer) Ui().ClearWarnings();
    DeleteGroups();
    if (!SerializeVersionHeaderLoad(ar))
        throw CLaterVersionException();
    const bool named = HasProductNibble(Ctx().fileVersion);
    if (named) {
        LoadNamedGroups(ar);
    } else {
        LoadPositionalGroups(ar);
        BindGroupsByPosition(&ar);
    }
    CPart::SerializeBase(ar);
    // The link section holds a record for every part of every stored
    // group, so groups of other names go only after it has been read.
    CPart::SerializeLinks(ar);
    if (named) BindGroupsByName(&ar);
    CreateMissingGroups();
    FillGroupNames();
    LoadFields(ar);
    // Before anything walks the lists.
    CheckPartListsAfterLoad(*this, ar);

    // The reference part must be a part of the design's COMPONENTS that
    // stays (a placeholder goes below).
    if (referencePart) {
        bool valid = false;
        for (CPart* p = components_->firstChild; p && !valid; p = p->next) valid = p == referencePart;
        if (!valid || (referencePart->options & kPartPlaceholder)) {
            ar.AddWarning("the design's reference part is not one of its components");
            referencePart = nullptr;
        }
    }
    // Placeholders go once the whole design, links included, has been read.
    DeleteTransientParts(false);
    RemarkProbeColours();
    designFormatVersion_ = kThisFileVersion;
}

void CCircuit::ShowIndicatorsAfterOpen() {
    CPart* components = GetGroup(kGroupComponents);
    for (CPart* p = components ? components->firstChild : nullptr; p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c) continue;
        for (int i = 0; i < c->GetTerminalCount(); ++i) {
            CTerminal* t = c->GetTerminal(i);
            if (t && t->markerCode == kMarkerNone && !t->ownerDestroyed && t->GetDisplayPartner() == t)
                t->markerCode = kMarkerPlain;
        }
    }
}

void CCircuit::AfterLoad(CCircuit*, int pass) {
    const uint16_t v = Ctx().fileVersion;
    if (pass == 0) {
        if (v < 3 && wires_)
            for (CPart* w = wires_->firstChild; w; w = w->next) w->DeleteChildren();
        RecountComponents();
    }
    CPart::AfterLoad(this, pass);
    if (v > 2 && openScope_) {
        openScope_->AfterLoad(this, pass);
        int length = SampleCountOf(openScope_->GetSampleCount().GetValue());
        soundSampleLength = length;
        if (length < autoPlayLength) autoPlayLength = length;
    }
    // A design saved with two nets on one number (or a net on two) would
    // run them as one: every net is numbered again from its wiring.
    if (pass == 0 && mainDesign && !singleList && !linkedCircuit) RenumberNetsIfInconsistent(*this);
}
