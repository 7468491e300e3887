/*
 * Supplies the design with its voltages and carries them along rails, each part writing its share
 * of the circuit matrix in Stamp. Batteries stamp a source between two terminals, the voltage
 * rails a source between one terminal and ground, the zero-volt rail and the earth a short to
 * ground, and the through rail a short between its own two ends. Where a part has a settable
 * voltage, a child label holds it, and stamping, export and the adapting of retired classes look
 * that label up. Terminals are made before labels and sliders. Results come back to the through
 * rail by ReadTerminalResults, which keeps its two end indicators alike.
 */
#include "components/electronic/sources.h"

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "core/circuit.h"
#include "core/circuit_size_manager.h"
#include "core/context.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "graphics/primitives.h"
#include "graphics/visual/visual.h"
#include "platform/string_table.h"
#include "text/value_label.h"

IMPLEMENT_SERIAL(CBattery, CComponent, 2)
IMPLEMENT_SERIAL(CBattery9V, CBattery, 2)
IMPLEMENT_SERIAL(CVoltRail, CComponent, 2)
IMPLEMENT_SERIAL(CVSlide, CVoltRail, 2)
IMPLEMENT_SERIAL(CVZero, CVoltRail, 2)
IMPLEMENT_SERIAL(CEarth, CVZero, 2)
IMPLEMENT_SERIAL(CRailThru, CComponent, 2)
IMPLEMENT_SERIAL(CCtrlBlockRail, CRailThru, 1)

namespace {

constexpr uint16_t kKindVoltage = 5;
constexpr uint16_t kKindSignedVoltage = 2;  // negative values allowed
// Slider rails from files of this version or older get their label's range kind set again after
// loading.
constexpr uint16_t kOldRangeVersion = 3;
// The rail connector's height.
constexpr int kRailHeight = 8;
// The text style of the zero-volt rail's caption: a locked string.
constexpr uint16_t kCaptionFormat = 12;

// The even codes leave a part's width and height as drawn; the odd ones are quarter turns, which
// swap them.
bool IsUprightCode(int o) { return o == 0 || o == 2 || o == 4 || o == 6; }

// The area is unlinked from the terminal before it is deleted, so the child chain never holds a
// dead pointer. A null terminal or one without an area is left alone.
void RemoveClickArea(CTerminal* t) {
    if (!t) return;
    if (CDummyPart* area = t->GetClickArea()) {
        t->RemoveChild(area);
        delete area;
    }
}

void MoveClickArea(CTerminal* t, CSize by) {
    if (t)
        if (CDummyPart* area = t->GetClickArea()) area->Offset(by);
}

// Searches for a terminal rather than taking firstChild, since labels and other children share the
// same chain.
CTerminal* FirstChildTerminal(CPart& p) {
    for (CPart* c = p.firstChild; c; c = c->next)
        if (auto* t = dynamic_cast<CTerminal*>(c)) return t;
    return nullptr;
}

}  // namespace

// --- CBattery ---

CBattery::CBattery() {
    ApplyClassTraits(*this, {"CBattery", 0xC3, false, kRatingsBattery});
    // The orientation mask applies to the pictorial form alone, so it is skipped when the visual
    // has none.
    if (CVisual* v = GetVisual())
        if (CVisual* p = v->GetPictorial()) p->SetOrientationMask(0x5);
}

void CBattery::CreateDefaultChildren() {
    // The starting value depends on the view: 1.5 V when pictorial, 9 V otherwise. Both labels use
    // the unsigned voltage kind, unlike the rails.
    CreateTerminals(0);
    if (IsPictorial()) AddValueLabel(*this, {1.5, 1.0, ' ', "V", kPlaceLeft, kKindVoltage});
    else AddValueLabel(*this, {9.0, 1.0, ' ', "V", kPlaceLeft, kKindVoltage});
}

// Maps each retired class to an orientation code: CBatteryR to 1, CBatteryL to 7, CBatteryD to 6
// and anything else to 0.
void CBattery::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    const bool right = IsRetiredClass(retired, "CBatteryR");
    const bool left = IsRetiredClass(retired, "CBatteryL");
    if (right || left) {
        // The old sideways batteries were 2 units shorter at each end.
        bounds.top -= 2;
        // With the line above this adds 4 units of height: a top of 10 and a bottom of 30 become 8
        // and 32.
        bounds.bottom += 2;
        // The first child moves up with the top edge; the other children keep their places.
        if (firstChild) firstChild->Offset(CSize(0, -2));
        AdoptCurrentLayout(*this, right ? 1 : 7, CRect(-12, 0, 12, 24));
    } else if (IsRetiredClass(retired, "CBatteryD")) {
        // Upside down: the code alone; the terminals keep their order.
        orientation = 6;
        terminalRelBounds = CRect(-12, 0, 12, 24);
    } else {
        AdoptCurrentLayout(*this, 0, CRect(-12, 0, 12, 24));
    }
}

int CBattery::ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre,
                            int ignored2, int ignored3) {
    // Kept because the base class decides whether the turn happens; comparing afterwards tells a
    // real turn from a refused one.
    const int before = orientation;
    const int answer =
        CComponent::ApplyRotation(newOrientation, oldOrientation, result, ignored, centre, ignored2, ignored3);
    // Moves the first child down one unit when it is not a terminal, and only after a change that
    // ends in a quarter turn. Repeating the same orientation must not shift it again.
    if (orientation != before && IsQuarterTurned() && firstChild && !firstChild->IsTerminal())
        firstChild->Offset(CSize(0, 1));
    return answer;
}

void CBattery::StampSource(CMatrix& m, CTerminal* positive, CTerminal* negative) {
    const double v = LabelValue(ValueLabelOf(*this));
    // The design flag picks the model: a branch with a coefficient of 1.0 and the voltage negated,
    // or an ideal source that holds the voltage at any current.
    if (DesignFlags(circuit) & kBatteryResistance) m.AddBranch(1.0, -v, positive, negative, positive, negative);
    else m.AddIdealSource(v, positive, negative);
    // A battery joined to nothing else still has a defined potential.
    m.AddConductance(kLeakConductance, negative, GroundTerminal());
}

// Terminal 0 is the positive pole here. With fewer than two terminals nothing is stamped, not even
// the leak to ground.
void CBattery::Stamp(CMatrix& m) {
    if (GetTerminalCount() >= 2) StampSource(m, GetTerminal(0), GetTerminal(1));
}

int CBattery::GetElementKind() { return 4; }

std::string& CBattery::GetTypeName(std::string& out) { return out = "Battery"; }

std::string& CBattery::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "battery", true); }

void CBattery::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "voltage", ValueLabelOf(*this), 0); });
}

// --- CBattery9V ---

CBattery9V::CBattery9V() {
    // The base constructor has already set up CBattery's visual, so these calls must follow it to
    // replace the picture and its variants.
    SetVisual(ElectronicPictures("CBattery9V"));
    SetImageVariants(0x1);
    SetPictorial();
}

void CBattery9V::CreateDefaultChildren() {
    CreateTerminals(0);
    auto* label = new CDummyValue(9.0, 1.0, ' ', "V", kKindVoltage);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CBattery9V::Stamp(CMatrix& m) {
    // The poles are the other way round from CBattery: terminal 1 is positive and terminal 0
    // negative.
    if (GetTerminalCount() >= 2) StampSource(m, GetTerminal(1), GetTerminal(0));
}

// Follows the reversed pole order used in Stamp, so the first terminal is answered as the second.
CTerminal* CBattery9V::GetSecondTerminal() { return GetFirstTerminal(); }

std::string& CBattery9V::GetXmlClassName(std::string& out) { return out = XmlClassNameFor(*this, "battery-9v", true); }

// --- CVoltRail ---

CVoltRail::CVoltRail() { ApplyClassTraits(*this, {"CVoltRail", 0xF, false, kRatingsVoltRail}); }

void CVoltRail::CreateDefaultChildren() {
    CreateTerminals(0);
    // Pictorial or not, a rail shows its voltage.
    auto* label = new CValue(9.0, 1.0, ' ', "V", kPlaceLeft, bounds, kKindSignedVoltage);
    AddChild(label);
    label->SetCircuit(circuit);
}

void CVoltRail::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    CValue* label = ValueLabelOf(*this);
    if (!label) return;
    if (IsRetiredClass(retired, "CVNeg")) {
        // A negative rail becomes a voltage rail of negative value.
        double mantissa = 0.0;
        // GetMantissa fills in the number and returns its prefix. Both are needed to write the
        // value back with only its sign changed, so 5 becomes -5 under the same prefix.
        const int prefix = label->number.GetMantissa(mantissa);
        label->SetDisplayFactor(1.0, 0);
        label->SetMantissa(-mantissa, prefix);
    }
    // Done for every retired class, not just CVNeg, so that adapted rails accept negative voltages
    // like new ones.
    label->number.SetRangeKind(kKindSignedVoltage);
}

void CVoltRail::Stamp(CMatrix& m) {
    if (CTerminal* t = GetFirstTerminal()) m.AddIdealSource(LabelValue(ValueLabelOf(*this)), t, GroundTerminal());
}

int CVoltRail::GetElementKind() { return 5; }

std::string& CVoltRail::GetXmlClassName(std::string& out) { return out = "voltrail"; }

void CVoltRail::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] { WriteValueProperty(xml, "voltage", ValueLabelOf(*this), 0); });
}

// --- CVSlide ---

CVSlide::CVSlide() { panelId = 1; }

void CVSlide::CreateDefaultChildren() {
    CreateTerminals(0);
    // 10 V at the top of the slider, 5 V in its middle.
    CRect against = bounds;
    // Shifts a copy of the bounds, so the label starts further left while the rail itself stays
    // put.
    against.OffsetRect(-21, 0);
    auto* label = new CValue(10.0, 0.5, ' ', "V", kPlaceLeft, against, kKindSignedVoltage);
    AddChild(label);
    label->SetCircuit(circuit);
    auto* slider = new CSlider(3, this, this, nullptr, 0);
    AddChild(slider);
    // Comes last because the label is positioned relative to the slider, which must exist by then.
    label->PlaceBeside(3, slider, nullptr, nullptr);
}

void CVSlide::Serialize(CArchive& ar) {
    CVoltRail::Serialize(ar);
    if (ar.IsLoading() && Ctx().fileVersion <= kOldRangeVersion)
        if (CValue* label = ValueLabelOf(*this)) label->number.SetRangeKind(kKindSignedVoltage);
}

void CVSlide::AfterLoad(CCircuit* design, int pass) {
    CVoltRail::AfterLoad(design, pass);
    // A slider that already has an owner keeps it. The pass number is not checked, and this test
    // makes later passes harmless.
    if (CToggle* slider = SliderHandleOf(*this); slider && !slider->GetOwner()) slider->SetOwner(this);
}

// The slider's position is kept in the label, not in the rail. Stamp picks it up from there at the
// next stamping.
void CVSlide::SetControlState(CPart* handle, int state) {
    if (CValue* label = ValueLabelOf(*this)) label->SetControlState(handle, state);
}

bool CVSlide::RotatesAboutCentre() { return true; }

CPart* CVSlide::CreateBlockCopy() { return CopyHandleForPanel(SliderHandleOf(*this)); }

void CVSlide::Stamp(CMatrix& m) {
    if (CTerminal* t = GetFirstTerminal())
        m.AddIdealSource(EffectiveLabelValue(ValueLabelOf(*this)), t, GroundTerminal());
}

std::string& CVSlide::GetXmlClassName(std::string& out) { return out = "vslide"; }

void CVSlide::ExportXml(CXmlExporter& xml) {
    ExportComponentElement(*this, xml, [&] {
        CValue* label = ValueLabelOf(*this);
        // The last argument selects which number of the label is written: 1 the voltage in effect,
        // 0 the maximum, 2 the fraction. A new slider rail gives 5, 10 and 0.5.
        WriteValueProperty(xml, "voltage", label, 1);
        WriteValueProperty(xml, "voltage-max", label, 0);
        WriteValueProperty(xml, "voltage-frac", label, 2);
    });
}

// --- CVZero ---

CVZero::CVZero() {
    // A fresh rating set: this rail's own text.
    maxP = maxI = maxV = maxRV = kUnrated;
    // The CVoltRail constructor has already loaded its own ratings, which is why the limits are
    // cleared before this call.
    LoadRatings(kRatingsZeroRail);
}

void CVZero::CreateDefaultChildren() {
    CreateTerminals(0);
    // The caption is plain text rather than a value label, so there is no voltage to edit, and
    // Stamp does not look for one.
    auto* caption = new CText("0V", kPlaceLeft, bounds);
    caption->rtf.SetFormat(kCaptionFormat);
    AddChild(caption);
    caption->SetCircuit(circuit);
}

void CVZero::Stamp(CMatrix& m) {
    if (CTerminal* t = GetFirstTerminal()) m.AddShort(t, GroundTerminal());
}

int CVZero::GetElementKind() { return 10; }

std::string& CVZero::GetXmlClassName(std::string& out) { return out = "vzero"; }

// Overrides the voltage rail's export, which would write a voltage property from a label this rail
// does not have.
void CVZero::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CEarth ---

CEarth::CEarth() {
    SetVisual(ElectronicPictures("CEarth"));
    SetImageVariants(0xF);
}

void CEarth::CreateDefaultChildren() { CreateTerminals(0); }

int CEarth::GetElementKind() { return 9; }

std::string& CEarth::GetXmlClassName(std::string& out) { return out = "earth"; }

void CEarth::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CRailThru ---

CRailThru::CRailThru() { ApplyClassTraits(*this, {"CRailThru", 0x3, false, kRatingsRailThru}); }

// Builds a rail 20 units wide and 8 high. The flag only changes the order of creation: set, the
// side 1 terminal at x -4 comes first; clear, the side 3 terminal at x 12 does. The first one made
// keeps its click area, moved 2 to the left, and the second loses its own.
void CRailThru::MakeTerminals(bool rightFirst) {
    bounds = CRect(-6, -4, 14, 4);
    // The two terminals cross each other over the rail, each pointing out
    // of one end.
    CTerminal* first = rightFirst ? AddTerminal(1, -4, 0, 0, 0) : AddTerminal(3, 12, 0, 0, 0);
    MoveClickArea(first, CSize(-2, 0));
    CTerminal* second = rightFirst ? AddTerminal(3, 12, 0, 0, 0) : AddTerminal(1, -4, 0, 0, 0);
    RemoveClickArea(second);
    BuildTerminalArray(FirstChildTerminal(*this));
}

void CRailThru::CreateDefaultChildren() { MakeTerminals(true); }

void CRailThru::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    // The rail is 8 units high whatever an older layout made it.
    if (IsUprightCode(orientation) && bounds.bottom - bounds.top > kRailHeight) bounds.top = bounds.bottom - kRailHeight;
}

void CRailThru::ExportXml(CXmlExporter&) {
    // The links run through the rail; it has no element of its own.
}

// A retired rail end had one terminal; this resizes the rail to 20 by 8 and adds a terminal at the
// other end. Without an old terminal, only the flag that AfterLoad reads is set.
void CRailThru::AdaptFromLegacyClass(const CRuntimeClass* retired) {
    adaptedFromLegacy_ = true;
    CTerminal* old = GetFirstTerminal();
    if (!old) return;
    const CRect was = bounds;
    const bool leftEnd = IsRetiredClass(retired, "CRailEndL");
    CTerminal* added = nullptr;
    if (leftEnd) {
        bounds = CRect(was.left, was.top, was.left + 20, was.top + kRailHeight);
        // The shift comes before the new terminal is placed, since its position is taken from the
        // moved bounds. An old left of 100 gives 106 to 126, with the terminal at x 124.
        bounds.OffsetRect(6, 0);
        MoveClickArea(old, CSize(-2, 0));
        added = AddTerminal(3, bounds.left + 18, bounds.top + 4, old->kind, 0);
    } else {
        bounds = CRect(was.right - 20, was.top, was.right, was.top + kRailHeight);
        // Here the right edge is the anchor: an old right of 120 gives 100 to 120, then 94 to 114,
        // with the new terminal at x 100.
        bounds.OffsetRect(-6, 0);
        RemoveClickArea(old);
        added = AddTerminal(1, bounds.left + 6, bounds.top + 4, old->kind, 0);
        // The old terminal goes back to the front of the chain.
        if (firstChild == added && added->next) {
            // Turns the chain added, old, rest into old, added, rest. Terminal 1 is then the added
            // one, whose click area was not removed and is what GetFarEndArea looks for.
            CPart* second = added->next;
            added->next = second->next;
            second->next = added;
            firstChild = second;
        }
    }
    if (added) {
        // Copies the old end's indicator state, so both ends agree before any new result arrives.
        added->markerCode = old->markerCode;
        added->direction = old->direction;
        added->logicLevel = old->logicLevel;
    }
    orientation = 0;
    // The array must be rebuilt after the chain has changed, because Stamp and GetFarEndArea pick
    // terminals by index.
    BuildTerminalArray(FirstChildTerminal(*this));
}

void CRailThru::AfterLoad(CCircuit* design, int pass) {
    // Read before the base class runs, so nothing done there can alter the answer. Adapted rails
    // had their click areas dealt with in AdaptFromLegacyClass and must not be adjusted twice.
    const bool retired = legacyClass != nullptr || adaptedFromLegacy_;
    CComponent::AfterLoad(design, pass);
    if (pass != 0 || retired) return;
    CPart* area = GetFarEndArea();
    if (!area) return;
    if (orientation == 0) {
        const int want = bounds.left + 4;
        // Moves by the difference, so a second run changes nothing: with the rail's left at 100,
        // an area at 98 moves 6 to reach 104.
        if (area->bounds.left != want) area->Offset(CSize(want - area->bounds.left, 0));
    } else if (area->bounds.top > bounds.top + 2) {
        area->Offset(CSize(0, -2));
    }
}

// Null when there are fewer than two terminals or the second has no click area; callers must
// check.
CPart* CRailThru::GetFarEndArea() {
    CTerminal* second = GetTerminalCount() >= 2 ? GetTerminal(1) : nullptr;
    return second ? second->GetClickArea() : nullptr;
}

CPart* CRailThru::HitTest(CPoint point) { return CPart::HitTest(point); }

uint32_t CRailThru::GetHitClass() { return 4; }

void CRailThru::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    // This mode bit redraws the whole rail, ignoring both the rectangle and the excluded part.
    if (mode & 0x10) Redraw(drawFlags);
    else CPart::RedrawInRect(drawFlags, mode, rect, excluded);
}

void CRailThru::Draw(uint32_t drawFlags) {
    // The rail shows as its terminals: the area between them is cleared.
    EraseRect(bounds);
    if (CPart* area = GetFarEndArea()) {
        CRect r = area->bounds;
        // Only the copy is shifted; the click area itself stays where it is.
        if (IsQuarterTurned()) r.OffsetRect(4, 0);
        EraseRect(r);
    }
    DrawSelectionFrame(drawFlags);
}

int CRailThru::ApplyRotation(int newOrientation, int oldOrientation, int result, int ignored, CFloatPoint centre,
                             int ignored2, int ignored3) {
    // Turning to the current orientation stops here. Going on would offset the far-end area again
    // each time and let it drift.
    if (newOrientation == orientation) return 6;
    const int answer =
        CComponent::ApplyRotation(newOrientation, oldOrientation, result, ignored, centre, ignored2, ignored3);
    if (CPart* area = GetFarEndArea()) area->Offset(newOrientation == 0 ? CSize(-4, 0) : CSize(0, -2));
    return answer;
}

void CRailThru::Stamp(CMatrix& m) {
    if (GetTerminalCount() >= 2) m.AddShort(GetTerminal(0), GetTerminal(1));
}

void CRailThru::ReadTerminalResults(const NodeSolution& solution) {
    if (GetTerminalCount() < 2) return;
    // Without a circuit, default logic levels stand in.
    const LogicLevels levels = circuit ? circuit->GetLogicLevels() : LogicLevels{};
    const bool destroyed = IsDestroyed();
    const uint32_t drawFlags = DesignFlags(circuit);
    CTerminal* a = GetTerminal(0);
    CTerminal* b = GetTerminal(1);
    // Each call answers which pieces of its terminal need redrawing. Both ends must take their
    // results before the markers are compared, and drawing waits until the markers agree.
    uint32_t ra = a->AcceptResult(solution, destroyed, drawFlags, levels.lowInputLevel, levels.highInputLevel);
    uint32_t rb = b->AcceptResult(solution, destroyed, drawFlags, levels.lowInputLevel, levels.highInputLevel);
    // Both ends show the same indicator: none when either has none.
    if (a->markerCode == kMarkerNone && b->markerCode != kMarkerNone) {
        b->markerCode = kMarkerNone;
        // The marker is now none, so the pending indicator redraw is dropped while other redraw
        // bits stay.
        rb &= ~static_cast<uint32_t>(kRedrawIndicator);
    } else if (b->markerCode == kMarkerNone && a->markerCode != kMarkerNone) {
        a->markerCode = kMarkerNone;
        ra &= ~static_cast<uint32_t>(kRedrawIndicator);
    }
    if (ra) a->RedrawParts(ra, drawFlags);
    if (rb) b->RedrawParts(rb, drawFlags);
}

// --- CCtrlBlockRail ---

CCtrlBlockRail::CCtrlBlockRail() {
    SetVisual(ElectronicPictures("CCtrlBlockRail"));
    SetImageVariants(0x1);
}

CCtrlBlockRail::~CCtrlBlockRail() {
    CPart* block = GetControlBlock();
    // A rail that knows no block falls back on the block being viewed. Unless detached, it is then
    // taken out of that block's content, which would otherwise go on listing a destroyed rail.
    if (!block) block = Ctx().viewedBlock;
    if (block && !detached)
        if (auto drop = GetControlBlockHooks().removeContent) drop(block, this);
}

CTerminal* CCtrlBlockRail::AddTerminal(int side, int x, int y, int kind, int ownerTag) {
    auto* t = new CCBRailTerminal;
    t->inner = 0;
    // The base class creates and places a plain terminal, which is then swapped for the block
    // rail's own kind; callers get the result of the swap.
    return ReplacePlainTerminal(*this, CComponent::AddTerminal(side, x, y, kind, ownerTag), t);
}

// An input rail makes its side 1 terminal first, an output rail its side 3 terminal.
void CCtrlBlockRail::CreateDefaultChildren() { MakeTerminals(input != 0); }

void CCtrlBlockRail::Serialize(CArchive& ar) {
    // Goes straight to CComponent, so the height trimming of CRailThru is not applied. The four
    // items below must be read in the order they are stored, with the input flag as 16 bits.
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<uint16_t>(input) << name << railIndex << panelTag;
        return;
    }
    uint16_t word = 0;
    ar >> word >> name >> railIndex >> panelTag;
    input = word;
}

void CCtrlBlockRail::AfterLoad(CCircuit* design, int pass) {
    // Also bypasses CRailThru, so the area is never aligned to the left edge; it is only raised by
    // 2 when more than 2 below the top, in any orientation.
    CComponent::AfterLoad(design, pass);
    if (pass != 0) return;
    if (CPart* area = GetFarEndArea(); area && area->bounds.top > bounds.top + 2) area->Offset(CSize(0, -2));
}

bool CCtrlBlockRail::CanDropHere(CCircuit* design) {
    // A block rail belongs in a block's area, outside the sheet.
    if (IsPartInsideLimits(this)) return false;
    return CComponent::CanDropHere(design);
}

// Joins the block whose area the rail's bounds intersect. A rail that already has a block keeps
// it, and one that meets none stays without.
void CCtrlBlockRail::UpdateBlockMembership(CCircuit* design) {
    if (GetControlBlock() || !design) return;
    CPart* block = design->GetSizeManager().FindBlockIntersecting(bounds);
    if (!block) return;
    if (auto add = GetControlBlockHooks().addContent) add(block, this);
}

int CCtrlBlockRail::Describe(std::string& text, int, CCircuit*, int, int) {
    // The name goes in front of whatever text was passed in.
    text = name + text;
    return 0;
}

void CCtrlBlockRail::Redraw(uint32_t drawFlags) {
    EraseRect(bounds);
    // The children are drawn after the erase and before Draw, so the selection frame ends up on
    // top.
    for (CPart* c = firstChild; c; c = c->next) c->Redraw(drawFlags);
    Draw(drawFlags);
}

// The tag is kept in the field that Serialize stores, so it survives saving.
void CCtrlBlockRail::OnDetach(int tag) { panelTag = tag; }

// Unlike the base rail's Draw this erases nothing, since Redraw calls it after the terminals and
// would lose them.
void CCtrlBlockRail::Draw(uint32_t drawFlags) {
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

std::string& CCtrlBlockRail::GetDefaultName(std::string& out) {
    return out = LoadStringResource(input ? kIdsBlockInput : kIdsBlockOutput);
}

CPart* CCtrlBlockRail::GetFarEndArea() { return CRailThru::GetFarEndArea(); }
