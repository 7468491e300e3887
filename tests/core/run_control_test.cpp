// Run control: when a design steps, the step timer and idle stepping, the
// sample rate and time base, pausing, editing and the explosion hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/circuit.h"
#include "core/context.h"
#include "core/explode.h"
#include "core/terminal.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/net_fixtures.h"
#include "support/core/step_components.h"
#include "support/core/step_designs.h"
#include "support/core/step_hosts.h"

namespace {

// A part that asks for a sample rate with a strength.
class CRatePart : public CComponent {
public:
    CRatePart(double r, int c) : rate(r), code(c) {}
    int GetRequiredSampleRate(double& out) override {
        out = rate;
        return code;
    }
    void StopSound() override { ++soundStops; }
    double rate;
    int code;
    int soundStops = 0;
};

class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        ResetRunPacing();
        design = MakeRcLadder(2);
        design->SetStoredFlags(design->GetStoredFlags() & ~kEditSuspends);
        design->sampleRate = 5.0;
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    // The number of accepted steps shows in the history index (mod 10).
    int History() const { return design->historyIndex; }
    // Lets the design's parts be destroyed and rates its first resistor far
    // below the current it carries; null when the design has no resistor.
    CStepResistor* WeakenAResistor() {
        design->SetStoredFlags(design->GetStoredFlags() & ~kIndestructible);
        CPartIterator it(design.get());
        while (CPart* p = it.Next())
            if (auto* r = dynamic_cast<CStepResistor*>(p)) {
                r->maxI = 1e-6;
                design->sampleRate = 1000.0;
                return r;
            }
        return nullptr;
    }

    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    ServiceScope scope{&ui, &clock, &host};
    std::unique_ptr<CCircuit> design;
};

TEST_F(RunControlTest, TheRateDecidesBetweenTimerAndIdleStepping) {
    struct Case {
        double rate;
        int slowMotion;
        bool idle;
        int period;  // of the timer when not idle
    };
    const Case cases[] = {
        {20.01, 0, false, 50}, {20.02, 0, true, 0}, {10.0, 0, false, 100}, {25.0, 0, true, 0},
        {25.0, 1, false, 200}, {1.0, 1, false, 200}, {3.0, 0, false, 333}, {5.0, 0, false, 200},
    };
    for (const Case& k : cases) {
        design->RunControl(CCircuit::kRunStop);
        design->sampleRate = k.rate;
        design->SetSlowMotion(k.slowMotion);
        const bool idle = design->RunControl(CCircuit::kRunStart);
        EXPECT_EQ(idle, k.idle) << k.rate << " slow " << k.slowMotion;
        EXPECT_EQ(design->idleStepRequest != 0, k.idle) << k.rate;
        EXPECT_EQ(host.timerArmed, !k.idle) << k.rate;
        EXPECT_EQ(design->stepTimer != 0, !k.idle) << k.rate;
        EXPECT_EQ(host.scopeTimer, k.idle) << k.rate;
        if (!k.idle) {
            EXPECT_EQ(host.period, k.period) << k.rate;
            EXPECT_EQ(design->GetStepPeriod(), k.period) << k.rate;
        }
    }
}

TEST_F(RunControlTest, IdleTicksStepOnlyWhenAskedAndKeepAsking) {
    design->sampleRate = 100.0;
    EXPECT_TRUE(design->RunControl(CCircuit::kRunStart));
    const int h = History();
    // Each idle tick steps once and asks for the next.
    EXPECT_TRUE(design->RunControl(CCircuit::kRunIdle));
    EXPECT_TRUE(design->RunControl(CCircuit::kRunIdle));
    EXPECT_EQ(History(), (h + 2) % 10);
    // A slow design steps from its timer: idle ticks do nothing.
    design->RunControl(CCircuit::kRunStop);
    design->sampleRate = 5.0;
    EXPECT_FALSE(design->RunControl(CCircuit::kRunStart));
    const int h2 = History();
    EXPECT_FALSE(design->RunControl(CCircuit::kRunIdle));
    EXPECT_EQ(History(), h2);
    EXPECT_FALSE(design->RunControl(CCircuit::kRunTimer));
    EXPECT_EQ(History(), (h2 + 1) % 10);
    // While the design is being edited no idle steps are wanted.
    design->idleStepRequest = 1;
    design->ToggleFlags(kEditSuspends);
    EXPECT_FALSE(design->WantsIdleSteps());
}

// However often the run is driven, the graph pane is invalidated only when
// more than 40 ms have passed since the last time.
TEST_F(RunControlTest, TheGraphPaneIsRefreshedAtMostEveryFortyMilliseconds) {
    design->RunControl(CCircuit::kRunStart);  // a slow design: the timer steps
    clock.Set(1000);
    design->RunControl(CCircuit::kRunIdle);  // no step: only the pacing acts
    const int after = host.graphInvalidations;
    struct Tick {
        uint64_t advance;
        bool refreshed;
    };
    for (const Tick t : {Tick{40, false}, Tick{1, true}, Tick{20, false}, Tick{20, false}, Tick{1, true}}) {
        clock.Advance(t.advance);
        const int before = host.graphInvalidations;
        design->RunControl(CCircuit::kRunIdle);
        EXPECT_EQ(host.graphInvalidations - before, t.refreshed ? 1 : 0) << t.advance;
    }
    EXPECT_EQ(host.graphInvalidations, after + 2);
}

TEST_F(RunControlTest, StopAndTimerTicksWithoutATimer) {
    design->RunControl(CCircuit::kRunStart);
    ASSERT_TRUE(host.timerArmed);
    design->buzzerOn = 1;
    design->idleStepRequest = 1;
    EXPECT_FALSE(design->RunControl(CCircuit::kRunStop));
    EXPECT_FALSE(host.timerArmed);
    EXPECT_EQ(design->stepTimer, 0);
    EXPECT_EQ(design->idleStepRequest, 0);
    EXPECT_EQ(design->buzzerOn, 0);
    EXPECT_FALSE(host.buzzer.back());
    // A late timer message after the stop kills the timer and steps not.
    const int kills = host.kills, h = History();
    EXPECT_FALSE(design->RunControl(CCircuit::kRunTimer));
    EXPECT_EQ(host.kills, kills + 1);
    EXPECT_EQ(History(), h);
}

TEST_F(RunControlTest, NoStepWithoutAnimationOrWhilePausedOrWithoutParts) {
    const int h = History();
    design->SetStoredFlags(design->GetStoredFlags() & ~kAnimation);
    EXPECT_FALSE(design->RunControl(CCircuit::kRunStep));
    EXPECT_EQ(History(), h);
    EXPECT_TRUE(host.timerArmed);
    design->SetStoredFlags(design->GetStoredFlags() | kAnimation);
    design->SetPaused(1);
    EXPECT_FALSE(design->RunControl(CCircuit::kRunStep));
    EXPECT_EQ(History(), h);
    design->SetPaused(0);
    EXPECT_FALSE(design->RunControl(CCircuit::kRunStep));
    EXPECT_EQ(History(), (h + 1) % 10);

    // A design with only wires and no probes never steps.
    auto wires = NewTestDesign();
    AddTestWire(*wires, {0, 0}, {0, 16}, wires->AllocateNode());
    for (int request : {CCircuit::kRunStep, CCircuit::kRunChanged, CCircuit::kRunResetTimeBase}) {
        wires->RunControl(request);
        EXPECT_EQ(wires->historyIndex, 0) << request;
    }
}

TEST_F(RunControlTest, RequestsThatStepOnlyWithoutARunningTimer) {
    auto* part = new CRatePart(0.0, 0);
    part->AttachToCircuit(design.get());
    design->AddChild(part);
    design->RunControl(CCircuit::kRunStart);
    ASSERT_TRUE(host.timerArmed);
    const int h = History();
    design->RunControl(CCircuit::kRunStopSounds);
    EXPECT_EQ(part->soundStops, 1);
    design->RunControl(CCircuit::kRunChanged);
    EXPECT_EQ(History(), h);
    design->RunControl(CCircuit::kRunStep);
    EXPECT_EQ(History(), (h + 1) % 10);
    design->RunControl(CCircuit::kRunStop);
    design->RunControl(CCircuit::kRunChanged);
    EXPECT_EQ(History(), (h + 2) % 10);
    // Resetting the time base starts the samples again and steps.
    design->samplesRecorded = 7;
    design->timeCounter = 9;
    design->RunControl(CCircuit::kRunResetTimeBase);
    EXPECT_EQ(design->samplesRecorded, 0);
    EXPECT_EQ(design->timeCounter, 0);
    EXPECT_EQ(History(), (h + 3) % 10);
}

TEST_F(RunControlTest, AFailedTimerTurnsToIdleSteps) {
    host.failArm = true;
    EXPECT_TRUE(design->RunControl(CCircuit::kRunStart));
    EXPECT_EQ(design->stepTimer, 0);
    EXPECT_EQ(design->idleStepRequest, 1);
}

TEST_F(RunControlTest, TheBuzzerSoundsOnlyWhileRunningAndHeard) {
    struct Case {
        int buzzerOn;
        uint32_t flip;  // option bits changed from a sounding design's
        int paused;
        int request;
        bool sound;
    };
    const Case cases[] = {
        {1, 0, 0, CCircuit::kRunStep, true},
        {0, 0, 0, CCircuit::kRunStep, false},
        {1, kMuteSound, 0, CCircuit::kRunStep, false},
        {1, kAnimation, 0, CCircuit::kRunStep, false},
        {1, 0, 1, CCircuit::kRunStep, false},
        {1, 0, 0, CCircuit::kRunStop, false},
    };
    const uint32_t flags = (design->GetStoredFlags() | kAnimation) & ~kMuteSound;
    for (const Case& k : cases) {
        design->SetStoredFlags(flags ^ k.flip);
        design->SetPaused(k.paused);
        design->buzzerOn = k.buzzerOn;
        host.buzzer.clear();
        design->RunControl(k.request);
        ASSERT_FALSE(host.buzzer.empty());
        EXPECT_EQ(host.buzzer.front(), k.sound) << k.request << " " << k.flip << " " << k.paused << " " << k.buzzerOn;
    }
}

TEST_F(RunControlTest, PeriodsOfRatesFromDamagedFiles) {
    struct Case {
        double rate;
        int period;
    };
    const Case cases[] = {
        {0.0, 50}, {-5.0, 50}, {std::numeric_limits<double>::quiet_NaN(), 50}, {1e-12, 86400000},
        {std::numeric_limits<double>::infinity(), 50}, {1.0, 1000},
    };
    for (const Case& k : cases) {
        design->sampleRate = k.rate;
        EXPECT_EQ(design->GetStepPeriod(), k.period) << k.rate;
    }
}

TEST_F(RunControlTest, SampleRateChangesResetTheTimeBaseAndRestartTheRun) {
    host.active = design.get();
    design->sampleRate = 5.0;
    design->RunControl(CCircuit::kRunStart);
    EXPECT_EQ(host.period, 200);
    design->samplesRecorded = 3;
    design->timeCounter = 3;
    EXPECT_FALSE(design->SetSampleRate(5.0));
    EXPECT_EQ(design->samplesRecorded, 3);
    EXPECT_TRUE(design->SetSampleRate(10.0));
    EXPECT_EQ(design->samplesRecorded, 0);
    EXPECT_EQ(design->timeCounter, 0);
    EXPECT_GE(host.scopeResets, 1);
    EXPECT_GE(host.soundStops, 1);
    EXPECT_EQ(host.period, 100);  // the run restarted with the new period
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(design->SetSampleRate(bad)) << bad;
        EXPECT_EQ(design->sampleRate, 10.0);
    }
}

TEST_F(RunControlTest, TheRequiredRateAndTheMinimumDecideTheRate) {
    struct Part {
        double rate;
        int code;
    };
    struct Case {
        std::vector<Part> parts;
        double minimum;
        int exponent;
        double rate;
        int code;
    };
    const Case cases[] = {
        {{}, 20.0, 0, 20.0, 0},
        {{{50.0, 1}, {30.0, 2}}, 20.0, 0, 50.0, 1},
        {{{50.0, 1}, {50.0, 3}}, 20.0, 0, 50.0, 3},
        {{{10.0, 1}}, 20.0, 0, 20.0, 1},
        // A demand of strength 4 is taken whatever the minimum, and the
        // walk ends there.
        {{{10.0, 4}, {500.0, 1}}, 20.0, 0, 10.0, 4},
        {{{10.0, 1}}, 2.0, 1, 2000.0, 1},
        {{{10.0, 1}}, 20.0, -1, 10.0, 1},
        // An exponent out of all reason does not hang the program.
        {{{10.0, 1}}, 20.0, 2000000000, 10.0, 1},
    };
    for (const Case& k : cases) {
        design = MakeRcLadder(1);
        for (const Part& p : k.parts) {
            auto* c = new CRatePart(p.rate, p.code);
            c->AttachToCircuit(design.get());
            design->AddChild(c);
        }
        double rate = -1.0;
        EXPECT_EQ(design->GetRequiredSampleRate(rate), k.code);
        design->minimumSampleRate = k.minimum;
        design->minimumSampleRateExponent = k.exponent;
        design->UpdateSampleRate();
        EXPECT_DOUBLE_EQ(design->sampleRate, k.rate) << k.minimum << "e" << k.exponent;
    }
}

TEST_F(RunControlTest, EditingStopsTheRunUntilSuspensionIsToggled) {
    design->sampleRate = 5.0;
    design->RunControl(CCircuit::kRunStart);
    design->Step();
    auto* cap = dynamic_cast<CComponent*>(design->GetGroup(kGroupComponents)->firstChild);
    ASSERT_NE(cap, nullptr);
    design->SetPaused(1);
    ui.status.clear();
    design->OnCircuitEdited();
    EXPECT_FALSE(design->IsPaused());
    ASSERT_FALSE(ui.status.empty());
    EXPECT_EQ(ui.status.front(), LoadStringResource(36549));
    EXPECT_FALSE(host.timerArmed);
    EXPECT_TRUE(design->GetStoredFlags() & kEditSuspends);
    EXPECT_EQ(cap->GetTerminal(0)->direction, kDirectionEditing);
    EXPECT_FALSE(design->WantsIdleSteps());

    design->ToggleEditSuspend(false);
    EXPECT_FALSE(design->GetStoredFlags() & kEditSuspends);
    EXPECT_TRUE(host.timerArmed);
    EXPECT_EQ(cap->GetTerminal(0)->direction, kDirectionNone);
    EXPECT_NE(design->referencePart, nullptr);
}

TEST_F(RunControlTest, EditsAreRefusedWhileLockedOrExploding) {
    struct Case {
        int request;
        bool flag;
        int probes;
        bool locked;
        int hold;
        bool allowed;
    };
    const Case cases[] = {
        {3, false, 4, false, 0, true},  {3, true, 4, false, 0, false}, {3, true, 3, false, 0, true},
        {1, true, 4, false, 0, true},   {1, false, 0, true, 0, false}, {1, false, 0, false, 1, false},
    };
    for (const Case& k : cases) {
        design = MakeRcLadder(1);
        for (int i = 0; i < k.probes; ++i) design->AllocateProbeColour();
        if (k.locked) design->ToggleFlags(kFileLocked);
        design->explosionHold = k.hold;
        EXPECT_EQ(design->IsEditAllowed(k.request, k.flag), k.allowed)
            << k.request << " " << k.flag << " " << k.probes << " " << k.locked << " " << k.hold;
    }
}

TEST_F(RunControlTest, APauseGuardPausesForItsLifetime) {
    {
        CPauseGuard guard(design.get());
        EXPECT_TRUE(design->IsPaused());
        EXPECT_EQ(ui.status.back(), LoadStringResource(36548));
        // The guard's pause is no edit: a step recorded meanwhile holds the
        // design running, as it will run again.
        EXPECT_EQ(design->WriteAsSnapshot([&] { return design->IsPaused(); }), 0);
        EXPECT_TRUE(design->IsPaused());
    }
    EXPECT_FALSE(design->IsPaused());
    EXPECT_EQ(ui.status.back(), LoadStringResource(36549));
    // Already paused: it stays so, and its steps hold it paused.
    design->SetPaused(1);
    {
        CPauseGuard guard(design.get());
        EXPECT_EQ(design->WriteAsSnapshot([&] { return design->IsPaused(); }), 1);
    }
    EXPECT_TRUE(design->IsPaused());
    design->SetPaused(0);
    // Released: the design stays paused.
    {
        CPauseGuard guard(design.get());
        guard.Release();
    }
    EXPECT_TRUE(design->IsPaused());
}

TEST_F(RunControlTest, AnExplosionHoldsTheRunWhileItPlays) {
    auto* cap = dynamic_cast<CComponent*>(design->GetGroup(kGroupComponents)->firstChild);
    ASSERT_NE(cap, nullptr);
    // The resistors carry the charging current; one of them is rated far
    // below it.
    CStepResistor* weak = WeakenAResistor();
    ASSERT_NE(weak, nullptr);
    design->RunControl(CCircuit::kRunStart);
    ui.status.clear();
    design->RunControl(CCircuit::kRunStep);
    ASSERT_TRUE(weak->IsDestroyed());
    EXPECT_EQ(host.period, 200);
    EXPECT_EQ(design->idleStepRequest, 0);
    EXPECT_FALSE(design->IsEditAllowed(1, false));
    // Each timer tick plays one frame and steps not; the status bar
    // alternates and ends with the hint.
    const int h = History();
    for (int tick = 0; tick < 20 && design->explosionHold; ++tick) design->RunControl(CCircuit::kRunTimer);
    EXPECT_EQ(design->explosionHold, 0);
    EXPECT_EQ(History(), h);
    ASSERT_GE(ui.status.size(), 3u);
    EXPECT_EQ(ui.status[0], LoadStringResource(68));
    EXPECT_EQ(ui.status[1], LoadStringResource(69));
    EXPECT_EQ(ui.status.back(), LoadStringResource(69));
    // Then the run goes on without the destroyed part.
    design->RunControl(CCircuit::kRunTimer);
    EXPECT_EQ(History(), (h + 1) % 10);
}

// The hint on replacing a destroyed component (and the bang before it)
// gives way to the idle text when an edit ends and the active design holds
// no destroyed component any more; a text shown since stays, and so does
// the hint while a component is still destroyed or another design is shown.
TEST_F(RunControlTest, TheRepairHintGoesWhenNothingIsDestroyedAnyMore) {
    CStepResistor* weak = WeakenAResistor();
    ASSERT_NE(weak, nullptr);
    design->RunControl(CCircuit::kRunStart);
    design->RunControl(CCircuit::kRunStep);
    for (int tick = 0; tick < 20 && design->explosionHold; ++tick) design->RunControl(CCircuit::kRunTimer);
    ASSERT_TRUE(weak->IsDestroyed());
    ASSERT_EQ(design->explosionHold, 0);
    const std::string hint = LoadStringResource(69), bang = LoadStringResource(68), idle = LoadStringResource(57345);
    ASSERT_EQ(ui.StatusText(), hint);
    // (No further step destroys it again.)
    weak->maxI = 1e9;
    struct Case {
        const char* what;
        bool destroyed;
        bool active;
        std::string shown;
        std::string after;
    };
    const Case cases[] = {
        {"still destroyed", true, true, hint, hint},
        {"another design is shown", false, false, hint, hint},
        {"another text since", false, true, "Simulation paused.", "Simulation paused."},
        {"nothing destroyed: the hint goes", false, true, hint, idle},
        {"nothing destroyed: the bang goes", false, true, bang, idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.destroyed) weak->RemoveExplosion();
        ASSERT_EQ(weak->IsDestroyed(), c.destroyed);
        host.active = c.active ? design.get() : nullptr;
        ui.SetStatusText(c.shown);
        design->OnCircuitEdited();
        design->ToggleEditSuspend(false);
        EXPECT_EQ(ui.StatusText(), c.after);
    }
}

TEST_F(RunControlTest, ResettingTheSimulationKeepsTheOptions) {
    design->SetStoredFlags(0x12345678 & ~kEditSuspends);
    design->idleStepRequest = 1;
    design->Step();
    design->ResetSimulation(true);
    EXPECT_EQ(design->GetStoredFlags(), 0x12345678u & ~kEditSuspends);
    EXPECT_EQ(design->idleStepRequest, 0);
    EXPECT_EQ(design->GetGroup(kGroupComponents)->firstChild, nullptr);
    EXPECT_EQ(design->GetSolution().count, 0u);
    EXPECT_TRUE(design->Step());
}

class SamplingUi : public ScriptedUiService {
public:
    bool ChooseSampleSettings(int& length, int& milliseconds, int rate) override {
        shownRate = rate;
        shownLength = length;
        shownMilliseconds = milliseconds;
        length = newLength;
        milliseconds = newMilliseconds;
        return confirm;
    }
    bool confirm = true;
    int newLength = 0, newMilliseconds = 0;
    int shownLength = -1, shownMilliseconds = -1, shownRate = -1;
};

TEST_F(RunControlTest, TheSampleSettingsDialogConvertsMilliseconds) {
    SamplingUi sampling;
    ServiceScope withSampling(&sampling);
    struct Case {
        int rate, autoPlay;
        bool confirm;
        int newLength, newMs;
        int shownMs, lengthAfter, autoPlayAfter;
        int commits;  // a change is one edit of the design
    };
    const Case cases[] = {
        {11025, 552, true, 5000, 1000, 50, 5000, 11025, 1},
        // OK with what was shown: the rounded milliseconds do not shift
        // the stored length (552 would come back as 551).
        {22050, 552, true, 9999, 25, 25, 9999, 552, 0},
        {22050, 552, true, 9999, 26, 25, 9999, 573, 1},
        {44100, 4410, false, 10, 10, 100, 9999, 4410, 0},
    };
    for (const Case& k : cases) {
        design = MakeRcLadder(1);
        design->soundSampleRate = k.rate;
        design->autoPlayLength = k.autoPlay;
        sampling.confirm = k.confirm;
        sampling.newLength = k.newLength;
        sampling.newMilliseconds = k.newMs;
        design->ShowSampleSettingsDialog();
        EXPECT_EQ(sampling.shownLength, 9999);
        EXPECT_EQ(sampling.shownMilliseconds, k.shownMs) << k.rate;
        EXPECT_EQ(sampling.shownRate, k.rate);
        EXPECT_EQ(design->soundSampleLength, k.lengthAfter) << k.rate;
        EXPECT_EQ(design->autoPlayLength, k.autoPlayAfter) << k.rate;
        EXPECT_EQ(design->commitCount, k.commits) << k.rate;
        EXPECT_FALSE(design->IsPaused());
    }
    // Paused while the dialog shows.
    design = MakeRcLadder(1);
    sampling.confirm = false;
    sampling.status.clear();
    design->ShowSampleSettingsDialog();
    ASSERT_GE(sampling.status.size(), 2u);
    EXPECT_EQ(sampling.status[0], LoadStringResource(36548));
    EXPECT_EQ(sampling.status[1], LoadStringResource(36549));
}

}  // namespace
