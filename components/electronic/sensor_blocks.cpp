/*
 * Simulates environment sensors that act as logic inputs. The user moves a child handle (foot,
 * coin, rain, thermometer, sun), whose report reaches SetControlState; this stores the quantity
 * and requests a step, and Stamp then drives terminal 0 from what was stored. The digital sensors
 * drive a high level or nothing. The analogue ones either scale the output current by Fraction or,
 * with thresholding on, drive a high level once ThresholdReached holds. Property pages edit mode
 * and threshold together through SetMode, and Serialize must keep its field order because the
 * archive has no field names.
 */
#include "components/electronic/sensor_blocks.h"

#include <cmath>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/environment_handles.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/logic_levels.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/numbers/number_exchange.h"

// The runtime classes name CLogicIn as their base and skip the shared layers CDigitalSensor and
// CAnalogueSensor, so a runtime class check cannot tell the two families apart. The last argument
// is the schema number that goes into archives.
IMPLEMENT_SERIAL(CPressureSensor, CLogicIn, 4)
IMPLEMENT_SERIAL(CMoistureSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CSwitchSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CPushSwitchSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CCoinSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CReedSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CTiltSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CTempSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CSoundSensor, CLogicIn, 2)
IMPLEMENT_SERIAL(CLightSensor, CLogicIn, 2)

namespace {

constexpr int kHandleSide = 3;  // the environment sits on the sensor's left
// A whole number, so that whole Celsius thresholds become whole kelvins: 40 degrees is 313.
constexpr double kKelvinAtZeroCelsius = 273.0;
constexpr uint16_t kCelsiusRangeKind = 27;
constexpr uint16_t kSoundRangeKind = 28;
constexpr uint8_t kNoPrefix = ' ';

// A number of the pages: display factor 1, no unit, no prefix.
CNumber PageNumber(double value, uint16_t rangeKind) {
    CNumber n;
    n.SetDisplayFactor(1.0);
    n.SetValue(value);
    n.SetUnit("");
    n.SetPrefixLetter(kNoPrefix);
    n.SetRangeKind(rangeKind);
    return n;
}

// The threshold box's exchange: the working copy through the number box,
// whose range kind (0 to 100 degrees, 0 to 3) clamps what was typed; a clamped
// value shows red and is taken clamped. No message: the property bar runs
// the exchange on every keystroke, and the other controls of the page must
// still be read. When saving with thresholding on and a new value, the
// sensor's number takes it.
void ExchangeThreshold(PropertyExchange& dx, int controlId, CNumber& sensorNumber, bool thresholding, bool& changed) {
    changed = false;
    // The box edits a copy, so what is typed while thresholding is off never reaches the sensor.
    CNumber working = sensorNumber;
    DDX_NumberBox(dx, controlId, working);
    // Only a differing value counts as a change. The caller recomputes its float threshold from
    // the number on a change, so saving an untouched page leaves the threshold as it was.
    if (dx.IsSaving() && thresholding && working.GetValue() != sensorNumber.GetValue()) {
        sensorNumber = working;
        changed = true;
    }
}

int WholeNumberDecimals(int controlId, int boxId) { return controlId == boxId ? 0 : -1; }

}  // namespace

// --- XML writers ---

void WriteDigitalSensorXml(CComponent& sensor, CXmlExporter& xml, bool on) {
    ExportComponentElement(sensor, xml, [&] {
        xml.WriteTextProperty(CXmlPropertyTag("digital-value"), on ? "true" : "false");
    });
}

// Value and threshold go out in the sensor's internal unit, not in the one its page shows: a
// temperature threshold typed as 40 degrees is written as 313.
void WriteAnalogueSensorXml(CComponent& sensor, CXmlExporter& xml, double value, bool thresholding,
                            double threshold) {
    ExportComponentElement(sensor, xml, [&] {
        WriteNumberPropertyOf(xml, "analogue-value", value);
        xml.WriteTextProperty(CXmlPropertyTag("thresholding-enabled"), thresholding ? "true" : "false");
        WriteNumberPropertyOf(xml, "threshold", threshold);
    });
}

// --- Digital sensors ---

CDigitalSensor::CDigitalSensor(const char* pictureClass, bool sixteenBitState, bool momentary)
    : sixteenBit_(sixteenBitState), momentary_(momentary) {
    SetVisual(ElectronicPictures(pictureClass));
}

// Takes the first child that is a toggle, passing over terminals and other parts; null when there
// is none.
CToggle* CDigitalSensor::FindHandle() {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* h = dynamic_cast<CToggle*>(c)) return h;
    return nullptr;
}

// The sixteen-bit sensors are on at any nonzero state, the others only at a positive one.
bool CDigitalSensor::IsOn() const { return sixteenBit_ ? state != 0 : state > 0; }

void CDigitalSensor::CreateDefaultChildren() {
    CreateTerminals(0);
    state = 0;
    AddChild(NewHandle());
}

void CDigitalSensor::SetControlState(CPart*, int value) {
    // Narrowing to 16 unsigned bits turns a report of -1 into 65535. The state is stored before
    // the step is requested, so that the step stamps the new value.
    state = static_cast<uint16_t>(value);
    RequestStep(circuit);
}

void CDigitalSensor::Stamp(CMatrix& m) {
    // An off sensor adds nothing to the matrix here, rather than driving a low level. The terminal
    // count is checked first because GetTerminal(0) needs a terminal.
    if (GetTerminalCount() < 1 || !state) return;
    StampLogicOutput(m, LogicLevelsOf(*this), true, GetTerminal(0));
}

CPart* CDigitalSensor::CreateBlockCopy() {
    // The copy is a new handle that is not added to this sensor's children. Without an environment
    // toggle among the children there is nothing to copy and the result is null.
    auto* handle = dynamic_cast<CEnvironmentToggle*>(FindHandle());
    if (!handle) return nullptr;
    CEnvironmentToggle* copy = handle->NewLooseCopy();
    if (!copy) return nullptr;
    LinkPartsByName(copy, handle);
    // A momentary copy starts released, whatever the sensor's key shows.
    copy->state = momentary_ ? 0 : handle->state;
    return copy;
}

void CDigitalSensor::Serialize(CArchive& ar) {
    CLogicIn::Serialize(ar);
    // The width of the state is not recorded in the archive, only implied by the class. Changing a
    // sensor's sixteenBit_ flag would therefore shift everything read after it in files already
    // saved.
    if (sixteenBit_) {
        if (ar.IsStoring()) {
            ar << static_cast<uint16_t>(state);
        } else {
            // Reading through a 16-bit local consumes exactly the two bytes that storing wrote.
            uint16_t v = 0;
            ar >> v;
            state = v;
        }
        return;
    }
    if (ar.IsStoring()) ar << state;
    else ar >> state;
}

void CDigitalSensor::ExportXml(CXmlExporter& xml) { WriteDigitalSensorXml(*this, xml, IsOn()); }

// The two flags are sixteen-bit state and momentary. The pad is both: its state takes two bytes in
// the archive and its block copy starts released.
CPressureSensor::CPressureSensor() : CDigitalSensor("CPressureSensor", true, true) {}
CEnvironmentToggle* CPressureSensor::NewHandle() { return new CFootHeight(kHandleSide, this); }
std::string& CPressureSensor::GetXmlClassName(std::string& out) { return out = "digital-pressure-pad"; }

// Neither flag is set: a latch holds its position, so its block copy takes over the handle's
// state.
CSwitchSensor::CSwitchSensor() : CDigitalSensor("CSwitchSensor", false, false) {}
CEnvironmentToggle* CSwitchSensor::NewHandle() { return new CLatch(kHandleSide, this); }
std::string& CSwitchSensor::GetXmlClassName(std::string& out) { return out = "digital-latch-switch"; }

CPushSwitchSensor::CPushSwitchSensor() : CDigitalSensor("CPushSwitchSensor", false, true) {}
CEnvironmentToggle* CPushSwitchSensor::NewHandle() { return new CPushSwitch(kHandleSide, this); }
std::string& CPushSwitchSensor::GetXmlClassName(std::string& out) { return out = "digital-push-switch"; }

CCoinSensor::CCoinSensor() : CDigitalSensor("CCoinSensor", false, true) {}
CEnvironmentToggle* CCoinSensor::NewHandle() { return new CCoinHeight(kHandleSide, this); }
std::string& CCoinSensor::GetXmlClassName(std::string& out) { return out = "digital-coin-sensor"; }

CReedSensor::CReedSensor() : CDigitalSensor("CReedSensor", false, false) {}
CEnvironmentToggle* CReedSensor::NewHandle() { return new CWindow(kHandleSide, this); }
std::string& CReedSensor::GetXmlClassName(std::string& out) { return out = "digital-reed-switch"; }

CTiltSensor::CTiltSensor() : CDigitalSensor("CTiltSensor", false, false) {}
CEnvironmentToggle* CTiltSensor::NewHandle() { return new CPinball(kHandleSide, this); }
std::string& CTiltSensor::GetXmlClassName(std::string& out) { return out = "digital-tilt-sensor"; }

// The one sensor here with a sixteen-bit state that is not momentary: the copy of its handle keeps
// the rain setting.
CMoistureSensor::CMoistureSensor() : CDigitalSensor("CMoistureSensor", true, false) {}
CEnvironmentToggle* CMoistureSensor::NewHandle() { return new CRain(kHandleSide, this); }
std::string& CMoistureSensor::GetXmlClassName(std::string& out) { return out = "digital-moisture-sensor"; }

// --- Analogue sensors ---

CAnalogueSensor::CAnalogueSensor(const char* pictureClass, int pageId, int thresholdControl)
    : thresholdControl_(thresholdControl) {
    SetVisual(ElectronicPictures(pictureClass));
    SetImageVariants(1);
    if (CVisual* v = GetVisual()) v->SetRotationKind(1);
    modeText = LoadStringResource(kIdsSensorDigital);
    propertyPageId = pageId;
}

// Flag, display state and text describe the same mode and must change together, so switch modes
// through here. The display state runs opposite to the flag: 0 for digital, 1 for analogue.
void CAnalogueSensor::SetMode(bool on) {
    thresholding = on ? 1 : 0;
    displayState = on ? 0 : 1;
    modeText = LoadStringResource(on ? kIdsSensorDigital : kIdsSensorAnalog);
}

void CAnalogueSensor::Stamp(CMatrix& m) {
    if (GetTerminalCount() < 1) return;
    const LogicLevels& l = LogicLevelsOf(*this);
    if (!thresholding) {
        // The conductance stays fixed and only the current scales. A thermometer at 323 K gives
        // Fraction 0.5, hence half of highOutputCurrent.
        m.AddBranch(l.outputConductance, Fraction() * l.highOutputCurrent, GetTerminal(0), nullptr, GetTerminal(0),
                    nullptr);
        return;
    }
    // Below the threshold nothing is stamped, just as for a digital sensor that is off.
    if (ThresholdReached()) StampLogicOutput(m, l, true, GetTerminal(0));
}

CPart* CAnalogueSensor::CreateBlockCopy() {
    CEnvironmentSlider* handle = nullptr;
    for (CPart* c = firstChild; c && !handle; c = c->next) handle = dynamic_cast<CEnvironmentSlider*>(c);
    if (!handle) return nullptr;
    // Creating through the runtime class gives the copy the handle's exact type, but passes it
    // neither a position nor a sensor. That is why the bounds are set by hand below.
    CObject* made = handle->GetRuntimeClass()->CreateObject();
    auto* copy = dynamic_cast<CEnvironmentSlider*>(made);
    if (!copy) {
        // An object of an unexpected type is still owned here and has to be freed; deleting null
        // does nothing.
        delete made;
        return nullptr;
    }
    // The constructor's rectangle for the point (0, 0).
    if (dynamic_cast<CThermometer*>(copy)) copy->bounds = CRect(-50, 2, 0, 70);
    else if (dynamic_cast<CSun*>(copy)) copy->bounds = CRect(-24, 2, 64, 70);
    else copy->bounds = CRect(-16, 2, 64, 75);
    LinkPartsByName(copy, handle);
    copy->state = handle->state;
    return copy;
}

int CAnalogueSensor::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() != thresholdControl_) return CLogicIn::OnUpdatePropertyControl(ui);
    const bool locked = (DesignFlags(circuit) & kDesignEditLocked) != 0;
    // Analogue mode disables the threshold control in every case. In digital mode a locked design
    // disables it too, unless this part's option permits value changes.
    ui.Enable(thresholding && (!locked || (options & kPartMayChangeValueWhenLocked)));
    return 1;
}

void CAnalogueSensor::SerializeMode(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << modeText << thresholding;
        return;
    }
    // Files before these versions do not hold the two fields, and reading them anyway would
    // consume bytes of whatever follows. The members then keep the values they had.
    if (!IsFileVersionAtLeast(Ctx().fileVersion, kSensorModeSibling, kSensorModeThis)) return;
    ar >> modeText >> thresholding;
}

// Works on locals and leaves the mode alone; the caller applies the result with SetMode when
// saving. Only the analogue button decides, as the digital button's answer is read and dropped.
bool CAnalogueSensor::ExchangeModeRadios(PropertyExchange& dx, int digitalId, int analogId) {
    bool digital = thresholding != 0;
    bool analog = !digital;
    dx.ExchangeCheck(digitalId, digital);
    dx.ExchangeCheck(analogId, analog);
    return analog;
}

// The mode comes last, after the sensor's own fields, so that an older file can simply end before
// it.
void CAnalogueSensor::SerializeNumberThreshold(CArchive& ar, float& threshold, float& quantity, CNumber& number) {
    if (ar.IsStoring()) ar << threshold << quantity << number;
    else ar >> threshold >> quantity >> number;
    SerializeMode(ar);
}

void CAnalogueSensor::ExchangeNumberPage(PropertyExchange& dx, int digitalId, int analogId, int boxId,
                                         CNumber& number, float& threshold, double offset) {
    const bool analog = ExchangeModeRadios(dx, digitalId, analogId);
    bool changed = false;
    // When saving, the radio button just read decides, not the old mode. Switching to digital and
    // typing a threshold thus take effect in one exchange, while switching to analogue discards
    // the typed number.
    const bool on = dx.IsSaving() ? !analog : thresholding != 0;
    ExchangeThreshold(dx, boxId, number, on, changed);
    if (dx.IsSaving()) {
        SetMode(on);
        // The offset converts from the page's unit to the one the handle reports: 40 degrees plus
        // 273 gives 313 K, which ThresholdReached can compare directly.
        if (changed) threshold = static_cast<float>(number.GetValue() + offset);
    }
}

// --- CTempSensor ---

CTempSensor::CTempSensor() : CAnalogueSensor("CTempSensor", kPageTempSensor, kTempThresholdBox) {
    // The threshold is recomputed only when the box's value changes, so this start value and the
    // initial threshold must describe the same temperature; 40 here means 313 K.
    thresholdNumber = PageNumber(40.0, kCelsiusRangeKind);
}

void CTempSensor::CreateDefaultChildren() {
    CreateTerminals(0);
    auto* t = new CThermometer(-34, -30, this);
    // This assignment itself sends no report to the sensor, so the temperature member has to start
    // out at a matching value.
    t->state = CThermometer::kInitial;
    AddChild(t);
}

void CTempSensor::SetControlState(CPart*, int value) {
    temperature = static_cast<float>(static_cast<uint16_t>(value));
    RequestStep(circuit);
}

// Maps 273 K to 0 and 373 K to 1, without clamping: a reading outside that span gives a fraction
// below 0 or above 1.
double CTempSensor::Fraction() const { return (static_cast<double>(temperature) - kKelvinAtZeroCelsius) / 100.0; }
// Both sides are in kelvin, and equality counts as reached.
bool CTempSensor::ThresholdReached() const { return temperature >= threshold; }

void CTempSensor::Serialize(CArchive& ar) {
    CLogicIn::Serialize(ar);
    SerializeNumberThreshold(ar, threshold, temperature, thresholdNumber);
}

void CTempSensor::DoPropertyExchange(PropertyExchange& dx) {
    ExchangeNumberPage(dx, kTempDigitalRadio, kTempAnalogRadio, kTempThresholdBox, thresholdNumber, threshold,
                       kKelvinAtZeroCelsius);
    CLogicIn::DoPropertyExchange(dx);
}

int CTempSensor::GetEditDecimals(int controlId) { return WholeNumberDecimals(controlId, kTempThresholdBox); }

std::string& CTempSensor::GetXmlClassName(std::string& out) { return out = "digital-temperature-sensor"; }

void CTempSensor::ExportXml(CXmlExporter& xml) {
    WriteAnalogueSensorXml(*this, xml, temperature, thresholding > 0, threshold);
}

// --- CSoundSensor ---

CSoundSensor::CSoundSensor() : CAnalogueSensor("CSoundSensor", kPageSoundSensor, kSoundThresholdBox) {
    // 3 is the top of the sound scale, where Fraction reaches 1, so at this threshold only the
    // loudest setting switches the output.
    thresholdNumber = PageNumber(3.0, kSoundRangeKind);
}

void CSoundSensor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CNoiseLevel(-100, -40, this));
}

void CSoundSensor::SetControlState(CPart*, int value) {
    level = static_cast<float>(static_cast<uint16_t>(value));
    RequestStep(circuit);
}

// Level 2 gives about 0.67 of the full output current.
double CSoundSensor::Fraction() const { return static_cast<double>(level) / 3.0; }
bool CSoundSensor::ThresholdReached() const { return level >= threshold; }

void CSoundSensor::Serialize(CArchive& ar) {
    CLogicIn::Serialize(ar);
    SerializeNumberThreshold(ar, threshold, level, thresholdNumber);
}

void CSoundSensor::DoPropertyExchange(PropertyExchange& dx) {
    // The offset is 0 because the box and the handle use the same scale.
    ExchangeNumberPage(dx, kSoundDigitalRadio, kSoundAnalogRadio, kSoundThresholdBox, thresholdNumber, threshold, 0.0);
    CLogicIn::DoPropertyExchange(dx);
}

int CSoundSensor::GetEditDecimals(int controlId) { return WholeNumberDecimals(controlId, kSoundThresholdBox); }

std::string& CSoundSensor::GetXmlClassName(std::string& out) { return out = "digital-sound-sensor"; }

void CSoundSensor::ExportXml(CXmlExporter& xml) {
    WriteAnalogueSensorXml(*this, xml, level, thresholding > 0, threshold);
}

// --- CLightSensor ---

void FillComboFromList(const std::string& list, PropertyPageHost* page, int comboId, const std::string& chosen) {
    if (!page) return;
    page->ClearList(comboId);
    // Stays -1 when no entry equals the chosen text, and that is then passed on as the selection.
    int selected = -1;
    size_t start = 0;
    while (true) {
        // The last piece has no newline after it, so the loop ends only after adding it. An empty
        // list therefore still yields one empty entry, and a trailing newline adds one at the end.
        const size_t end = list.find('\n', start);
        const std::string piece = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The index the list returns is kept instead of a running count, so the selection follows
        // the place the list gave the entry. With duplicates the first match wins.
        const int index = page->AddListItem(comboId, piece, 0);
        if (selected < 0 && piece == chosen) selected = index;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    page->SetListSelection(comboId, selected);
}

CLightSensor::CLightSensor() : CAnalogueSensor("CLightSensor", kPageLightSensor, kLightThresholdCombo) {}

void CLightSensor::CreateDefaultChildren() {
    CreateTerminals(0);
    AddChild(new CSun(-100, -30, this));
}

void CLightSensor::SetControlState(CPart*, int value) {
    lightLevel = static_cast<uint16_t>(value);
    RequestStep(circuit);
}

// Light comes in steps of a fifth: level 3 gives 0.6.
double CLightSensor::Fraction() const { return static_cast<double>(lightLevel) / 5.0; }

bool CLightSensor::ThresholdReached() const {
    // In an unsigned comparison a negative threshold counts as a huge one: -1 becomes 4294967295,
    // far above any level the handle can report.
    return static_cast<uint32_t>(lightLevel) >= static_cast<uint32_t>(thresholdLevel);
}

void CLightSensor::ApplyThresholdChoice() {
    static const char* const kLevels[] = {" 0% ", " 20% ", " 40% ", " 60% ", " 80% "};
    // Level 5, full light, stands for every text not in the table. The match is exact, including
    // the spaces around the percentage; " 60% " is entry 3 and so gives level 3, the step where
    // Fraction is 0.6.
    thresholdLevel = 5;
    for (int i = 0; i < 5; ++i)
        if (chosen == kLevels[i]) thresholdLevel = i;
}

void CLightSensor::Serialize(CArchive& ar) {
    CLogicIn::Serialize(ar);
    // The level and the text it was derived from are both stored, and loading does not derive one
    // from the other again.
    if (ar.IsStoring()) ar << thresholdLevel << lightLevel << choices << chosen;
    else ar >> thresholdLevel >> lightLevel >> choices >> chosen;
    SerializeMode(ar);
}

void CLightSensor::InitPropertyPage(PropertyPageHost* page) {
    CLogicIn::InitPropertyPage(page);
    // The list is filled and its selection set here, since DoPropertyExchange touches the combo
    // only when saving.
    FillComboFromList(choices, page, kLightThresholdCombo, chosen);
}

void CLightSensor::DoPropertyExchange(PropertyExchange& dx) {
    const bool analog = ExchangeModeRadios(dx, kLightDigitalRadio, kLightAnalogRadio);
    if (dx.IsSaving()) {
        SetMode(!analog);
        // In analogue mode the combo is not read, so the last threshold survives for a return to
        // digital.
        if (!analog) {
            // Starting from the current choice keeps it in place if the exchange writes nothing.
            std::string entry = chosen;
            dx.ExchangeText(kLightThresholdCombo, entry);
            chosen = entry;
            ApplyThresholdChoice();
        }
    }
    CLogicIn::DoPropertyExchange(dx);
}

std::string& CLightSensor::GetXmlClassName(std::string& out) { return out = "digital-light-sensor"; }

void CLightSensor::ExportXml(CXmlExporter& xml) {
    // Both numbers are light steps, not percentages: a threshold of 60% is written as 3.
    WriteAnalogueSensorXml(*this, xml, lightLevel, thresholding > 0, thresholdLevel);
}
