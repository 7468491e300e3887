// The desktop's services: message boxes, status text, the busy cursor and
// file dialogs on wx; the system clipboard.
#pragma once

#include <chrono>
#include <map>

#include <functional>
#include <string>

#include "platform/services.h"

class CWxUiService : public UiService {
public:
    // Status texts go to the sink (the main frame's message pane).
    void SetStatusSink(std::function<void(const std::string&)> sink) { statusSink_ = std::move(sink); }
    // What the message pane shows comes from the source.
    void SetStatusSource(std::function<std::string()> source) { statusSource_ = std::move(source); }
    std::string StatusText() const override { return statusSource_ ? statusSource_() : std::string(); }
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override;
    MessageAnswer MessageBoxWithCaption(const std::string& text, const std::string& caption, MessageStyle style,
                                        MessageAnswer defaultAnswer) override;
    void SetStatusText(const std::string& text) override;
    void SetWaitCursor(bool on) override;
    bool RunFileDialog(const FileDialogRequest& request, std::string& chosen) override;
    // The main frame's side bar, for the active view.
    void UpdateSideBar() override;
    // The main frame's property bar: a part goes; a part's values changed
    // outside the bar.
    void HidePartPropertiesFor(const void* part) override;
    void UpdateActivePropertyBar(const void* part) override;
    // Dialog 121 "Copy Probe Data".
    bool ChooseProbeQuantities(uint32_t measured, uint32_t& ticked) override;
    // The system bell.
    void Beep() override;
    // Dialog 305 "Sound Sampling"; its sample-rate button sends the active
    // view the sample-rate command.
    bool ChooseSampleSettings(int& sampleLength, int& autoPlayMilliseconds, int sampleRate) override;
    // Dialog 462 "Warnings" with the file's name and its warnings.
    void ShowLoadWarnings(const std::string& path, const std::string& text) override;

private:
    std::function<void(const std::string&)> statusSink_;
    std::function<std::string()> statusSource_;
    int busy_ = 0;
};

// The filter list of a file dialog ("A\0*.a\0B\0*.b\0\0") in wx's form
// ("A|*.a|B|*.b"); pairs after an empty one are not read.
std::string WxFilterFromList(const std::string& filter);

class CWxClipboard : public Clipboard {
public:
    CWxClipboard() = default;
    CWxClipboard(const CWxClipboard&) = delete;
    CWxClipboard& operator=(const CWxClipboard&) = delete;
    ~CWxClipboard() override;
    bool SetText(const std::string& text) override;
    const std::string& Text() const override;
    bool Publish(const ClipboardContent& content) override;
    bool HasFormat(const std::string& name) const override;
    bool GetFormat(const std::string& name, std::vector<uint8_t>& out) const override;
    bool GetPng(std::vector<uint8_t>& out) const override;

private:
    struct FormatAnswer {
        bool has = false;
        std::chrono::steady_clock::time_point when;
    };
    mutable std::string readText_;
    // What the clipboard answered lately, by format name.
    mutable std::map<std::string, FormatAnswer> formats_;
};
