// The seeded walk over the desktop (desktop_walk.h): fixed seeds and counts
// for CI, a replay of a recorded walk, the test of the walk (a paste that
// leaves the document unmarked is caught within the budget), and the
// shrunk walks of faults found, kept as tests of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "desktop_walk.h"

namespace {

namespace fs = std::filesystem;
using desktop_walk::DesktopWalkFixture;
using gui_harness::Pump;
using desktop_walk::WalkOptions;
using desktop_walk::WalkResult;

class DesktopWalk : public DesktopWalkFixture {
protected:
    // The walk's own record of the actions, in the build tree.
    static std::string LogFile(const std::string& name) {
        return (fs::path(VEXO_BINARY_DIR) / "tests" / "walk" / (name + ".txt")).string();
    }
    static int EnvInt(const char* name, int fallback) {
        const char* v = std::getenv(name);
        return v && *v ? std::atoi(v) : fallback;
    }
    // Walks `count` actions from `seed` (VEXO_WALK_SEED and VEXO_WALK_COUNT
    // override them) and fails with the seed and the actions when a check
    // does not hold.
    void WalkSeed(unsigned seed, int count) {
        WalkOptions options;
        options.seed = static_cast<unsigned>(EnvInt("VEXO_WALK_SEED", static_cast<int>(seed)));
        options.count = EnvInt("VEXO_WALK_COUNT", count);
        options.logFile = LogFile("seed-" + std::to_string(options.seed));
        const WalkResult r = Walk(options);
        EXPECT_TRUE(r.failure.empty()) << "seed " << options.seed << ", action " << r.actions << ": " << r.failure
                                       << "\nreplay: VEXO_WALK_REPLAY=" << options.logFile;
    }
    // Walks with one fault put in (a path the program never takes): the
    // walk must catch it by the rule made for it, on the fault's own action,
    // within CI's budget.
    void CaughtWithinTheBudget(long fault, const char* rule, const char* word, const char* name) {
        WalkOptions options;
        options.seed = 1;
        options.count = 120;
        options.fault = fault;
        options.logFile = LogFile(name);
        const WalkResult r = Walk(options);
        ASSERT_FALSE(r.failure.empty()) << "the walk missed the fault in " << r.actions << " actions";
        EXPECT_EQ(r.failure.rfind(rule, 0), 0u) << r.failure;
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back().rfind(word, 0), 0u) << "the walk failed on another action: " << r.lines.back();
    }
    // Replays action lines on one design of the walk's data folder, opened
    // as the walk opens its start designs.
    std::string ReplayOn(const std::string& design, std::vector<std::string> lines, const std::string& name) {
        fs::copy_file(fs::path(VEXO_SOURCE_DIR) / "tests" / "gui" / "data" / "walk" / design, dir / "examples" / design,
                      fs::copy_options::overwrite_existing);
        return ReplayOnExample(design, 1, std::move(lines), name);
    }
    // Replays action lines from a walk of `seed` on one design of the
    // examples alone.
    std::string ReplayOnExample(const std::string& design, unsigned seed, std::vector<std::string> lines,
                                const std::string& name) {
        setenv("VEXO_WALK_DESIGNS", design.c_str(), 1);
        std::string failure = Replay(seed, std::move(lines), name);
        unsetenv("VEXO_WALK_DESIGNS");
        return failure;
    }
    // Replays action lines from a walk of `seed`; answers the failure.
    std::string Replay(unsigned seed, std::vector<std::string> lines, const std::string& name) {
        WalkOptions options;
        options.seed = seed;
        options.replay = std::move(lines);
        options.replaying = true;
        options.logFile = LogFile(name);
        return Walk(options).failure;
    }
};

// CI's walks: a count of actions on fixed seeds, each its own ctest case.
TEST_F(DesktopWalk, Seed1) { WalkSeed(1, 120); }
TEST_F(DesktopWalk, Seed2) { WalkSeed(2, 120); }
TEST_F(DesktopWalk, Seed4) { WalkSeed(4, 120); }

// A longer walk from the clock (scripts/walk.sh) or any seed and count.
TEST_F(DesktopWalk, Long) {
    if (!std::getenv("VEXO_WALK_SEED")) GTEST_SKIP() << "scripts/walk.sh sets VEXO_WALK_SEED";
    WalkSeed(0, 1000);
}

// Replays a recorded walk (VEXO_WALK_REPLAY names its file).
TEST_F(DesktopWalk, Replay) {
    const char* file = std::getenv("VEXO_WALK_REPLAY");
    if (!file) GTEST_SKIP() << "VEXO_WALK_REPLAY names no walk to replay";
    unsigned seed = 1;
    std::vector<std::string> lines = ReadReplay(file, seed);
    const std::string failure = Replay(seed, lines, "replay");
    EXPECT_TRUE(failure.empty()) << failure;
}

// The test of the walk: a paste put down without the document's recording
// step is caught within CI's budget, as a lost edit.
TEST_F(DesktopWalk, AnUnrecordedPasteIsCaughtWithinTheBudget) {
    WalkOptions options;
    options.seed = 1;
    options.count = 120;
    options.unrecordedPaste = true;
    options.logFile = LogFile("unrecorded-paste");
    const WalkResult r = Walk(options);
    ASSERT_FALSE(r.failure.empty()) << "the walk missed the unrecorded paste in " << r.actions << " actions";
    EXPECT_EQ(r.failure.rfind("edit:", 0), 0u) << r.failure;
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back().rfind("paste!", 0), 0u) << "the walk failed on another action: " << r.lines.back();
}

// The tests of the walk's rules, one fault each.
// A number handed out twice puts a lone terminal on another net.
TEST_F(DesktopWalk, ANodeNumberHandedOutTwiceIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kSharedNode, "nets:", "node!", "rule-shared-node");
}
// A save that leaves a display option out of the file.
TEST_F(DesktopWalk, ADisplayOptionLeftUnsavedIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kUnsavedOption, "reopen:", "save!", "rule-unsaved-option");
}
// "*" on a design that its file holds.
TEST_F(DesktopWalk, AMarkOnADesignItsFileHoldsIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kStaleMark, "mark:", "mark!", "rule-stale-mark");
}
// A Space page that shows another state than the design's.
TEST_F(DesktopWalk, ASpacePageShowingAnotherStateIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kStalePage, "pages:", "space!", "rule-stale-page");
}

// A design whose file gives an unwired resistor the number of a divider's
// midpoint (a number handed out twice before it was saved): loaded, every
// net is numbered from its wiring, and the lone resistor is on nets of its
// own as the walk's first look at it finds.
TEST_F(DesktopWalk, ADesignSavedWithANumberUsedTwiceLoadsWithTheNetsOfItsWiring) {
    EXPECT_EQ(ReplayOn("unwired-resistor-on-a-used-node.wzn", {"tab 0 a=1"}, "number-used-twice"), "");
}
// Found by the walk's rule of "*" (seed 1, 14 actions; shrunk to 1): a
// click on a wire's middle in red-led.wzn recorded a step and showed "*",
// though the design still held what its file holds. A gesture that changes
// nothing records nothing.
TEST_F(DesktopWalk, AClickOnAWireThatChangesNothingLeavesNoMark) {
    EXPECT_EQ(Replay(1, {"click 998 a=1346146623"}, "wire-click-mark"), "");
}

// Found by the walk's rule of "*" (seed 700004, after 59 actions; the
// shrunk record of 21 did not fail every time, so the whole walk is kept):
// the design saved, then changed (Indestructible turned over) and the
// change undone; the design was back to what its file holds, and "*"
// stayed.
TEST_F(DesktopWalk, UndoBackToTheSavedDesignTakesTheMarkAway) {
    unsigned seed = 0;
    std::vector<std::string> lines = ReadReplay(
        (fs::path(VEXO_SOURCE_DIR) / "tests" / "gui" / "data" / "walk" / "undo-to-the-saved-design.txt").string(), seed);
    ASSERT_EQ(seed, 700004u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Replay(seed, std::move(lines), "undo-to-the-saved-design"), "");
}

// The Space page is bound to the design shown: with no design open it
// shows no option ticked, and a design made by File > New while the page
// is shown has its options shown there (the page showed them clear, and a
// tick then turned the others off in the new design).
TEST_F(DesktopWalk, TheSpacePageShowsADesignMadeByNewWhileItIsShown) {
    EXPECT_EQ(Replay(1, {"cmd 34222 a=1", "side 3 a=1", "cmd 57600 a=1"}, "space-page-new"), "");
}
TEST_F(DesktopWalk, TheSpacePageShowsNoOptionOnceTheLastDesignCloses) {
    EXPECT_EQ(Replay(1, {"side 3 a=1", "cmd 34222 a=1"}, "space-page-closed"), "");
}
// Found by the walk (seed 4, 75 actions): the View menu's Force arrows
// turned over while the Space page showed the design left the page's tick
// as it was. A command that changes the shown design's options has the page
// read them again.
TEST_F(DesktopWalk, TheSpacePageFollowsAViewMenuToggle) {
    EXPECT_EQ(Replay(4, {"side 3 a=1", "cmd 37000 a=1"}, "space-page-toggle"), "");
}
// Found by the walk (seeds 800005 after 566 actions, 900001 after 656):
// with animation turned off, the Space page shows the current arrows, the
// logic signals, the handles and the force arrows clear and greyed, as the
// design shows them, though the design keeps them on for when animation
// comes back. The walk compared the page with the kept flags.
TEST_F(DesktopWalk, WhileAnimationIsOffTheSpacePageShowsWhatOnlyAnimationShowsAsOff) {
    setenv("VEXO_WALK_DESIGNS", "red-led.wzn", 1);
    const std::string failure = Replay(1, {"side 3 a=1", "cmd 35011 a=1", "cmd 35011 a=1"}, "space-page-animation");
    unsetenv("VEXO_WALK_DESIGNS");
    EXPECT_EQ(failure, "");
}

// Found by the walk (seed 3, 6 actions; shrunk to 3): a drag in the
// flowchart, Undo, then another drag read the wire the first drag had
// drawn from, freed by the Undo. The drawing's state ends with the parts
// an Undo takes away.
TEST_F(DesktopWalk, ADragAfterUndoReadsNoWireTheUndoTookAway) {
    EXPECT_EQ(Replay(3, {"click 737 a=2365658986", "drag 280 117 -63 a=3607553667", "drag 29 -35 -17 a=2984244884"},
                     "wire-after-undo"),
              "");
}

// Found by the walk (seed 3, 21 actions): a wire still being drawn as Quit
// closed its design; after the restart, the next press read the freed wire.
// A design that goes ends the drawing of a wire from its parts.
TEST_F(DesktopWalk, AWireBeingDrawnWhenItsDesignClosesIsForgotten) {
    EXPECT_EQ(Replay(3,
                     {
         "click 737 a=2365658986",
         "drag 280 117 -63 a=3607553667",
         "cmd 36005 a=3835177981",
         "key 13 a=539384825",
         "sheet 840 884 a=221049975",
         "click 206 a=128317356",
         "page 714 4 a=2788052472",
         "sheet 871 404 a=2115855170",
         "page 773 4 a=3289199233",
         "sheet 973 874 a=1782846062",
         "sheet 334 871 a=2977004696",
         "sheet 697 451 a=673741816",
         "sheet 349 404 a=3351426383",
         "sheet 861 103 a=953301854",
         "sheet 444 263 a=4021737166",
         "sheet 944 457 a=2887865910",
         "wire 525 0 216 7 a=3632472338",
         "click 833 a=3380734117",
         "cmd 57665 a=99289201",
         "cmd 35008 a=2417079159",
         "click 112 a=2618313700"},
                     "wire-at-quit"),
              "");
}

// Replays Select All, another tab, Quit with three designs open: the
// crash as the closed window's successor lays out its tabs (seed 6).
TEST_F(DesktopWalk, QuitWithSeveralDesignsAndASelectionClosesEveryOne) {
    EXPECT_EQ(Replay(6, {"cmd 35008 a=2522591212", "tab 0 a=1368381353", "cmd 57665 a=2176907644"}, "quit-crash"), "");
}
// Replays Select All, another tab, Close All (seed 6, found after 80 actions).
TEST_F(DesktopWalk, CloseAllWithASelectionClosesEveryOne) {
    EXPECT_EQ(Replay(6, {"cmd 35008 a=2522591212", "tab 0 a=1368381353", "cmd 34222 a=2176907644"}, "closeall-crash"), "");
}

// Found by the walk (seed 7, 32 actions; shrunk to 3): a drag that began a
// flowchart line, another design's tab, and a click there: the click went
// on with the line in the design shown, which took out and freed a segment
// of the other design; the next save of that design read it. A drawing
// goes on, and its segments go, only in the design it began in.
TEST_F(DesktopWalk, ALineBegunInOneDesignIsNotDrawnOnInAnother) {
    EXPECT_EQ(Replay(7, {"drag 930 17 7 a=372560217", "tab 0 a=4097361916", "page 440 0 a=2787944240"}, "line-across-tabs"),
              "");
}

// Found by the walk (seed 8, a new part held as Quit ended the desktop; a
// wire drawn after the restart): Insert with the part still following the
// pointer, Close All, Open, a wire drawn: the drag image still carried the
// part the closed view had freed. A view that goes ends its drag image and
// takes its unplaced part with it.
TEST_F(DesktopWalk, AViewThatClosesWhileAPartIsHeldLeavesNoDragImage) {
    EXPECT_EQ(Replay(8,
                     {"cmd 33865 a=2319079847", "cmd 34222 a=2615937491", "cmd 57601 a=2615937491",
                      "wire 21 6 52 1 a=1714411824"},
                     "held-at-close"),
              "");
}

// Found by the walk (seed 11, 22 actions; shrunk to 3): a click on a
// feedback label opened it for typing, and the text page, keeping its font
// box in step with the editor, set the box's selection; the toolkit told
// that as typing, so the page applied the face to the label and the design
// held a change the user never made. Insert and a click put a coin sensor
// down; Undo then went back to the label with the face, not to the design
// before the click. What the page writes into its own controls is no edit.
TEST_F(DesktopWalk, APageKeepingItsBoxesInStepWithTheEditorEditsNothing) {
    EXPECT_EQ(Replay(11, {"click 162 a=467017868", "cmd 33881 a=3514465888", "sheet 896 658 a=1451931089"},
                     "page-in-step"),
              "");
}

// Found by the walk (seed 13, 61 actions; shrunk to 8): a drop that
// deselected everything freed the holder while the drag image still carried
// it; the next drag moved the freed holder. A holder that goes ends the drag
// image that carried it. The same replay then lost a wire of the design:
// the parts carried by the drag landed at the sheet click, but their drag
// went on, and the next click on a wire lifted the wire out of the design
// as if it were dragged; the release, drawing from the wire, put nothing
// back. A save lost the wire (LSan showed it at the end). The carry of
// several parts ends as they land.
TEST_F(DesktopWalk, AHolderDroppedWithItsDragImageLeavesNoImage) {
    EXPECT_EQ(Replay(13,
                     {"tab 1 a=973187538", "key 0 a=171745782", "click 335 a=2422029169", "cmd 35008 a=116338153",
                      "drag 288 -52 -11 a=2430768844", "sheet 898 445 a=91926617", "click 182 a=1424446056",
                      "drag 54 -23 44 a=3928975270"},
                     "holder-image"),
              "");
}

// Found by the walk (seeds 8002 and 8003, 31 and 39 actions; shrunk to 5
// each): a click on the sheet or a drag left a wire being drawn, and a Cut,
// a Delete or a part put down meanwhile each recorded a step of its own; the
// walk compared the wire's end with the design before the drawing began. A
// step recorded while a gesture goes on is an edit of its own, and the
// gesture goes on from the design it left.
TEST_F(DesktopWalk, ACutAndADeleteWhileAWireIsDrawnAreEditsOfTheirOwn) {
    EXPECT_EQ(Replay(8002,
                     {"sheet 128 417 a=1290119834", "cmd 36005 a=3746282673", "cmd 35007 a=3922442495",
                      "refuse 32871 552 a=4221814809", "wire 85 7 949 4 a=3189119413"},
                     "steps-while-drawing-1"),
              "");
}
TEST_F(DesktopWalk, APartPutDownWhileAWireIsDrawnIsAnEditOfItsOwn) {
    EXPECT_EQ(Replay(8003,
                     {"tab 0 a=755524457", "drag 350 70 -57 a=3714545625", "cmd 32912 a=1800487988",
                      "sheet 121 564 a=3145480450", "wire 468 3 415 1 a=835414366"},
                     "steps-while-drawing-2"),
              "");
}


// Found by the walk (seed 31337, 86 actions; shrunk to 10): Delete with
// nothing selected armed the delete tool, and a paste that came next was
// dropped by the tool's first move, freeing its parts while the view still
// drew them. A paste (and a new part) ends the tool first.
TEST_F(DesktopWalk, APasteWhileTheDeleteToolIsArmedIsPlaced) {
    EXPECT_EQ(Replay(31337,
                     {"tab 0 a=3669152468", "click 263 a=2594731158", "key 16 a=1882877173", "key 5 a=3064929447",
                      "cmd 35007 a=2847724539", "sheet 212 298 a=1228071124", "sheet 817 331 a=2693884560",
                      "sheet 712 534 a=3956184640", "cmd 36006 a=3326058498", "sheet 992 36 a=1013474176"},
                     "paste-delete-tool"),
              "");
}

// A rule learned from the walk (seed 21000, shrunk to 4: a new variable
// test block clicked): a flowchart block's page gives the block's number
// the page's own range as it shows; that is no edit.
TEST_F(DesktopWalk, AFlowchartBlocksPageShowingIsNoEdit) {
    EXPECT_EQ(Replay(21000,
                     {"cmd 57600 a=1", "cmd 33864 a=3348765112", "sheet 147 290 a=2924805181", "click 814 a=3143178375"},
                     "flow-page-range"),
              "");
}
// Another (seed 22001, shrunk to 1): the click that shows an answer
// picture's page picks the answer, a recorded step of its own.
TEST_F(DesktopWalk, AnAnswerPickedByTheClickThatShowsItsPageIsAStepOfItsOwn) {
    EXPECT_EQ(Replay(22001, {"page 620 3 a=3629671473"}, "picture-answer-page"), "");
}

// Found by the walk (seed 41007, 3 actions): a chip put down, then a pin
// check on its page. The check laid the pins out and recorded its step;
// the page then stored the programmer its list showed as a design setting
// outside that step, and Redo brought the design back without it. What a
// page stores after a command that recorded its step is in that step.
TEST_F(DesktopWalk, WhatAChipsPageStoresAfterAPinCheckIsInThatStep) {
    EXPECT_EQ(Replay(41007, {"cmd 33865 a=2275748947", "sheet 448 779 a=951642246", "page 672 1 a=4230532705"},
                     "chip-page-step"),
              "");
}

// A rule learned from the walk (seed 41031, shrunk to 1: a variable
// resistor's slider dragged): a handle is how the user operates the
// design; where it stands is no edit, and its release records nothing.
TEST_F(DesktopWalk, AHandleMovedIsNoEdit) {
    EXPECT_EQ(Replay(41031, {"drag 520 -119 -85 a=3681938480"}, "slider-drag"), "");
}

// Another (seed 41034, shrunk to 3: a new motor block clicked): opening a
// motor block's page fills its lists of pins and labels from the chip as
// it is now; that is no edit.
TEST_F(DesktopWalk, AMotorBlocksPageOpeningIsNoEdit) {
    EXPECT_EQ(Replay(41034, {"cmd 33502 a=532574789", "sheet 976 816 a=3324873297", "click 596 a=1719633638"},
                     "motor-page-lists"),
              "");
}

// Another (seed 41002, shrunk to 11: a drag on a subroutine block whose
// flowchart is not wired): the connection check marks a block with its
// finding, which the block keeps until the next check; that is no edit.
TEST_F(DesktopWalk, AFlowchartChecksFindingIsNoEdit) {
    EXPECT_EQ(Replay(41002,
                     {"cmd 57600 a=2514801938", "cmd 33912 a=820355121", "sheet 538 223 a=3430815466",
                      "cmd 33866 a=2746575696", "sheet 542 791 a=251934579", "cmd 35008 a=1002479504",
                      "drag 722 18 86 a=1504155300", "page 629 5 a=3325940805", "cmd 57643 a=2776337043",
                      "page 106 1 a=3216576017", "drag 897 -19 106 a=737463793"},
                     "flow-check-status"),
              "");
}

// Another (seed 41017, shrunk to 18): a text the in-place editor wrote back
// as rich text, and the markers on a counter's pins that turning animation
// off clears, differ from the Redo's design only where no edit is.
TEST_F(DesktopWalk, RichTextsClosingMarkAndPinMarkersAreNoEdit) {
    EXPECT_EQ(Replay(41017,
                     {"cmd 33874 a=4250175042", "sheet 269 790 a=3890825258", "cmd 32941 a=741891655",
                      "sheet 900 836 a=527910479", "refuse 33523 92 a=2539369314", "cmd 35007 a=2103022800",
                      "click 113 a=730059183", "cmd 57643 a=3805797181", "drag 854 -42 97 a=3031372084",
                      "click 975 a=499121305", "wire 684 4 343 4 a=3423111013", "drag 970 -102 27 a=3942289495",
                      "key 17 a=267524295", "sheet 952 73 a=3640442544", "click 820 a=2842752126",
                      "click 799 a=2769111109", "cmd 35011 a=1037141818", "sheet 129 412 a=405932420"},
                     "text-mark-pin-markers"),
              "");
}

// Found by the walk (seed 701, 222 actions on the main before D4; shrunk
// to 5): a chip put down, a wire drawn from it, Select All, then a click on
// a wire. The release went to every selected part; the wire's release
// joined the selection's wires afresh and freed one the walk over the
// design's parts still stood on. The selected parts are gathered first,
// and after a wire's release only those still in the design go on.
TEST_F(DesktopWalk, AReleaseOnASelectionWhoseWiresJoinReadsNoFreedWire) {
    setenv("VEXO_WALK_DESIGNS", "flash-viewer.wzn,voltage-divider.wzn", 1);
    const std::string failure = Replay(701,
                                       {"cmd 33865 a=136375584", "sheet 656 211 a=1903102218",
                                        "drag 382 -29 -101 a=1072743041", "cmd 35008 a=3026669304",
                                        "click 787 a=815905820"},
                                       "release-joined-wires");
    unsetenv("VEXO_WALK_DESIGNS");
    EXPECT_EQ(failure, "");
}

// The walk's own fault (seed 61000, shrunk to 16): with two designs named
// "Untitled" open, the one still open took the question asked about the
// one that closed. Designs that closed take the questions first.
TEST_F(DesktopWalk, TwoUntitledDesignsAreToldApartAtClosing) {
    EXPECT_EQ(Replay(61000,
                     {"cmd 57600 a=2569309633",
                      "cmd 33522 a=3001494513",
                      "sheet 382 543 a=3191900666",
                      "tab 0 a=1686514668",
                      "key 7 a=2637487275",
                      "cmd 34282 a=153194330",
                      "tab 1 a=214627113",
                      "cmd 57600 a=865267433",
                      "page 366 5 a=484766697",
                      "cmd 35007 a=1195458861",
                      "cmd 32793 a=652644110",
                      "sheet 774 855 a=3765741803",
                      "cmd 36016 a=2428448128",
                      "cmd 34205 a=1578616213",
                      "cmd 35008 a=3694774877",
                      "cmd 57602 a=3481842089"},
                     "two-untitled"),
              "");
}

// Found by the walk (seed 101006, 271 actions; shrunk to 3): a text box's
// page changed its font, which opened the text in the in-place editor, and
// Delete then took the box away. The editor's closing is a step of its own,
// then the Delete another; the document keeps one step back, so Undo brings
// the box back with its new font, as the Delete found it.
TEST_F(DesktopWalk, AnEditorClosedByDeleteIsAStepBeforeTheDeletes) {
    EXPECT_EQ(Replay(101006, {"tab 2 a=3325716283", "page 990 5 a=2689518128", "cmd 35007 a=1533047569"}, "editor-then-delete"),
              "");
}

// Found by the walk (seed 151001, 99 actions; shrunk to 5): a design
// changed on a page, the same file opened again as a second design, that
// one changed by a drag and reloaded with Yes to saving. The question was
// about the design shown, which the walk had taken for the other design of
// the same title.
TEST_F(DesktopWalk, ReloadAsksAboutTheDesignShownWhenAFileIsOpenTwice) {
    EXPECT_EQ(Replay(151001,
                     {"tab 0 a=4178913309", "page 629 0 a=2661554414", "cmd 57601 a=676003775",
                      "drag 828 -46 104 a=775333330", "cmd 34206 a=2513268394"},
                     "reload-file-open-twice"),
              "");
}

// Found by the walk (seed 151002, 234 actions; shrunk to 9): a wire being
// drawn from a drag, a part picked for its page meanwhile, then a Cut; a
// click on the sheet later gave the wire up. The Cut's step held the
// half-drawn wire, so Redo brought it back with its loose end. A Cut or a
// Delete ends the drawing first, as Escape does.
TEST_F(DesktopWalk, ACutWhileAWireIsDrawnRecordsNoHalfDrawnWire) {
    EXPECT_EQ(Replay(151002,
                     {"cmd 57602 a=1785068419", "key 12 a=2372842590", "page 693 1 a=4233418457", "tab 2 a=3889833420",
                      "drag 110 38 -34 a=1328650809", "page 390 1 a=3651279026", "cmd 36005 a=770573857",
                      "cmd 35008 a=4240765576", "sheet 934 456 a=446306649"},
                     "cut-while-drawing"),
              "");
}

// Found by the walk (seed 161005, 37 actions; shrunk to 7): a new lamp put
// down, the design paused, then two page edits of the lamp. The first
// turned "Enable control panel" on, and any edit ends the pause: the walk
// took the design that started running in the action for one that moves by
// itself and compared it by its parts only, so it missed the change. The
// second edit turned the option off again; the change pending since the
// last step was then none, and Undo rightly went back past both. A design
// that stands still as it runs is compared by its content, also in the
// action that starts it.
TEST_F(DesktopWalk, APageEditThatEndsThePauseIsAnEditOfAStillDesign) {
    EXPECT_EQ(Replay(161005,
                     {"cmd 35008 a=2595376829", "cmd 35007 a=1813140899", "cmd 32947 a=229657003",
                      "sheet 809 453 a=2877151430", "cmd 36009 a=3529686810", "page 654 5 a=2423289142",
                      "page 554 0 a=1262390127"},
                     "page-edit-ends-pause"),
              "");
}

// Found by the walk (seed 151020, 216 actions; shrunk to 6): a change made
// on a page, then a press on a wire that began a new wire from it, then
// Save. The press records the change still pending as a step of its own,
// before the wire; Save gives the wire up, as Escape does, and saves the
// design as that step holds it. The walk took the design with the
// half-drawn wire for where the gesture went on from, and the saved design
// for an edit the tab did not show.
TEST_F(DesktopWalk, ASaveWhileAWireIsDrawnSavesTheStepThePressRecorded) {
    EXPECT_EQ(Replay(151020,
                     {"cmd 57601 a=2591401322", "cmd 33915 a=3710496474", "sheet 410 563 a=750545224",
                      "page 290 1 a=1917703399", "drag 772 -63 -10 a=2734046546", "cmd 57603 a=3646974771"},
                     "save-while-drawing"),
              "");
}

// Found by the walk (seed 171002, 244 actions; shrunk to 9): two new
// designs, each with a part put down, then Close All. Close All asks about
// each changed design in turn and closes none at a Cancel: the first was
// saved by its Yes under a new name and stays open, the second, answered
// Cancel, is shown. The walk gave the Yes to the design shown, which it
// takes Reload's questions to be about.
TEST_F(DesktopWalk, ADesignCloseAllSavedBeforeACancelTakesItsYes) {
    EXPECT_EQ(Replay(171002,
                     {"cmd 57600 a=1190443251", "cmd 33502 a=4168833208", "sheet 718 460 a=1998360683",
                      "cmd 57600 a=1180303757", "cmd 32839 a=3097014286", "sheet 782 81 a=1592139269",
                      "tab 0 a=1440099681", "page 684 5 a=2172917541", "cmd 34222 a=944285495"},
                     "close-all-yes-then-cancel"),
              "");
}

// What the run, or a page as it shows, leaves in a design is no edit: two
// states that differ only there are one design. The states were saved by
// long walks that took such a change for an edit (and its Undo then took
// back the step before): an explosion that played out over a destroyed part,
// with the terminals the steps drew as the destroyed part's (seed 61020);
// a decision block's list of inputs filled as its page opened (seed 81000);
// a potentiometer inside a control block set by its slider's copy on the
// block's panel (seed 121010); an alarm's picture and state after Redo,
// where the step held them as shown before its input rose (seed 161007);
// a sound block's tone and length as its page showed them (seed 172004);
// a flowchart head that a drag beside a flowchart line let go of as the
// head of its own program, and that Redo brought back holding it (seed
// 172001).
// Two files of one name open (an example opened again from another
// folder), both changed: Close All asks about each while it is shown, and
// the walk tells the two questions apart by that, not by the order it
// keeps the designs in (seed 174004, shrunk from 16 actions).
TEST_F(DesktopWalk, CloseAllAsksAboutEachOfTwoFilesOfOneNameWhileItIsShown) {
    EXPECT_EQ(Replay(174004,
                     {"tab 0 a=1358270196", "page 535 2 a=583298429", "cmd 57601 a=3861780462",
                      "page 456 5 a=4032422728", "cmd 34222 a=2850775754"},
                     "close-all-two-files-one-name"),
              "");
}

// A wire begun in a design whose capacitor charges as it runs, then Close
// All and Yes: the wire is given up and the design saved as it stands,
// charged on since the wire began (seed 181014, shrunk from 28 actions).
TEST_F(DesktopWalk, ADesignThatRanOnWhileAWireWasDrawnIsSavedAsItStands) {
    EXPECT_EQ(Replay(181014,
                     {"cmd 33920 a=13789997", "drag 22 67 -48 a=2845993889", "tab 2 a=1853286927",
                      "cmd 35008 a=1467467805", "key 14 a=4105938745", "tab 1 a=37966970", "cmd 36006 a=1359778063",
                      "click 711 a=1584358547", "drag 178 26 47 a=2622135709", "cmd 34222 a=599622946"},
                     "wire-given-up-in-a-running-design"),
              "");
}

// Whether the run left a flowchart block lit (its display state and the
// lit state it drew) follows the run: a step taken back holds it as it was
// recorded, and a design loaded anew shows no block lit, so no pair of
// files shows it. The walk of seed 161002 (Redo in chip-led.wzn, shrunk
// from 281 actions to 83) does.
TEST_F(DesktopWalk, AFlowchartBlockTheRunLeftLitIsNoEdit) {
    unsigned seed = 0;
    std::vector<std::string> lines =
        ReadReplay((fs::path(VEXO_SOURCE_DIR) / "tests" / "gui" / "data" / "walk" / "flowchart-lit-by-the-run.txt").string(),
                   seed);
    ASSERT_EQ(seed, 161002u);
    ASSERT_EQ(lines.size(), 83u);
    EXPECT_EQ(Replay(seed, std::move(lines), "flowchart-lit-by-the-run"), "");
}

TEST_F(DesktopWalk, WhatTheRunOrAPageShowingLeavesIsNoEdit) {
    const fs::path data = fs::path(VEXO_SOURCE_DIR) / "tests" / "gui" / "data" / "walk";
    const fs::path scratch = fs::path(VEXO_BINARY_DIR) / "tests" / "walk";
    fs::create_directories(scratch);
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"explosion-playing.wzn", "explosion-played-out.wzn"},
        {"decision-list-empty.wzn", "decision-list-filled.wzn"},
        {"block-slider-where-it-was.wzn", "block-slider-dragged.wzn"},
        {"alarm-shown-as-the-step-held-it.wzn", "alarm-shown-on.wzn"},
        {"sound-page-never-shown.wzn", "sound-page-shown.wzn"},
        {"flowchart-head-let-go.wzn", "flowchart-head-found.wzn"},
    };
    for (const auto& [before, after] : pairs) {
        SCOPED_TRACE(after);
        const std::string a = read(data / before), b = read(data / after);
        ASSERT_FALSE(a.empty());
        ASSERT_NE(a, b);
        EXPECT_EQ(desktop_walk::WithoutSolve(a, scratch / "rule-a.wzn"), desktop_walk::WithoutSolve(b, scratch / "rule-b.wzn"));
    }
}

// A step is recorded as its edit ends, and the run goes on from there: a
// part the run destroyed afterwards is whole in the step that Undo or Redo
// brings back (seed 121018: a drag in a running design, then an LED burnt
// out; Redo brought the step with the LED whole). While the design runs the
// walk compares such states without what the run destroyed; otherwise that
// a part is destroyed is kept.
TEST_F(DesktopWalk, APartTheRunDestroyedAfterTheStepIsTheRunsOnlyWhileItRuns) {
    const fs::path data = fs::path(VEXO_SOURCE_DIR) / "tests" / "gui" / "data" / "walk";
    const fs::path scratch = fs::path(VEXO_BINARY_DIR) / "tests" / "walk";
    fs::create_directories(scratch);
    const std::string burnt = desktop_walk::ReadBytes(data / "led-destroyed-by-the-run.wzn");
    const std::string whole = desktop_walk::ReadBytes(data / "led-whole-in-the-step.wzn");
    ASSERT_FALSE(burnt.empty());
    const auto settled = [&](const std::string& bytes, const char* name, bool runs) {
        return desktop_walk::WithoutSolve(bytes, scratch / name, runs);
    };
    EXPECT_NE(settled(burnt, "destroyed-a.wzn", false), settled(whole, "destroyed-b.wzn", false));
    EXPECT_EQ(settled(burnt, "destroyed-a.wzn", true), settled(whole, "destroyed-b.wzn", true));
}

// The XML document joins other pads than the design's nets (a link left
// out of it).
TEST_F(DesktopWalk, ADocumentLinkLeftOutIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kDroppedLink, "nets:", "xml!", "rule-dropped-link");
}

// A Graph page that shows another number than the graph holds.
TEST_F(DesktopWalk, AGraphPageShowingAnotherStateIsCaught) {
    CaughtWithinTheBudget(desktop_walk::kStaleGraph, "pages:", "graph!", "rule-stale-graph");
}

// Found by the walk's rule of "*" (seed 1, 37 actions; shrunk to 3): in
// clock-counter.wzn, which runs as it opens, a wire drawn from a pin and
// let go in free space, then given up by Escape or by Select All, left "*"
// on a design its file still held: the drawing was judged against the step
// recorded as the file opened, which the run had moved on from.
TEST_F(DesktopWalk, AWireGivenUpByEscapeInARunningDesignLeavesNoMark) {
    EXPECT_EQ(Replay(1, {"cmd 57601 a=2850976308", "loose 709 3 108 93 a=4057003596", "key 1 a=1"}, "given-up-by-escape"), "");
}
TEST_F(DesktopWalk, AWireGivenUpBySelectAllInARunningDesignLeavesNoMark) {
    EXPECT_EQ(Replay(1, {"cmd 57601 a=2850976308", "loose 709 3 108 93 a=4057003596", "cmd 35008 a=710190855"},
                     "given-up-by-select-all"),
              "");
}

// A drag from a free end let go a few pixels beside a free end of another
// net: joined, or refused with the reason on the status bar and nothing
// recorded. Electric leads of two resistors put down beside the divider
// (a lead led back across its own part is refused, one let go 4 pixels
// off another's end joins it); flowchart-blink's free pins (a line that
// would join its own chart is refused, an exit let go beside an entry
// joins); chain-and-gears' free shafts (a link that may not leave its
// shaft that way, a shaft that cannot take an end of another kind); a
// new design's motor and gears (a gear's shaft let go beside its
// partner's is refused, the motor's beside the first gear's joins).
TEST_F(DesktopWalk, ADragLetGoBesideAFreeEndJoinsItOrSaysWhy) {
    struct Case {
        const char* design;
        std::vector<std::string> lines;
        std::vector<bool> joins;  // which of the drags join
    };
    const Case cases[] = {
        {"voltage-divider.wzn",
         {"cmd 32769 a=1", "sheet 150 800 a=1", "cmd 32769 a=1", "sheet 700 850 a=1", "near 0 0 2 -3 a=1",
          "near 3 1 -4 -2 a=1"},
         {false, true}},
        {"flowchart-blink.wzn", {"near 40 54 -3 1 a=1", "near 262 372 3 4 a=1"}, {false, true}},
        {"chain-and-gears.wzn", {"near 0 1 2 -2 a=1", "near 3 1 -4 -4 a=1"}, {false, false}},
        // A new design: a constant speed motor below and left of a pair of
        // gears. One gear's shaft let go beside the other's is refused; the
        // motor's shaft, rising up-right, let go beside the first gear's
        // shaft, which falls down-left towards it, joins it.
        {"voltage-divider.wzn",
         {"cmd 57600 a=1", "cmd 33914 a=1", "sheet 250 650 a=1", "cmd 33921 a=1", "sheet 450 450 a=1",
          "near 0 0 3 -2 a=1", "near 4 2 3 -2 a=1"},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        setenv("VEXO_WALK_DESIGNS", c.design, 1);
        nearOutcomes_.clear();
        EXPECT_EQ(Replay(1, c.lines, std::string("near-") + c.design), "");
        unsetenv("VEXO_WALK_DESIGNS");
        ASSERT_EQ(nearOutcomes_.size(), c.joins.size());
        for (size_t i = 0; i < c.joins.size(); ++i) EXPECT_EQ(nearOutcomes_[i] == "joined", c.joins[i]) << nearOutcomes_[i];
        // (Each design on a desktop of its own.)
        Restart();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// Found by the walk (seed 800006, after 996 actions): the help window,
// opened long before, lay over the sheet where a free end was; the drag
// pressed on the help page and nothing happened, as it should. The drag
// beside an end is made only where the sheet shows both ends.
TEST_F(DesktopWalk, ADragBesideAFreeEndIsMadeOnlyWhereTheSheetShowsIt) {
    setenv("VEXO_WALK_DESIGNS", "voltage-divider.wzn", 1);
    nearOutcomes_.clear();
    const std::string failure = Replay(
        1, {"cmd 32769 a=1", "sheet 200 300 a=1", "cmd 32769 a=1", "sheet 500 300 a=1", "cmd 57666 a=1", "near 0 1 2 -3 a=1",
            "near 1 0 -3 2 a=1"},
        "near-under-help");
    unsetenv("VEXO_WALK_DESIGNS");
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(nearOutcomes_.empty()) << "a drag was made under the help window: " << nearOutcomes_.front();
}

// Found by the walk (seed 800001, shrunk to 9): in the example a chip
// was put down and every design saved; then a drag from the middle of a
// wire went on as a path, two clicks on the sheet led it on, and the
// third ended it where it may not end. The path took back all it had laid
// and the design was as its file, yet it showed "*": the drawing was
// judged changed against the last step, which the run had moved on from.
// A drawing that leaves the wiring as it found it records nothing.
TEST_F(DesktopWalk, APathTakenBackWholeAfterClicksOnTheSheetLeavesNoMark) {
    EXPECT_EQ(Replay(800001,
                     {"cmd 57601 a=3243113907", "drag 730 99 -52 a=1194500869", "cmd 33865 a=2758899274",
                      "sheet 845 422 a=3482959810", "cmd 34211 a=1360747350", "drag 743 21 82 a=2170674460",
                      "sheet 340 924 a=2442653788", "sheet 250 636 a=2767952167", "sheet 728 794 a=1287414396"},
                     "path-taken-back"),
              "");
}

// --- Actions through the program's own input paths. ---
// The walk's start designs named for one case (examples of the program).
struct StartWith {
    explicit StartWith(const char* designs) { setenv("VEXO_WALK_DESIGNS", designs, 1); }
    ~StartWith() { unsetenv("VEXO_WALK_DESIGNS"); }
};

// Ctrl+A and Delete pressed on the sheet take the parts out, the
// toolbar's Delete clicked with the pointer as well; Ctrl+Z pressed with
// the focus on the design tabs brings them back to what the file holds.
TEST_F(DesktopWalk, TheProgramsKeysAndToolbarButtonsEditAsItsCommandsDo) {
    StartWith designs("red-led.wzn");
    ASSERT_EQ(Replay(1, {"accel 5 0 a=1", "accel 6 0 a=1", "accel 0 1 a=1", "accel 5 0 a=1", "tool 0 a=1"}, "reach-keys"),
              "");
    ASSERT_EQ(reached_.size(), 5u);
    const int parts = reached_[0].first.parts;
    ASSERT_GT(parts, 0);
    EXPECT_EQ(reached_[1].second.parts, 0) << "Delete took no part out";
    EXPECT_EQ(reached_[2].second.parts, parts) << "Ctrl+Z brought the parts back";
    EXPECT_LT(reached_[4].second.parts, parts) << "the toolbar's Delete took no part out";
    CVexoView* v = ActiveView();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(Marked(v->GetDocument()));
}

// A number typed into a property box and left by a click on another
// design's tab is taken: the first design holds it and shows "*" (a wait
// block's time in the blinking flowchart).
TEST_F(DesktopWalk, ATabClickedWhileABoxHoldsTypedTextTakesTheText) {
    StartWith designs("red-led.wzn,flowchart-blink.wzn");
    ASSERT_EQ(Replay(1, {"typedtab 6 0 a=1"}, "reach-typed-tab"), "");
    const std::vector<CVexoDoc*> docs = desktop->App().GetDocuments();
    ASSERT_EQ(docs.size(), 2u);
    ASSERT_NE(ActiveView(), nullptr);
    CVexoDoc* shown = ActiveView()->GetDocument();
    CVexoDoc* left = docs[0] == shown ? docs[1] : docs[0];
    EXPECT_EQ(shown->GetTitle().find("red-led"), 0u) << "the other design's tab was not clicked";
    EXPECT_TRUE(Marked(left)) << "the typed number was not taken";
    EXPECT_FALSE(Marked(shown));
}

// A double-click on a part shows its page and records nothing; the wheel
// scrolls the sheet and records nothing; a band drawn from free sheet
// selects the parts inside it and no other.
TEST_F(DesktopWalk, DoubleClickWheelAndBandDoWhatTheyShow) {
    StartWith designs("voltage-divider.wzn");
    ASSERT_EQ(Replay(1, {"dclick 0 a=1", "wheel 3 a=1", "band 20 20 400 300 a=1"}, "reach-pointer"), "");
    ASSERT_EQ(reached_.size(), 3u);
    CVexoView* v = ActiveView();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Marked(v->GetDocument()));
    EXPECT_TRUE(reached_[0].second.page) << "the double-click showed no part's page";
    EXPECT_NE(reached_[1].first.scroll, reached_[1].second.scroll) << "the wheel did not scroll";
    int inside = 0;
    CPartIterator it(v->GetDesign());
    while (CPart* p = it.Next()) {
        if (!dynamic_cast<CComponent*>(p)) continue;
        const CRect& b = p->bounds;
        const bool within = b.left >= lastBand_.left && b.right <= lastBand_.right && b.top >= lastBand_.top &&
                            b.bottom <= lastBand_.bottom;
        const bool apart = b.right < lastBand_.left || b.left > lastBand_.right || b.bottom < lastBand_.top ||
                           b.top > lastBand_.bottom;
        if (within) {
            ++inside;
            EXPECT_TRUE(p->IsSelected()) << p->GetRuntimeClass()->m_lpszClassName << " inside the band";
        }
        if (apart) {
            EXPECT_FALSE(p->IsSelected()) << p->GetRuntimeClass()->m_lpszClassName << " outside the band";
        }
    }
    EXPECT_GT(inside, 0) << "the band held no part";
}

// An entry of the Parts page and a block of the Blocks page dragged onto
// the sheet come in, each an edit.
TEST_F(DesktopWalk, PartsAndBlocksDraggedFromTheSidePagesComeIn) {
    StartWith designs("red-led.wzn");
    ASSERT_EQ(Replay(1, {"sidedrag 0 17 500 500 a=1", "sidedrag 1 0 200 700 a=1"}, "reach-side-drag"), "");
    ASSERT_EQ(reached_.size(), 2u);
    EXPECT_EQ(reached_[0].second.parts, reached_[0].first.parts + 1) << "the Parts page's entry did not come in";
    EXPECT_GT(reached_[1].second.parts, reached_[1].first.parts) << "the block did not come in";
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_TRUE(Marked(ActiveView()->GetDocument()));
}

// Keys pressed while a part is dragged with the button held, each under
// the edit rules: Escape takes the drag back (nothing marked, every part
// there), then Delete and an arrow.
TEST_F(DesktopWalk, AKeyPressedWhileAPartIsDraggedKeepsTheEditRules) {
    StartWith designs("voltage-divider.wzn");
    ASSERT_EQ(Replay(1, {"keydrag 0 0 60 40 a=1", "keydrag 0 1 60 40 a=1", "keydrag 0 2 -60 40 a=1"}, "reach-key-drag"), "");
    ASSERT_EQ(reached_.size(), 3u);
    EXPECT_FALSE(reached_[0].second.marked) << "the drag Escape took back marked the design";
    EXPECT_EQ(reached_[0].second.parts, reached_[0].first.parts);
}

// The program's own dialogs shown modally, a setting changed and OK
// pressed: Sound Sampling's auto-play length is the design's (an edit,
// "*"); the probes' quantities to copy are the design's choice as well;
// a new Picture Folder goes to the design's pictures (none here).
TEST_F(DesktopWalk, TheProgramsOwnDialogsAnsweredOkAfterAChangeKeepTheEditRules) {
    StartWith designs("divider-probe.wzn");
    ASSERT_EQ(Replay(1, {"dialogok 0 a=1"}, "reach-dialog-sampling"), "");
    EXPECT_EQ(lastDialog_, std::make_pair(36541, true)) << "Sound Sampling took no change";
    ASSERT_EQ(reached_.size(), 1u);
    EXPECT_TRUE(reached_[0].second.marked);
    reached_.clear();
    ASSERT_EQ(Replay(1, {"dialogok 1 a=1"}, "reach-dialog-probes"), "");
    EXPECT_EQ(lastDialog_, std::make_pair(36004, true)) << "the probes' quantities took no change";
    ASSERT_EQ(Replay(1, {"dialogok 2 a=1"}, "reach-dialog-pictures"), "");
    EXPECT_EQ(lastDialog_, std::make_pair(static_cast<int>(kCmdPictureFolderAll), true))
        << "the Picture Folder dialog took no change";
}

// Found by the walk (seed 920000, after 127 actions; shrunk to 1): the
// toolbar's lock button locks the design and saves it with its lock, so
// the design changed and shows no "*", rightly: its file holds it.
TEST_F(DesktopWalk, TheLockButtonSavesWhatItChangesAndLeavesNoMark) {
    StartWith designs("voltage-divider.wzn");
    ASSERT_EQ(Replay(1, {"tool 7 a=1"}, "lock-button"), "");
    constexpr int kLockButton = 34209;  // the toolbar's file lock, locking or unlocking
    EXPECT_EQ(lastTool_, kLockButton) << "the button clicked was another";
    CVexoView* v = ActiveView();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->GetDesign(), nullptr);
    EXPECT_TRUE(v->GetDesign()->IsLocked());
    EXPECT_FALSE(Marked(v->GetDocument()));
}

// Found by the walk (seed 910001, 5 actions; shrunk to 3): everything
// selected, a drag begun on a wire with the Down key pressed halfway (the
// view scrolled under the pointer) and the path given up by a click on the
// sheet where it may not end. The drawing cut the wire and joined it again:
// the wiring was as it found it, in other segment objects, and the design
// showed "*". A drawing is judged by the wiring it leaves, not by which
// objects hold it.
TEST_F(DesktopWalk, AWireCutAndJoinedAgainByAGivenUpPathLeavesNoMark) {
    EXPECT_EQ(Replay(910001, {"cmd 35008 a=1655850937", "keydrag 911 5 18 -35 a=4127199738", "sheet 54 858 a=3240251195"},
                     "path-rejoined"),
              "");
}

// Found by the walk (seed 15, after 35 actions; shrunk to 5): a design
// opened a second time while its window was open came in a window of its
// own; a part dropped into the first, another moved in the second, and
// Save All wrote both to the one file: the first's part was lost and its
// "*" gone. A file already open is shown instead.
TEST_F(DesktopWalk, AFileOpenedWhileItIsOpenIsShownAndSaveAllLosesNothing) {
    EXPECT_EQ(Replay(15,
                     {"cmd 57601 a=2156147561", "sidedrag 0 260 528 836 a=3360776157", "cmd 57601 a=2940201641",
                      "drag 972 -119 -94 a=2591897027", "cmd 34211 a=1407797712"},
                     "open-twice"),
              "");
    int windows = 0;
    for (CVexoDoc* doc : desktop->App().GetDocuments()) windows += doc->GetTitle() == "loudspeaker-sine.wzn" ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

// Found by the walk (seed 5, after 153 actions; shrunk to 6): two 9 V
// batteries put down on a new sheet, then the one whose terminal was node 0
// dragged. The drag takes the part out of the lists and puts it back; the
// other battery, chosen next, took node 0 while the dragged one kept it, so
// two batteries joined to nothing shared a net.
TEST_F(DesktopWalk, ADraggedReferencePartKeepsNoNodeOfTheNextOnes) {
    EXPECT_EQ(Replay(5,
                     {"cmd 57600 a=602953752", "menu 33951 a=939230853", "sheet 35 805 a=2721791536",
                      "cmd 33951 a=1420364591", "sheet 34 76 a=3484146114", "drag 753 -65 15 a=322854837"},
                     "reference-dragged"),
              "");
}

// Found by the walk (seed 11, after 261 actions): questions.wzn saved with
// an answer picture picked, then that picture clicked again. Nothing
// changed, yet the click recorded a step and the design showed "*".
TEST_F(DesktopWalk, AnAnswerPictureClickedAgainRecordsNothing) {
    EXPECT_EQ(ReplayOnExample("questions.wzn", 11,
                              {"page 364 2 a=991811595", "cmd 57603 a=4131663733", "page 364 2 a=991811595"},
                              "answer-again"),
              "");
}

// Found by the walk (seed 11, after 261 actions, as the case above): a
// button on a picture's page (its question dialog, its picture chooser)
// answered with Cancel recorded a step and marked the design it left as
// it was.
TEST_F(DesktopWalk, APicturesDialogCancelledRecordsNothing) {
    EXPECT_EQ(ReplayOnExample("questions.wzn", 11,
                              {"page 365 2 a=991811595", "cmd 57603 a=4131663733", "page 365 2 a=991811595"},
                              "picture-cancelled"),
              "");
}

// Found by the walk (seed 996000, after 141 actions; shrunk to 3): a design
// locked from the toolbar, then Default Font: the locked design took the
// font chosen, and nothing marked it.
TEST_F(DesktopWalk, ALockedDesignKeepsItsDefaultFont) {
    EXPECT_EQ(Replay(996000, {"page 910 0 a=1643785881", "tool 98 a=3954081842", "cmd 34193 a=923599321"}, "locked-font"),
              "");
}

// Found by the walk (seed 996102, after 195 actions; shrunk to 5): the Open
// button's chooser cancelled. The design shown stood still while the
// chooser showed, and stayed still after it.
TEST_F(DesktopWalk, TheDesignShownRunsOnAfterOpenIsCancelled) {
    EXPECT_EQ(Replay(996102,
                     {"cmd 35008 a=3008741993", "key 16 a=2349333945", "cmd 57602 a=2622934502", "tool 512 a=1407194221",
                      "cmd 33521 a=3853298318"},
                     "open-cancelled"),
              "");
}

// The walk's seed 996104 (after 36 actions; shrunk to 7): chip-led.wzn
// saved while its flowchart waits. The save pauses the run, which leaves
// each block a reset to take at its next step; the file holds that, and
// the design took it before the walk looked. That is the run's, no edit
// the save lost.
TEST_F(DesktopWalk, ASaveThatPausedAFlowchartHoldsTheDesign) {
    EXPECT_EQ(Replay(996104,
                     {"cmd 57601 a=2655725632", "click 496 a=977451623", "cmd 35007 a=3331350966", "cmd 33883 a=2744282587",
                      "sheet 130 570 a=2533639340", "drag 295 44 -58 a=398696225", "cmd 57603 a=3509622180"},
                     "save-pauses-flowchart"),
              "");
}

// The walk's seed 996106 (after 171 actions; shrunk to 12): a design with
// a running flowchart copied whole and pasted beside itself, then Undo.
// The flowchart's wait went on counting between the step and the look:
// where the program is, and what the check of the two heads of one name
// found, are the run's, not what Undo failed to bring back.
TEST_F(DesktopWalk, WhereAFlowchartRunsIsNoPartOfTheStepUndoBringsBack) {
    EXPECT_EQ(Replay(996106,
                     {"cmd 33919 a=1166713610", "cmd 35011 a=1128072617", "sheet 998 384 a=1677526015",
                      "cmd 57665 a=4137595007", "menu 35008 a=3981090134", "menu 36007 a=1924234065",
                      "cmd 57604 a=2121811771", "click 636 a=1569870260", "click 911 a=4113594867",
                      "cmd 36006 a=496785382", "sheet 143 361 a=1748968775", "sheet 420 978 a=1503753998"},
                     "flowchart-runs-on"),
              "");
}

// The walk's seed 999002 (after 238 actions; shrunk to 9): a running
// design saved, a part put down and taken back by Undo, then a part's
// "Enable moving and rotation" box clicked twice. Each click is an edit
// and leaves "*", though the second brings back what the file holds; the
// design moves by itself, so only the mark tells the walk of the edits.
TEST_F(DesktopWalk, TwoEditsOfARunningDesignThatCancelOutLeaveTheMark) {
    EXPECT_EQ(Replay(999002,
                     {"cmd 57601 a=3890863176", "cmd 35007 a=3144928020", "sheet 670 868 a=1092767816",
                      "cmd 57604 a=4132811155", "menu 33866 a=3743932323", "sheet 705 94 a=3294466097",
                      "cmd 57643 a=3169093193", "page 27 4 a=866142951", "page 390 0 a=1148664097"},
                     "running-edits-cancel-out"),
              "");
}

// The walk's seed 996105 (after 104 actions; shrunk to 14): a saved copy
// of questions.wzn locked from the toolbar, saved under another name, then
// its other answer picture clicked. The answer moved and nothing marked
// the design: a locked design takes no mark, its file may not be saved
// over.
TEST_F(DesktopWalk, AnAnswerPickedInALockedDesignLeavesNoMark) {
    EXPECT_EQ(Replay(996105,
                     {"cmd 57665 a=2531645144", "cmd 57604 a=1439985936", "click 655 a=219551757",
                      "cmd 57602 a=2714918176", "cmd 35008 a=1708438449", "tab 2 a=2564170212", "wheel 2 a=2946274289",
                      "drag 98 38 81 a=650209802", "cmd 57643 a=4217121651", "tool 708 a=1793139674",
                      "click 688 a=711803332", "cmd 57604 a=2253180372", "cmd 35007 a=799689628",
                      "click 51 a=1142181985"},
                     "locked-answer"),
              "");
}

// Found by the walk (seed 991001, after 300 actions; the last 5 of them):
// carts.wzn saved while it ran, then a number out of range typed into cart
// 2's position box: the box took the place the cart stood at, nothing
// changed, yet the design showed "*". Typing pauses the run for a while,
// and the step taken as the box was left saw that pause as an edit.
TEST_F(DesktopWalk, ABoxTypedIntoThatPausesTheRunMarksNothingWhenItKeepsItsValue) {
    EXPECT_EQ(Replay(991001,
                     {"cmd 57601 a=1343473306", "drag 483 15 20 a=668529880", "menu 35008 a=4085772024",
                      "cmd 34211 a=3132920528", "page 428 3 a=1584540903"},
                     "paused-while-typed"),
              "");
    CVexoView* v = ActiveView();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->GetDesign(), nullptr);
    EXPECT_EQ(v->GetDocument()->GetTitle(), "carts.wzn") << "the replay typed into another design";
    EXPECT_FALSE(v->GetDesign()->IsPaused()) << "the run stayed paused after the box was left";
}

// Found by a replay of part of seed 900002's walk (shrunk to 5 actions):
// a box ticked on a part's page waits as a pending change, and the press
// that begins a drag from a pin records it as a step of its own before
// the drag; the drag, let go beside a free end and refused, records
// nothing more. The walk took the box's step for the refused drag's.
TEST_F(DesktopWalk, AChangePendingFromThePageIsRecordedByThePressNotByTheRefusedDrag) {
    EXPECT_EQ(Replay(900002,
                     {"dclick 15 a=2085713566", "accel 2 1 a=2507755654", "click 677 a=524365648",
                      "page 468 4 a=2286883577", "near 104 346 -2 -2 a=273447639"},
                     "pending-then-near"),
              "");
    EXPECT_EQ(nearOutcomes_.size(), 1u) << "the drag was not made";
}

// Found by the walk (seed 4, after 183 actions; cut to the 14 in
// fuse-blows.wzn): a wire drawn from a terminal into free space and led on
// by clicks on the sheet, then Options > Copy with green fill turned over:
// its step held the half-drawn wire, and a later click gave the line up
// recording nothing: the steps Undo and Redo go between held a loose end.
// An option's step ends a line being drawn first, as Cut and Delete do.
TEST_F(DesktopWalk, AnOptionTurnedOverWhileAWireIsDrawnRecordsNoHalfDrawnWire) {
    StartWith designs("fuse-blows.wzn");
    EXPECT_EQ(Replay(4,
                     {"wheel 2 a=2826417967",
                      "page 469 3 a=2081147245",
                      "cmd 34206 a=1854378809",
                      "click 321 a=3195324626",
                      "loose 884 4 -87 -53 a=3570523688",
                      "sheet 439 928 a=1785170194",
                      "sheet 405 518 a=2413180072",
                      "cmd 35000 a=1860445185",
                      "sheet 968 134 a=334454274",
                      "key 7 a=1252473979",
                      "sheet 916 831 a=3418419471",
                      "sheet 977 929 a=4249665676",
                      "page 915 3 a=4146916809",
                      "sheet 178 251 a=1936204475"},
                     "option-while-drawing"),
              "");
}

}  // namespace

int main(int argc, char** argv) { return gui_harness::RunGuiTests(argc, argv, "test_gui_walk"); }

