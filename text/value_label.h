// Value labels: the text beside a component that shows and edits one of
// its quantities ("4.7k", "500Hz"). The number (CNumber) is the data; the
// label's string is always made from it, so its block stays string-only
// (format 12). The family adds labels without behaviour of their own, a
// label that cannot be changed, the signal generator's label with three
// numbers and the op-amp's supply label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/numbers/number.h"
#include "text/text_part.h"

class PropertyExchange;

class CValue : public CText, public CNumberOwner {
public:
    DECLARE_SERIAL(CValue)

    CValue();
    // Value in base units, display factor, prefix letter (Windows-1252 byte,
    // ' ' for none), unit, placement code and owner rectangle, range kind.
    // An empty owner rectangle becomes the label's rectangle unplaced.
    CValue(double value, double displayFactor, uint8_t prefixLetter, std::string unit, int placement,
           const CRect& ownerRect, uint16_t rangeKind);

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    // Passed to the part that owns the label.
    int OnMouseDown(CCircuit* circuit, int x, int y) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
    // A handle step s (low 16 bits) shows the value times 1 - 0.05 s
    // (nothing at step 20) and asks run control for a step.
    void SetControlState(CPart* handle, int state) override;
    bool ForwardsClickToParent() override;
    void OnClickForwarded(int flag, int keyFlags) override;
    bool CanChangeValue(CCircuit* circuit) override;
    // The label's number, exchanged with its owner's value box (mantissa
    // and SI prefix) or answered in base units.
    bool ExchangeHeldNumber(PropertyExchange& dx, int controlId) override;
    bool GetHeldNumber(double& value) override;
    // The owner's page shows the unit beside its value box (45518).
    void InitPropertyPage(PropertyPageHost* page) override;
    // Only in passes that draw values.
    void Draw(uint32_t drawFlags) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;

    // --- Text operations. ---
    void SetText(std::string_view utf8) override;
    void EditInPlace(bool open) override;
    int GetMaxTextLength() override;
    CRTFData& GetRtfData() override;
    void OnEditorCommitted() override;

    // --- The label's own operations, in slot order. ---
    virtual void SetDisplayFactor(double factor, uint32_t redrawFlags);
    virtual void SetMantissa(double mantissa, int prefixIndex);
    virtual std::string GetUnitText();
    virtual int ReservedSlot174();
    // The label's string from the number (CNumberOwner).
    void UpdateText(CNumber& number) override;

    // --- Forwarding operations for number boxes and components. ---
    int SetFromText(std::string_view text) { return number.SetFromText(text, this); }
    int SetPrefixFromText(std::string_view text) { return number.SetPrefixFromText(text, this); }
    void SetUnit(std::string unit);
    std::string FormatMantissa() const { return number.FormatMantissa(); }
    std::string GetPrefixText() const { return number.GetPrefixText(); }

    // What was typed in the editor, read as the whole quantity ("330R",
    // "1M", "0.33"), against a copy of the number: the number itself does
    // not change. Answers 0, 1, 2 or 4.
    int CheckEdit(std::string_view typed) const;
    // Takes what was typed (the editor's text while attached, else the
    // label's string): an accepted quantity becomes the number, a refused
    // one (clamped or rejected) changes nothing. The label's string is
    // made from the number; the result of the check is answered.
    int CommitEdit();
    // The label under edit is asked through its owner. While the editor is
    // open each change is only checked (the editor shows a refused text in
    // red); when the editing ends (Enter, focus lost, another text) the
    // owner is asked again and the typed quantity committed. False when
    // the text was refused.
    bool AcceptsTextEdit(CPart* edited) override;
    bool RefusesTypedText(const RichTextEditorWindow& editor) const override;
    // Escape: the label takes back its value from before the edit.
    bool TakesCancel() const override { return true; }
    void OnEditorCancelled() override;

    // FormatNumber(mantissa times display factor), prefix, unit text.
    static std::string FormatLabelText(const CNumber& number);

    CNumber number;

protected:
    // The part whose child this label is, within its design; null when none.
    CPart* FindOwnerPart();

private:
    bool openingEditor_ = false;  // GetRtfData answers the value edit block
    bool committing_ = false;     // the editing ended: the owner's check commits
};

// A label that is never placed or drawn.
class CDummyValue : public CValue {
public:
    DECLARE_SERIAL(CDummyValue)

    CDummyValue() = default;
    CDummyValue(double value, double displayFactor, uint8_t prefixLetter, std::string unit, uint16_t rangeKind);

    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;
    void Draw(uint32_t drawFlags) override;
};

// The thermistor's label.
class CThermValue : public CValue {
public:
    DECLARE_SERIAL(CThermValue)
    using CValue::CValue;
    CThermValue() = default;
};

// A label whose value cannot be changed.
class CFixedValue : public CValue {
public:
    DECLARE_SERIAL(CFixedValue)
    using CValue::CValue;
    CFixedValue() = default;

    bool CanChangeValue(CCircuit* circuit) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;
};

// The signal generator's label: its own number is the frequency.
class CSineValue : public CValue {
public:
    DECLARE_SERIAL(CSineValue)

    CSineValue() = default;
    // 500 Hz left of the owner, amplitude 5, no offset, no phase.
    explicit CSineValue(const CRect& ownerRect);

    void Serialize(CArchive& ar) override;
    int OnMouseUp(CCircuit* circuit, int x, int y) override;

    CNumber amplitudeOffset;
    double phaseOffset = 0.0;  // degrees
    CNumber amplitude;
};

// The op-amp's supply label: its own number is the positive supply. Both
// supplies are drawn at the label's two click areas (its first children).
class COpampSupply : public CValue {
public:
    DECLARE_SERIAL(COpampSupply)

    COpampSupply() = default;
    // +9 V and -9 V, click areas above and below the op-amp.
    explicit COpampSupply(CPart* opamp);
    ~COpampSupply() override;

    void Serialize(CArchive& ar) override;
    void Draw(uint32_t drawFlags) override;
    int GetHandleLayout(CHandleLayout& layout) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;

    CPart* GetOwner() const { return owner_; }
    void SetOwner(CPart* opamp);
    // The first and second click areas; null when missing.
    CPart* GetClickArea(int index) const;

    CNumber negativeSupply;

protected:
    void ForgetPart(CPart* gone) override;

private:
    CPart* owner_ = nullptr;  // the op-amp; not owned
};

// Exchanges a label's number with a number box and its SI-prefix field as
// DDX_NumberUnitsBox does, with the label as the number's owner, so its text
// follows what was typed. Both forms show the prefix: the mantissa alone
// would be another value.
int DDX_ValueBox(PropertyExchange& dx, int controlId, CValue& value, const CNumber::Range* customRange = nullptr);
int DDX_ValueUnitsBox(PropertyExchange& dx, int controlId, CValue& value, const CNumber::Range* customRange = nullptr);
