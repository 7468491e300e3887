#include "components/mechanical/mech_models.h"

#include <cmath>

#include "core/context.h"
#include "platform/random.h"

IMPLEMENT_SERIAL(CMass, CObject, 4)
IMPLEMENT_SERIAL(CFriction, CObject, 5)
IMPLEMENT_SERIAL(CSpringModel, CObject, 5)
IMPLEMENT_SERIAL(CStop, CTriState, 5)
IMPLEMENT_SERIAL(CPlunger, CStop, 6)

namespace {
// Records of files after version 3 carry the full model state.
bool HasFullRecord() { return Ctx().fileVersion > 3; }
}  // namespace

// --- CMass ---

void CMass::Init() { I = G = x = p = F = offset = 0.0; }

void CMass::Prepare(double r, int trapezoidal) {
    if (trapezoidal) {
        G = 4.0 * m * r * r;
        I = -F - G * x - 4.0 * r * p;
    } else {
        G = m * r * r;
        I = -G * x - r * p;
    }
}

void CMass::Accept(double u, double r, int trapezoidal) {
    // The force must be taken before x, p and F change. F is kept under either rule because the
    // trapezoidal one averages the old and the new force.
    const double force = G * u + I;
    if (trapezoidal) p += (force + F) / (2.0 * r);
    else p += force / r;
    F = force;
    x = u;
}

void CMass::Rebase() {
    offset += x;
    x = 0.0;
}

double CMass::GetVelocity() const { return m > 0.0 ? p / m : 0.0; }
double CMass::GetAcceleration() const { return m > 0.0 ? F / m : 0.0; }

void CMass::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m << x;
        if (HasFullRecord()) ar << offset << p;
        return;
    }
    ar >> m >> x;
    if (HasFullRecord()) {
        ar >> offset >> p;
    } else {
        offset = 0.0;
        p = 0.0;
    }
}

// --- CFriction ---

void CFriction::Init() { I = G = x = v = F = offset = 0.0; }

void CFriction::Prepare(double r, int trapezoidal) {
    // The old force F enters only the trapezoidal rule. Backward Euler gives b r (u - x): b = 0.5,
    // r = 100 and a move from 0.02 to 0.03 yield a force of 0.5 and a velocity of 1.
    if (trapezoidal) {
        G = 2.0 * b * r;
        I = -G * x - F;
    } else {
        G = b * r;
        I = -G * x;
    }
}

void CFriction::Accept(double u) {
    F = G * u + I;
    v = b != 0.0 ? F / b : 0.0;
    x = u;
}

void CFriction::Rebase() {
    offset += x;
    x = 0.0;
}

void CFriction::Serialize(CArchive& ar) {
    if (!HasFullRecord()) return;
    if (ar.IsStoring()) ar << x << offset;
    else ar >> x >> offset;
}

// --- CSpringModel ---

void CSpringModel::Init(double a, double b, double stiffness) {
    A = a;
    B = b;
    L = b - a;
    k = std::fabs(stiffness);
    dA = dB = 0.0;
}

void CSpringModel::Clear() { dA = dB = A = B = L = 0.0; }

void CSpringModel::SetMoves(double moveA, double moveB) {
    dA = moveA;
    dB = moveB;
}

void CSpringModel::SetStiffness(double stiffness) { k = stiffness; }
double CSpringModel::GetStiffness() { return k; }
double CSpringModel::GetStiffnessAgain() { return k; }

double CSpringModel::GetStaticForce() {
    // The owners keep one end at the reference: either B is the length
    // (A at 0) or A is minus the length (B at 0).
    double v = 0.0;
    if (std::fabs(B - L) < 1e-9) v = B;
    else if (std::fabs(L + A) < 1e-9) v = -B;
    return -k * (v - A - L);
}

double CSpringModel::GetEndA() { return A + dA; }
double CSpringModel::GetEndB() { return B + dB; }
double CSpringModel::GetCommittedEndA() { return A; }
double CSpringModel::GetCommittedEndB() { return B; }
double CSpringModel::GetExtension() { return (B + dB) - dA - A - L; }
double CSpringModel::GetNaturalLength() { return L; }

void CSpringModel::MoveEndA(double d) {
    A += d;
    L -= d;
}

void CSpringModel::MoveEndB(double d) {
    B += d;
    L += d;
}

void CSpringModel::SetCommittedEndA(double value) { A = value; }
void CSpringModel::SetCommittedEndB(double value) { B = value; }

void CSpringModel::Commit() {
    A += dA;
    dA = 0.0;
    B += dB;
    dB = 0.0;
}

void CSpringModel::Serialize(CArchive& ar) {
    if (!HasFullRecord()) return;
    if (ar.IsStoring()) ar << dA << A << dB << B << L;
    else ar >> dA >> A >> dB >> B >> L;
}

// --- CStop ---

CStop::CStop() = default;

void CStop::SetPositionAndSide(double position, int s) {
    nominal = effective = position;
    side = s ? 1 : 0;
    Rebuild();
}

void CStop::SetPosition(double position) { SetPositionAndSide(position, position >= 0.0 ? 1 : 0); }

void CStop::Reset() {
    Init();
    m_state = static_cast<int16_t>(FreeState());
    SwitchState();
}

void CStop::ApplyShift() {
    offset += pendingShift;
    pendingShift = 0.0;
    // The stop stays put in absolute terms: as node values restart from 0, its position in node
    // terms falls by the shift.
    effective = nominal - offset;
    Rebuild();
}

void CStop::SetPendingShift(double shift) { pendingShift = shift; }
void CStop::SetNominal(double position) { nominal = position; }
double CStop::GetNominal() { return nominal; }
void CStop::AddToNominal(double d) { nominal += d; }
double CStop::GetG() { return m_slope; }
double CStop::GetI() { return m_intercept; }
bool CStop::IsEngaged() { return m_state != FreeState(); }
double CStop::GetOffset() { return offset; }
void CStop::SetOffset(double value) { offset = value; }

// The force is 0 on the free side and has no jump at the corners. With the default soft zone it
// reaches 1e6 * 1e-5 = 10 at that zone's end, then climbs at the hard stiffness; side 0 mirrors
// this with negative forces.
void CStop::Rebuild() {
    const double p = effective, w = softWidth, s = softStiffness, h = hardWidth, k = hardStiffness;
    if (side == 1) SetFromFourPoints(-1e9, 0.0, p, 0.0, p + w, s * w, p + w + h, s * w + k * h);
    else SetFromFourPoints(p - w - h, -k * h - s * w, p - w, -s * w, p, 0.0, 1e9, 0.0);
}

// Answers 1 whenever u leaves the present segment, but changes out and fraction only if this
// crossing comes sooner than the one already offered. State 2 is the soft zone, and a u that is
// not a number gives 0.
int CStop::FindTransition(CState*& out, double& fraction, double u) {
    m_input = u;
    // Margins of leaving each segment: towards the free side a stop lets go
    // only clearly, towards the hard side it engages only clearly.
    constexpr double kWide = 1e-6, kNarrow = 1e-14;
    double bound;
    const bool up = side == 1;
    if (m_state == FreeState()) {
        if (up) {
            if (!(u > m_upper + kWide)) return 0;
            bound = m_upper;
        } else {
            if (!(u < m_lower - kWide)) return 0;
            bound = m_lower;
        }
    } else if (m_state == 2) {
        const double above = up ? kWide : kNarrow;
        const double below = up ? kNarrow : kWide;
        if (u > m_upper + above) bound = m_upper;
        else if (u < m_lower - below) bound = m_lower;
        else return 0;
    } else if (up) {
        if (!(u < m_lower)) return 0;
        bound = m_lower;
    } else {
        if (!(u > m_upper)) return 0;
        bound = m_upper;
    }
    const double x0 = m_start;
    double offered;
    // The fraction is the part of the step up to the bound: start 0.1, bound 0.2 and u 0.3 give
    // 0.5. A start within 1e-6 of the bound would give nearly 0, so a random fraction is used
    // there.
    if (std::fabs(bound - x0) < kWide) offered = ProcessRandom().Next() / 32767.0;
    else offered = (bound - x0) / (u - x0);
    if (offered < fraction) {
        fraction = offered;
        out = this;
    }
    return 1;
}

void CStop::Serialize(CArchive& ar) {
    if (!HasFullRecord()) return;
    if (ar.IsStoring()) {
        ar << pendingShift << offset << nominal;
        return;
    }
    ar >> pendingShift >> offset >> nominal;
    effective = nominal - offset;
    Rebuild();
}

// --- CStop2 and CPlunger ---

CStop2::CStop2() {
    // The segments take these values up at the next Rebuild.
    softStiffness = 1e8;
    softWidth = 1e-6;
}

void CPlunger::Serialize(CArchive& ar) {
    CStop::Serialize(ar);
    body.Serialize(ar);
    if (ar.IsStoring()) {
        ar << velocity << coupled;
        return;
    }
    ar >> velocity >> coupled;
}
