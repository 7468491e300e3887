// CFlashViewer: a part on the design sheet that shows one SWF movie. The
// movie plays in a player window of its own laid over the design view at
// the part's rectangle; the part keeps that window in step with the view
// (zoom, scrolling, dragging, locking, activation) and stores the movie's
// file name in the design. Drawn into another context (a print, a
// rendering) the part asks the player for the current frame.
#pragma once

#include <memory>
#include <string>

#include "core/part.h"
#include "swf/viewer/flash_control.h"

// String ids.
constexpr int kIdsViewerCannotFindFile = 36630;  // "Cannot find file :"
// A chosen file that the player cannot play.
constexpr int kIdsViewerUnplayable = 36632;

// The part's host of the control: it holds one reference to the control
// and stands for the player window.
class CFlashWrapperWnd {
public:
    CFlashWrapperWnd() = default;
    ~CFlashWrapperWnd();
    CFlashWrapperWnd(const CFlashWrapperWnd&) = delete;
    CFlashWrapperWnd& operator=(const CFlashWrapperWnd&) = delete;

    // Makes the control when there is none; with createWindow also its
    // player window, a child of the design's view (parent: the design).
    // False when the control or its window cannot be made: the host then
    // keeps no control.
    bool CreateControl(int createWindow, void* parent = nullptr);

    IFlashControl* Control() const { return control_; }
    // The player window, or null.
    PlayerWindow* Window() const;

private:
    IFlashControl* control_ = nullptr;
};

class CFlashViewer : public CPartCircuit {
public:
    DECLARE_SERIAL(CFlashViewer)

    CFlashViewer();
    ~CFlashViewer() override;

    // --- Part operations. ---
    void Serialize(CArchive& ar) override;
    void AfterLoad(CCircuit* circuit, int pass) override;
    bool CanDropHere(CCircuit* circuit) override;
    void Drop(CCircuit* circuit) override;
    void OnCircuitOptionChanged() override;
    bool IsEditablePart() override;
    void NotifyView(int code, CVexoView* view) override;
    void OnViewActivated(int active) override;
    void Offset(CSize delta) override;
    void Draw(uint32_t drawFlags) override;

    // --- The viewer's own operations. ---
    // The file dialog for movies, starting at the current name against the
    // design's path; then the host window and the movie, the part taking
    // the movie's frame size. 0 when the pick was cancelled or the movie
    // refused.
    int LoadMovie(const std::string& designPath);
    // Makes the host window and its control; false only when the host
    // cannot be made.
    bool CreateHostWindow();
    // The player window over the part's rectangle as the view shows it.
    void UpdateWindowPosition();
    // Shows the player window (its timers running) or hides it (timers
    // stopped; the movie keeps its place and its playing state); answers
    // whether it is to be seen.
    bool UpdateVisibility();

    const std::string& GetMovieName() const { return movieName_; }
    void SetMovieName(std::string name) { movieName_ = std::move(name); }
    CFlashWrapperWnd* GetHostWindow() const { return host_.get(); }
    IFlashControl* GetControl() const { return host_ ? host_->Control() : nullptr; }

private:
    // Loads the named file into the control; true when a movie was read.
    bool LoadFile(const std::string& path);
    bool MovieLoaded() const;
    // Whether the viewer stands in its design (one without a design does);
    // false while it is carried, out of the design.
    bool IsInItsDesign() const;

    std::unique_ptr<CFlashWrapperWnd> host_;
    std::string movieName_;
};

// A new viewer on the design with the movie the user picks; null when the
// pick is cancelled or the movie refused.
CFlashViewer* CreateFlashViewerFor(CCircuit* design, const std::string& designPath);
