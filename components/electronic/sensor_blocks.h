// The sensor blocks: logic inputs whose single output terminal follows a
// simulated environment instead of a key. Each carries an environment
// handle (environment_handles.h) through which the user changes the world
// it measures while the design runs.
//
// The seven digital sensors drive their output to the logic supply while
// their state is set and leave it undriven otherwise. The temperature, light
// and sound sensors are analogue: they drive the output to a fraction of the
// supply, or, while thresholding, to the supply when the quantity reaches
// the threshold and not at all below it.
#pragma once

#include <cstdint>
#include <string>

#include "components/electronic/logic_gates.h"
#include "platform/numbers/number.h"

class CEnvironmentToggle;
class CToggle;
class PropertyPageHost;

// String ids of the mode texts.
enum : int {
    kIdsSensorDigital = 851,  // "Digital"
    kIdsSensorAnalog = 852,   // "Analog"
};

// Property pages and their controls.
enum : int {
    kPageLightSensor = 647,
    kPageTempSensor = 648,
    kPageSoundSensor = 649,
    kLightDigitalRadio = 45233,
    kLightAnalogRadio = 45234,
    kTempDigitalRadio = 45235,
    kTempAnalogRadio = 45236,
    kSoundDigitalRadio = 45237,
    kSoundAnalogRadio = 45238,
    kLightThresholdCombo = 45239,
    kTempThresholdBox = 40060,
    kSoundThresholdBox = 40061,
};

// Picture sets of the sensors (resources/pictures/manifest.txt).
enum SensorPictureSet : int {
    kPressureSensorSet = 8000,
    kTempSensorSet = 8001,
    kLightSensorSet = 8002,
    kSoundSensorSet = 8003,
    kSwitchSensorSet = 8004,
    kPushSwitchSensorSet = 8005,
    kCoinSensorSet = 8006,
    kReedSensorSet = 8007,
    kTiltSensorSet = 8008,
    kMoistureSensorSet = 8009,
};

// The file versions from which the analogue sensors store their mode.
constexpr uint16_t kSensorModeSibling = 0x10B3;
constexpr uint16_t kSensorModeThis = 0x20B1;

// What the digital sensors share: a state that the handle sets, a stamp
// that drives the output high while it is set, a panel copy of the handle.
class CDigitalSensor : public CLogicIn {
public:
    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Stamp(CMatrix& matrix) override;
    CPart* CreateBlockCopy() override;
    void Serialize(CArchive& ar) override;
    void ExportXml(CXmlExporter& xml) override;

    // The environment handle (the first handle among the children), or null.
    CToggle* FindHandle();
    bool IsOn() const;

    int32_t state = 0;

protected:
    CDigitalSensor(const char* pictureClass, bool sixteenBitState, bool momentary);
    // A new handle of the sensor's class beside it (on its left).
    virtual CEnvironmentToggle* NewHandle() = 0;

private:
    bool sixteenBit_;
    bool momentary_;
};

// Writes the element of a digital sensor: its class, "digital-value", then
// placement and pads.
void WriteDigitalSensorXml(CComponent& sensor, CXmlExporter& xml, bool on);
// The element of an analogue sensor: its class, "analogue-value",
// "thresholding-enabled" and "threshold", then placement and pads.
void WriteAnalogueSensorXml(CComponent& sensor, CXmlExporter& xml, double value, bool thresholding, double threshold);

class CPressureSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CPressureSensor)
    CPressureSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CSwitchSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CSwitchSensor)
    CSwitchSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CPushSwitchSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CPushSwitchSensor)
    CPushSwitchSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CCoinSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CCoinSensor)
    CCoinSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CReedSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CReedSensor)
    CReedSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CTiltSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CTiltSensor)
    CTiltSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

class CMoistureSensor : public CDigitalSensor {
public:
    DECLARE_SERIAL(CMoistureSensor)
    CMoistureSensor();
    std::string& GetXmlClassName(std::string& out) override;

protected:
    CEnvironmentToggle* NewHandle() override;
};

// What the analogue sensors share: the mode text and the thresholding flag
// (stored from the version gate on), the stamp, the panel copy of the
// slider and the enabling of the threshold control.
class CAnalogueSensor : public CLogicIn {
public:
    void Stamp(CMatrix& matrix) override;
    CPart* CreateBlockCopy() override;
    int OnUpdatePropertyControl(CmdUI& ui) override;

    // The share of the supply the output is driven to, and whether the
    // quantity has reached the threshold.
    virtual double Fraction() const = 0;
    virtual bool ThresholdReached() const = 0;

    // The radio choice of the page: analogue (thresholding off, display
    // state 1, "Analog") or digital (thresholding on, display state 0,
    // "Digital").
    void SetMode(bool thresholdingOn);

    std::string modeText;
    int32_t thresholding = 1;

protected:
    explicit CAnalogueSensor(const char* pictureClass, int pageId, int thresholdControl);
    // The mode text and thresholding flag after the class's own items.
    void SerializeMode(CArchive& ar);
    // The radio group (digital, analogue); answers whether the analogue
    // radio was chosen when saving.
    bool ExchangeModeRadios(PropertyExchange& dx, int digitalId, int analogId);
    // The temperature and sound sensors: threshold, quantity and threshold
    // number, then the mode.
    void SerializeNumberThreshold(CArchive& ar, float& threshold, float& quantity, CNumber& number);
    // Their page: the radios and the number box (the number's range
    // clamps what was typed, and the box shows a clamped value red); when
    // saving, the mode and, with thresholding on and a new value, the
    // threshold (the value plus `offset`). The exchange always goes on to
    // the rest of the page.
    void ExchangeNumberPage(PropertyExchange& dx, int digitalId, int analogId, int boxId, CNumber& number,
                            float& threshold, double offset);

private:
    int thresholdControl_;
};

// Temperatures in kelvin: the output is (temperature - 273) / 100 of the
// supply. The page's threshold is in degrees Celsius.
class CTempSensor : public CAnalogueSensor {
public:
    DECLARE_SERIAL(CTempSensor)
    CTempSensor();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int GetEditDecimals(int controlId) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
    double Fraction() const override;
    bool ThresholdReached() const override;

    float threshold = 313.0f;    // K
    float temperature = 293.0f;  // K
    CNumber thresholdNumber;     // degrees Celsius, 0 to 100
};

// Sound levels 0 to 3.
class CSoundSensor : public CAnalogueSensor {
public:
    DECLARE_SERIAL(CSoundSensor)
    CSoundSensor();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Serialize(CArchive& ar) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int GetEditDecimals(int controlId) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
    double Fraction() const override;
    bool ThresholdReached() const override;

    float threshold = 3.0f;
    float level = 0.0f;
    CNumber thresholdNumber;  // 0 to 3
};

// Light levels 0 to 5; the threshold is chosen from a list of percentages.
class CLightSensor : public CAnalogueSensor {
public:
    DECLARE_SERIAL(CLightSensor)
    CLightSensor();

    // --- What the light sensor adds. ---
    // The threshold level from the chosen text.
    virtual void ApplyThresholdChoice();

    void CreateDefaultChildren() override;
    void SetControlState(CPart* handle, int state) override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    std::string& GetXmlClassName(std::string& out) override;
    void ExportXml(CXmlExporter& xml) override;
    double Fraction() const override;
    bool ThresholdReached() const override;

    int32_t thresholdLevel = 5;
    int32_t lightLevel = 0;
    std::string choices = " 0% \n 20% \n 40% \n 60% \n 80% \n 100% ";
    std::string chosen = " 100% ";
};

// Fills a combo box with the pieces of a newline-separated list, in order,
// after emptying it, and selects the entry equal to `chosen`.
void FillComboFromList(const std::string& list, PropertyPageHost* page, int comboId, const std::string& chosen);
