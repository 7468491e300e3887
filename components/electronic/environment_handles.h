// The environment handles of the sensor blocks: pictures of the world a
// sensor measures, through which the user changes it while the design runs.
//
// Three are sliders (a thermometer, a sun above the horizon, a noise meter):
// vertical, normal-form sliders whose track is a scene drawn by position.
// The others are built on the lever: a foot over a pressure pad, a coin over
// its slot and a push button are momentary (1 while held down); the latch,
// the window with its magnet, the pinball table and the rain cloud change
// their state on press.
//
// Their class records name the bases stored designs expect: the foot and
// the coin are CSlider to IsKindOf although they are built on the lever.
// Unlike the lever they draw whenever the design's flag word is non-zero,
// so that the scenes stay visible with animation off.
#pragma once

#include <cstdint>

#include "components/electronic/handles.h"

// Picture sets of the environment handles (resources/pictures/manifest.txt).
enum EnvironmentPictureSet : int {
    kThermometerSceneSet = 8010,
    kThermometerKnobSet = 8011,
    kSunSceneSet = 8012,
    kSunKnobSet = 8013,
    kNoiseSceneSet = 8014,
    kNoiseKnobSet = 8015,
    kFootHeightSet = 8016,
    kCoinHeightSet = 8017,
    kPushSwitchSet = 8018,
    kLatchSet = 8019,
    kWindowSet = 8020,
    kPinballSet = 8021,
    kRainSet = 8022,
};

// A slider whose track is a scene: positions 0 to its highest, the scene
// frame chosen from the position, and a value of its own for the owner.
class CEnvironmentSlider : public CSlider {
public:
    void SetPosition(CCircuit* circuit, int position) override;
    void Draw(uint32_t drawFlags) override;

    // The highest position, the value the owner hears at a position, the
    // scene frame of a position and where the scene is drawn.
    virtual int HighestPosition() const = 0;
    virtual int ValueAt(int position) const = 0;
    virtual int SceneFrame(int position) const = 0;
    virtual CPoint SceneOrigin() const = 0;

protected:
    CEnvironmentSlider(int sceneSet, int knobSet, uint16_t initialState);
};

// Temperature: position 0 (373 K, the top) to 50 (273 K).
class CThermometer : public CEnvironmentSlider {
public:
    DECLARE_SERIAL(CThermometer)
    static constexpr uint16_t kInitial = 40;

    CThermometer();
    // (x - 50, y + 2) to (x, y + 70).
    CThermometer(int x, int y, CPart* owner);

    int HighestPosition() const override { return 50; }
    int ValueAt(int position) const override { return 373 - 2 * position; }
    int SceneFrame(int position) const override { return 10 - position / 5; }
    CPoint SceneOrigin() const override { return CPoint(bounds.left + 20, bounds.top + 2); }
};

// Light: position 0 (the sun high, level 5) to 50 (night, level 0).
class CSun : public CEnvironmentSlider {
public:
    DECLARE_SERIAL(CSun)
    static constexpr uint16_t kInitial = 50;

    CSun();
    // (x - 24, y + 2) to (x + 64, y + 70).
    CSun(int x, int y, CPart* owner);

    int HighestPosition() const override { return 50; }
    int ValueAt(int position) const override { return 5 - position / 10; }
    int SceneFrame(int position) const override { return 5 - position / 10; }
    CPoint SceneOrigin() const override { return CPoint(bounds.left + 20, bounds.top + 2); }
};

// Sound: position 0 (loud, level 3) to 48 (quiet, level 0).
class CNoiseLevel : public CEnvironmentSlider {
public:
    DECLARE_SERIAL(CNoiseLevel)
    static constexpr uint16_t kInitial = 48;

    CNoiseLevel();
    // (x - 16, y + 2) to (x + 64, y + 75).
    CNoiseLevel(int x, int y, CPart* owner);

    int HighestPosition() const override { return 48; }
    int ValueAt(int position) const override { return 3 - position / 16; }
    int SceneFrame(int position) const override { return 3 - position / 16; }
    CPoint SceneOrigin() const override { return CPoint(bounds.left + 13, bounds.top + 2); }
};

// What the lever-built environment handles share: one frame of their own
// picture set in size, frame = state while handles are operable, frame 0
// otherwise, drawn whenever the flag word is non-zero.
class CEnvironmentToggle : public CToggle {
public:
    void Draw(uint32_t drawFlags) override;

    // The same handle class, owned by nobody, one frame at (0, 0), state 0:
    // what a control block's panel shows of a sensor.
    CEnvironmentToggle* NewLooseCopy() const;

protected:
    explicit CEnvironmentToggle(int setId);
    // One frame in size, placed beside the owner on the side.
    void PlaceFor(int side, CPart* owner);
};

// Momentary: press sets 1 and sends 1, release sets 0 and sends 0. Placed
// two units further right than a lever, as keys are.
class CMomentaryEnvironment : public CEnvironmentToggle {
public:
    void Press(CCircuit* circuit) override;
    void Release(CCircuit* circuit) override;
    int PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) override;

protected:
    using CEnvironmentToggle::CEnvironmentToggle;
};

class CFootHeight : public CMomentaryEnvironment {
public:
    DECLARE_SERIAL(CFootHeight)
    CFootHeight();
    CFootHeight(int side, CPart* owner);
};

class CCoinHeight : public CMomentaryEnvironment {
public:
    DECLARE_SERIAL(CCoinHeight)
    CCoinHeight();
    CCoinHeight(int side, CPart* owner);
};

class CPushSwitch : public CMomentaryEnvironment {
public:
    DECLARE_SERIAL(CPushSwitch)
    CPushSwitch();
    CPushSwitch(int side, CPart* owner);
};

// The latch: press flips the state; release sends it. 64 x 64.
class CLatch : public CEnvironmentToggle {
public:
    DECLARE_SERIAL(CLatch)
    CLatch();
    CLatch(int side, CPart* owner);

    void Press(CCircuit* circuit) override;
    void Release(CCircuit* circuit) override;
    int GetHandleLayout(CHandleLayout& layout) override;
};

// Window, pinball table, rain: press flips the state and sends 1 (the
// sensor reports while the button is down); release sends the new state.
class CFlipEnvironment : public CEnvironmentToggle {
public:
    void Press(CCircuit* circuit) override;
    void Release(CCircuit* circuit) override;
    int GetHandleLayout(CHandleLayout& layout) override;

protected:
    using CEnvironmentToggle::CEnvironmentToggle;
};

class CWindow : public CFlipEnvironment {
public:
    DECLARE_SERIAL(CWindow)
    CWindow();
    CWindow(int side, CPart* owner);
};

class CPinball : public CFlipEnvironment {
public:
    DECLARE_SERIAL(CPinball)
    CPinball();
    CPinball(int side, CPart* owner);
};

class CRain : public CFlipEnvironment {
public:
    DECLARE_SERIAL(CRain)
    CRain();
    CRain(int side, CPart* owner);
};
