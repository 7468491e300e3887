// The block that drives a motor wired between two neighbouring outputs of
// the chip: forwards (the lower pin high), backwards (the upper pin high) or
// stop. The upper pin is always the enabled output that follows the lower
// one; the motor labels name the pairs, "Motor A" the highest.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the property page.
enum FlowMotorPage : int {
    kFlowMotorPage = 644,
    kMotorDirectionCombo = 45201,
    kMotorLabelCombo = 45202,
    kMotorPinCombo = 45203,
};

// Directions.
enum FlowMotorDirection : int { kMotorForwards = 0, kMotorStop = 1, kMotorBackwards = 2 };

// BASIC codes of the motor block.
enum FlowMotorBasicCode : int {
    kBasicMotorLabelNotFound = 834,  // E103
    kBasicMotorPinsDiffer = 2008,    // W103
    kBasicMotorPinsUnusable = 2010,  // W108
    kBasicMotorNoStatement = 2011,   // W110
};

// The file forms from which the name list is stored.
constexpr uint16_t kMotorNamesSibling = 0x10B3;
constexpr uint16_t kMotorNamesThis = 0x20B5;

class CFlowMotor : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowMotor)
    static constexpr int kNameSlots = 16;
    static constexpr int kFilledSlots = 15;

    CFlowMotor();

    void Execute() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    // The lower-pin list; fills the name slots and `motorCount`.
    std::string GetOutputNames() override;
    void UpdateCaption() override;
    // 1: the lower pin from the label; 2: the legacy pair from the pin;
    // 3: the direction from its text.
    void ParseOldCaption(int selector);
    void BuildMotorLabelList();

    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string outputNames;
    std::string directionText;
    std::string motorLabel;
    std::string legacyPairs[3];
    int32_t legacyPair = 0;
    int32_t direction = kMotorForwards;
    std::string nameSlots[kNameSlots];
    float motorCount = 8.0f;
    std::string motorLabels;
};
