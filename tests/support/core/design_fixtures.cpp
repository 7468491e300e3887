#include "support/core/design_fixtures.h"

#include <map>
#include <string_view>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "instruments/scope_toolbar.h"
#include "support/core/design_bytes.h"
#include "support/core/scope_fixtures.h"
#include "support/core/step_designs.h"
#include "support/core/test_parts.h"
#include "text/question_range.h"
#include "platform/char_format.h"

namespace {

constexpr char kTopMarker[] = "~$+]OB@#";
constexpr char kNestedMarker[] = "@:!_BM{^";
constexpr char kGroupMarker[] = "+_@TR#^)";

// One part of a fixture's tree.
struct FixturePart {
    const char* cls = "CPart";
    uint16_t schema = 2;
    CRect bounds;
    std::vector<FixturePart> children;
    uint16_t index = 0;  // object index, set while writing
};

// Writes objects the way the framework's archive does, keeping the shared
// index counter so that back references can be written.
class FixtureWriter {
public:
    explicit FixtureWriter(uint16_t version) : v_(version) {}
    DesignBytes b;

    // The tag of a new object of the class; answers the object's index.
    uint16_t Tag(const char* cls, uint16_t schema) {
        auto it = classes_.find(cls);
        if (it != classes_.end()) {
            b.OldClass(it->second);
        } else {
            b.NewClass(cls, schema);
            classes_[cls] = next_++;
        }
        return next_++;
    }

    void Base(const CRect& r) {
        b.Rect16(r);
        if (v_ > 2) b.U16(0);   // selection
        if (v_ > 3) b.U16(0);   // orientation
        if (v_ >= 400) b.U16(0);  // options
    }

    bool Product() const { return HasProductNibble(v_); }
    int NestedMode() const { return Product() && FileVersionNumber(v_) >= 130 ? 2 : 0; }

    void Part(FixturePart& p, bool topLevel) {
        p.index = Tag(p.cls, p.schema);
        const int mode = topLevel ? 1 : NestedMode();
        for (FixturePart& c : p.children) {
            Part(c, false);
            if (mode == 1) b.Marker(kTopMarker);
            if (mode == 2) b.Marker(kNestedMarker);
        }
        b.Null();
        Base(p.bounds);
        if (!topLevel && v_ > 2 && Product()) b.BlockCopy(false);
        // Fields of its own class that no reader here knows.
        if (std::string_view(p.cls) == "CNoSuchPart") b.Raw("\x05\x06unknown fields");
    }

    // The link record of a part with no links and no control block.
    void NoLinks() { b.U32(0).Null(); }

    void Links(const FixturePart& p, const std::map<uint16_t, std::vector<uint16_t>>& links,
               const std::map<uint16_t, uint16_t>& targets) {
        for (const FixturePart& c : p.children) Links(c, links, targets);
        auto it = links.find(p.index);
        if (it == links.end()) {
            b.U32(0);
        } else {
            b.U32(static_cast<uint32_t>(it->second.size()));
            for (uint16_t ref : it->second) b.Ref(ref);
        }
        b.Null();
        if (auto t = targets.find(p.index); t != targets.end()) b.Ref(t->second);
    }

private:
    uint16_t v_;
    std::map<std::string, uint16_t> classes_;
    uint16_t next_ = 1;
};

}  // namespace

std::vector<uint8_t> BuildDesignFileBytes(const DesignFixture& f) {
    using F = DesignFixture;
    const uint16_t v = f.version;
    FixtureWriter w(v);
    DesignBytes& b = w.b;
    const bool product = HasProductNibble(v);
    const bool current = IsFileVersionAtLeast(v, 0x1FFF, 0x20BE);

    w.Tag("CCircuit", 2);

    // Version record (read while the word is 2), or, without one, some
    // other first object, which the reader drops.
    if (v == 2) {
        w.Tag("CPart", 2);
        b.Null().Rect16(CRect(1, 2, 3, 4));
    } else {
        w.Tag("CSerializeHack", 3);
        b.Null().Rect16(CRect()).U16(v);
    }
    if (product) {
        for (int i = 0; i < 16; ++i) b.U16(i == 1 ? 0x10B2 : i == 2 ? f.productEntry : 0);
    }

    // The groups.
    FixturePart others;
    others.children.push_back({"CPart", 2, F::kOthersPartRect, {}, 0});
    if (current && f.links) others.children.push_back({"CDummyPart", 2, CRect(120, 120, 132, 129), {}, 0});
    FixturePart components;
    FixturePart beam{"CSpecial", 3, F::kComponentRect, {}, 0};
    beam.children.push_back({"CPart", 2, F::kNestedRect, {}, 0});
    components.children.push_back(beam);
    FixturePart wires;
    wires.children.push_back({"CPart", 2, F::kWirePartRect, {}, 0});
    wires.children[0].children.push_back({"CPart", 2, F::kWireChildRect, {}, 0});
    if (f.unknownChild) {
        // A part of a class this program does not have, in the middle of
        // OTHERS; the reader leaves a placeholder up to its marker.
        others.children.insert(others.children.begin() + 1, {"CNoSuchPart", 4, CRect(150, 150, 170, 170), {}, 0});
    }
    FixturePart probes;
    FixturePart flow;

    // Older files without a version record hold no OTHERS group.
    const bool withOthers = v != 2;
    if (product) {
        auto entry = [&](const char* name, FixturePart& g) {
            b.Str(name);
            w.Part(g, true);
            b.Marker(kGroupMarker);
        };
        entry("OTHERS", others);
        entry("COMPONENTS", components);
        if (f.damagedGroup) {
            // A group of a class this program does not have: its class and
            // object take their indices, then come bytes no reader knows.
            b.Str("BROKEN");
            w.Tag("CNoSuchGroup", 1);
            b.Raw("\x01\x02\x03garbage~$+]OB@");
            b.Marker(kGroupMarker);
        }
        entry("WIRES", wires);
        entry("PROBES", probes);
        if (current) entry("FLOWOBJECTS", flow);
        b.Str("NULLTREE").Null();
    } else {
        if (withOthers) w.Part(others, false);
        w.Part(components, false);
        w.Part(wires, false);
        w.Part(probes, false);
        b.Null();
    }

    // The design's own base fields and links.
    w.Base(CRect());
    if (current) {
        std::map<uint16_t, std::vector<uint16_t>> links;
        std::map<uint16_t, uint16_t> targets;
        if (f.links) {
            // The plain part in OTHERS and the one in WIRES are linked; the
            // click area stands for the diverging beam.
            links[others.children[0].index] = {wires.children[0].index};
            links[wires.children[0].index] = {others.children[0].index};
            for (const FixturePart& p : others.children)
                if (std::string_view(p.cls) == "CDummyPart") targets[p.index] = components.children[0].index;
        }
        for (FixturePart* g : {&others, &components, &wires, &probes, &flow}) w.Links(*g, links, targets);
        w.NoLinks();  // the design's own
    }

    // Fields 1 to 8.
    b.U16(F::kGrid).U16(F::kNextNode).Null().U16(F::kProbeCount).U16(1).U16(1).U16(1);
    b.U32(F::kStoredFlags | (f.oldestLayout ? 0x800u : 0u));
    if (!f.oldestLayout) {
        if (v == 2) b.U16(2);  // design format version
        b.U16(F::kFamily).F64(F::kSupply).Str(F::kTitle);
        if (v >= 3) {
            b.U16(1).U16(1).I32(F::kSoundRate).F64(F::kMinimumSampleRate).I32(1).U16(0).F64(F::kSampleRate).U16(1).U16(1);
            b.I32(F::kSoundLength).I32(F::kAutoPlayLength);
        }
    }
    if (v >= 4) b.Rect16(F::kExtent);
    if (v >= 400) {
        b.U32(F::kFlags2);
        b.I32(3).Str("answers.wzn").U16(1);
        CharFormat font = MakeDefaultTextCharFormat();
        font.height = F::kFontHeight;
        auto fontBytes = font.ToBytes();
        b.Append(std::vector<uint8_t>(fontBytes.begin(), fontBytes.end()));
    }
    if (v >= 401) {
        b.I32(F::kChipFirst);
        if (IsFileVersionAtLeast(v, 0x10B2, 0x2081)) b.U16(F::kChipSetting);
        if (IsFileVersionAtLeast(v, 0x10B3, 0x20B1)) {
            b.U16(F::kLanguage).F64(F::kChipDouble).Str(F::kChip18).Str(F::kChip28).I32(F::kPort).Str(F::kProgrammer);
        }
        if (IsFileVersionAtLeast(v, 0x1FFF, 0x20B4)) b.I32(F::kChangeMask);
        if (IsFileVersionAtLeast(v, 0x1FFF, 0x20B8)) b.Str(F::kPackage);
        b.Size16(F::kExtent.Width(), F::kExtent.Height());
        b.U32(f.extensionLength);
        if (IsFileVersionAtLeast(v, 0x10B3, 0x20B3)) {
            b.F64(F::kGravity);
            // Longer blocks than a few bytes are cut short: they stand for
            // a length past the end of the file.
            if (f.extensionLength <= 64)
                for (uint32_t i = 8; i < f.extensionLength; ++i) b.U8(0xEE);
        }
        if (f.storeMarker) b.U32(1);
    }
    b.U16(1).U16(0).U16(1).U16(0);  // slot flags
    if (v > 2) b.Append(ScopeSettingsBytes(v));
    return b.bytes;
}

std::vector<NamedDesignFile> DesignFileSeeds() {
    std::vector<NamedDesignFile> seeds;
    auto add = [&](std::string name, DesignFixture f) { seeds.push_back({std::move(name), BuildDesignFileBytes(f)}); };
    DesignFixture f;
    f.version = 2;
    add("no-version-record", f);
    f.oldestLayout = true;
    add("oldest-layout", f);
    f = DesignFixture{};
    for (uint16_t v : {uint16_t{3}, uint16_t{4}, uint16_t{400}, uint16_t{401}}) {
        f.version = v;
        add("version-" + std::to_string(v), f);
    }
    f.version = 0x10B5;
    add("sibling-edition", f);
    f.version = 0x20B3;
    add("this-edition-before-20B4", f);
    f.version = 0x20C1;
    add("current", f);
    f.storeMarker = true;
    add("current-with-store-marker", f);
    f.storeMarker = false;
    f.damagedGroup = true;
    add("damaged-group", f);
    f.damagedGroup = false;
    f.unknownChild = true;
    add("unknown-part", f);
    f.unknownChild = false;
    f.extensionLength = 16;
    add("longer-extension", f);
    f = DesignFixture{};
    f.version = 0x3005;
    add("later-version-record", f);
    f = DesignFixture{};
    f.productEntry = 0x20C2;
    add("later-product-entry", f);
    auto sample = BuildSampleDesign();
    seeds.push_back({"built-in-code", SaveDesignToBytes(*sample)});
    // Larger designs, so that mutations reach deep part lists, long link
    // sections and many nets.
    seeds.push_back({"resistor-grid-8x8", SaveDesignToBytes(*MakeResistorGrid(8, 8))});
    seeds.push_back({"rc-ladder-40", SaveDesignToBytes(*MakeRcLadder(40))});
    return seeds;
}

std::unique_ptr<CCircuit> BuildSampleDesign() {
    RegisterTestPartClasses();
    ScopedTestPartHooks hooks;
    auto c = std::make_unique<CCircuit>();
    c->InitDefaults();
    c->SetTitle("Sample design");
    c->gridSize = 12;
    c->SetLogicFamily(kLogic4000B, 12.0, false);
    c->sampleRate = 100.0;
    c->soundSampleRate = 44100;
    c->autoPlayLength = 700;
    c->gravity = 9.81;
    c->chipPackage = "28 pin PIC";
    c->SetProgramLanguage("Assembly");
    c->SetExtent(CRect(0, 0, 1200, 900));
    c->SetStoredFlags(c->GetStoredFlags() | kIndestructible);
    c->GetQuestionRange().SetAnswerFile("answers.wzn");
    // Every loaded design asks for an idle step; so does this one, so that
    // it saves the same bytes before and after a load.
    c->idleStepRequest = 1;

    // Components in the order of their element kinds, one with a child and
    // a mass among them.
    CTestPart* resistor = NewTestComponent(0, 1, CRect(100, 100, 124, 108));
    resistor->AppendChild(new CPart);
    resistor->firstChild->bounds = CRect(100, 100, 104, 108);
    c->AddChild(resistor);
    c->AddChild(NewTestComponent(1, 1, CRect(140, 100, 164, 124)));
    CTestPart* mass = NewTestPart(TestPartKind::MechComp, CRect(200, 100, 240, 140));
    mass->elementKind = 6;
    c->AddChild(mass);
    resistor->node = c->AllocateNode();
    c->referencePart = resistor;

    CTestPart* wire = NewTestPart(TestPartKind::Wire, CRect(124, 103, 140, 105));
    wire->node = resistor->node;
    c->AddChild(wire);
    CTestPart* probe = NewTestPart(TestPartKind::Probe, CRect(120, 90, 135, 105));
    probe->colour = c->AllocateProbeColour();
    c->AddChild(probe);
    c->AddChild(NewTestPart(TestPartKind::FlowObject, CRect(400, 400, 440, 420)));

    // Parts of the base classes in OTHERS.
    auto* beam = new CSpecial;
    beam->Offset(CSize(300, 20));
    beam->orientation = 2;
    c->AddChild(beam);
    auto* holder = new CPart;
    holder->bounds = CRect(500, 500, 600, 560);
    holder->options = kPartMayMoveWhenLocked;
    auto* inner = new CPart;
    inner->bounds = CRect(510, 510, 530, 530);
    inner->AppendChild(new CPart);
    inner->firstChild->bounds = CRect(512, 512, 514, 514);
    holder->AppendChild(inner);
    c->AddChild(holder);
    c->AddChild(new CDummyPart(CRect(96, 109, 108, 118), resistor));
    auto* aware = new CPartCircuit;
    aware->bounds = CRect(700, 10, 720, 30);
    c->AddChild(aware);
    beam->AddLink(holder);
    holder->AddLink(beam);

    CScopeToolbar& scope = c->GetScopeSettings();
    scope.Trace(1).enabled = 1;
    scope.Trace(1).style = ScopeStyleName(2);
    scope.SetReRecord(0);
    return c;
}
