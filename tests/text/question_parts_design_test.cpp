// A design holding text labels, question boxes, a locked group box and
// pictures saves through the design file, loads again with its question
// set numbered, and saves to the same bytes; the program converts it, with
// its pictures found beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/design_file.h"
#include "core/part_resize.h"
#include "export/xml_check.h"
#include "question_support.h"
#include "support/core/file_text.h"
#include "text/group_box.h"
#include "text/picture.h"
#include "text/text_label.h"

namespace {

using namespace question_test;

class QuestionPartsDesignTest : public QuestionStateTest {
protected:
    template <class T>
    T* Find(CCircuit& design, int nth = 0) {
        CPartIterator it(&design);
        while (CPart* p = it.Next())
            if (auto* t = dynamic_cast<T*>(p); t && typeid(*t) == typeid(T) && nth-- == 0) return t;
        return nullptr;
    }

    void Build() {
        auto* feedback = Add(new CTextLabel(&design_));
        feedback->SetBounds(CRect(10, 10, 150, 32));
        feedback->answer.number = 1;
        feedback->GetFeedbackMap()["Correct"] = std::make_unique<CRTFData>();
        feedback->GetFeedbackMap()["Correct"]->SetText("Well done");
        feedback->GetFeedbackMap()["$WRONG"] = std::make_unique<CRTFData>();
        feedback->GetFeedbackMap()["$WRONG"]->SetText("Try again");
        feedback->ApplyAutomaticText();

        auto* box = Add(new CTextLabel(&design_));
        box->SetBounds(CRect(10, 40, 150, 62));
        box->flags |= kTextQuestionBox | kTextBorder;
        box->answer.number = 1;
        box->answer.correctText = "Ohm";
        box->rtf.SetText("ohm");
        box->SetText("ohm");

        auto* group = Add(new CGroupBox);
        group->SetBounds(CRect(200, 200, 400, 300));
        auto* inside = Add(new CPartCircuit);
        inside->bounds = CRect(220, 220, 260, 240);
        group->SetLocked(true);

        auto* tick = Add(new CPicture);
        tick->bounds = CRect(10, 100, 50, 140);  // 32 and the button frame
        tick->SetReference("<LOCAL>=CONTROLS\\BLUE\\TICK");
        tick->options.buttonLook = true;
        tick->options.pictureAnswer = true;
        tick->options.bubbleText = "Tick";
        tick->answer.number = 2;
        tick->answer.kind = CQuestionAnswer::kCorrectPicture;
        tick->answer.correctText = "yes";

        auto* missing = Add(new CPicture);
        missing->bounds = CRect(100, 100, 140, 140);
        missing->SetReference(".\\MISSING.BMP");
        UpdateQuestionRange(&design_);
    }
};

TEST_F(QuestionPartsDesignTest, SavesLoadsAndSavesTheSameBytes) {
    Build();
    TempFolder temp;
    const std::string path = temp / "design.wzn";
    std::string error;
    ASSERT_TRUE(SaveDesignFile(design_, path, &error)) << error;

    DesignLoadResult loaded;
    {
        DesignLoadPathScope scope(path);
        loaded = LoadDesignFile(path);
    }
    ASSERT_NE(loaded.design, nullptr) << loaded.error;
    CCircuit& d = *loaded.design;
    EXPECT_EQ(ui_.Warnings(), (std::vector<std::string>{"Cannot find file : .\\MISSING.BMP"}));

    CTextLabel* feedback = Find<CTextLabel>(d, 0);
    CTextLabel* box = Find<CTextLabel>(d, 1);
    ASSERT_NE(feedback, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(feedback->GetFeedbackMode(), kFeedbackRemarks);
    EXPECT_EQ(box->GetFeedbackMode(), kFeedbackQuestionBox);
    EXPECT_EQ(box->answer.userAnswer, "ohm");
    ASSERT_NE(box->GetResizeFrame(), nullptr);
    EXPECT_EQ(box->GetResizeFrame()->GetOwner(), box);

    CGroupBox* group = Find<CGroupBox>(d);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsLocked());
    CPartCircuit* inside = Find<CPartCircuit>(d);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->options & kPartInLockedGroupBox);

    CPicture* tick = Find<CPicture>(d, 0);
    CPicture* missing = Find<CPicture>(d, 1);
    ASSERT_NE(tick, nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(tick->GetDocument().IsLoaded());
    EXPECT_EQ(tick->bounds, CRect(10, 100, 50, 140));
    EXPECT_FALSE(missing->GetDocument().IsLoaded());
    EXPECT_EQ(missing->bounds, CRect(100, 100, 140, 140));

    // The numbering of the loaded design finds both questions.
    UpdateQuestionRange(&d);
    CQuestionRange& range = d.GetQuestionRange();
    EXPECT_EQ(range.GetAnswer(1), &box->answer);
    EXPECT_EQ(range.GetAnswer(2), &tick->answer);
    EXPECT_EQ(feedback->GetDisplayRtf().GetText(), "Well done");

    // What the loaded design writes reads back to the same bytes (the
    // design's own run state may differ from the freshly built one's).
    const std::vector<uint8_t> second = SaveDesignToBytes(d);
    DesignLoadResult again;
    {
        DesignLoadPathScope scope(path);
        again = LoadDesignFromBytes(second.data(), second.size());
    }
    ASSERT_NE(again.design, nullptr) << again.error;
    const std::vector<uint8_t> third = SaveDesignToBytes(*again.design);
    size_t at = 0;
    while (at < second.size() && at < third.size() && second[at] == third[at]) ++at;
    EXPECT_TRUE(at == second.size() && at == third.size())
        << "the bytes differ from " << at << " of " << second.size() << " and " << third.size();
}

struct ProcessResult {
    int code = -1;  // exit code; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs build/vexo on the design from the folder `cwd`, without a display
// and with settings from a folder of its own; the outputs are kept beside
// `cwd`.
ProcessResult ConvertWithProgram(const std::string& design, const std::string& cwd) {
    const std::string outPath = cwd + "/stdout.txt", errPath = cwd + "/stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("VEXO_SETTINGS_DIR", (cwd + "/settings").c_str(), 1);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(121);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::string program = std::string(VEXO_BINARY_DIR) + "/vexo";
        std::string argument = design;
        char* argv[] = {program.data(), argument.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(122);
    }
    ProcessResult result;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFileText(outPath);
    result.err = ReadFileText(errPath);
    return result;
}

TEST_F(QuestionPartsDesignTest, LoadsWithPicturesBesideItAndTheProgramConvertsIt) {
    Build();
    // A picture kept in the Pictures folder beside the design.
    auto* beside = Add(new CPicture);
    beside->bounds = CRect(300, 10, 320, 30);
    beside->SetReference(".\\PHOTO.BMP");
    TempFolder temp;
    WriteFile(temp / "work/pictures/photo.bmp", BmpFile(7, 5));
    const std::string path = temp / "work/design.wzn";
    std::string error;
    ASSERT_TRUE(SaveDesignFile(design_, path, &error)) << error;
    ui_.ClearWarnings();

    // Loading from the file finds the picture from the design's own path;
    // only the missing one is a warning.
    DesignLoadResult loaded = LoadDesignFile(path);
    ASSERT_NE(loaded.design, nullptr) << loaded.error;
    EXPECT_EQ(ui_.Warnings(), (std::vector<std::string>{"Cannot find file : .\\MISSING.BMP"}));
    CPicture* photo = nullptr;
    int pictures = 0;
    CPartIterator it(loaded.design.get());
    while (CPart* p = it.Next())
        if (auto* picture = dynamic_cast<CPicture*>(p)) {
            ++pictures;
            if (picture->GetReference() == ".\\PHOTO.BMP") photo = picture;
        }
    EXPECT_EQ(pictures, 3);
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->GetDocument().IsLoaded());
    EXPECT_EQ(photo->bounds, CRect(300, 10, 307, 15));

    // The program converts the design from another folder: a valid
    // document, the missing picture named on standard error, the one in the
    // Pictures folder found, the design file left as it was.
    const std::string saved = ReadFileText(path);
    std::filesystem::create_directories(temp / "elsewhere");
    const ProcessResult r = ConvertWithProgram(path, temp / "elsewhere");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("<document"), std::string::npos) << r.out;
    EXPECT_EQ(xmlcheck::Validate(r.out), "");
    EXPECT_NE(r.err.find("Cannot find file : .\\MISSING.BMP"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("PHOTO.BMP"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileText(path), saved);

    // Named relative to the folder the program runs in, the design is still
    // known by its folder, so its Pictures folder is searched.
    const ProcessResult here = ConvertWithProgram("design.wzn", temp / "work");
    EXPECT_EQ(here.code, 0) << here.err;
    EXPECT_EQ(here.out, r.out);
    EXPECT_NE(here.err.find("MISSING.BMP"), std::string::npos) << here.err;
    EXPECT_EQ(here.err.find("PHOTO.BMP"), std::string::npos) << here.err;
}

}  // namespace
