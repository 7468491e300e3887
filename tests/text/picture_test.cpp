// Pictures: where a picture file is looked for, built-in pictures, missing
// and damaged files, the stored form of every version, clicks, picture
// answers, the button states and the property commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "platform/file_paths.h"
#include "platform/string_table.h"
#include "question_support.h"
#include "text/picture.h"
#include "text_part_support.h"

namespace {

using namespace question_test;
using text_test::Bytes;

// Adds nothing to its base; it gives these tests their own suite and is the base of the click
// fixture below.
class PictureTest : public QuestionStateTest {};

TEST_F(PictureTest, WhereAPictureFileIsLookedFor) {
    // Each case lays out files (by name, each of its own width) beside a
    // design at work/design.wzn and says which one the reference finds.
    struct Case {
        const char* reference;
        std::vector<std::string> files;
        // The width doubles as the file's identity: the first file listed is 1 wide, the second 2.
        // A case that lists work/Pictures/PIC.BMP before shared/PIC.BMP and expects 2 therefore
        // says that the shared one must win.
        int width;  // of the file found; 0 when none is
    } cases[] = {
        {".\\PIC.BMP", {"work/PIC.BMP"}, 1},
        {".\\PIC.BMP", {"work/pic.bmp"}, 1},
        {".\\art\\PIC.BMP", {"work/Art/Pic.Bmp", "work/PIC.BMP"}, 1},
        {"..\\shared\\PIC.BMP", {"shared/pic.bmp"}, 1},
        // The absolute form first, then the name in the design's folder,
        // then in its Pictures folder.
        {".\\sub\\PIC.BMP", {"work/PIC.BMP", "work/Pictures/PIC.BMP"}, 1},
        {".\\sub\\PIC.BMP", {"work/pictures/pic.bmp"}, 1},
        {"..\\shared\\PIC.BMP", {"work/Pictures/PIC.BMP", "shared/PIC.BMP"}, 2},
        // A name without the ending gets ".BMP".
        {"C:\\art\\LOGO", {"work/LOGO.BMP"}, 1},
        {"C:\\art\\logo.bmp", {"work/Pictures/LOGO.BMP"}, 1},
        {".\\PIC.BMP", {"work/other.bmp"}, 0},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a file laid out for an earlier one cannot satisfy a
        // later reference.
        TempFolder temp;
        int width = 0;
        for (const std::string& f : c.files) WriteFile(temp / f, BmpFile(++width, 3));
        CBitmapDocument doc;
        const bool loaded = doc.Load(c.reference, temp / "work/design.wzn");
        EXPECT_EQ(loaded, c.width != 0) << c.reference << " with " << c.files.front();
        EXPECT_EQ(doc.GetSize().cx, c.width) << c.reference << " with " << c.files.front();
        // The path name stays the reference as given, whichever file was found and even when none
        // was, so looking in other folders does not alter what the design stores.
        EXPECT_EQ(doc.GetPathName(), c.reference);
    }
}

TEST_F(PictureTest, AReferenceGivenInFullIsTriedLast) {
    TempFolder temp;
    WriteFile(temp / "elsewhere/x.bmp", BmpFile(5, 2));
    CBitmapDocument doc;
    // The file lies in neither the design's folder nor its Pictures folder, so it can be reached
    // just by the full reference.
    EXPECT_TRUE(doc.Load(temp / "elsewhere/x.bmp", temp / "work/design.wzn"));
    EXPECT_EQ(doc.GetSize(), CSize(5, 2));
    // Without a design path only the reference itself is tried.
    EXPECT_TRUE(doc.Load(temp / "elsewhere/x.bmp", ""));
    // A relative reference needs the design's folder to be resolved, and an empty design path has
    // none.
    EXPECT_FALSE(doc.Load(".\\x.bmp", ""));
    EXPECT_EQ(doc.GetTitle(), "X.BMP");
}

TEST_F(PictureTest, ADamagedFileIsNotLoaded) {
    TempFolder temp;
    Bytes damaged = BmpFile(4, 4);
    // A BMP file starts with a 14-byte file header, so the cut leaves 16 bytes for everything
    // after it, far too few for a 4 by 4 picture.
    damaged.resize(30);  // the header says more than there is
    WriteFile(temp / "work/PIC.BMP", damaged);
    // The second place searched holds a bad file as well. Going on from the damaged picture to the
    // Pictures folder must therefore still end in a failure, with nothing loaded.
    WriteFile(temp / "work/Pictures/PIC.BMP", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    CBitmapDocument doc;
    EXPECT_FALSE(doc.Load(".\\PIC.BMP", temp / "work/design.wzn"));
    EXPECT_FALSE(doc.IsLoaded());
}

TEST_F(PictureTest, EveryBuiltInPictureIsThere) {
    ASSERT_EQ(BuiltInPictureCount(), 24);
    for (int i = 0; i < BuiltInPictureCount(); ++i) {
        const std::string name = BuiltInPictureName(i);
        // The name is asserted before the lookup, so a name of the wrong form is reported as such
        // and not as a missing picture.
        ASSERT_TRUE(IsBuiltInReference(name)) << name;
        const CBitmap* picture = GetBuiltInBitmap(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_GT(picture->Width(), 0);
        EXPECT_LE(picture->Width(), kMaxChosenPictureSize);
        EXPECT_LE(picture->Height(), kMaxChosenPictureSize);
        // Loaded once: the same picture every time.
        EXPECT_EQ(GetBuiltInBitmap(name), picture);
    }
    // Resource names are found without regard to case; the prefix is exact.
    EXPECT_EQ(GetBuiltInBitmap("<LOCAL>=controls\\blue\\tick"), GetBuiltInBitmap("<LOCAL>=CONTROLS\\BLUE\\TICK"));
    // The prefix decides whether a reference is built in at all, so another spelling of it yields
    // no picture even though the resource name after it is right.
    EXPECT_EQ(GetBuiltInBitmap("<local>=CONTROLS\\BLUE\\TICK"), nullptr);
    EXPECT_EQ(GetBuiltInBitmap("<LOCAL>=CONTROLS\\BLUE\\NOSUCH"), nullptr);
    EXPECT_FALSE(IsBuiltInReference("<LOCAL>="));

    // The design path names a folder that need not exist: a built-in picture comes from the
    // program, so no file is searched for and the loaded file stays empty.
    CBitmapDocument doc;
    EXPECT_TRUE(doc.Load("<LOCAL>=CONTROLS\\BLUE\\ANSWER:A", "/nowhere/design.wzn"));
    EXPECT_EQ(doc.GetSize(), CSize(32, 32));
    EXPECT_EQ(doc.GetLoadedFile(), "");
}

TEST_F(PictureTest, ChoosingABuiltInPictureOpensNoDialog) {
    int dialogs = 0;
    // Counts the call and answers false, as a cancelled dialog does; the comma makes both fit in
    // one return.
    Log().chooseFile = [&](int, const std::string&, std::string&, std::string*) { return ++dialogs, false; };
    CBitmapDocument doc;
    EXPECT_TRUE(doc.Choose("<LOCAL>=ICONS\\LINE:SIDE", ""));
    // A lower-case prefix goes the same way but is tried as a file name.
    EXPECT_FALSE(doc.Choose("<local>=ICONS\\LINE:SIDE", ""));
    // The first choice had loaded a picture. A failed choice must not leave that one behind under
    // the new reference.
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(dialogs, 0);
    // An ordinary file reference is the one form here that asks the user, so the count rises to 1.
    EXPECT_FALSE(doc.Choose(".\\x.bmp", ""));
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PictureTest, AChosenPictureLargerThan800IsRefused) {
    TempFolder temp;
    // One unit over the limit and exactly at it: 800 is still accepted, 801 is not. The other side
    // is kept tiny because one side over the limit is enough to refuse.
    WriteFile(temp / "big.bmp", BmpFile(801, 1));
    WriteFile(temp / "fits.bmp", BmpFile(800, 2));
    std::string base;
    // Stands in for the file dialog: it accepts the current file as the user's pick, notes the
    // base it was given and fills in the relative form, which LoadPicture then stores as the
    // reference.
    Log().chooseFile = [&](int kind, const std::string& b, std::string& current, std::string* relative) {
        EXPECT_EQ(kind, kFileDialogBitmaps);
        base = b;
        MakeRelativePath(current, b, relative);
        return true;
    };
    CPicture* picture = Add(new CPicture);
    picture->bounds = CRect(10, 10, 20, 20);
    picture->options.basePath = temp / "design.wzn";
    picture->SetReference(temp / "big.bmp");
    EXPECT_FALSE(picture->LoadPicture(picture->GetReference()));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0], LoadStringResource(kIdsPictureTooLarge));
    // A refused picture must leave the rectangle alone, so the part does not change size for a
    // picture it does not show.
    EXPECT_EQ(picture->bounds, CRect(10, 10, 20, 20));

    picture->SetReference(temp / "fits.bmp");
    EXPECT_TRUE(picture->LoadPicture(picture->GetReference()));
    EXPECT_EQ(base, temp / "design.wzn");
    EXPECT_EQ(picture->GetReference(), ".\\fits.bmp");
    // The top left corner stays and the size follows the picture: 10 + 800 = 810 and 10 + 2 = 12.
    EXPECT_EQ(picture->bounds, CRect(10, 10, 810, 12));
    picture->options.buttonLook = true;
    picture->SizeToPicture();
    // The button frame takes 4 units on each side, so both sizes grow by 8: 810 becomes 818 and 12
    // becomes 20.
    EXPECT_EQ(picture->bounds, CRect(10, 10, 818, 20));
}

TEST_F(PictureTest, AMissingPictureIsAWarningNotAFailure) {
    TempFolder temp;
    // AfterLoad resolves the relative reference against this path, so it has to be set before the
    // picture is loaded.
    Log().documentPath = temp / "design.wzn";
    CPicture* picture = Add(new CPicture);
    picture->SetReference(".\\GONE.BMP");
    picture->bounds = CRect(0, 0, 40, 30);
    picture->AfterLoad(&design_, 0);
    ASSERT_EQ(ui_.Warnings().size(), 1u);
    EXPECT_EQ(ui_.Warnings()[0], "Cannot find file : .\\GONE.BMP");
    // The stored rectangle survives a missing file. With the file back, the second AfterLoad below
    // takes the size of the picture, 7 by 9, and adds no further warning.
    EXPECT_EQ(picture->bounds, CRect(0, 0, 40, 30));

    WriteFile(temp / "GONE.BMP", BmpFile(7, 9));
    picture->AfterLoad(&design_, 0);
    EXPECT_EQ(ui_.Warnings().size(), 1u);
    EXPECT_EQ(picture->bounds, CRect(0, 0, 7, 9));
}

TEST_F(PictureTest, SetFolderTakesOnlyRelativeFolders) {
    CPicture picture;
    picture.SetReference("C:\\old\\place\\Pic.bmp");
    // A folder has to begin with "." to be accepted; a drive path and a bare name are both refused
    // and leave the reference whole. An accepted one replaces everything before the file name,
    // with or without a closing backslash.
    EXPECT_FALSE(picture.SetFolder("C:\\new"));
    EXPECT_FALSE(picture.SetFolder("pics"));
    EXPECT_EQ(picture.GetReference(), "C:\\old\\place\\Pic.bmp");
    EXPECT_TRUE(picture.SetFolder(".\\pics\\"));
    EXPECT_EQ(picture.GetReference(), ".\\pics\\Pic.bmp");
    EXPECT_TRUE(picture.SetFolder(".\\art"));
    EXPECT_EQ(picture.GetReference(), ".\\art\\Pic.bmp");
    EXPECT_EQ(picture.GetDocument().GetTitle(), "PIC.BMP");
}

// --- Stored form ---

DesignBytes OptionsBytes() {
    // The fields stand in the order in which the picture reads them, so their order here is part
    // of the test. The colon in the second string is there to be repaired on reading.
    DesignBytes b;
    b.Str("Press me").Str("..\\:next.wzn");
    b.U16(0x1 | 0x4);                          // opens another file, pause
    b.U16(1).U16(1).U16(0).U16(1).U16(1);      // close this, answer, reload, close all, look
    // Five different values, so that two fields read in the wrong order cannot pass unnoticed.
    b.U16(640).U16(480).U16(4).U16(1).U16(9);  // scroll, number, correct, spare
    return b;
}

// Builds the stored picture of one version: the common part prefix, then the reference, and from
// version 400 on the options and the answer. An older record ends after the reference.
DesignBytes PictureBytes(uint16_t version, std::string_view reference, bool chosen) {
    DesignBytes b = text_test::PartPrefix(version, CRect(8, 8, 40, 40));
    b.Str(reference);
    if (version >= 400) {
        b.Append(OptionsBytes().bytes);
        // The last word is 2 whether or not the answer is chosen. The button state that the tests
        // expect, 2 or 0, therefore follows the chosen word before it.
        b.Str("B").Str("B").U16(4).U16(chosen ? 1 : 0).U16(2);
    }
    return b;
}

TEST_F(PictureTest, StoredFormOfEveryVersion) {
    // An early version, the first one with options, a later one and the current one, so that both
    // sides of the limit of 400 are read.
    for (uint16_t version : {uint16_t{3}, uint16_t{400}, uint16_t{0x10B2}, kThisFileVersion}) {
        SCOPED_TRACE(version);
        CPicture picture;
        text_test::LoadFields(picture, PictureBytes(version, "C:\\:pics::a.bmp", true).bytes, version);
        EXPECT_EQ(picture.bounds, CRect(8, 8, 40, 40));
        // A colon right after a backslash or another colon is read as a backslash. In
        // C:\:pics::a.bmp the first colon follows a letter and stays, the one after the backslash
        // changes, and of the pair the second changes, giving C:\\pics:\a.bmp.
        EXPECT_EQ(picture.GetReference(), "C:\\\\pics:\\a.bmp");
        // An old record has no options or answer, so these must keep their defaults, and the rest
        // of the checks do not apply.
        if (version < 400) {
            EXPECT_EQ(picture.options.bubbleText, "");
            EXPECT_EQ(picture.GetAnswerRecord(), nullptr);
            EXPECT_EQ(picture.buttonState, 0);
            continue;
        }
        EXPECT_EQ(picture.options.bubbleText, "Press me");
        EXPECT_EQ(picture.options.otherFile, "..\\\\next.wzn");
        EXPECT_TRUE(picture.options.opensOther);
        EXPECT_TRUE(picture.options.pause);
        EXPECT_FALSE(picture.options.spareBool);
        EXPECT_TRUE(picture.options.closeThis);
        EXPECT_TRUE(picture.options.pictureAnswer);
        EXPECT_FALSE(picture.options.reload);
        EXPECT_TRUE(picture.options.closeAll);
        EXPECT_TRUE(picture.options.buttonLook);
        EXPECT_EQ(picture.options.scrollX, 640);
        EXPECT_EQ(picture.options.scrollY, 480);
        EXPECT_EQ(picture.options.questionNumber, 4);
        EXPECT_EQ(picture.options.correctFlag, 1);
        EXPECT_EQ(picture.options.spareWord, 9);
        // The record is the picture's own member, not a copy, and it is offered when the picture
        // is an answer; the old version above returns null.
        ASSERT_EQ(picture.GetAnswerRecord(), &picture.answer);
        EXPECT_EQ(picture.answer.kind, CQuestionAnswer::kCorrectPicture);
        EXPECT_EQ(picture.buttonState, 2);
    }
}

TEST_F(PictureTest, TheNewestFormWritesWhatItReadsAndNamesAnEmptyReference) {
    const DesignBytes b = PictureBytes(kThisFileVersion, "<LOCAL>=ICONS\\LINE:SIDE", false);
    CPicture picture;
    text_test::LoadFields(picture, b.bytes, kThisFileVersion);
    EXPECT_EQ(picture.buttonState, 0);
    // The colons of the other file were repaired when it was read.
    DesignBytes repaired = b;
    // Both strings have the same length, so the repair can be written over the stored bytes
    // without moving the fields behind them or changing a length.
    const std::string from = "..\\:next.wzn", to = "..\\\\next.wzn";
    auto at = std::search(repaired.bytes.begin(), repaired.bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, repaired.bytes.end());
    std::copy(to.begin(), to.end(), at);
    EXPECT_EQ(text_test::StoreFields(picture), repaired.bytes);

    CPicture unnamed;
    text_test::LoadFields(unnamed, PictureBytes(kThisFileVersion, "", false).bytes, kThisFileVersion);
    // An empty reference is replaced on reading, so that a picture never stays without a name to
    // show or to report.
    EXPECT_EQ(unnamed.GetReference(), kMissingPictureName);
}

// --- Clicks ---

class PictureClickTest : public PictureTest {
protected:
    // The base set-up runs first because the picture is added to the design it prepares. The
    // document path gives relative targets such as .\next.wzn their folder.
    void SetUp() override {
        PictureTest::SetUp();
        Log().documentPath = temp_ / "design.wzn";
        WriteFile(temp_ / "next.wzn", {'x'});
        picture_ = Add(new CPicture);
        picture_->bounds = CRect(10, 10, 42, 42);
    }
    // The lowest bit of the second flags means editing, so publishing clears it; the other bits
    // are kept.
    void Publish(bool on) { design_.SetFlags2(on ? (design_.GetFlags2() & ~1u) : (design_.GetFlags2() | 1u)); }
    // Presses and releases at one point inside the picture's rectangle of 10 to 42. The answer for
    // the view comes from the release.
    int Click() {
        picture_->OnMouseDown(&design_, 20, 20);
        return picture_->OnMouseUp(&design_, 20, 20);
    }

    TempFolder temp_;
    CPicture* picture_ = nullptr;
};

TEST_F(PictureClickTest, WhatAClickAsksOfTheView) {
    struct Case {
        bool publishing, reload, opens;
        const char* target;
        int answer;
        size_t requests;
    } cases[] = {
        {true, true, false, "", kClickReload, 0},
        {false, true, false, "", kClickNothing, 0},
        {true, false, true, ".\\next.wzn", kClickOpenRequested, 1},
        {true, true, true, ".\\NEXT.WZN", kClickReloadAndOpen, 1},
        {true, true, true, ".\\gone.wzn", kClickReload, 0},
        {false, false, true, ".\\next.wzn", kClickNothing, 0},
    };
    for (const Case& c : cases) {
        // Requests gather in the log, so they are emptied for each case; otherwise the count and
        // the first entry would belong to an earlier click.
        Log().openRequests.clear();
        Publish(c.publishing);
        picture_->options.reload = c.reload;
        picture_->options.opensOther = c.opens;
        picture_->options.otherFile = c.target;
        picture_->options.scrollX = 12;
        // A missing target cancels just the opening: with reload also set, the click still answers
        // kClickReload. While editing, neither option has an effect.
        EXPECT_EQ(Click(), c.answer) << c.publishing << c.reload << c.opens << c.target;
        ASSERT_EQ(Log().openRequests.size(), c.requests);
        if (c.requests) {
            // The target is handed on as it was stored, still relative and in its own case,
            // although the file was found under another spelling.
            EXPECT_EQ(Log().openRequests[0].path, c.target);
            EXPECT_EQ(Log().openRequests[0].scrollX, 12);
            EXPECT_EQ(Log().openRequests[0].picture, picture_);
        }
    }
    // A missing target shows the cross and the tool tip says nothing to do.
    picture_->options = CPictureOptionsDlg{};
    picture_->options.opensOther = true;
    picture_->options.otherFile = ".\\gone.wzn";
    // The missing state is a stored flag, not worked out on demand, so it has to be brought up to
    // date after the target changes and before the tool tip is asked for.
    picture_->UpdateTargetMissing();
    EXPECT_TRUE(picture_->targetMissing);
    EXPECT_EQ(picture_->GetToolTip(CPoint(20, 20), 0, &design_), 0);
    picture_->options.otherFile = ".\\next.wzn";
    picture_->UpdateTargetMissing();
    EXPECT_EQ(picture_->GetToolTip(CPoint(20, 20), 0, &design_), kPictureClickCursor);
}

TEST_F(PictureClickTest, PauseAndCloseAll) {
    Publish(true);
    picture_->options.pause = true;
    Click();
    EXPECT_TRUE(design_.IsPaused());

    CCircuit follower;
    follower.InitDefaults();
    follower.GetQuestionRange().SetFollower(true);
    // The link makes the second circuit a follower of this design, which is how closing all finds
    // it.
    follower.GetQuestionRange().AddLink(&design_.GetQuestionRange());
    picture_->options = CPictureOptionsDlg{};
    picture_->options.closeAll = true;
    Click();
    // The order counts: the follower closes before the design whose click started it.
    EXPECT_EQ(Log().closed, (std::vector<CCircuit*>{&follower, &design_}));
    // With an open request this design stays for the request to decide.
    Log().closed.clear();
    picture_->options.opensOther = true;
    picture_->options.otherFile = ".\\next.wzn";
    Click();
    EXPECT_EQ(Log().closed, (std::vector<CCircuit*>{&follower}));
    // While editing nothing closes.
    Log().closed.clear();
    // The options still ask to close all and to open a file, so it is the editing state alone that
    // stops the click.
    Publish(false);
    Click();
    EXPECT_TRUE(Log().closed.empty());
}

TEST_F(PictureClickTest, ChoosingOneOfThreePictureAnswers) {
    Publish(true);
    std::vector<CPicture*> pictures;
    // The blank after the first A is deliberate: the user's answer is expected as "A" below, so
    // the text is trimmed when it is taken.
    const char* texts[] = {"A ", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        CPicture* p = Add(new CPicture);
        p->bounds = CRect(100 + 50 * i, 10, 140 + 50 * i, 50);
        p->options.pictureAnswer = true;
        p->options.buttonLook = true;
        // The shared number is what makes the three pictures alternatives of one question;
        // choosing among them works on all that carry it.
        p->answer.number = 4;
        p->answer.correctText = texts[i];
        p->answer.kind = i == 1 ? CQuestionAnswer::kCorrectPicture : CQuestionAnswer::kPicture;
        pictures.push_back(p);
    }
    // The range is built from the parts, so it must be updated after the numbers and kinds are set
    // and before it is asked for answers or scores.
    UpdateQuestionRange(&design_);
    CQuestionRange& range = design_.GetQuestionRange();
    // Of three pictures with one number, the range gives the one marked correct, though it was
    // added second.
    EXPECT_EQ(range.GetAnswer(4), &pictures[1]->answer);
    CQuestionScore before;
    range.Score(before);
    EXPECT_EQ(before.answered, 1);
    EXPECT_EQ(before.correct, 0);

    // The pictures are 40 wide and 50 apart, so x = 110 + 50 * i falls 10 inside picture i: 110,
    // 160 and 210.
    auto choose = [&](int i) {
        pictures[static_cast<size_t>(i)]->OnMouseDown(&design_, 110 + 50 * i, 20);
        return pictures[static_cast<size_t>(i)]->OnMouseUp(&design_, 110 + 50 * i, 20);
    };
    const int steps = design_.commitCount;
    EXPECT_EQ(choose(0), kClickNothing);
    EXPECT_EQ(design_.commitCount, steps + 1) << "an answer is a step of its own";
    // The first pass checks the state after the choice, then chooses the same picture again; the
    // second finds the same state and the same count of steps.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pictures[static_cast<size_t>(i)]->answer.chosen, i == 0 ? 1 : 0) << i;
            EXPECT_EQ(pictures[static_cast<size_t>(i)]->buttonState, i == 0 ? 3 : 0) << i;
            // The chosen text goes to all three records, not just to the picture clicked, so
            // whichever record the range scores knows the user's answer.
            EXPECT_EQ(pictures[static_cast<size_t>(i)]->answer.userAnswer, "A") << i;
        }
        // The answer picked again changes nothing and records nothing.
        if (pass == 0) choose(0);
        EXPECT_EQ(design_.commitCount, steps + 1);
    }
    CQuestionScore wrong;
    range.Score(wrong);
    EXPECT_EQ(wrong.correct, 0);
    choose(1);
    EXPECT_EQ(design_.commitCount, steps + 2);
    CQuestionScore right;
    range.Score(right);
    EXPECT_EQ(right.correct, 1);
    EXPECT_FALSE(pictures[0]->answer.chosen);
    // A picture of another number is left alone.
    picture_->answer.number = 5;
    picture_->answer.kind = CQuestionAnswer::kPicture;
    picture_->answer.chosen = 1;
    choose(2);
    EXPECT_EQ(picture_->answer.chosen, 1);
}

TEST_F(PictureClickTest, ButtonStatesFollowTheMouse) {
    struct Case {
        bool look;
        int from;
        bool down;
        int to;
        int answer;
    } cases[] = {
        {true, 3, true, 2, 1},  {true, 1, true, 0, 1},  {true, 0, true, 0, 0}, {true, 0, false, 1, 1},
        {true, 2, false, 3, 1}, {true, 1, false, 1, 0}, {false, 3, true, 3, 0}, {false, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        picture_->options.buttonLook = c.look;
        picture_->buttonState = c.from;
        // With the button look, pressing clears the lowest bit of the state and releasing sets it,
        // while the bit worth 2 is kept: 3 becomes 2 on the press and 3 again on the release. The
        // return is 1 when the state changed, and a plain picture stays as it is.
        EXPECT_EQ(c.down ? picture_->PictureStateDown() : picture_->PictureStateUp(), c.answer);
        EXPECT_EQ(picture_->buttonState, c.to);
    }
    // A plain picture's click toggles its chosen state.
    picture_->options = CPictureOptionsDlg{};
    Click();
    EXPECT_EQ(picture_->answer.chosen, 1);
    EXPECT_EQ(picture_->buttonState, 3);
    Click();
    EXPECT_EQ(picture_->answer.chosen, 0);
}

TEST_F(PictureClickTest, PropertyCommands) {
    // Q&A...: a correct picture answer with the button look.
    Log().pictureQuestionDlg = [](CPictureQuestionDlg& dlg) {
        // The dialog opens with the picture's present settings, and a new picture is not yet an
        // answer.
        EXPECT_FALSE(dlg.pictureAnswer);
        dlg.pictureAnswer = true;
        dlg.correct = true;
        dlg.questionNumber = 3;
        dlg.answerText = "B";
        return true;
    };
    picture_->OnPropertyCommand(nullptr, kIdPictureQuestion);
    EXPECT_TRUE(picture_->options.pictureAnswer);
    EXPECT_TRUE(picture_->options.buttonLook);
    EXPECT_EQ(picture_->answer.kind, CQuestionAnswer::kCorrectPicture);
    EXPECT_EQ(picture_->answer.number, 3);
    EXPECT_EQ(picture_->answer.correctText, "B");
    EXPECT_EQ(Log().invalidations, 1);

    // Clicking...: pause brings the button look; clearing it takes it away.
    picture_->options.buttonLook = false;
    Log().pictureOptionsDlg = [](CPictureOptionsDlg& dlg) {
        dlg.pause = true;
        return true;
    };
    picture_->OnPropertyCommand(nullptr, kIdPictureClicking);
    EXPECT_TRUE(picture_->options.buttonLook);
    // The command hands the document's path to the options, so that files picked in the dialog can
    // be related to the design.
    EXPECT_EQ(picture_->options.basePath, Log().documentPath);
    Log().pictureOptionsDlg = [](CPictureOptionsDlg& dlg) {
        dlg.pause = false;
        return true;
    };
    picture_->OnPropertyCommand(nullptr, kIdPictureClicking);
    EXPECT_FALSE(picture_->options.buttonLook);

    // The page shows the bubble text and the reference, which it does not
    // take back.
    picture_->SetReference(".\\a.bmp");
    picture_->options.bubbleText = "hello";
    FakeExchange show;
    picture_->DoPropertyExchange(show);
    EXPECT_EQ(show.texts[kIdPictureBubble], "hello");
    EXPECT_EQ(show.texts[kIdPicturePath], ".\\a.bmp");
    // The same page in the other direction: true makes the exchange carry the page's texts back
    // into the picture.
    FakeExchange apply(true);
    apply.texts[kIdPictureBubble] = "bye";
    apply.texts[kIdPicturePath] = "changed";
    picture_->DoPropertyExchange(apply);
    EXPECT_EQ(picture_->options.bubbleText, "bye");
    EXPECT_EQ(picture_->GetReference(), ".\\a.bmp");
    std::string described;
    picture_->Describe(described, 0, &design_, 0, 0);
    EXPECT_EQ(described, "bye");

    // A built-in picture shows by its name, not by its stored reference,
    // which stays as it was.
    const std::pair<const char*, const char*> builtIn[] = {
        {"<LOCAL>=CONTROLS\\BLUE\\ANSWER:A", "Answer A (built-in picture)"},
        {"<LOCAL>=CONTROLS\\BLUE\\BUTTON:UP_ONE_LEVEL", "Button Up One Level (built-in picture)"},
        {"<LOCAL>=ICONS\\LINE:BOTTOM-100", "Line Bottom 100 (built-in picture)"},
        {"<LOCAL>=CONTROLS\\BLUE\\TICK", "Tick (built-in picture)"},
        {"<local>=ICONS\\LOGO:AMBRINE", "<local>=ICONS\\LOGO:AMBRINE"},  // not built in: a file name
    };
    for (const auto& [reference, shown] : builtIn) {
        SCOPED_TRACE(reference);
        picture_->SetReference(reference);
        FakeExchange page;
        picture_->DoPropertyExchange(page);
        // The shown name is built from what follows the last backslash, with colons, underscores
        // and hyphens turned into blanks and each word given a capital: BUTTON:UP_ONE_LEVEL
        // becomes Button Up One Level.
        EXPECT_EQ(page.texts[kIdPicturePath], shown);
        FakeExchange back(true);
        // Sends the shown name back as an untouched page would; if it were taken, the reference
        // would be lost to a name that loads nothing.
        back.texts[kIdPicturePath] = shown;
        picture_->DoPropertyExchange(back);
        EXPECT_EQ(picture_->GetReference(), reference);
    }
}


// A dialog cancelled, or left with OK as it showed, changes nothing and
// records nothing; one that changes the picture is one step.
TEST_F(PictureClickTest, ADialogLeftAsItShowedRecordsNothing) {
    struct Case {
        int command;
        bool ok, change;
        int steps;
    } cases[] = {
        {kIdPictureQuestion, false, true, 0}, {kIdPictureQuestion, true, false, 0}, {kIdPictureQuestion, true, true, 1},
        {kIdPictureClicking, false, true, 0}, {kIdPictureClicking, true, false, 0}, {kIdPictureClicking, true, true, 1},
    };
    for (const Case& c : cases) {
        // The picture as the command's own OK leaves it.
        Log().pictureQuestionDlg = [](CPictureQuestionDlg&) { return true; };
        Log().pictureOptionsDlg = [](CPictureOptionsDlg&) { return true; };
        // Any change that a first OK makes by itself, such as pause deciding the button look,
        // happens here, before the steps are counted.
        picture_->OnPropertyCommand(nullptr, c.command);
        Log().pictureQuestionDlg = [&c](CPictureQuestionDlg& dlg) {
            // The change is made even when the dialog is then cancelled, so the command must work
            // on a copy and drop it, or the cancelled case would record a step.
            if (c.change) dlg.questionNumber += 1;
            return c.ok;
        };
        Log().pictureOptionsDlg = [&c](CPictureOptionsDlg& dlg) {
            if (c.change) dlg.bubbleText += "!";
            return c.ok;
        };
        // The count is taken anew because the same picture and design serve all cases, so steps
        // from earlier ones are already in it.
        const int steps = design_.commitCount;
        picture_->OnPropertyCommand(nullptr, c.command);
        EXPECT_EQ(design_.commitCount - steps, c.steps) << c.command << " ok " << c.ok << " change " << c.change;
    }
}

}  // namespace
