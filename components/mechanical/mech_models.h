// The behaviour models that mechanical parts embed: inertia, viscous
// friction, the bookkeeping of a spring's two ends and the end stop.
//
// A model turns the position at the next step into a force linearised for
// one step: the owner stamps G u + I out of its terminal's node (u the
// node value) with StampToReference, and after the step hands the model
// the solved position. The same classes serve rotation (radians, kg m²,
// N m). Positions count from the configuration at the last reset: each
// model keeps an offset into which Rebase folds the position, so that node
// values start again from 0 while pictures keep their places.
//
// r below is the design's sample rate in steps per simulated second.
#pragma once

#include <cstdint>

#include "core/solver/state.h"
#include "platform/archive.h"

// A mass (or a moment of inertia) integrated by backward Euler, or by the
// trapezoidal rule when a spring pairs with it.
class CMass : public CObject {
public:
    DECLARE_SERIAL(CMass)

    CMass() = default;

    // Every field but the mass to 0.
    void Init();
    void Prepare(double rate, int trapezoidal);
    // Takes the solved node value (relative to the offset).
    void Accept(double u, double rate, int trapezoidal);
    void Rebase();

    void SetMass(double mass) { m = mass; }
    double GetMass() const { return m; }
    double GetSource() const { return I; }
    double GetConductance() const { return G; }
    double GetPosition() const { return offset + x; }
    // p / m and F / m; 0 for a mass of 0 or below, which only a damaged
    // file gives.
    double GetVelocity() const;
    double GetAcceleration() const;

    // m, x, offset, p; a file of version 3 or less holds only m and x.
    void Serialize(CArchive& ar) override;

    double m = 1.0;
    double I = 0.0;
    double G = 0.0;
    double x = 0.0;
    double p = 0.0;
    double F = 0.0;
    double offset = 0.0;
};

// The same record as CMass; a flywheel's rotor.
class CMomentOfInertia : public CMass {};

// Viscous friction: force b times the backward-difference velocity.
class CFriction : public CObject {
public:
    DECLARE_SERIAL(CFriction)

    CFriction() = default;

    void Init();
    void Prepare(double rate, int trapezoidal);
    void Accept(double u);
    void Rebase();

    void SetCoefficient(double coefficient) { b = coefficient; }
    double GetCoefficient() const { return b; }
    double GetSource() const { return I; }
    double GetConductance() const { return G; }
    // F / b, 0 without friction.
    double GetVelocity() const { return v; }

    // x and offset from version 4 on; b is the owner's.
    void Serialize(CArchive& ar) override;

    double b = 1.0;
    double I = 0.0;
    double G = 0.0;
    double x = 0.0;
    double v = 0.0;
    double F = 0.0;
    double offset = 0.0;
};

// The two ends of a spring: moving an end by hand also moves the natural
// length, so dragging an end of a relaxed spring leaves it relaxed.
class CSpringModel : public CObject {
public:
    DECLARE_SERIAL(CSpringModel)

    CSpringModel() = default;

    virtual void Init(double a, double b, double stiffness);
    virtual void Clear();
    virtual void SetMoves(double moveA, double moveB);
    virtual void SetStiffness(double stiffness);
    virtual double GetStiffness();
    virtual double GetStiffnessAgain();
    virtual double GetStaticForce();
    virtual double GetEndA();
    virtual double GetEndB();
    virtual double GetCommittedEndA();
    virtual double GetCommittedEndB();
    virtual double GetExtension();
    virtual double GetNaturalLength();
    virtual void MoveEndA(double d);
    virtual void MoveEndB(double d);
    virtual void SetCommittedEndA(double value);
    virtual void SetCommittedEndB(double value);
    virtual void Commit();

    // dA, A, dB, B, L from version 4 on; k is the owner's.
    void Serialize(CArchive& ar) override;

    double k = 0.0;
    double dA = 0.0;
    double dB = 0.0;
    double A = 0.0;
    double B = 0.0;
    double L = 0.0;
};

// An end stop: free on one side of its position, a soft then a hard
// spring on the other. Side 1 resists motion towards larger positions,
// side 0 towards smaller ones.
class CStop : public CTriState {
public:
    DECLARE_SERIAL(CStop)

    static constexpr double kHardStiffness = 1e14;
    static constexpr double kSoftStiffness = 1e6;
    static constexpr double kHardWidth = 1.0;
    static constexpr double kSoftWidth = 1e-5;

    CStop();

    virtual void SetPositionAndSide(double position, int side);
    virtual void SetPosition(double position);
    virtual void Reset();
    virtual void ApplyShift();
    virtual void SetPendingShift(double shift);
    virtual void SetNominal(double position);
    virtual double GetNominal();
    virtual void AddToNominal(double d);
    // The input becomes u; a crossing out of the present segment is offered
    // as CState::FindTransition does, with the stop's own margins.
    virtual int FindTransition(CState*& out, double& fraction, double u);
    virtual double GetG();
    virtual double GetI();
    virtual bool IsEngaged();
    virtual double GetOffset();
    virtual void SetOffset(double value);
    virtual void Rebuild();

    // Pending shift, offset, nominal position from version 4 on.
    void Serialize(CArchive& ar) override;

    double effective = 0.0;
    double nominal = 0.0;
    int32_t side = 1;
    double pendingShift = 0.0;
    double offset = 0.0;
    double hardStiffness = kHardStiffness;
    double softStiffness = kSoftStiffness;
    double hardWidth = kHardWidth;
    double softWidth = kSoftWidth;

private:
    int FreeState() const { return side == 1 ? 0 : 1; }
};

// A stiffer, narrower soft zone; stored as a CStop.
class CStop2 : public CStop {
public:
    CStop2();
};

// A stop carrying a body that moves freely or is coupled into the
// network. No part operates one.
class CPlunger : public CStop {
public:
    DECLARE_SERIAL(CPlunger)

    CPlunger() = default;

    // The stop's record, then the body's mass record, its velocity and
    // whether it is coupled.
    void Serialize(CArchive& ar) override;

    CMass body;
    double velocity = 0.0;
    int32_t coupled = 0;
};
