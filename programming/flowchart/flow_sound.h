// Two small blocks: the sound block plays a tone on one output pin of the
// flowchart's chip for the block's time (the chip's square-wave generator
// in the simulation, a "sound" statement in the program), and the random
// block stores a pseudo-random number between 0 and the design's variable
// range in a variable.
#pragma once

#include <cstdint>
#include <string>

#include "programming/flowchart/flow_object.h"

// Controls of the two pages.
enum FlowSoundRandomPage : int {
    kFlowSoundPage = 678,
    kSoundFrequencyBox = 42006,
    kSoundDurationBox = 42007,
    kSoundPinCombo = 45296,
    kFlowRandomPage = 628,
    kRandomVariableBox = 48016,
};

// The tone of a note number (0 to 127): 12048 / (128.1 - note) Hz.
double NoteFrequency(int64_t note);
// The note of a frequency in Hz, 127 at most (and for frequencies below
// note 0's, 0 Hz and less included).
int FrequencyNote(double hertz);
// A duration in seconds in units of 12 ms, 255 at most (and for negative
// durations).
int DurationUnits(double seconds);

class CFlowSound : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowSound)
    CFlowSound();

    // The frequency the block plays: the number in Hz, or the tone of the
    // note a variable holds (clamped to 0-127).
    double ResolveFrequency(CFlowStart* head) const;

    void Execute() override;
    void OnFinish() override;
    double GetDuration() override;
    void Abort() override;
    void OnRemoved() override;
    void OnCircuitEdited() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    int GetFeatureFlags() override;
    void UpdateCaption() override;
    void Serialize(CArchive& ar) override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string portName;
    CNumber frequencyNumber;
    std::string prevFrequencyText;
    std::string frequencyText = "500";
    CNumber durationNumber;
    std::string prevDurationText;
    std::string durationText = "1";
};

class CFlowRandom : public CFlowObject {
public:
    DECLARE_SERIAL(CFlowRandom)
    CFlowRandom();

    void Execute() override;
    std::string GetBasicLines(int& error, CFlowStart* compiled) override;
    std::string GetBasicDeclarations(int& kind, CFlowStart* compiled) override;
    int GetFeatureFlags() override;
    void UpdateCaption() override;
    void InitPropertyPage(PropertyPageHost* page) override;
    void DoPropertyExchange(PropertyExchange& dx) override;

    std::string editName = "x";
};
