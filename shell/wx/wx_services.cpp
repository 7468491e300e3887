/*
 * Carries out user-interface and clipboard requests with wxWidgets. Frame updates go through
 * TheMainFrame(), while the dialogs run modally and hand their results back as plain values or
 * UTF-8 strings. The clipboard methods open the shared wxTheClipboard for one operation at a time
 * and give up when it is already open. Publish also empties the cache of answers that HasFormat
 * fills, so a question after a write asks the clipboard afresh.
 */
#include "shell/wx/wx_services.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <memory>

#include "app/vexo_doc.h"
#include "platform/string_table.h"
#include "shell/wx/main_frame.h"
#include "shell/vexo_view.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "ui/wx/sound_dialogs.h"
#include "ui/wx/copy_data_dialog.h"
#include "ui/wx/shell_dialogs.h"
#include "ui/wx/wx_strings.h"

namespace {

constexpr int kIdsAppTitle = 128;
// Publish and GetPng share this name, so an image put on the clipboard here is found again under
// the same format.
const char* const kPngFormat = "image/png";


}  // namespace

void CWxUiService::UpdateSideBar() {
    MainFrameLink& frame = TheMainFrame();
    frame.UpdateSideBar(frame.GetActiveView());
}

// HidePartPropertiesFor is called on CMainFrame itself, hence the cast from the link; when the
// link is some other implementation the request is dropped.
void CWxUiService::HidePartPropertiesFor(const void* part) {
    if (auto* frame = dynamic_cast<CMainFrame*>(&TheMainFrame())) frame->HidePartPropertiesFor(part);
}

void CWxUiService::UpdateActivePropertyBar(const void* part) {
    if (auto* frame = dynamic_cast<CMainFrame*>(&TheMainFrame())) frame->UpdatePropertyBar(part);
}

bool CWxUiService::ChooseProbeQuantities(uint32_t measured, uint32_t& ticked) {
    // Without an application object the dialog simply gets no parent; the other dialogs that use
    // the top window do the same.
    return ChooseProbeQuantitiesWithDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, measured, ticked);
}

void CWxUiService::Beep() { wxBell(); }

bool CWxUiService::ChooseSampleSettings(int& sampleLength, int& autoPlayMilliseconds, int sampleRate) {
    CSampleSettingsDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, sampleLength, autoPlayMilliseconds,
                              sampleRate, [] {
                                  // The view is looked up when the callback runs, not when the
                                  // dialog is built, so the command goes to whichever view is
                                  // active then, or nowhere if there is none.
                                  if (CVexoView* view = ViewCtx().activeView) view->OnCommand(kCmdSampleRate);
                              });
    if (!dialog.Run()) return false;
    autoPlayMilliseconds = dialog.AutoPlayMs();
    return true;
}

MessageAnswer CWxUiService::MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) {
    return MessageBoxWithCaption(text, LoadStringResource(kIdsAppTitle), style, defaultAnswer);
}

MessageAnswer CWxUiService::MessageBoxWithCaption(const std::string& text, const std::string& caption, MessageStyle style,
                                                  MessageAnswer defaultAnswer) {
    long flags = 0;
    switch (style) {
        case MessageStyle::Ok: flags = wxOK; break;
        case MessageStyle::OkCancel: flags = wxOK | wxCANCEL; break;
        case MessageStyle::YesNo: flags = wxYES_NO; break;
        case MessageStyle::YesNoCancel: flags = wxYES_NO | wxCANCEL; break;
        // wxMessageDialog has no Retry button of its own: OK takes its place, is relabelled below,
        // and its wxID_OK is turned back into Retry.
        case MessageStyle::RetryCancel: flags = wxOK | wxCANCEL; break;
    }
    // Only No and Cancel need a flag; for any other default answer the dialog keeps its usual
    // default button.
    if (defaultAnswer == MessageAnswer::No) flags |= wxNO_DEFAULT;
    if (defaultAnswer == MessageAnswer::Cancel) flags |= wxCANCEL_DEFAULT;
    wxMessageDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, FromUtf8(text), FromUtf8(caption),
                           flags | wxICON_INFORMATION);
    const bool retry = style == MessageStyle::RetryCancel;
    if (retry) dialog.SetOKCancelLabels(wxString("&Retry"), wxMessageDialog::ButtonLabel(wxID_CANCEL));
    switch (dialog.ShowModal()) {
        case wxID_OK: return retry ? MessageAnswer::Retry : MessageAnswer::Ok;
        case wxID_YES: return MessageAnswer::Yes;
        case wxID_NO: return MessageAnswer::No;
        case wxID_CANCEL: return MessageAnswer::Cancel;
        // A result that matches no button counts as the caller's default answer.
        default: return defaultAnswer;
    }
}

void CWxUiService::SetStatusText(const std::string& text) {
    if (statusSink_) statusSink_(text);
}

// Calls nest: each "on" adds one to busy_ and needs its own "off". An "off" with no "on" before it
// is ignored, so wxEndBusyCursor is never called from here without a matching begin.
void CWxUiService::SetWaitCursor(bool on) {
    if (on) {
        ++busy_;
        wxBeginBusyCursor();
    } else if (busy_ > 0) {
        --busy_;
        wxEndBusyCursor();
    }
}

// Turns a list of description and pattern pairs, each string ended by a null character, into the
// "description|pattern" form wxWidgets takes. "Text\0*.txt\0\0" gives "Text|*.txt": the nulls at 4
// and 10 end the pair, and the null at 11 is an empty description, which ends the list. A pair
// whose pattern is empty or lacks its closing null is left out, along with everything after it.
std::string WxFilterFromList(const std::string& filter) {
    std::string out;
    size_t pos = 0;
    while (pos < filter.size()) {
        const size_t descEnd = filter.find('\0', pos);
        if (descEnd == std::string::npos || descEnd == pos) break;
        const size_t patEnd = filter.find('\0', descEnd + 1);
        if (patEnd == std::string::npos || patEnd == descEnd + 1) break;
        if (!out.empty()) out += '|';
        out += filter.substr(pos, descEnd - pos) + "|" + filter.substr(descEnd + 1, patEnd - descEnd - 1);
        pos = patEnd + 1;
    }
    return out;
}

bool CWxUiService::RunFileDialog(const FileDialogRequest& request, std::string& chosen) {
    long style = request.save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (request.save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    std::string wildcard = WxFilterFromList(request.filter);
    if (wildcard.empty()) wildcard = "*";
    wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFileSelectorPromptStr, wxEmptyString,
                        FromUtf8(request.startName), FromUtf8(wildcard), style);
    if (dialog.ShowModal() != wxID_OK) return false;
    chosen = ToUtf8(dialog.GetPath());
    // The search for a dot starts after the last slash, so a dot in a folder name does not count:
    // with "txt", "/a.b/part" becomes "/a.b/part.txt". Without a slash, npos + 1 wraps to 0 and
    // the whole string is searched.
    if (!request.defaultExtension.empty() && chosen.find('.', chosen.rfind('/') + 1) == std::string::npos) {
        std::string ext = request.defaultExtension;
        if (ext[0] != '.') ext.insert(ext.begin(), '.');
        chosen += ext;
    }
    return true;
}

// --- Clipboard ---

bool CWxClipboard::SetText(const std::string& text) {
    ClipboardContent content;
    content.text = text;
    return Publish(content);
}

// The result refers to readText_, which the next call clears and refills, so a caller that needs
// the text for longer must copy it. Empty text stands for a failure as well as for a clipboard
// without text.
const std::string& CWxClipboard::Text() const {
    readText_.clear();
    // wxWidgets does not allow a second Open before Close, so this is tested before the locker
    // tries to open the clipboard.
    if (wxTheClipboard->IsOpened()) return readText_;
    wxClipboardLocker lock;
    if (!lock) return readText_;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) readText_ = ToUtf8(data.GetText());
    }
    return readText_;
}

CWxClipboard::~CWxClipboard() {
    // What this program published goes with its desktop (the selection
    // ends with the program in any case). The toolkit's clipboard frees it
    // when it is cleared while it still owns the selection; what it holds
    // after losing the selection unnoticed is let go of here as well.
    if (wxTheClipboard && !wxTheClipboard->IsOpened()) {
        wxTheClipboard->Clear();
        wxTheClipboard->GTKClearData(wxClipboard::Clipboard);
        wxTheClipboard->GTKClearData(wxClipboard::Primary);
    }
}

bool CWxClipboard::Publish(const ClipboardContent& content) {
    // Cleared before anything can fail: a lost cache entry costs only one more question, while a
    // stale one could give a wrong answer after the write.
    formats_.clear();
    if (wxTheClipboard->IsOpened()) return false;
    wxClipboardLocker lock;
    if (!lock) return false;
    auto composite = std::make_unique<wxDataObjectComposite>();
    bool any = false;
    for (const auto& [name, bytes] : content.formats) {
        auto data = std::make_unique<wxCustomDataObject>(wxDataFormat(FromUtf8(name)));
        // SetData copies the bytes, so the content need not outlive this call.
        data->SetData(bytes.size(), bytes.data());
        // The composite deletes the objects added to it, so the unique_ptr must give up ownership
        // here.
        composite->Add(data.release());
        any = true;
    }
    if (!content.png.empty()) {
        auto data = std::make_unique<wxCustomDataObject>(wxDataFormat(kPngFormat));
        data->SetData(content.png.size(), content.png.data());
        composite->Add(data.release());
        any = true;
    }
    if (!content.text.empty()) {
        // Text becomes the preferred format only when nothing richer was added before it.
        composite->Add(new wxTextDataObject(FromUtf8(content.text)), !any);
        any = true;
    }
    // With nothing to offer, as after SetText with an empty string, the call fails and leaves the
    // clipboard's present contents alone.
    if (!any) return false;
    // The clipboard owns what it is given.
    return wxTheClipboard->SetData(composite.release());
}

bool CWxClipboard::HasFormat(const std::string& name) const {
    // Asking the clipboard waits for its owner in an inner event loop; a
    // question from there (a menu's update) finds it open and answers no.
    if (wxTheClipboard->IsOpened()) return false;
    // The toolbar's Paste button asks on every idle pass, and each question
    // is a conversation with the display server whose answer wakes the
    // program for the next pass: an answer is kept for half a second (what
    // this program puts on the clipboard is known at once).
    constexpr auto kAnswerLife = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    if (auto it = formats_.find(name); it != formats_.end() && now - it->second.when < kAnswerLife)
        return it->second.has;
    wxClipboardLocker lock;
    if (!lock) return false;
    const bool has = wxTheClipboard->IsSupported(wxDataFormat(FromUtf8(name)));
    // A "no" is kept as well as a "yes", but a failure to open the clipboard is not, so the next
    // call tries again.
    formats_[name] = {has, now};
    return has;
}

// Fills out only on success; on every failure path the caller's vector keeps what it held. The
// bytes are copied because the data object that owns them ends with this call.
bool CWxClipboard::GetFormat(const std::string& name, std::vector<uint8_t>& out) const {
    if (wxTheClipboard->IsOpened()) return false;
    wxClipboardLocker lock;
    if (!lock) return false;
    const wxDataFormat format(FromUtf8(name));
    if (!wxTheClipboard->IsSupported(format)) return false;
    wxCustomDataObject data(format);
    if (!wxTheClipboard->GetData(data)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data.GetData());
    out.assign(bytes, bytes + data.GetSize());
    return true;
}

bool CWxClipboard::GetPng(std::vector<uint8_t>& out) const { return GetFormat(kPngFormat, out); }

void CWxUiService::ShowLoadWarnings(const std::string& path, const std::string& text) {
    CFileOpenWarningsDlg dialog(nullptr, path, text);
    // If the dialog could not be set up, the base class shows the warnings instead, so they are
    // not lost.
    if (!dialog.Ok()) {
        UiService::ShowLoadWarnings(path, text);
        return;
    }
    dialog.ShowModal();
}
