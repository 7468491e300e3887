// Piecewise-linear device models.
//
// Every non-linear device is a straight line that holds over one segment of
// its input; the segment is the model's state. After each solve the step
// asks every model whether its new input left the segment and at which
// fraction of the step it crossed the bound; the one that crossed earliest
// switches (SwitchState) and the network is solved again. Ties at bounds are
// broken with the process's 15-bit random source, which is what makes the
// repeated passes of a step end.
//
// The models do not know the circuit: where a model needs the circuit's
// logic levels, the caller passes the numbers, and where it reads inputs at
// terminals, any terminal type with GetNode() will do.
#pragma once

#include <cstdint>

#include "platform/archive.h"

class CState : public CObject {
public:
    DECLARE_DYNAMIC(CState)

    CState() = default;

    // Zeroes every field (state 0).
    void Init();
    // The input becomes x. Answers 1 when x left the present segment, and
    // then offers the fraction of the step at which it crossed: when that is
    // below `fraction` it replaces it and `out` becomes this model.
    int FindTransition(CState*& out, double& fraction, double x);
    // Moves to the segment that the input asks for and sets the new line.
    virtual void SwitchState();
    // The model's output on its present line at the last input, or at x.
    double Evaluate() const { return m_slope * m_input + m_intercept; }
    double Evaluate(double x) const { return m_slope * x + m_intercept; }
    // After an accepted step the input becomes where the next step starts.
    void BeginStep() { m_start = m_input; }

    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_start = 0.0;  // where the input entered the present segment
    int16_t m_state = 0;
    double m_intercept = 0.0;
    double m_slope = 0.0;
    double m_input = 0.0;  // the value last offered
};

// Three lines: state 0 below x1, state 2 between x1 and x2, state 1 above.
class CTriState : public CState {
public:
    DECLARE_DYNAMIC(CTriState)

    CTriState() { m_state = 2; }

    // State 0 the line P0-P1, state 2 P1-P2, state 1 P2-P3; thresholds x1, x2.
    void SetFromFourPoints(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    // Constant ya below xa, the line to (xb, yb), constant yb above xb.
    void SetRamp(double xa, double ya, double xb, double yb);
    // A ramp from 0 below T - 0.05 to the high-output current H above
    // T + 0.05 (T the circuit's logic input threshold).
    void SetLogicThresholdRamp(double threshold, double highCurrent);
    void SwitchState() override;

    double m_x1 = 0.0;
    double m_x2 = 0.0;
    // Lines of states 0, 2 and 1, in that order.
    double m_slope0 = 0.0, m_slope2 = 0.0, m_slope1 = 0.0;
    double m_intercept0 = 0.0, m_intercept2 = 0.0, m_intercept1 = 0.0;
};

// A gate output decided by its most decisive input: the output ramp follows
// the deciding input; the search switches to another input when that one
// gets decisively closer to the threshold.
class CLogic : public CTriState {
public:
    DECLARE_DYNAMIC(CLogic)

    // Inputs first .. first + count - 1; bit k of enableMask enables input
    // first + k; bit k of inversion set: input counts as true when high.
    // flag 0: the output is complemented.
    void SetInputs(int first, int count, int enableMask, int inversion, int flag);
    // The search with input i read from the solution at node nodeOfInput(i).
    template <class NodeOf>
    int FindInputTransitionBy(CState*& out, double& fraction, NodeOf nodeOfInput, const double* solution,
                              double threshold);
    // Input i at terminal i's node (terminals: any pointer array whose
    // elements offer GetNode()).
    template <class Terminal>
    int FindInputTransition(CState*& out, double& fraction, Terminal* const* terminals, const double* solution,
                            double threshold) {
        return FindInputTransitionBy(
            out, fraction, [terminals](int i) { return static_cast<unsigned>(terminals[i]->GetNode()); }, solution,
            threshold);
    }
    // Input i at node base + i.
    int FindInputTransitionAtNodes(CState*& out, double& fraction, unsigned baseNode, const double* solution,
                                   double threshold) {
        return FindInputTransitionBy(
            out, fraction, [baseNode](int i) { return baseNode + static_cast<unsigned>(i); }, solution, threshold);
    }
    void SwitchState() override;

    int m_enableMask = 0;
    int m_complementedMask = 0;  // NOT of the inversion mask
    int16_t m_firstInput = 0;
    int16_t m_inputCount = 0;
    int16_t m_deciding = 0;
    int16_t m_candidate = 0;
    int m_decidingPolarity = 0;
    int m_outputPolarity = 0;
};

// A CLogic whose inputs are read at internal nodes; its own additions belong
// to the parts that use it.
class CLogic2 : public CLogic {
public:
    DECLARE_DYNAMIC(CLogic2)
};

// A junction: off, a line below the knee, an exponential region of lines
// whose conductance doubles every 17.8 mV above the knee, and fully on.
class CDiodeModel : public CState {
public:
    DECLARE_DYNAMIC(CDiodeModel)

    static constexpr double kStep = 0.0178;
    static constexpr double kBaseSlope = 1.29e-6;
    static constexpr double kTopSlope = 1073741824.0 * kBaseSlope;  // 2^30 x base
    static constexpr double kOnSpan = 0.534;                       // knee to fully on: 30 segments

    void SwitchState() override;
    // Accepted step: start from the last input, switch counter cleared.
    void BeginStep() {
        m_start = m_input;
        m_switchCount = 0;
    }

    uint16_t m_switchCount = 0;
    double m_knee = 0.35;
};

// A thyristor from a gate diode and an anode diode. States: 3 off, 2
// conducting weakly (100 ohm in series), 4 on (1 ohm in series).
class CThyristorModel : public CState {
public:
    DECLARE_DYNAMIC(CThyristorModel)

    void Reset();
    void BeginStep();
    double GetTransconductance() const;
    double GetAnodeConductance() const;
    double GetAnodeSourceCurrent() const;
    // g gate-cathode, a anode-cathode voltage.
    int FindTransition(CState*& out, double& fraction, double g, double a);
    void SwitchState() override;

    CDiodeModel m_gate;
    CDiodeModel m_anode;
    int16_t m_nextState = 0;
    double m_gain = 32.0;

private:
    double SeriesResistance() const { return m_state == 4 ? 1.0 : 100.0; }
};

// y = sign(x) (sqrt(|x| / step + 1) - 1) in segments of one step.
class CSqrtModel : public CState {
public:
    DECLARE_DYNAMIC(CSqrtModel)

    static constexpr int kMaxIndex = 10000;

    void SwitchState() override;

    double m_step = 0.06;
    int m_index = 0;
};

// A field-effect transistor over a grid of cells of overdrive and drain
// voltage; the owner scales the line by its device constant.
class CFET_Model : public CState {
public:
    DECLARE_DYNAMIC(CFET_Model)

    // u1 gate minus the first channel terminal, u2 gate minus the second.
    int FindTransition(CState*& out, double& fraction, double u1, double u2);
    void SwitchState() override;

    double m_cell = 0.05;
    double m_threshold = 1.000001;
    double m_transconductance = 0.0;
    int m_swap = 1;
    int m_gateCell = 0;
    int m_gateChange = 0;
    int m_drainCell = 0;
    int m_drainChange = 0;
};

// The companion of a series R-L branch, with a detector that holds the
// current for a step when it reverses.
class CLR : public CObject {
public:
    DECLARE_DYNAMIC(CLR)

    explicit CLR(double seriesResistance = 0.0) : m_R(seriesResistance) { m_countdown = 2; }

    void Reset();
    void Prepare(double inductance, double rate, bool trapezoidal);
    double GetConductance() const;
    double GetSourceCurrent() const;
    int FindTransition(CState*& out, double& fraction, double x);
    // The step's branch voltage; answers the branch current.
    double Accept(double x);

    double m_G = 0.0;
    double m_Ieq = 0.0;
    double m_i = 0.0;
    double m_v = 0.0;
    double m_vL = 0.0;
    double m_meanSquare = 0.0;
    double m_R = 0.0;
    CState m_detector;
    uint16_t m_countdown = 0;
};

// --- template definitions ------------------------------------------------------

template <class NodeOf>
int CLogic::FindInputTransitionBy(CState*& out, double& fraction, NodeOf nodeOfInput, const double* solution,
                                  double threshold) {
    const double T = threshold;
    const double u = solution[nodeOfInput(m_deciding)];
    m_input = u;
    const double distance = m_decidingPolarity ? T - u : u - T;
    // The candidate is what this search found, not what an earlier search
    // that lost to another model found.
    m_candidate = m_deciding;
    bool found = false;
    double offered = 0.0;
    for (int i = m_firstInput; i < m_firstInput + m_inputCount; ++i) {
        const int bit = i - m_firstInput;
        if (i == m_deciding || !((m_enableMask >> bit) & 1)) continue;
        const double v = solution[nodeOfInput(i)];
        const double h = ((m_complementedMask >> bit) & 1) ? T - v : v - T;
        if (distance - h > 0.001) {
            m_candidate = static_cast<int16_t>(i);
            offered = T / (T + distance - h);
            found = true;
        }
    }
    if (!found) return FindTransition(out, fraction, u);
    if (offered < fraction) {
        fraction = offered;
        out = this;
    }
    return 1;
}
