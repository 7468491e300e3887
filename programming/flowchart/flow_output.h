// The block that drives the chip's outputs. Its current form switches one
// named output on or off or toggles it; designs of earlier versions may hold
// the legacy form, which switches one output or writes a number to all the
// outputs as a bit pattern. The two forms are strategy objects behind one
// block; only loading chooses the legacy one, and it stays for the life of
// the block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the two property pages.
enum FlowOutputPages : int {
    kFlowOutputPage = 679,
    kFlowOutputLegacyPage = 643,
    kOutputPinCombo = 45196,
    kOutputActionCombo = 45197,
    kOutputSingleRadio = 45198,
    kOutputAllRadio = 45199,
    kOutputValueBox = 42003,
};

// Actions: switch off, switch on, and the third (toggle in the current
// form, all outputs in the legacy form).
enum FlowOutputAction : int { kOutputOff = 0, kOutputOn = 1, kOutputThird = 2 };

// The BASIC code of an output the chip does not have.
constexpr int kBasicOutputNotFound = 709;
// The fourth legacy name of a stored legacy block.
inline constexpr const char* kLegacyOutputMarker = "CFlowOutput_origImpl";

// The file forms: the value text is stored from the first, and older files
// than the second choose the legacy form by their action.
constexpr uint16_t kOutputValueSibling = 0x10B3;
constexpr uint16_t kOutputValueThis = 0x20B7;
constexpr uint16_t kOutputFormSibling = 0x10BF;
constexpr uint16_t kOutputFormThis = 0x20BE;

class CFlowOutput : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowOutput)

    class CFlowOutput_impl {
    public:
        explicit CFlowOutput_impl(CFlowOutput& owner) : block(&owner) {}
        virtual ~CFlowOutput_impl() = default;
        virtual void DoPropertyExchange(PropertyExchange& dx) = 0;
        virtual void InitPropertyPage(PropertyPageHost* page) = 0;
        virtual int OnUpdatePropertyControl(CmdUI& ui) = 0;
        virtual void BuildCaption() = 0;
        virtual std::string GetBasicDeclarations(int& kind, CFlowStart* head) = 0;
        virtual std::string GetBasicLines(int& error, CFlowStart* head) = 0;
        virtual int Execute() = 0;

        CFlowOutput* block;  // not owned; its design is the strategy's
    };
    class CFlowOutput_newImpl;
    class CFlowOutput_origImpl;

    CFlowOutput();
    ~CFlowOutput() override;

    // True while the block holds the legacy form.
    bool IsLegacyForm() const;
    // Replaces the strategy by the legacy one (once).
    void UseLegacyForm();
    // 1: the action from `name`; 2: the legacy index from `pinName`.
    void ParseOldCaption(int selector);

    void Execute() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;
    int OnUpdatePropertyControl(CmdUI& ui) override;

    std::string outputNames = " ";
    std::string pinName;
    std::string legacyNames[4];
    int32_t legacyIndex = 0;
    int32_t valueIsText = 1;
    std::string valueText = "x";
    std::string switchText;
    std::string valueEdit = "x";
    int32_t action = kOutputOn;
    // The legacy form's page: 0 one output, 1 all outputs.
    int32_t legacyMode = 0;

private:
    std::unique_ptr<CFlowOutput_impl> impl_;
};
