// Answer files: a follower design finds the design its answer file names
// among the open documents (or has it opened) and links its question set
// to that design's; the messages when the file is no answer file or cannot
// be opened.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "platform/string_table.h"
#include "question_support.h"
#include "core/design_services.h"
#include "text/question_range.h"
#include "text/text_label.h"

namespace {

using namespace question_test;

// The documents the fake application has: a path for each design, the
// files it can open (path -> design, found without regard to case) and
// what it was asked to open.
struct FakeDocuments {
    std::map<const CCircuit*, std::string> paths;
    std::map<std::string, CCircuit*> files;
    std::vector<CCircuit*> open;
    std::vector<std::string> openRequests;
};

FakeDocuments& Docs() {
    static FakeDocuments docs;
    return docs;
}

void InstallDocumentHooks() {
    DesignServiceHooks& s = GetDesignServiceHooks();
    s.documentPath = [](CCircuit* d) {
        auto it = Docs().paths.find(d);
        return it == Docs().paths.end() ? std::string() : it->second;
    };
    s.openDocument = [](const std::string& path) -> CCircuit* {
        Docs().openRequests.push_back(path);
        // Like the file system of the designs' origin, letter case aside.
        for (const auto& [file, design] : Docs().files)
            if (TextEqualsIgnoringCase(file, path)) return design;
        return nullptr;
    };
    s.openDesigns = [] { return Docs().open; };
}

class QuestionFilesTest : public QuestionStateTest {
protected:
    void SetUp() override {
        QuestionStateTest::SetUp();
        Docs() = FakeDocuments{};
        InstallDocumentHooks();
        Open(design_, "/course/unit1/master.wzn");
    }
    void TearDown() override {
        Docs() = FakeDocuments{};
        QuestionStateTest::TearDown();
    }

    // A design of the fake application, opened from that path.
    void Open(CCircuit& design, const std::string& path) {
        Docs().paths[&design] = path;
        Docs().files[path] = &design;
        Docs().open.push_back(&design);
    }
    // A design with a document path that the application has not opened.
    std::unique_ptr<CCircuit> Follower(const std::string& path, const std::string& answerFile) {
        auto d = std::make_unique<CCircuit>();
        d->InitDefaults();
        d->GetQuestionRange().SetFollower(true);
        d->GetQuestionRange().SetAnswerFile(answerFile);
        if (!path.empty()) Docs().paths[d.get()] = path;
        return d;
    }
    CTextLabel* Box(CCircuit& design, int number) {
        auto* box = new CTextLabel(&design);
        box->flags |= kTextQuestionBox;
        box->answer.number = number;
        box->answer.correctText = "x";
        design.AddChild(box);
        box->AttachToCircuit(&design);
        return box;
    }
    std::vector<std::string> Messages() const { return ui_.messages; }
};

TEST_F(QuestionFilesTest, AFollowerLinksToTheDesignItsAnswerFileNames) {
    CTextLabel* own = Box(design_, 1);
    auto follower = Follower("/course/unit1/part2/follower.wzn", "..\\MASTER.WZN");
    CTextLabel* theirs = Box(*follower, 3);

    follower->ResolveQuestionFile(nullptr);
    // The answer file is taken from the follower's own folder.
    EXPECT_EQ(Docs().openRequests, (std::vector<std::string>{"/course/unit1/MASTER.WZN"}));
    CQuestionRange& master = design_.GetQuestionRange();
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), &master);
    EXPECT_EQ(master.GetLinks(), (std::vector<CQuestionRange*>{&follower->GetQuestionRange()}));
    // The master numbered the questions of both designs.
    EXPECT_EQ(master.GetAnswer(1), &own->answer);
    EXPECT_EQ(master.GetAnswer(3), &theirs->answer);
    EXPECT_TRUE(Messages().empty());

    // Resolving again while linked to that file asks for nothing: the
    // paths match without regard to case or the form of separators.
    Docs().openRequests.clear();
    follower->ResolveQuestionFile(nullptr);
    EXPECT_TRUE(Docs().openRequests.empty());
    EXPECT_EQ(master.GetLinks().size(), 1u);
}

TEST_F(QuestionFilesTest, AnswerFileNamesAreTakenFromTheDocumentsFolder) {
    struct Case {
        const char* document;
        const char* answerFile;
        const char* asked;
    };
    const Case cases[] = {
        {"/course/unit1/f.wzn", "master.wzn", "/course/unit1/master.wzn"},
        {"/course/unit1/f.wzn", ".\\sub\\m.wzn", "/course/unit1/sub/m.wzn"},
        {"/course/unit1/a/b/f.wzn", "..\\..\\m.wzn", "/course/unit1/m.wzn"},
        {"/course/unit1/f.wzn", "/elsewhere/m.wzn", "/elsewhere/m.wzn"},
        {"C:\\COURSE\\F.WZN", "M.WZN", "C:\\COURSE\\M.WZN"},
    };
    for (const Case& c : cases) {
        Docs().openRequests.clear();
        auto follower = Follower(c.document, c.answerFile);
        follower->ResolveQuestionFile(nullptr);
        EXPECT_EQ(Docs().openRequests, (std::vector<std::string>{c.asked})) << c.document << " + " << c.answerFile;
    }
}

TEST_F(QuestionFilesTest, AnAnswerFileWhoseMasterIsAFollowerIsRefused) {
    // The middle design names a design that has since become a follower
    // itself: the chain ends in a follower, not in a master.
    CCircuit middle, top;
    Open(middle, "/course/unit1/middle.wzn");
    Open(top, "/course/unit1/top.wzn");
    middle.GetQuestionRange().SetFollower(true);
    middle.GetQuestionRange().AddLink(&top.GetQuestionRange());
    top.GetQuestionRange().SetFollower(true);
    Box(design_, 1);

    auto follower = Follower("/course/unit1/f.wzn", "middle.wzn");
    const std::string invalid = LoadStringResource(kIdsAnswerFileInvalid);
    ASSERT_EQ(invalid, "Answer file invalid - for instance answer files cannot be linked in chains");

    follower->ResolveQuestionFile(nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{invalid}));
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), nullptr);
    EXPECT_EQ(top.GetQuestionRange().GetLinks().size(), 1u);

    // The same when the chain's middle design opens after the follower.
    ui_.messages.clear();
    middle.ResolveQuestionFilesOfOpenDocuments();  // the follower is not open yet
    EXPECT_TRUE(Messages().empty());
    Docs().open.push_back(follower.get());
    middle.ResolveQuestionFilesOfOpenDocuments();
    EXPECT_EQ(Messages(), (std::vector<std::string>{invalid}));
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), nullptr);
}

TEST_F(QuestionFilesTest, AFollowerNamingALinkedFollowerJoinsItsMaster) {
    CCircuit middle;
    Open(middle, "/course/unit1/middle.wzn");
    middle.GetQuestionRange().SetFollower(true);
    middle.GetQuestionRange().AddLink(&design_.GetQuestionRange());
    auto follower = Follower("/course/unit1/f.wzn", "middle.wzn");
    follower->ResolveQuestionFile(nullptr);
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), &design_.GetQuestionRange());
    EXPECT_TRUE(Messages().empty());

    // An unlinked follower as the answer file gives nothing to link to.
    CCircuit lone;
    Open(lone, "/course/unit1/lone.wzn");
    lone.GetQuestionRange().SetFollower(true);
    auto other = Follower("/course/unit1/g.wzn", "lone.wzn");
    other->ResolveQuestionFile(nullptr);
    EXPECT_EQ(other->GetQuestionRange().GetMaster(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(QuestionFilesTest, AMissingAnswerFileDropsTheLinkAndSaysWhichFile) {
    Box(design_, 1);
    auto follower = Follower("/course/unit1/f.wzn", "master.wzn");
    CTextLabel* theirs = Box(*follower, 2);
    follower->ResolveQuestionFile(nullptr);
    CQuestionRange& master = design_.GetQuestionRange();
    ASSERT_EQ(follower->GetQuestionRange().GetMaster(), &master);
    ASSERT_EQ(master.GetAnswer(2), &theirs->answer);

    // The answer file is changed to one that cannot be opened.
    follower->GetQuestionRange().SetAnswerFile("..\\gone\\Missing.wzn");
    follower->ResolveQuestionFile(nullptr);
    EXPECT_EQ(Docs().openRequests.back(), "/course/gone/Missing.wzn");
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "Failed to open the answer file for this design. The file we were trying to open was "
                              "originally : ..\\gone\\Missing.wzn"}));

    // The master it left forgets it: renumbering no longer reaches the
    // follower's questions, also once the follower's design has gone.
    EXPECT_TRUE(master.GetLinks().empty());
    follower.reset();
    UpdateQuestionRange(&design_);
    EXPECT_EQ(master.GetHighestNumber(), 1);
    EXPECT_EQ(master.GetAnswer(2), nullptr);
}

TEST_F(QuestionFilesTest, AnotherDesignOnlyCountsWhenItIsTheAnswerFile) {
    Box(design_, 2);
    CCircuit elsewhere;
    Open(elsewhere, "/course/unit2/master.wzn");
    auto follower = Follower("/course/unit1/f.wzn", "master.wzn");
    CTextLabel* theirs = Box(*follower, 1);

    follower->ResolveQuestionFile(&elsewhere);
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), nullptr);
    EXPECT_TRUE(elsewhere.GetQuestionRange().GetLinks().empty());
    EXPECT_TRUE(Docs().openRequests.empty());
    EXPECT_EQ(theirs->answer.GetOwner(), nullptr);

    // The design of the answer file, its path in other letter case.
    Docs().paths[&design_] = "/COURSE/Unit1/Master.WZN";
    follower->ResolveQuestionFile(&design_);
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), &design_.GetQuestionRange());
    EXPECT_EQ(design_.GetQuestionRange().GetAnswer(1), &theirs->answer);
    EXPECT_TRUE(Docs().openRequests.empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(QuestionFilesTest, DesignsThatFollowNoAnswerFileOnlyRenumber) {
    // Not a follower; a follower without an answer file; a follower whose
    // design has no document path.
    auto plain = Follower("/course/unit1/p.wzn", "master.wzn");
    plain->GetQuestionRange().SetFollower(false);
    auto unnamed = Follower("/course/unit1/u.wzn", "");
    auto unsaved = Follower("", "master.wzn");
    for (CCircuit* d : {plain.get(), unnamed.get(), unsaved.get()}) {
        CTextLabel* box = Box(*d, 4);
        d->ResolveQuestionFile(&design_);
        EXPECT_EQ(box->answer.GetOwner(), nullptr);
        d->ResolveQuestionFile(nullptr);
        const bool numbered = !d->GetQuestionRange().IsFollower();
        EXPECT_EQ(box->answer.GetOwner(), numbered ? &d->GetQuestionRange() : nullptr);
        EXPECT_EQ(d->GetQuestionRange().GetMaster(), numbered ? &d->GetQuestionRange() : nullptr);
    }
    EXPECT_TRUE(Docs().openRequests.empty());
    EXPECT_TRUE(design_.GetQuestionRange().GetLinks().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(QuestionFilesTest, OpeningTheMasterLinksTheFollowersWaitingForIt) {
    // Two followers were opened before their master, which could not be
    // found then; a third design follows another file.
    auto first = Follower("/course/unit1/a.wzn", "master.wzn");
    auto second = Follower("/course/unit1/sub/b.wzn", "..\\Master.wzn");
    auto third = Follower("/course/unit1/c.wzn", "other.wzn");
    CTextLabel* a = Box(*first, 1);
    CTextLabel* b = Box(*second, 2);
    Box(*third, 3);
    Docs().open = {first.get(), second.get(), third.get()};
    Docs().files.clear();
    for (CCircuit* d : Docs().open) d->ResolveQuestionFile(nullptr);
    ASSERT_EQ(Messages().size(), 3u);
    ui_.messages.clear();

    // The master opens.
    Docs().open.push_back(&design_);
    CTextLabel* own = Box(design_, 5);
    design_.ResolveQuestionFilesOfOpenDocuments();
    CQuestionRange& master = design_.GetQuestionRange();
    EXPECT_EQ(master.GetLinks(),
              (std::vector<CQuestionRange*>{&first->GetQuestionRange(), &second->GetQuestionRange()}));
    EXPECT_EQ(third->GetQuestionRange().GetMaster(), nullptr);
    EXPECT_EQ(master.GetAnswer(1), &a->answer);
    EXPECT_EQ(master.GetAnswer(2), &b->answer);
    EXPECT_EQ(master.GetAnswer(5), &own->answer);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Docs().openRequests.size(), 3u);  // only the first attempts

    // Without the application's list nothing is resolved.
    GetDesignServiceHooks().openDesigns = nullptr;
    first->GetQuestionRange().RemoveLink(nullptr);
    design_.ResolveQuestionFilesOfOpenDocuments();
    EXPECT_EQ(first->GetQuestionRange().GetMaster(), nullptr);
}

TEST_F(QuestionFilesTest, WithoutAnApplicationTheAnswerFileCannotBeOpened) {
    GetDesignServiceHooks().openDocument = nullptr;
    auto follower = Follower("/course/unit1/f.wzn", "master.wzn");
    follower->ResolveQuestionFile(nullptr);
    EXPECT_EQ(follower->GetQuestionRange().GetMaster(), nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], LoadStringResource(kIdsAnswerFileNotOpened) + "master.wzn");
}

}  // namespace
