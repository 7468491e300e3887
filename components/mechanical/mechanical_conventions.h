// What every mechanical part shares: its picture sets, the units of its
// value labels, the stamps through which it acts on the shared network
// (a branch from a terminal to the reference, the torsion spring that
// follows a dragged handle), the scale at which linear motion is drawn,
// the conversions of angles and positions into frames and drawing units,
// and the hover texts of moving parts.
//
// Mechanical quantities share the network with the electrical ones: a
// node value is a position in metres or an angle in radians, a branch
// current a force in newtons or a torque in newton metres, a conductance
// a stiffness. A negative angular velocity is clockwise.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "core/part.h"
#include "core/solver/matrix.h"

class CCircuit;
class CVisual;

// The part as a T when its class record derives from T's, else null: how
// parts find their handles among their children in every step, comparing
// class records by pointer rather than casting at run time.
template <class T>
T* KindOf(CPart* part) {
    if (!part || !part->IsKindOf(T::ThisClass())) return nullptr;
    assert(dynamic_cast<T*>(part) == static_cast<T*>(part));
    return static_cast<T*>(part);
}

// Picture sets of the mechanical parts and their terminals
// (resources/pictures/manifest.txt).
enum MechanicalPictureSet : int {
    kToolSetFlywheel = 11,
    kCouplingSet = 73,
    kCog8Set = 500,
    kCog16FirstSet = 501,   // 501, 502
    kCog24FirstSet = 503,   // 503, 504
    kCog40FirstSet = 505,   // 505 to 508
    kFlywheelWheelSet = 509,
    kVelSourceBodySet = 510,
    kVelSourceRotorSet = 511,
    kRotationMarkerSet = 512,
    kLinearMarkerSet = 513,
    kOpenEndSet = 514,
    kDirectionArrowSet = 515,
    kForceLevelSet = 516,
    kForceLevelNegativeSet = 517,
    kLinearLevelSet = 518,
    kLinearLevelNegativeSet = 519,
    // 520 to 522: the handles (components/electronic/mechanical_handles.h).
};

// Units of the value labels (UTF-8).
inline constexpr const char* kUnitGrams = "g";
inline constexpr const char* kUnitInertia = "g m\xC2\xB2";
inline constexpr const char* kUnitStiffness = "N/m";
inline constexpr const char* kUnitRpm = "rpm";
inline constexpr const char* kUnitNewtons = "N";
inline constexpr const char* kUnitNewtonMetres = "N m";

// Radians per second per revolution per minute.
inline constexpr double kRadPerSecPerRpm = 0.10471975511966;
inline constexpr double kTwoPi = 6.2831853071796;
// Linear motion is drawn at 4000 drawing units per metre.
inline constexpr double kUnitsPerMetre = 4000.0;
// The torsion spring (N m/rad) that pulls a dragged wheel to the pointer.
inline constexpr double kDragStiffness = 57.295779513082195;

// A mechanical picture set by id (null when the library has none).
CVisual* MechanicalPictures(int setId);

// --- Stamps ---

// A branch from the terminal to the reference carrying G x + I out of the
// terminal's node (x its value). Values that are not finite count as 0.
void StampToReference(CMatrix& matrix, double G, double I, TerminalRef terminal);
// The torsion spring of a dragged handle: pulls the terminal to `target`.
void StampDragSpring(CMatrix& matrix, TerminalRef terminal, double target);

// --- Clamped conversions ---

// The nearest whole number of drawing units (halves up) of a length in
// metres, clamped to what a drawing coordinate holds; a length that is not
// a number gives 0 (the rest place).
int MetresToUnits(double metres);
// An angle reduced into [0, period); 0 for a value that is not finite or a
// period that is not positive.
double ReduceAngle(double angle, double period);

// --- Hover texts ---

// The pointer-shape code of a moving part's hover text: kind 2 (linear) 13
// at rest, 17 forwards, 16 backwards; other kinds 13 at rest, 14
// clockwise (negative), 15 anticlockwise.
int GetMotionCode(double value, int kind);
// A speed by kind and the design's unit setting: "m/s" for linear motion,
// rpm or rad/s for rotation.
std::string FormatMechSpeed(double value, int kind, const CCircuit* design);
// A position by kind: metres for linear motion, an angle (measured
// clockwise, in [0, one turn)) in degrees or radians by the design's
// setting for rotation.
std::string FormatMechPosition(double value, int kind, const CCircuit* design);
