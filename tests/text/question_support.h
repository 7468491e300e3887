// Helpers of the label, picture and question tests: a property exchange
// that keeps the controls' values in maps, a design with the process-wide
// state put back around each test, and hooks that record what the
// question side asks of the document and the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "graphics/drawing_context.h"
#include "platform/services.h"
#include "support/core/design_bytes.h"
#include "core/design_services.h"
#include "text/question_dialogs.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_part.h"

namespace question_test {

// The controls of a dialog or page: values by control id. Loading writes
// the values into the maps; saving reads them from there.
class FakeExchange : public PropertyExchange {
public:
    explicit FakeExchange(bool saving = false) : saving(saving) {}
    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override { return controls.empty() || controls.count(id) != 0; }
    void ExchangeInt(int id, int& v) override { Exchange(ints, id, v); }
    void ExchangeDouble(int id, double& v) override { Exchange(doubles, id, v); }
    void ExchangeText(int id, std::string& v) override { Exchange(texts, id, v); }
    void ExchangeCheck(int id, bool& v) override { Exchange(checks, id, v); }
    void MarkInvalid(int id, bool invalid) override {
        if (invalid) this->invalid.insert(id);
        else this->invalid.erase(id);
    }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    void ShowControl(int id, bool show) override { shown[id] = show; }

    bool saving;
    std::set<int> controls;  // empty: every control is there
    std::map<int, int> ints;
    std::map<int, double> doubles;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::set<int> invalid;
    std::map<int, bool> enabled;
    std::map<int, bool> shown;

private:
    template <class M, class T>
    void Exchange(M& map, int id, T& v) {
        if (!HasControl(id)) return;
        if (saving) {
            if (auto it = map.find(id); it != map.end()) v = it->second;
        } else {
            map[id] = v;
        }
    }
};

// What the hooks were asked.
struct HookLog {
    std::vector<CCircuit*> closed;
    std::vector<CDesignOpenRequest> openRequests;
    std::vector<CQuestionResultsDlg> results;
    int invalidations = 0;
    std::string documentPath;
    // The scripted dialogs: each answers whether the user pressed OK.
    std::function<bool(CQuestionDlg&)> questionDlg;
    std::function<bool(CPictureQuestionDlg&)> pictureQuestionDlg;
    std::function<bool(CPictureOptionsDlg&)> pictureOptionsDlg;
    std::function<bool(int, const std::string&, std::string&, std::string*)> chooseFile;
};

inline HookLog& Log() {
    static HookLog log;
    return log;
}

inline void InstallRecordingHooks() {
    DesignServiceHooks& s = GetDesignServiceHooks();
    s.documentPath = [](CCircuit*) { return Log().documentPath; };
    s.closeDocument = [](CCircuit* d) { Log().closed.push_back(d); };
    s.invalidateView = [](CCircuit*) { ++Log().invalidations; };
    s.openRequest = [](CCircuit*, const CDesignOpenRequest& r) { Log().openRequests.push_back(r); };
    s.chooseFile = [](int kind, const std::string& base, std::string& current, std::string* relative) {
        return Log().chooseFile && Log().chooseFile(kind, base, current, relative);
    };
    QuestionDialogHooks& q = GetQuestionDialogHooks();
    q.runQuestionDlg = [](CQuestionDlg& d) { return Log().questionDlg && Log().questionDlg(d); };
    q.runPictureQuestionDlg = [](CPictureQuestionDlg& d) { return Log().pictureQuestionDlg && Log().pictureQuestionDlg(d); };
    q.runPictureOptionsDlg = [](CPictureOptionsDlg& d) { return Log().pictureOptionsDlg && Log().pictureOptionsDlg(d); };
    q.showResults = [](const CQuestionResultsDlg& d) { Log().results.push_back(d); };
}

// A design for each test, with a scripted UI service and recording hooks;
// the process-wide state is put back afterwards.
class QuestionStateTest : public ::testing::Test {
protected:
    QuestionStateTest() : scope_(&ui_) {}
    void SetUp() override {
        Reset();
        InstallRecordingHooks();
        design_.InitDefaults();
        design_.SetExtent(CRect(0, 0, 800, 600));
    }
    void TearDown() override { Reset(); }
    void Reset() {
        ResetCoreContext();
        ResetTextContext();
        ResetDrawingContext();
        GetTextEditorHost().Reset();
        GetTextPartHooks() = TextPartHooks{};
        GetDesignServiceHooks() = DesignServiceHooks{};
        GetQuestionDialogHooks() = QuestionDialogHooks{};
        Log() = HookLog{};
        ui_.ClearWarnings();
    }
    // Adds a part to the design; the design owns it.
    template <class T>
    T* Add(T* part) {
        part->SetCircuit(&design_);
        design_.AddChild(part);
        part->AttachToCircuit(&design_);
        return part;
    }

    ScriptedUiService ui_;
    ServiceScope scope_;
    CCircuit design_;
};

// A folder of its own under the system's temporary folder, removed at the
// end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A 24-bit ".bmp" file of the size, filled with one colour.
inline std::vector<uint8_t> BmpFile(int w, int h, uint8_t shade = 0x80) {
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t image = row * static_cast<uint32_t>(h);
    DesignBytes b;
    b.U8('B').U8('M').U32(14 + 40 + image).U32(0).U32(14 + 40);
    b.U32(40).I32(w).I32(h).U16(1).U16(24).U32(0).U32(image).U32(2835).U32(2835).U32(0).U32(0);
    b.bytes.resize(b.bytes.size() + image, shade);
    return b.bytes;
}

// Writes the bytes to the path, making its folders first.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace question_test
