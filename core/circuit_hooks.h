// What the design needs of part kinds that are built on top of the part
// base (components, probes, control blocks). Each kind's module fills its
// entries when the program starts; an entry left empty gives the answer of
// a part that is not of that kind.
#pragma once

#include <cstdint>

class CPart;

struct CircuitPartHooks {
    // CComponent::GetElementKind: orders the COMPONENTS group (1
    // capacitors, 6 masses, 7 logic parts; 0 when unset).
    int (*elementKind)(CPart* component) = nullptr;
    // CComponent::ResetState (logic parts after a change of logic family).
    void (*resetState)(CPart* component) = nullptr;
    // CComponent::OnSoundEvent (2 time base reset, 3 sample rate changed,
    // 4 sound sample length changed, 5 auto-play switched on).
    void (*onSoundEvent)(CPart* component, int code) = nullptr;
    // The component number; false for a part that has none.
    bool (*componentNumber)(const CPart* part, uint32_t* number) = nullptr;
    // CProbe's colour number (0-3; 4 the loudspeaker's probe); -1 when unset.
    int (*probeColour)(CPart* probe) = nullptr;
    // CProbe::AttachToTarget: the probe re-reads its target's quantities.
    void (*attachProbe)(CPart* probe) = nullptr;
    // CProbe::RecordSample: the probe stores the current value of each
    // quantity it measures at the sample index (0-9998; the probe adds the
    // design's ring start).
    void (*recordProbeSample)(CPart* probe, int index) = nullptr;
    // CProbe::GetSample: one quantity's value at a sample index.
    double (*probeSample)(CPart* probe, int index, uint32_t quantity) = nullptr;
    // The quantity bits the probe measures (0xffff: no target).
    uint32_t (*probeQuantities)(CPart* probe) = nullptr;
    // The number of selected parts among a control block's contents.
    int (*countSelectedContents)(CPart* block) = nullptr;
    // The part a probe is attached to (null when unattached).
    CPart* (*probeTarget)(CPart* probe) = nullptr;
};

CircuitPartHooks& GetCircuitPartHooks();

// The answers through the hooks, with the defaults above.
int ElementKindOf(CPart* component);
int ProbeColourOf(CPart* probe);
CPart* ProbeTargetOf(CPart* probe);
