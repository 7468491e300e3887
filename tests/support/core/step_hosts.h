// A step host for tests: records what run control asks of the view and
// answers from fields the test sets (waiting input, timer backlog, scope).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/services.h"

// Stands in for the view behind run control, with no real timer, window or sound. Calls that ask
// something are answered from public fields the test fills beforehand, and calls that order
// something leave a count, a flag or a list entry to check afterwards. Pending input and the timer
// backlog are consumed as the code under test takes them, so a test sets them up again for a
// second round. Nothing happens by itself: an armed timer only sets a flag, and the test has to
// drive each step.
class FakeStepHost : public StepHost {
public:
    bool ArmStepTimer(int periodMs) override {
        // Counted before the refusal check, so a failed attempt still shows in arms, while
        // timerArmed and period keep their earlier values.
        ++arms;
        if (failArm) return false;
        timerArmed = true;
        period = periodMs;
        return true;
    }
    void KillStepTimer() override {
        ++kills;
        timerArmed = false;
    }
    PendingInput PeekInput() override {
        ++peeks;
        // The entry stays at the front of the queue, so repeated peeks give the same answer until
        // DropMouseMove pops it.
        return inputs.empty() ? PendingInput::None : inputs.front();
    }
    void DropMouseMove() override {
        ++droppedMoves;
        if (!inputs.empty()) inputs.pop_front();
    }
    bool TakeTimerMessage() override {
        // Counts the backlog down: with timerMessages at 2, three calls give true, true, false.
        if (timerMessages <= 0) return false;
        --timerMessages;
        return true;
    }
    bool IsDragging() override { return dragging; }
    void RefreshViews(bool) override { ++refreshes; }
    void InvalidateGraphPane() override { ++graphInvalidations; }
    const void* ActiveDesign() override { return active; }
    bool ScopeRecording() override { return scopeRecording; }
    bool ScopeWantsRecording() override { return scopeWantsRecording; }
    void ScopeNewSample(int timeCounter) override { newSamples.push_back(timeCounter); }
    void ScopeRedraw() override { ++scopeRedraws; }
    void ScopeReset() override { ++scopeResets; }
    void ScopeRefreshTraces(bool restart) override { traceRefreshes.push_back(restart); }
    void ScopeDropProbeCurves(int probeNumber) override { droppedCurves.push_back(probeNumber); }
    void StartScopeRefreshTimer() override { scopeTimer = true; }
    void StopScopeRefreshTimer() override { scopeTimer = false; }
    void SetBuzzerSound(bool on) override { buzzer.push_back(on); }
    void StopSound() override { ++soundStops; }

    // Answers.
    bool failArm = false;
    std::deque<PendingInput> inputs;
    int timerMessages = 0;
    bool dragging = false;
    const void* active = nullptr;
    bool scopeRecording = false;
    bool scopeWantsRecording = false;

    // Records.
    bool timerArmed = false;
    int period = 0;
    int arms = 0;
    int kills = 0;
    int peeks = 0;
    int droppedMoves = 0;
    int refreshes = 0;
    int graphInvalidations = 0;
    std::vector<int> newSamples;
    int scopeRedraws = 0;
    int scopeResets = 0;
    std::vector<bool> traceRefreshes;
    std::vector<int> droppedCurves;
    bool scopeTimer = false;
    std::vector<bool> buzzer;
    int soundStops = 0;
};
