/*
 * Computes, for piecewise-linear device models, when an input leaves its line segment and which
 * line replaces it. A search stores the new input, lowers the caller's fraction if this model
 * crosses earlier, and puts the model in `out`; SwitchState then works from that stored input or
 * from the pending change, so it must follow the search. The base class handles plain bounds,
 * while the thyristor, FET and R-L branch derive their own conditions and keep what they found in
 * fields for the switch. BeginStep moves the start point and belongs after an accepted step,
 * because crossing fractions are measured from it.
 */
#include "core/solver/state.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"

IMPLEMENT_DYNAMIC(CState, CObject)
IMPLEMENT_DYNAMIC(CTriState, CState)
IMPLEMENT_DYNAMIC(CLogic, CTriState)
IMPLEMENT_DYNAMIC(CLogic2, CLogic)
IMPLEMENT_DYNAMIC(CDiodeModel, CState)
IMPLEMENT_DYNAMIC(CThyristorModel, CState)
IMPLEMENT_DYNAMIC(CSqrtModel, CState)
IMPLEMENT_DYNAMIC(CFET_Model, CState)
IMPLEMENT_DYNAMIC(CLR, CObject)

namespace {

constexpr double kTolerance = 1e-6;

// Draws span 0 to 32767, so dividing by 32768 keeps a fraction below 1, while dividing by 32767
// lets it reach 1.
int Rand() { return ProcessRandom().Next(); }

// Half the draws: the 50 % tie-break at a bound.
bool RandLowerHalf() { return Rand() <= 16383; }

// A partial move of a cell index: at least one cell toward the change, never
// beyond it.
int PartialChange(int change, double r) {
    const int part = static_cast<int>(std::trunc(r * change));
    return change > 0 ? part + 1 : part - 1;
}

}  // namespace

// --- CState -----------------------------------------------------------------

void CState::Init() {
    m_lower = m_upper = m_start = 0.0;
    m_state = 0;
    m_intercept = m_slope = m_input = 0.0;
}

// State 0 has no lower limit and state 1 no upper one, so their unused bound may hold anything;
// other states test both. With start 1, upper bound 2 and x = 5, the crossing is offered at (2 -
// 1) / (5 - 1) = 0.25.
int CState::FindTransition(CState*& out, double& fraction, double x) {
    m_input = x;
    double bound;
    if (m_state == 0) {
        if (!(x > m_upper + kTolerance)) return 0;
        bound = m_upper;
    } else if (m_state == 1) {
        if (!(x < m_lower - kTolerance)) return 0;
        bound = m_lower;
    } else if (x > m_upper + kTolerance) {
        bound = m_upper;
    } else if (x < m_lower - kTolerance) {
        bound = m_lower;
    } else {
        return 0;
    }
    const double s = m_start;
    double offered;
    if (std::fabs(bound - s) < kTolerance)
        offered = Rand() / 32767.0;  // starting on the bound: cross at a random moment
    else if (x == s)
        offered = 0.0;  // outside from the start of the step
    else
        offered = (bound - s) / (x - s);
    // Strictly less, so on equal fractions the model asked first keeps its place. The answer is 1
    // even when this model loses.
    if (offered < fraction) {
        fraction = offered;
        out = this;
    }
    return 1;
}

// With both bounds at zero this is a sign detector: state 0 is left above zero, state 1 below it.
// CLR drives it with +1 and -1.
void CState::SwitchState() {
    m_state = m_input > 0.0 ? 1 : 0;
    m_lower = m_upper = m_start = 0.0;
}

// --- CTriState --------------------------------------------------------------

namespace {
// The two abscissas must differ, since their difference is the divisor.
void LineThrough(double xa, double ya, double xb, double yb, double& slope, double& intercept) {
    slope = (yb - ya) / (xb - xa);
    intercept = ya - slope * xa;
}
}  // namespace

void CTriState::SetFromFourPoints(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                  double y3) {
    LineThrough(x0, y0, x1, y1, m_slope0, m_intercept0);
    LineThrough(x1, y1, x2, y2, m_slope2, m_intercept2);
    LineThrough(x2, y2, x3, y3, m_slope1, m_intercept1);
    m_x1 = x1;
    m_x2 = x2;
    // Reloads the active slope, intercept and bounds from the new lines. Without it the model
    // would go on using the old ones until its next crossing.
    SwitchState();
}

void CTriState::SetRamp(double xa, double ya, double xb, double yb) {
    m_slope0 = 0.0;
    m_intercept0 = ya;
    LineThrough(xa, ya, xb, yb, m_slope2, m_intercept2);
    m_slope1 = 0.0;
    m_intercept1 = yb;
    m_x1 = xa;
    m_x2 = xb;
    SwitchState();
}

void CTriState::SetLogicThresholdRamp(double threshold, double highCurrent) {
    // The ramp is 0.1 wide, so its slope is ten times highCurrent: a threshold of 2.5 gives a ramp
    // from 2.45 to 2.55.
    SetRamp(threshold - 0.05, 0.0, threshold + 0.05, highCurrent);
}

void CTriState::SwitchState() {
    const int16_t previous = m_state;
    const int16_t wanted = m_input > m_x2 ? 1 : (m_input < m_x1 ? 0 : 2);
    if (wanted != m_state) {
        // A step that started on the bound takes the middle or the far line at random, whatever
        // the input asks for. With x1 = 2.45, x2 = 2.55, start 2.45 and input 2.5, state 0 goes to
        // 2 or to 1 with equal chance, so repeated passes can't cycle through the same choices
        // forever.
        if (m_state == 0 && m_start >= m_upper - kTolerance)
            m_state = RandLowerHalf() ? 2 : 1;
        else if (m_state == 1 && m_start < m_lower + kTolerance)
            m_state = RandLowerHalf() ? 2 : 0;
        else
            m_state = wanted;
    }
    if (m_state == 1) {
        m_slope = m_slope1;
        m_intercept = m_intercept1;
        m_lower = m_x2;
        m_upper = 0.0;
        m_start = m_x2;
    } else if (m_state == 2) {
        m_slope = m_slope2;
        m_intercept = m_intercept2;
        m_lower = m_x1;
        m_upper = m_x2;
        // The new start is the bound just crossed, so crossing straight back within the same step
        // gets a random fraction from FindTransition.
        m_start = previous == 1 ? m_x2 : m_x1;
    } else {
        m_slope = m_slope0;
        m_intercept = m_intercept0;
        m_lower = 0.0;
        m_upper = m_x1;
        m_start = m_x1;
    }
}

// --- CLogic -----------------------------------------------------------------

void CLogic::SetInputs(int first, int count, int enableMask, int inversion, int flag) {
    // Deciding input and candidate start equal, so the next SwitchState moves the ramp instead of
    // changing inputs. Mask bits count from the first input, hence bit 0 for its polarity.
    m_firstInput = m_deciding = m_candidate = static_cast<int16_t>(first);
    m_inputCount = static_cast<int16_t>(count);
    m_enableMask = enableMask;
    m_complementedMask = ~inversion;
    m_decidingPolarity = m_complementedMask & 1;
    m_outputPolarity = flag == 0 ? 1 : 0;
}

void CLogic::SwitchState() {
    // A pending candidate only replaces the deciding input; the ramp keeps its state and line
    // until a later search reads the new input. With first input 3 and candidate 5, the polarity
    // is bit 2.
    if (m_candidate != m_deciding) {
        m_deciding = m_candidate;
        m_decidingPolarity = (m_complementedMask >> (m_candidate - m_firstInput)) & 1;
    } else {
        CTriState::SwitchState();
    }
}

// --- CDiodeModel ------------------------------------------------------------

void CDiodeModel::SwitchState() {
    const double Vk = m_knee;
    // Each line of the exponential region and the fully-on line passes
    // through zero one step below its lower bound, so the current is
    // continuous at every bound.
    auto setIntercept = [this] { m_intercept = -(m_lower - kStep) * m_slope; };
    auto goFullyOn = [&] {
        m_state = 1;
        m_lower = Vk + kOnSpan;
        m_upper = 1e9;
        m_slope = kTopSlope;
        m_start = m_lower;
        setIntercept();
    };

    // States 0 and 1 are kept out: state 0 can only go to the line below the knee, and state 1 can
    // only fall.
    if (m_state != 0 && m_state != 1 && m_input > m_upper) {
        if (m_state == 2) {
            m_state = 3;
            m_lower = Vk;
            m_upper = Vk + kStep;
            m_start = Vk;
            m_slope = kBaseSlope;
            setIntercept();
            return;
        }
        // Climbs by the logarithm of the overshoot, at least one segment and at most ten. An input
        // five steps above the bound gives 5 + 2 = 7, and floor(log2 7) = 2, so the bound rises
        // two segments and the slope grows fourfold, one doubling per segment.
        const double steps = (m_input - m_upper) / kStep + 2.0;
        const int n = steps >= 1024.0 ? 10 : static_cast<int>(std::floor(std::log2(std::floor(steps))));
        m_upper += n * kStep;
        if (Vk + kOnSpan + kTolerance < m_upper) {
            goFullyOn();
            return;
        }
        m_lower = m_upper - kStep;
        m_slope *= std::ldexp(1.0, n);
        m_start = m_lower;
        setIntercept();
        return;
    }
    // Goes down one segment only if the input lies within the segment just below; a larger drop,
    // or leaving state 1, goes to the line below the knee. After two counted switches in a step
    // this takes a coin toss as well, so BeginStep must clear the counter.
    if (m_lower > Vk + kTolerance && m_input > m_lower - kStep + kTolerance && m_state != 1 &&
        (m_switchCount < 2 || Rand() > 16383)) {
        // Down by one segment.
        ++m_switchCount;
        m_slope *= 0.5;
        m_upper -= kStep;
        m_start = m_upper;
        m_lower = m_upper - kStep;
        setIntercept();
        return;
    }
    if (m_state == 2) {
        m_state = 0;
        m_lower = -1e9;
        m_upper = 0.0;
        m_start = 0.0;
        m_slope = 5e-11;
        m_intercept = 0.0;
        return;
    }
    const int16_t previous = m_state;
    m_state = 2;
    m_lower = 0.0;
    m_upper = Vk;
    // 2.2962e-8 is kBaseSlope * kStep, the current of the first exponential segment at the knee,
    // so the two lines meet there.
    m_slope = 2.2962e-8 / Vk;
    m_intercept = 0.0;
    m_start = previous == 0 ? 0.0 : Vk;
    ++m_switchCount;
}

// --- CThyristorModel --------------------------------------------------------

void CThyristorModel::Reset() {
    m_state = 3;
    m_slope = 0.0;
    m_intercept = 0.0;
}

// These are the diode versions, which also clear the switch counters. BeginStep is not virtual, so
// a call through a CState pointer would leave the counters alone.
void CThyristorModel::BeginStep() {
    m_gate.BeginStep();
    m_anode.BeginStep();
}

double CThyristorModel::GetTransconductance() const {
    return (m_state == 3 && m_gate.m_state == 3) ? m_gain * m_gate.m_slope : 0.0;
}

double CThyristorModel::GetAnodeConductance() const {
    if (m_state == 3) return 0.0;
    const double s = m_anode.m_slope;
    // Anode line and series resistor combined: i = s(v - iR) + b gives i = (sv + b) / (sR + 1).
    // This is the slope part; GetAnodeSourceCurrent has the constant part with the same divisor.
    return s / (s * SeriesResistance() + 1.0);
}

double CThyristorModel::GetAnodeSourceCurrent() const {
    if (m_state == 3) return m_gain * m_gate.m_intercept;
    const double s = m_anode.m_slope;
    return m_anode.m_intercept / (s * SeriesResistance() + 1.0);
}

int CThyristorModel::FindTransition(CState*& out, double& fraction, double g, double a) {
    // Both diodes take precedence: when one crosses, the thyristor's own conditions wait for a
    // later pass, since they rest on a diode line that is about to change.
    if (m_gate.FindTransition(out, fraction, g)) return 1;
    const double m = m_gain * m_gate.Evaluate();
    m_nextState = m_state;
    double offered = 2.0;
    if (m_state == 3) {
        const double r = g + 100.0 * m + 0.089;
        if (a < r && m_gate.m_state == 3) {
            m_nextState = 2;
            // Reaches 1 when a is just below r and shrinks as a falls further: r = 1 and a = 0.5
            // give 1 / 1.5, about 0.67.
            offered = r / (2.0 * r - a);
        } else if (m > 0.006) {
            m_nextState = 4;
            offered = 0.006 / m;
        }
    } else if (m_state == 2 || m_state == 4) {
        const double u = GetAnodeSourceCurrent() + GetAnodeConductance() * a;
        if (m_anode.FindTransition(out, fraction, a - u * SeriesResistance())) return 1;
        if (m_state == 4) {
            const double w = u + 0.1 * (a - g);
            if (w < 0.005) {
                m_nextState = 2;
                // Equals 1 at the limit w = 0.005 and 0.5 at w = 0. Turning on takes more than
                // 0.006, which leaves a gap between the two limits.
                offered = 0.005 / (0.01 - w);
            }
        } else if (u > 0.006 && m > 0.006) {
            m_nextState = 4;
            offered = 0.006 / u;
        } else if (u > m || m_gate.m_state != 3) {
            m_nextState = 3;
            offered = Rand() / 32767.0;
        }
    }
    if (m_nextState == m_state) return 0;
    if (offered < fraction) {
        fraction = offered;
        out = this;
    }
    return 1;
}

// m_nextState comes from the latest search, so this is valid only when that search put this model
// in `out`.
void CThyristorModel::SwitchState() { m_state = m_nextState; }

// --- CSqrtModel -------------------------------------------------------------

void CSqrtModel::SwitchState() {
    const int k = m_index;
    const double wantedReal = std::trunc(m_input / m_step);
    // Clamped while still a double, because converting an out-of-range value to int is undefined.
    const int wanted = static_cast<int>(std::clamp(wantedReal, double(-kMaxIndex), double(kMaxIndex)));
    int n = k;
    if (wanted > k) {
        const double r = Rand() / 32768.0;
        // Lands anywhere from the next segment to the wanted one: k = 0, wanted = 4 and r = 0.6
        // give 1 + floor(2.4) = 3.
        n = k + 1 + static_cast<int>(std::floor(r * (wanted - k)));
    } else if (wanted < k) {
        const double r = Rand() / 32768.0;
        n = k - 1 - static_cast<int>(std::floor(r * (k - wanted)));
    }
    // Truncation gives index 0 both cells around zero, so negative indices sit one cell lower.
    // With step 0.06, input -0.09 gives n = -1 and e = -2, the segment from -0.12 to -0.06.
    const int e = n > 0 ? n : n - 1;
    if (n == 0) {
        m_lower = -m_step;
        m_upper = m_step;
    } else {
        m_lower = e * m_step;
        m_upper = (e + 1) * m_step;
    }
    if (n > k)
        m_start = m_lower;
    else if (n < k)
        m_start = m_upper;
    double g = std::sqrt(std::abs(e) + 1.0) - 1.0;
    double h = std::sqrt(std::abs(e + 1) + 1.0) - 1.0;
    if (e < 0) {
        g = -g;
        h = -h;
    }
    m_slope = (h - g) / m_step;
    m_intercept = n == 0 ? 0.0 : g - m_slope * m_lower;
    m_index = n;
    // State 2 has both bounds checked. The outermost segments take state 1 or 0 instead, so they
    // extend without limit.
    m_state = 2;
    if (n == kMaxIndex) {
        m_state = 1;
        m_upper = 0.0;
    } else if (n == -kMaxIndex) {
        m_state = 0;
        m_lower = 0.0;
    }
}

// --- CFET_Model -------------------------------------------------------------

int CFET_Model::FindTransition(CState*& out, double& fraction, double u1, double u2) {
    // m_swap selects which channel terminal serves as source; the sign of the drain voltage
    // follows it.
    double overdrive = m_swap ? u2 - m_threshold : u1 - m_threshold;
    double drain = m_swap ? u2 - u1 : u1 - u2;
    overdrive = std::clamp(overdrive, -100.0, 100.0);
    drain = std::clamp(drain, -100.0, 100.0);
    // An input a hair over the upper edge is pulled back, so rounding doesn't cause a change of
    // cell.
    if (overdrive > (m_gateCell + 1) * m_cell - kTolerance) overdrive -= kTolerance;
    if (drain > (m_drainCell + 1) * m_cell - kTolerance) drain -= kTolerance;
    // Below zero the target is cell -1, which is off for the gate and a request to exchange
    // terminals for the drain. Overdrive 0.17 with cell size 0.05 is cell 3, a change of 2 from
    // cell 1.
    const int gateChange =
        overdrive < 0.0 ? -m_gateCell - 1 : static_cast<int>(std::floor(overdrive / m_cell)) - m_gateCell;
    const int drainChange = drain < 0.0 ? -m_drainCell - 1 : static_cast<int>(std::floor(drain / m_cell)) - m_drainCell;
    if (gateChange == 0 && drainChange == 0) {
        m_gateChange = m_drainChange = 0;
        return 0;
    }
    const double r = Rand() / 32768.0;
    m_gateChange = gateChange;
    m_drainChange = drainChange;
    if (gateChange != 0) {
        if (r < 0.5) m_gateChange = PartialChange(gateChange, r);
        // When both want to move, the drain mostly waits for a later pass. One draw in ten moves
        // it partway, and one in ten sets it to the new gate cell, where the two branches of the
        // characteristic meet.
        if (drainChange != 0) {
            const double d = Rand() * 10.0 / 32768.0;
            const int which = static_cast<int>(std::floor(d));
            if (which == 0)
                m_drainChange = PartialChange(drainChange, d);
            else if (which == 1)
                m_drainChange = (m_gateCell + m_gateChange) - m_drainCell;
            else
                m_drainChange = 0;
        }
    } else if (r < 0.5) {
        m_drainChange = PartialChange(drainChange, r);
    }
    if (r < fraction) {
        fraction = r;
        out = this;
    }
    return 1;
}

void CFET_Model::SwitchState() {
    // Reversal takes two switches: from a higher cell the drain first stops at cell 0, and only a
    // further negative change gets here. Cells and line stay as they are, and any gate change is
    // dropped.
    if (m_drainCell == 0 && m_drainChange < 0) {
        // Drain and source exchange roles.
        m_swap = !m_swap;
        return;
    }
    m_gateCell += m_gateChange;
    m_drainCell = std::max(0, m_drainCell + m_drainChange);
    const double c = m_cell;
    const int e = m_gateCell;
    const int f = m_drainCell;
    if (e < 0) {
        m_slope = 1e-11;
        m_transconductance = 0.0;
        m_intercept = 0.0;
        return;
    }
    double k;
    // With overdrive e*c and drain voltage f*c, the current is the square of the overdrive when e
    // < f, otherwise 2*overdrive*drain - drain^2. Slopes are chords across a cell: e = 3, f = 1, c
    // = 0.05 give slope 0.25, transconductance 0.1 and k = 5.
    if (e < f) {
        m_slope = 1e-11;
        m_transconductance = c * (2.0 * e + 1.0);
        k = double(e) * e;
    } else {
        m_slope = c * (2.0 * e - 2.0 * f + 1.0) + 1e-11;
        m_transconductance = 2.0 * c * f;
        k = 2.0 * e * f - double(f) * f;
    }
    // Chosen so that the line yields exactly k * c * c at the cell's lower corner; the threshold
    // enters because the gate term uses the full gate voltage.
    m_intercept = k * c * c - m_transconductance * (e * c + m_threshold) - m_slope * f * c;
}

// --- CLR --------------------------------------------------------------------

void CLR::Reset() {
    m_G = m_Ieq = m_i = m_v = m_vL = m_meanSquare = 0.0;
    m_detector.Init();
    m_countdown = 2;
}

// Uses the current and inductor voltage of the last Accept, so it runs between that call and the
// solve. With 1 mH, rate 1e4 and no resistance, c is 10 and m_G 0.1; the trapezoidal rule doubles
// c, giving 0.05.
void CLR::Prepare(double inductance, double rate, bool trapezoidal) {
    double c = inductance * rate;
    if (trapezoidal) {
        c *= 2.0;
        m_G = 1.0 / (m_R + c);
        m_Ieq = m_G * (m_i * c + m_vL);
    } else {
        m_G = 1.0 / (m_R + c);
        m_Ieq = c * m_G * m_i;
    }
}

double CLR::GetConductance() const { return m_detector.m_state == 1 ? 0.0 : m_G; }

// While holding, the branch is a pure current source: the conductance is zero and the last
// accepted voltage supplies the missing term.
double CLR::GetSourceCurrent() const { return m_detector.m_state == 1 ? m_Ieq + m_v * m_G : m_Ieq; }

int CLR::FindTransition(CState*& out, double& fraction, double x) {
    if (m_countdown != 0) return 0;
    const double iNew = x * m_G + m_Ieq;
    const double delta = x - iNew * m_R - m_vL;
    const bool falling = m_detector.m_state == 1 || (m_i > 1e-6 && iNew < m_i) || (m_i < -1e-6 && iNew > m_i);
    // The inductor voltage must jump well beyond its recent level while the current shrinks: a
    // mean square of 4 needs a jump above about 2.83. While holding, only the jump counts.
    const bool reversal = delta * delta > 2.0 * m_meanSquare + 1e-12 && falling;
    return m_detector.FindTransition(out, fraction, reversal ? 1.0 : -1.0);
}

double CLR::Accept(double x) {
    if (m_detector.m_state == 1) {
        // A hold lasts one accepted step. The current stays as it was, and the search stays off
        // until two more steps are accepted.
        m_detector.Init();
        m_countdown = 2;
        return m_i;
    }
    m_v = x;
    m_i = x * m_G + m_Ieq;
    m_vL = x - m_i * m_R;
    m_meanSquare = 0.1 * m_vL * m_vL + 0.9 * m_meanSquare;
    if (m_countdown != 0) --m_countdown;
    return m_i;
}
