// What the junction devices share: the piecewise-linear junctions of
// diodes, LEDs, transistors and their relatives start in the segment for
// 0 V, are read across two terminals, and are rebased after every accepted
// step; a light-emitting junction shows a brightness from its current.
#pragma once

#include <initializer_list>

#include "core/solver/state.h"

class CComponent;
class CTerminal;
struct NodeSolution;

// Sets the knee, offers 0 V and switches, so that the junction starts in
// the segment for 0 V with a line of its own.
void StartJunction(CDiodeModel& junction, double knee);

// After an accepted step: each junction's start value becomes its last
// input and its switch counter is cleared.
void RebaseJunctions(std::initializer_list<CDiodeModel*> junctions);

// The potential of a terminal in a solution (0 for none).
double NodeValue(const NodeSolution& solution, const CTerminal* terminal);
// The potential difference between two terminals of the last accepted step
// (the terminals' own values).
double TerminalDifference(const CTerminal* a, const CTerminal* b);

// The brightness 0 ... 10 of a light-emitting junction: 0 for a reverse
// current, 10 above 10 mA, otherwise one step per whole milliampere.
int LedBrightness(double amperes);

// Makes `brightness` the display state of the component and of every part
// linked to it (its panel copies), redrawing each that changed.
void ShowBrightness(CComponent& component, int brightness);
