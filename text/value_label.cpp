/*
 * Shows a number with prefix and unit as a label, and turns what is typed into the label back into
 * that number. The CNumber is the source of truth: changes go to it first, and UpdateText then
 * rebuilds the string through SetText. While the editor opens, the label hands out the mantissa
 * alone; on commit the owner is asked first, and the label takes the entry itself if the owner
 * does not pass it on. The derived classes vary who may change the value, add further numbers for
 * a signal source, or pair two supplies with two click areas.
 */
#include "text/value_label.h"

#include <cstring>

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/primitives.h"
#include "platform/archive.h"
#include "platform/property_page.h"
#include "platform/text_encoding.h"
#include "platform/numbers/number_exchange.h"
#include "text/rtf/rich_text.h"

IMPLEMENT_SERIAL(CValue, CText, 2)
IMPLEMENT_SERIAL(CDummyValue, CValue, 1)
IMPLEMENT_SERIAL(CThermValue, CValue, 3)
IMPLEMENT_SERIAL(CFixedValue, CValue, 3)
IMPLEMENT_SERIAL(CSineValue, CValue, 2)
IMPLEMENT_SERIAL(COpampSupply, CValue, 2)

namespace {

// Files before word 4 stored the number's fields one by one.
constexpr uint16_t kNumberFormVersion = 4;
// The unit text beside the owner's value box.
constexpr int kIdUnitLabel = 45518;
// The signal generator's newest form, per product.
constexpr uint16_t kSineSiblingVersion = 0x10BD;
constexpr uint16_t kSineThisVersion = 0x20BD;
// The retired value class whose labels carried a long unit.
constexpr const char* kBigUnitsClass = "CValueBigUnits";

// Range kinds the signal generator and the op-amp supplies use.
constexpr uint16_t kFrequencyRange = 6;
constexpr uint16_t kVoltageRange = 7;
constexpr uint16_t kPositiveSupplyRange = 3;
constexpr uint16_t kNegativeSupplyRange = 4;

// Label widths: 32 plus 8 a unit character.
constexpr int kLabelBaseWidth = 32;
constexpr int kUnitCharWidth = 8;
constexpr int kNegativeFactorWidth = 6;
constexpr int kUnplacedWidth = 39;

// The two click areas of the op-amp supplies.
constexpr int kClickAreaWidth = 32;
constexpr int kClickAreaHeight = 14;

bool IsSingleBlank(const std::string& unit) { return unit == " "; }

// A unit flag of older signal generator files: 0 millivolts, 1 volts. The
// prefix index is the flag plus 3; a flag beyond the prefixes means none.
int PrefixOfUnitFlag(int32_t flag) {
    // Added in 64 bits so that a flag near the 32-bit limit cannot overflow. Flag 0 gives index 3
    // and flag 1 gives 4, while flag -4 gives -1, which means no prefix.
    const int64_t index = int64_t{flag} + kPrefixMilli;
    return index >= 0 && index <= kPrefixGiga ? static_cast<int>(index) : -1;
}
double ScaleOfUnitFlag(int32_t flag) { return flag == 0 ? 1000.0 : 1.0; }

}  // namespace

// --- CValue ---

CValue::CValue() {
    flags = kTextValueLabel;
    rtf.SetFormat(kRtfFormatLockedString);
}

CValue::CValue(double value, double displayFactor, uint8_t prefixLetter, std::string unit, int placement,
               const CRect& ownerRect, uint16_t rangeKind)
    : CValue() {
    number.SetValue(value);
    number.SetDisplayFactor(displayFactor);
    number.SetPrefixLetter(prefixLetter);
    number.SetUnit(std::move(unit));
    if (ownerRect.IsRectEmpty()) {
        bounds = ownerRect;
        alignment = kAlignLeftTop;
        offset = CPoint();
    } else {
        // Read back from the number because the parameter has been moved from. A unit of "Hz"
        // gives 32 + 16 = 48 units; a single blank adds nothing and gives 32. With a negative
        // factor the blank unit reaches 38, which is raised to 39.
        const std::string& u = number.GetUnit();
        int width = kLabelBaseWidth + kUnitCharWidth * static_cast<int>(CountCodePoints(SanitizeUtf8(u)));
        if (IsSingleBlank(u)) width -= kUnitCharWidth;
        if (displayFactor < 0) width += kNegativeFactorWidth;
        if (width == 38) width = 39;
        SetRectBeside(width, placement, ownerRect);
    }
    UpdateText(number);
    number.SetRangeKind(rangeKind);
}

void CValue::Serialize(CArchive& ar) {
    CText::Serialize(ar);
    if (ar.IsStoring()) {
        if (Ctx().fileVersion < kNumberFormVersion) {
            // The older form: value, factor, prefix and a one-letter unit.
            const std::string unit = Utf8ToCp1252(number.GetUnit());
            // The unit shrinks to one byte in code page 1252, with 0 standing for no unit; loading
            // turns 0 back into an empty string.
            ar << number.GetValue() << number.GetDisplayFactor() << number.GetPrefixLetter()
               << static_cast<uint8_t>(unit.empty() ? 0 : unit[0]);
            return;
        }
        number.Serialize(ar);
        return;
    }
    if (Ctx().fileVersion < kNumberFormVersion) {
        double value = 0.0, factor = 1.0;
        uint8_t prefix = ' ', unit = 0;
        ar >> value >> factor >> prefix >> unit;
        number.SetValue(value);
        number.SetDisplayFactor(factor);
        number.SetPrefixLetter(prefix);
        number.SetUnit(unit ? Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&unit), 1)) : std::string());
        // Labels of this class have their full unit as a string after the one-byte form, so it
        // must be read here to keep the archive in step.
        if (legacyClass && std::strcmp(legacyClass->m_lpszClassName, kBigUnitsClass) == 0) number.SetUnit(ar.ReadString());
    } else {
        number.Serialize(ar);
    }
    // Discards the flags CText::Serialize has just read: a loaded value label starts with this one
    // flag, whatever the file held.
    flags = kTextValueLabel;
}

// Searches the part tree on each call instead of keeping a pointer, so the answer follows the
// label when it moves to another parent. Callers must expect null.
CPart* CValue::FindOwnerPart() {
    if (!circuit) return nullptr;
    CPart* root = circuit;
    CPart* parent = root->FindParentOf(this);
    // A label straight in one of the design's groups has no owner.
    if (!parent || parent == root || root->HasChild(parent)) return nullptr;
    return parent;
}

int CValue::OnMouseDown(CCircuit* design, int x, int y) {
    CPart* owner = FindOwnerPart();
    return owner ? owner->OnMouseDown(design, x, y) : 0;
}

int CValue::OnMouseUp(CCircuit*, int, int) { return 10; }

void CValue::SetControlState(CPart*, int state) {
    const int step = state & 0xFFFF;
    // The low 16 bits are a step of 5 percent down from the full value: step 4 gives 0.8 and step
    // 40 gives -1. Step 20 is set to 0.0 outright, so that zero does not depend on how 0.05 rounds
    // in binary.
    number.SetDisplayFactor(step == 20 ? 0.0 : 1.0 - 0.05 * step);
    UpdateText(number);
    Redraw(DesignFlags(circuit));
    const TextPartHooks& hooks = GetTextPartHooks();
    if (circuit && hooks.runControl) hooks.runControl(circuit, 6);
    if (hooks.refreshPropertyBar) hooks.refreshPropertyBar();
}

bool CValue::ForwardsClickToParent() { return true; }

void CValue::OnClickForwarded(int, int) {
    // The editor opens only when the design counts exactly one selected part, so a click within a
    // larger selection leaves it closed.
    if (circuit && circuit->CountSelected(nullptr, false) == 1) EditInPlace(true);
}

bool CValue::ExchangeHeldNumber(PropertyExchange& dx, int controlId) {
    // The owner's value box has an SI-prefix field: 4.7k shows as 4.7 and k.
    DDX_ValueUnitsBox(dx, controlId, *this);
    return true;
}

void CValue::InitPropertyPage(PropertyPageHost* page) {
    if (page && page->HasControl(kIdUnitLabel)) page->SetControlText(kIdUnitLabel, number.GetUnitText());
}

bool CValue::GetHeldNumber(double& value) {
    value = number.GetValue();
    return true;
}

bool CValue::CanChangeValue(CCircuit* design) {
    // The label may be edited when either its own rule or its owner allows it.
    if (CText::CanChangeValue(design)) return true;
    CPart* owner = FindOwnerPart();
    return owner && owner->CanChangeValue(design);
}

void CValue::Draw(uint32_t drawFlags) {
    if (drawFlags & kDrawValueLabels) CText::Draw(drawFlags);
}

int CValue::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* at) {
    CPart* reference = owner ? owner : anchor;
    if (!reference) return side;
    CRect r = reference->bounds;
    if (owner) {
        CHandleLayout layout;
        // The entries start at 5 so that an owner which fills in nothing is not mistaken for one
        // whose first pass is 1. Such an owner forces the label to the left, and the changed side
        // is returned to the caller.
        for (auto& e : layout.entry) e = {5, 5, 5};
        owner->GetHandleLayout(layout);
        if (layout.entry[0].pass == 1) side = kPlaceLeft;
    }
    if (at) r.OffsetRect(*at);
    int width = bounds.Width();
    // A label that already has a size keeps its width. Otherwise the width starts at 39, with 45
    // for a negative factor and 32 for a blank unit.
    if (bounds.IsRectEmpty()) {
        width = kUnplacedWidth;
        if (number.GetDisplayFactor() < 0) width += kNegativeFactorWidth;
        if (IsSingleBlank(number.GetUnit())) width -= 7;
    }
    SetRectBeside(width, side, r);
    return side;
}

void CValue::SetText(std::string_view utf8) {
    TextEditorHost& host = GetTextEditorHost();
    // An open editor and the block get different strings: the window shows the mantissa, the block
    // holds the full label. Change notification is off meanwhile, so that this loading does not
    // pass for typing.
    if (IsAttachedToEditor()) {
        if (RichTextEditorWindow* editor = host.Window()) {
            // The editor shows the number alone, in black.
            editor->SetChangeNotification(false);
            editor->SetTextColourAll(0);
            editor->LoadPlainText(FormatMantissa());
            editor->SetChangeNotification(true);
        }
    }
    // The label's block is string-only whatever a file said.
    rtf.SetString(std::string(utf8));
}

void CValue::EditInPlace(bool open) {
    if (!open) {
        CText::EditInPlace(false);
        UpdateText(number);
        return;
    }
    // Must be filled before the editor opens, since GetRtfData hands out this block for as long as
    // openingEditor_ is set. The guard object clears the flag on each way out, after which the
    // label's own block is used again.
    GetTextContext().valueEditBlock.SetText(FormatMantissa());
    struct Opening {
        bool& flag;
        explicit Opening(bool& f) : flag(f) { flag = true; }
        ~Opening() { flag = false; }
    } opening(openingEditor_);
    CText::EditInPlace(true);
    // The number opens selected: what is typed replaces it rather than
    // being added to its digits.
    TextEditorHost& host = GetTextEditorHost();
    // The base call can return without opening anything, so both the attachment and the window are
    // tested.
    if (host.Current() == this && host.Window()) host.Window()->SelectWholeText();
}

int CValue::GetMaxTextLength() { return 8; }

CRTFData& CValue::GetRtfData() { return openingEditor_ ? GetTextContext().valueEditBlock : rtf; }

// Takes the typed string into the number. With committing_ set, an owner that passes the question
// back reaches CommitEdit through AcceptsTextEdit, and CommitEdit clears the flag. If the flag is
// still set afterwards, nobody has taken the edit and the label does so itself. The old value and
// prefix must be saved before the owner is asked.
void CValue::OnEditorCommitted() {
    CText::OnEditorCommitted();
    // The string holds what was typed; the owner is asked once more, now
    // to take it (an owner may act on an accepted value of its own).
    committing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    const double before = number.GetValue();
    const uint8_t prefixBefore = number.GetPrefixLetter();
    CPart* owner = FindOwnerPart();
    if (owner) owner->AcceptsTextEdit(this);
    // An owner that does not hand the label's edit on: the label takes it.
    if (committing_) CommitEdit();
    UpdateText(number);
    // The prefix is compared as well, so an entry that changes it alone still counts. With no
    // change there is no snapshot, and the design is not marked as modified.
    const bool changed = number.GetValue() != before || number.GetPrefixLetter() != prefixBefore;
    if (changed && circuit) {
        if (owner) owner->Redraw(DesignFlags(circuit));
        circuit->SetModifiedAndSnapshot();
    }
    // The property bar shows the owner's values: the typed one too.
    if (changed && GetTextPartHooks().refreshPropertyBar) GetTextPartHooks().refreshPropertyBar();
}

// The checks made during typing work on a copy, so the number still holds the old value and the
// string can be rebuilt from it.
void CValue::OnEditorCancelled() { UpdateText(number); }

bool CValue::RefusesTypedText(const RichTextEditorWindow& editor) const {
    return IsNumberEntryFlagged(CheckEdit(editor.GetPlainText()));
}

// For its own edit the answer depends on the stage: during a commit the entry is taken, while the
// editor is attached it is only tested, and otherwise the base class decides. Only the first
// question during a commit stores anything, as CommitEdit clears committing_.
bool CValue::AcceptsTextEdit(CPart* edited) {
    if (edited != this) return CText::AcceptsTextEdit(edited);
    if (committing_) return !IsNumberEntryFlagged(CommitEdit());
    if (!IsAttachedToEditor()) return CText::AcceptsTextEdit(edited);
    RichTextEditorWindow* window = GetTextEditorHost().Window();
    return !IsNumberEntryFlagged(CheckEdit(window ? window->GetPlainText() : rtf.GetText()));
}

int CValue::CheckEdit(std::string_view typed) const {
    CNumber trial = number;
    return trial.SetFromTypedText(typed, nullptr);
}

int CValue::CommitEdit() {
    // Cleared first, which tells OnEditorCommitted that the edit has been dealt with, even when
    // the entry is then refused.
    committing_ = false;
    TextEditorHost& host = GetTextEditorHost();
    const std::string typed = IsAttachedToEditor() && host.Window() ? host.Window()->GetPlainText() : rtf.GetText();
    CNumber trial = number;
    const int result = trial.SetFromTypedText(typed, nullptr);
    // A refused entry leaves the number as it was, and the line below then puts the old label text
    // back in place of what was typed.
    if (!IsNumberEntryFlagged(result)) number = trial;
    rtf.SetString(FormatLabelText(number));
    return result;
}

void CValue::SetDisplayFactor(double factor, uint32_t redrawFlags) {
    number.SetDisplayFactor(factor);
    UpdateText(number);
    // Flags of 0 mean that the caller does not want a redraw; the text is brought up to date
    // either way.
    if (redrawFlags != 0) Redraw(redrawFlags);
}

void CValue::SetMantissa(double mantissa, int prefixIndex) {
    number.SetMantissa(mantissa, prefixIndex);
    UpdateText(number);
}

std::string CValue::GetUnitText() { return number.GetUnitText(); }
int CValue::ReservedSlot174() { return 0; }

// Goes through the virtual SetText, so an editor attached to this label is refreshed along with
// the string.
void CValue::UpdateText(CNumber& n) { SetText(FormatLabelText(n)); }

void CValue::SetUnit(std::string unit) {
    number.SetUnit(std::move(unit));
    UpdateText(number);
}

std::string CValue::FormatLabelText(const CNumber& n) { return n.FormatMantissa() + n.GetPrefixText() + n.GetUnitText(); }

// --- CDummyValue ---

CDummyValue::CDummyValue(double value, double displayFactor, uint8_t prefixLetter, std::string unit, uint16_t rangeKind)
    : CValue(value, displayFactor, prefixLetter, std::move(unit), kPlaceInsideTopLeft, CRect(), rangeKind) {}

// Places nothing and returns 4 whatever side was asked for, which is the inside top-left code its
// constructor passes on. With the empty Draw below, the label carries a number without showing it.
int CDummyValue::PlaceBeside(int, CPart*, CPart*, const CPoint*) { return 4; }
void CDummyValue::Draw(uint32_t) {}

// --- CFixedValue ---

bool CFixedValue::CanChangeValue(CCircuit*) { return false; }
int CFixedValue::OnMouseUp(CCircuit*, int, int) { return 7; }

// --- CSineValue ---

CSineValue::CSineValue(const CRect& ownerRect)
    : CValue(500.0, 1.0, ' ', "Hz", kPlaceLeft, ownerRect, kFrequencyRange) {
    // A little wider on the left, the text staying where it was.
    bounds.left -= 8;
    // The offset counts from bounds.left, so it has to grow by what the edge moved. "Hz" gives a
    // width of 48 and an offset of 48; after the change both are 56 and the anchor point is where
    // it was.
    offset.x += 8;
    amplitude.Set(5.0, kPrefixNone, "", kVoltageRange);
    amplitudeOffset.Set(0.0, kPrefixNone, "V", kVoltageRange);
}

void CSineValue::Serialize(CArchive& ar) {
    CValue::Serialize(ar);
    if (ar.IsStoring()) {
        amplitude.Serialize(ar);
        amplitudeOffset.Serialize(ar);
        ar << phaseOffset;
        return;
    }
    const uint16_t version = Ctx().fileVersion;
    if (IsFileVersionAtLeast(version, kSineSiblingVersion, kSineThisVersion)) {
        amplitude.Serialize(ar);
        amplitudeOffset.Serialize(ar);
        ar >> phaseOffset;
    } else if (version >= kNumberFormVersion) {
        amplitude.Serialize(ar);
        double d = 0.0;
        int32_t unitFlag = 0;
        ar >> d >> unitFlag;
        // The stored figure is in volts and the flag names the unit it is shown in: 0.25 with flag
        // 0 becomes a mantissa of 250 with the milli prefix, while with flag 1 it stays 0.25.
        amplitudeOffset.SetMantissa(d * ScaleOfUnitFlag(unitFlag), PrefixOfUnitFlag(unitFlag));
        amplitudeOffset.SetRangeKind(kVoltageRange);
        ar >> phaseOffset;
    } else {
        double d1 = 0.0, d2 = 0.0;
        int32_t unitFlag = 0;
        ar >> d1 >> d2 >> unitFlag;
        const double k = ScaleOfUnitFlag(unitFlag);
        const int prefix = PrefixOfUnitFlag(unitFlag);
        amplitude.SetMantissa(k * d1, prefix);
        // The oldest number form has room for one unit byte only, so "Hz" is set here. Units and
        // range kinds of the voltages are not in this form either and are filled in below.
        number.SetUnit("Hz");
        number.SetRangeKind(kFrequencyRange);
        amplitude.SetUnit("V");
        amplitude.SetRangeKind(kVoltageRange);
        amplitudeOffset.SetRangeKind(kVoltageRange);
        amplitudeOffset.SetMantissa(k * d2, prefix);
        phaseOffset = 0.0;
        // Files of word 2 and below end before the phase, so reading it there would take bytes
        // that belong to the next item.
        if (version > 2) ar >> phaseOffset;
    }
}

int CSineValue::OnMouseUp(CCircuit*, int, int) { return 1; }

// --- COpampSupply ---

COpampSupply::COpampSupply(CPart* opamp)
    : CValue(9.0, 1.0, ' ', "V", kPlaceAbove, CRect(), kPositiveSupplyRange) {
    negativeSupply.Set(-9.0, kPrefixNone, "V", kNegativeSupplyRange);
    SetOwner(opamp);
    // The order of the children matters: GetClickArea finds them by position, and Draw puts the
    // positive supply on the first and the negative one on the second.
    for (int i = 0; i < 2; ++i) AppendChild(new CDummyPart(CRect(0, 0, kClickAreaWidth, kClickAreaHeight), this));
    if (opamp) COpampSupply::PlaceBeside(kPlaceAbove, opamp, nullptr, nullptr);
}

COpampSupply::~COpampSupply() { SetOwner(nullptr); }

void COpampSupply::SetOwner(CPart* opamp) {
    // Without this test, setting the same part again would release its reference before holding it
    // anew.
    if (opamp == owner_) return;
    ReleaseReference(owner_);
    owner_ = opamp;
    HoldReference(opamp);
}

void COpampSupply::ForgetPart(CPart* gone) {
    // Drops the owner when that part goes away, so that neither drawing code nor the destructor is
    // left with a stale pointer.
    if (gone == owner_) SetOwner(nullptr);
    CValue::ForgetPart(gone);
}

// Returns null when there are fewer children than the index asks for; Draw and PlaceBeside both
// allow for that.
CPart* COpampSupply::GetClickArea(int index) const {
    CPart* c = firstChild;
    for (int i = 0; c && i < index; ++i) c = c->next;
    return c;
}

void COpampSupply::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CValue::Serialize(ar);
        negativeSupply.Serialize(ar);
        ar.WriteObject(owner_);
        return;
    }
    const uint16_t version = Ctx().fileVersion;
    if (version < kNumberFormVersion) {
        // The old form has no text or number part, so the CText and CValue steps are bypassed. Two
        // unsigned magnitudes follow, and 9 and 9 load as 9 V and -9 V. The label text was not
        // stored and is built from the number.
        CPart::Serialize(ar);
        uint16_t positive = 0, negative = 0;
        ar >> positive >> negative;
        number.Set(positive, kPrefixNone, "V", kPositiveSupplyRange);
        negativeSupply.Set(-static_cast<double>(negative), kPrefixNone, "V", kNegativeSupplyRange);
        UpdateText(number);
    } else {
        CValue::Serialize(ar);
        negativeSupply.Serialize(ar);
    }
    // The owner reference comes last in both forms, and SetOwner keeps the held reference in
    // balance.
    SetOwner(static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart))));
}

void COpampSupply::Draw(uint32_t drawFlags) {
    if (!(drawFlags & kDrawValueLabels)) return;
    CPart* first = GetClickArea(0);
    CPart* second = GetClickArea(1);
    if (first && second) {
        const CRect a = first->bounds, b = second->bounds;
        DrawTextString(number.FormatWithUnit(), a, a.left, a.top, kAlignLeftTop, nullptr, 0, 0, -1, 0);
        // The negative supply reads towards the op-amp when its area lies on
        // the left.
        const bool onLeft = b.left < a.left;
        DrawTextString(negativeSupply.FormatWithUnit(), b, onLeft ? b.right : b.left, b.top,
                       onLeft ? kAlignRightTop : kAlignLeftTop, nullptr, 0, 0, -1, 0);
    }
    DrawSelectionFrame(drawFlags);
}

int COpampSupply::GetHandleLayout(CHandleLayout& layout) {
    layout.entry[0] = {1, 0, 1};
    layout.entry[1] = {1, 3, 1};
    return 2;
}

int COpampSupply::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint*) {
    CPart* reference = owner ? owner : anchor;
    if (!reference) return side;
    const CRect o = reference->bounds;
    auto moveTo = [](CPart* area, int x, int y) {
        // Moves by the difference to the target, so repeated placement ends at the same spot.
        if (area) area->Offset(CSize(x - area->bounds.left, y - area->bounds.top));
    };
    if (side == kPlaceAbove) {
        moveTo(GetClickArea(0), o.left + 4, o.top - 14);
        moveTo(GetClickArea(1), o.left + 4, o.top + 29);
    } else {
        moveTo(GetClickArea(0), o.right + 4, o.top + 6);
        // The 36 is the area's width of 32 plus a gap of 4, matching the gap on the right: an
        // owner from 100 to 140 gets areas starting at 144 and 64, the latter ending at 96.
        moveTo(GetClickArea(1), o.left - 36, o.top + 6);
    }
    return side;
}

int DDX_ValueBox(PropertyExchange& dx, int controlId, CValue& value, const CNumber::Range* customRange) {
    // The value's number carries its prefix: a box with a prefix field
    // beside it shows it (1 kg as 1.00 and k), else the mantissa alone
    // would read as a different value. A box without one leaves the
    // prefix as it is.
    return DDX_NumberUnitsBox(dx, controlId, value.number, &value, customRange);
}

int DDX_ValueUnitsBox(PropertyExchange& dx, int controlId, CValue& value, const CNumber::Range* customRange) {
    return DDX_NumberUnitsBox(dx, controlId, value.number, &value, customRange);
}
