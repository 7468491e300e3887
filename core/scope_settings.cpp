/*
 * Holds an oscilloscope's settings as a list of traces plus a sample count and a re-record flag,
 * and moves them to and from a design archive. A new object starts from built-in defaults, which
 * loading then overwrites field by field, so whatever an older format lacks keeps its earlier
 * value. Storing writes one layout only, while loading picks one of three readers by the file
 * version in the shared context. Creation can be redirected through a replaceable maker function.
 */
#include "core/scope_settings.h"

#include <bit>
#include <cstdint>

#include "core/context.h"
#include "core/quantity_codes.h"
#include "platform/archive.h"
#include "platform/string_table.h"

namespace {
constexpr int kIdsFirstStyle = 61228;  // "Lines", "Points", "Lines & points"
// The order is part of the file format: storing and two of the readers handle one word per key in
// this sequence.
constexpr int kCurveKeys[] = {0, 1, 2, 3, kScopeCurveRedMinusBlue, kScopeCurvePurpleMinusGreen};

uint16_t ReadWord(CArchive& ar) {
    uint16_t w = 0;
    ar >> w;
    return w;
}
int32_t ReadLong(CArchive& ar) {
    int32_t v = 0;
    ar >> v;
    return v;
}
double ReadDouble(CArchive& ar) {
    double v = 0;
    ar >> v;
    return v;
}

// A prefix index computed from a stored word: anything outside the eight
// prefixes means none.
int PrefixFromStored(int64_t index) { return index >= 0 && index <= 7 ? static_cast<int>(index) : 4; }

// The y-quantity list of the oldest scope (before version 5) had fewer
// entries than the sorted list.
int TranslateOldestListIndex(int index) {
    // Index 7 becomes 8, but 8 jumps to 10, 9 to 12 and 10 to 14; 0 and anything above 10 pass
    // through unchanged.
    if (index >= 1 && index <= 7) return index + 1;
    switch (index) {
        case 8: return 10;
        case 9: return 12;
        case 10: return 14;
        default: return index;
    }
}

bool IsFlag(int v) { return v == 0 || v == 1; }

// Prefix index 4 means no prefix, so a letter that maps to it is accepted only when it is the
// blank.
bool IsPlausibleNumber(const CNumber& n) {
    uint8_t letter = n.GetPrefixLetter();
    return n.GetRangeKind() < CNumber::kRangeKinds && (letter == ' ' || CNumber::PrefixIndexOf(letter) != 4) &&
           n.GetDisplayFactor() == 1.0;
}
}  // namespace

std::string ScopeStyleName(int i) { return LoadStringResource(kIdsFirstStyle + i); }

// Only trace 0 starts enabled. The default ranges, 0 to 50 and 0 to 10, hold five x grid steps and
// two y grid steps.
CScopeTrace::CScopeTrace(int traceIndex) : index(traceIndex), enabled(traceIndex == 0 ? 1 : 0) {
    xMinimum.Set(0, 4, "", 13);
    xMaximum.Set(50, 4, "", 13);
    yMinimum.Set(0, 4, "", 12);
    yMaximum.Set(10, 4, "", 12);
    xGridStep.Set(10, 4, "", 15);
    yGridStep.Set(5, 4, "", 15);
    style = ScopeStyleName(0);
    curves = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 0}, {6, 0}};
}

CScopeSettings::CScopeSettings() {
    samples_.Set(9999, 4, "", CNumber::kCustomRangeKind);
    ResetTraces();
}

CScopeSettings::~CScopeSettings() = default;

void CScopeSettings::AfterLoad(CCircuit*, int) {}

// Replaces the trace objects, so pointers or references to the old ones dangle afterwards.
void CScopeSettings::ResetTraces() {
    traces_.clear();
    for (int i = 0; i < kTraceCount; ++i) traces_.push_back(std::make_unique<CScopeTrace>(i));
}

void CScopeSettings::CopySettingsFrom(const CScopeSettings& other) {
    // Without this check, copying an object to itself would clear the traces before they could be
    // copied.
    if (&other == this) return;
    samples_ = other.samples_;
    reRecord_ = other.reRecord_;
    traces_.clear();
    for (const auto& t : other.traces_) traces_.push_back(std::make_unique<CScopeTrace>(*t));
}

// An index out of range simply counts as disabled, whereas the getters below throw through at().
bool CScopeSettings::IsTraceEnabled(int i) const {
    return i >= 0 && i < static_cast<int>(traces_.size()) && traces_[static_cast<size_t>(i)]->enabled != 0;
}
int CScopeSettings::GetTraceXQuantity(int i) const { return traces_.at(static_cast<size_t>(i))->xQuantity; }
int CScopeSettings::GetTraceYQuantity(int i) const { return traces_.at(static_cast<size_t>(i))->yQuantity; }
int CScopeSettings::GetTraceXProbe(int i) const { return traces_.at(static_cast<size_t>(i))->xProbe; }

bool CScopeSettings::IsCurveShown(int i, int curve) const {
    const auto& curves = traces_.at(static_cast<size_t>(i))->curves;
    auto it = curves.find(curve);
    return it != curves.end() && it->second != 0;
}

// Both comparisons are strict: a window of 0 to 50 has not passed at t = 50 but has just after it.
// An empty or reversed window never passes.
bool CScopeSettings::IsTimeWindowPassed(int i, double t) const {
    if (!IsTraceEnabled(i)) return false;
    const CScopeTrace& tr = *traces_[static_cast<size_t>(i)];
    if (tr.xQuantity != static_cast<int>(kQuantityTime)) return false;
    double lo = tr.xMinimum.GetValue(), hi = tr.xMaximum.GetValue();
    return hi > lo && hi < t;
}

bool CScopeSettings::IsPlausible() const {
    if (!IsFlag(reRecord_) || !IsPlausibleNumber(samples_)) return false;
    for (const auto& t : traces_) {
        for (const auto& [key, value] : t->curves)
            if (!IsFlag(value)) return false;
        if (!IsFlag(t->enabled) || !IsFlag(t->xMajor) || !IsFlag(t->xMinor) || !IsFlag(t->yMajor) ||
            !IsFlag(t->yMinor))
            return false;
        // A quantity must be a single bit no higher than time; 6, with two bits set, fails.
        for (int q : {t->xQuantity, t->yQuantity})
            if (q <= 0 || q > static_cast<int>(kQuantityTime) || std::popcount(static_cast<uint32_t>(q)) != 1) return false;
        if (!((t->xProbe >= 0 && t->xProbe <= 4) || t->xProbe == kScopeNoXProbe)) return false;
        for (const CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
            if (!IsPlausibleNumber(*n)) return false;
        bool knownStyle = false;
        // The style is kept as text, so it must equal one of the three string resources exactly.
        for (int s = 0; s < 3; ++s) knownStyle = knownStyle || t->style == ScopeStyleName(s);
        if (!knownStyle) return false;
    }
    return true;
}

void CScopeSettings::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // No trace count is stored: the reader fills as many traces as it already holds. Field
        // order must match ReadCurrentForm.
        for (const auto& t : traces_) {
            for (int key : kCurveKeys) {
                auto it = t->curves.find(key);
                // A missing curve is written as 0, so each trace takes up the same number of
                // words.
                ar << static_cast<uint16_t>(it == t->curves.end() ? 0 : it->second);
            }
            ar << static_cast<int32_t>(t->xQuantity) << static_cast<int32_t>(t->yQuantity);
            for (const CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
                WriteNumber(ar, *n);
            ar << static_cast<uint16_t>(t->xMajor) << static_cast<uint16_t>(t->xMinor) << static_cast<uint16_t>(t->yMajor)
               << static_cast<uint16_t>(t->yMinor);
            ar << static_cast<uint16_t>(t->enabled);
            ar << static_cast<int32_t>(t->xProbe);
            ar.WriteString(t->style);
        }
        WriteNumber(ar, samples_);
        ar << static_cast<uint16_t>(reRecord_);
        return;
    }
    uint16_t version = Ctx().fileVersion;
    // This test has to come first, because 0x10C0 and its successors are also greater than 3 and
    // would otherwise reach ReadOlderForm.
    if (IsFileVersionAtLeast(version, 0x10C0, 0x20BF))
        ReadCurrentForm(ar, version);
    else if (version > 3)
        ReadOlderForm(ar, version);
    else
        ReadOldestForm(ar);
}

void CScopeSettings::ReadCurrentForm(CArchive& ar, uint16_t version) {
    // Two versions stored the style as a word before the style text came.
    const bool styleWord = version == 0x10C0 || version == 0x10C1 || version == 0x20BF || version == 0x20C0;
    for (auto& t : traces_) {
        for (int key : kCurveKeys) t->curves[key] = ReadWord(ar);
        t->xQuantity = ReadLong(ar);
        t->yQuantity = ReadLong(ar);
        for (CNumber* n : {&t->xMinimum, &t->xMaximum, &t->yMinimum, &t->yMaximum, &t->xGridStep, &t->yGridStep})
            ReadNumber(ar, *n);
        t->xMajor = ReadWord(ar);
        t->xMinor = ReadWord(ar);
        t->yMajor = ReadWord(ar);
        t->yMinor = ReadWord(ar);
        if (styleWord) {
            // The first word is dropped but must be read to stay in step; the second selects style
            // 0 when zero and style 1 otherwise.
            ReadWord(ar);
            t->style = ScopeStyleName(ReadWord(ar) == 0 ? 0 : 1);
        }
        t->enabled = ReadWord(ar);
        if (IsFileVersionAtLeast(version, 0x10C1, 0x20C0)) t->xProbe = ReadLong(ar);
        if (IsFileVersionAtLeast(version, 0x10C2, 0x20C1)) t->style = ar.ReadString();
    }
    ReadNumber(ar, samples_);
    if (IsFileVersionAtLeast(version, 0x10C2, 0x20C1)) reRecord_ = ReadWord(ar);
}

void CScopeSettings::ReadOlderForm(CArchive& ar, uint16_t version) {
    for (auto& t : traces_) {
        for (int key : kCurveKeys) t->curves[key] = ReadWord(ar);
        int index = ReadLong(ar);
        // Versions up to 3 go to ReadOldestForm, so here this applies to version 4 alone.
        if (version <= 4) index = TranslateOldestListIndex(index);
        t->yQuantity = QuantityFromListIndex(index);
        t->xQuantity = kQuantityTime;
        // The maximum comes before the minimum here, the reverse of the current form.
        ReadNumber(ar, t->yMaximum);
        ReadNumber(ar, t->yMinimum);
        double m = 0;
        // The minimum keeps its mantissa but takes the maximum's prefix, so both ends of the axis
        // share one unit.
        t->yMinimum.GetMantissa(m);
        t->yMinimum.SetMantissa(m, t->yMaximum.GetPrefixIndex());
    }
    // Only the second trace has a stored enabled flag. The three reads after it discard their
    // values to reach the time span.
    traces_[1]->enabled = ReadWord(ar);
    ReadWord(ar);
    ReadWord(ar);
    ReadLong(ar);
    CNumber timeSpan;
    ReadNumber(ar, timeSpan);
    double span = 0;
    int prefix = timeSpan.GetMantissa(span);
    if (prefix <= 4) {
        for (auto& t : traces_) {
            t->xMinimum.SetMantissa(0, prefix);
            // The stored span is scaled so that 4 gives the default 50, and 10 gives 125. A prefix
            // index above 4 leaves the x range alone.
            t->xMaximum.SetMantissa(span / 4 * 50, prefix);
        }
    }
    // A first maximum that is zero, negative or tiny discards everything read into the traces,
    // including the second trace's flag.
    if (traces_[0]->yMaximum.GetValue() < 1e-24) ResetTraces();
}

void CScopeSettings::ReadOldestForm(CArchive& ar) {
    double timeSpan = ReadDouble(ar);
    double yMax = ReadDouble(ar);
    double yMin = ReadDouble(ar);
    // The stored number counts from the no-prefix index 4: 0 gives 4, 3 gives 1, and 10 gives -6,
    // which PrefixFromStored turns back into 4. The 64-bit type keeps the subtraction from
    // overflowing.
    int64_t timePrefix = 4 - static_cast<int64_t>(ReadLong(ar));
    int64_t yPrefix = 4 - static_cast<int64_t>(ReadLong(ar));
    CScopeTrace& t = *traces_[0];
    t.xMaximum.SetMantissa(timeSpan / 4 * 50, PrefixFromStored(timePrefix));
    t.xMinimum.SetMantissa(0, PrefixFromStored(timePrefix));
    t.yMaximum.SetMantissa(yMax, PrefixFromStored(yPrefix));
    t.yMinimum.SetMantissa(yMin, PrefixFromStored(yPrefix));
    t.curves[kScopeCurveRedMinusBlue] = ReadWord(ar);
    t.curves[kScopeCurvePurpleMinusGreen] = ReadWord(ar);
    ReadWord(ar);
    traces_[1]->enabled = 0;
}

namespace {
// The one slot shared by the setter and MakeScopeSettings, null until a maker is set.
ScopeSettingsMaker& Maker() {
    static ScopeSettingsMaker make = nullptr;
    return make;
}
}  // namespace

void SetScopeSettingsMaker(ScopeSettingsMaker make) { Maker() = make; }

std::unique_ptr<CScopeSettings> MakeScopeSettings() {
    // With no maker set, or after null is passed to the setter, plain CScopeSettings objects are
    // made.
    return Maker() ? Maker()() : std::make_unique<CScopeSettings>();
}
