// Answer files between the application's documents: a follower design
// links to its master whichever of the two opens first, and opens its
// answer file as a document when asked to resolve it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shell/vexo_app.h"
#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/net_fixtures.h"
#include "shell/vexo_view.h"
#include "core/design_services.h"
#include "text/question_range.h"

namespace fs = std::filesystem;

namespace {

class AnswerFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        char pattern[] = "/tmp/vexo-answers-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir + "/sub");
        master = dir + "/Master.wzn";
        follower = dir + "/sub/follower.wzn";
        Save(master, false, "");
        Save(follower, true, "..\\MASTER.WZN");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        ResetCoreContext();
    }
    void Save(const std::string& path, bool follows, const std::string& answerFile) {
        auto design = NewTestDesign();
        design->GetQuestionRange().SetFollower(follows);
        design->GetQuestionRange().SetAnswerFile(answerFile);
        ASSERT_TRUE(SaveDesignFile(*design, path));
    }
    static CQuestionRange& Range(CVexoDoc* doc) { return doc->GetDesign()->GetQuestionRange(); }
    bool Shown(int id) const {
        for (const std::string& m : ui.messages)
            if (m.rfind(LoadStringResource(id), 0) == 0) return true;
        return false;
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::string dir, master, follower;
    std::ostringstream out, err;
};

TEST_F(AnswerFilesTest, OpeningTheMasterLinksTheFollowerWaitingForIt) {
    CVexoApp app(out, err);
    CVexoDoc* f = app.OpenDocumentFile(follower);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Range(f).GetMaster(), nullptr);
    EXPECT_EQ(GetDesignDocumentPath(f->GetDesign()), follower);

    CVexoDoc* m = app.OpenDocumentFile(master);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Range(f).GetMaster(), &Range(m));
    EXPECT_EQ(Range(m).GetLinks(), (std::vector<CQuestionRange*>{&Range(f)}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AnswerFilesTest, AFollowerOpensItsAnswerFileAsADocument) {
    {
        CVexoApp app(out, err);
        CVexoDoc* f = app.OpenDocumentFile(follower);
        ASSERT_NE(f, nullptr);
        CVexoView* view = app.GetActiveView();

        f->GetDesign()->ResolveQuestionFile(nullptr);
        // The answer file's name differs from the file's in letter case.
        ASSERT_EQ(app.GetDocuments().size(), 2u);
        CVexoDoc* m = app.GetDocuments()[1];
        EXPECT_EQ(m->GetPathName(), master);
        EXPECT_EQ(Range(f).GetMaster(), &Range(m));
        EXPECT_EQ(app.GetActiveView(), view);
        EXPECT_TRUE(ui.messages.empty());

        // A second request finds the link in place; an open master is not
        // opened twice.
        f->GetDesign()->ResolveQuestionFile(nullptr);
        Range(f).RemoveLink(nullptr);
        f->GetDesign()->ResolveQuestionFile(nullptr);
        EXPECT_EQ(app.GetDocuments().size(), 2u);
        EXPECT_EQ(Range(f).GetMaster(), &Range(m));
    }
    // The application's entries go with it.
    EXPECT_EQ(GetDesignServiceHooks().openDocument, nullptr);
    EXPECT_EQ(GetDesignServiceHooks().openDesigns, nullptr);
    EXPECT_EQ(GetDesignServiceHooks().documentPath, nullptr);
}

TEST_F(AnswerFilesTest, AnAnswerFileThatCannotBeOpenedIsReported) {
    fs::remove(master);
    CVexoApp app(out, err);
    CVexoDoc* f = app.OpenDocumentFile(follower);
    ASSERT_NE(f, nullptr);
    f->GetDesign()->ResolveQuestionFile(nullptr);
    EXPECT_EQ(app.GetDocuments().size(), 1u);
    EXPECT_EQ(Range(f).GetMaster(), nullptr);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), LoadStringResource(kIdsAnswerFileNotOpened) + "..\\MASTER.WZN");

    // A follower named as the answer file, whose own master is missing,
    // gives nothing to link to and no message.
    ui.messages.clear();
    Save(master, true, "gone.wzn");
    f->GetDesign()->ResolveQuestionFile(nullptr);
    EXPECT_EQ(app.GetDocuments().size(), 2u);
    EXPECT_EQ(Range(f).GetMaster(), nullptr);
    EXPECT_FALSE(Shown(kIdsAnswerFileInvalid));
    EXPECT_FALSE(Shown(kIdsAnswerFileNotOpened));
}

}  // namespace
