/*
 * Gives the junction devices their common start, voltage readings and brightness display. A device
 * starts its junctions once, rebases them after each accepted step, and passes a current through
 * LedBrightness to ShowBrightness.
 */
#include "components/electronic/junctions.h"

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"

void StartJunction(CDiodeModel& junction, double knee) {
    junction.m_knee = knee;
    junction.m_input = 0.0;
    // Switches on the input just set, so the order matters; the counter is cleared last to leave
    // nothing from this setup.
    junction.SwitchState();
    junction.m_switchCount = 0;
}

void RebaseJunctions(std::initializer_list<CDiodeModel*> junctions) {
    for (CDiodeModel* j : junctions) j->BeginStep();
}

double NodeValue(const NodeSolution& solution, const CTerminal* terminal) {
    return terminal ? solution.At(terminal->node) : 0.0;
}

double TerminalDifference(const CTerminal* a, const CTerminal* b) {
    return (a ? a->Value() : 0.0) - (b ? b->Value() : 0.0);
}

int LedBrightness(double amperes) {
    if (!(amperes >= 0.0)) return 0;  // reversed, or not a number
    if (amperes > 0.01) return 10;
    // The fraction is cut off: 5.7 mA gives 5, and anything below 1 mA gives 0.
    return static_cast<int>(1000.0 * amperes);
}

void ShowBrightness(CComponent& component, int brightness) {
    const auto b = static_cast<uint16_t>(brightness);
    const uint32_t flags = DesignFlags(component.circuit);
    if (component.displayState != b) {
        component.displayState = b;
        component.Draw(flags);
    }
    for (CPart* linked : component.GetLinks()) {
        auto* copy = dynamic_cast<CComponent*>(linked);
        if (copy && copy->displayState != b) {
            copy->displayState = b;
            copy->Draw(flags);
        }
    }
}
