// Interfaces through which model code reaches platform and GUI services.
// Every interface has a headless default; the desktop program installs real
// implementations at start-up and tests install fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

// Message box styles and answers, as the model code asks and tests them.
enum class MessageStyle { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class UiService {
public:
    virtual ~UiService() = default;
    // Shows a message and answers the user's choice. The headless default
    // writes the text to standard error and takes the default answer.
    virtual MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer);
    virtual void SetStatusText(const std::string& text);
    virtual void SetWaitCursor(bool on);
    // A selected part is going away: the property bar stops showing it.
    virtual void HidePartPropertiesFor(const void* part);
    // Load warnings of the design being read (shown after the load).
    virtual void AddWarning(const std::string& line);
    virtual const std::vector<std::string>& Warnings() const { return warnings_; }
    virtual void ClearWarnings() { warnings_.clear(); }

protected:
    std::vector<std::string> warnings_;
};

// The data exchange between a part and the controls of its property page.
class PropertyExchange {
public:
    virtual ~PropertyExchange() = default;
    // True while the controls' values go into the part.
    virtual bool IsSaving() const = 0;
    // True when the page shows a control with that id.
    virtual bool HasControl(int controlId) const = 0;
    // Integer, double and text values by control id. A missing control leaves
    // the value alone (the page may not show it).
    virtual void ExchangeInt(int controlId, int& value) = 0;
    virtual void ExchangeDouble(int controlId, double& value) = 0;
    virtual void ExchangeText(int controlId, std::string& value) = 0;
    virtual void ExchangeCheck(int controlId, bool& value) = 0;
    // Marks a control's value as clamped or rejected (red) or valid again.
    virtual void MarkInvalid(int controlId, bool invalid) = 0;
    virtual void EnableControl(int controlId, bool enable) = 0;
    virtual void ShowControl(int controlId, bool show) = 0;
};

// The command-update record: asks whether a control or command is enabled
// or checked.
class CmdUI {
public:
    virtual ~CmdUI() = default;
    virtual int Id() const = 0;
    virtual void Enable(bool on) = 0;
    virtual void SetCheck(int state) = 0;
};

// The installed services of the process.
struct Services {
    UiService* ui;
    Clock* clock;
};

Services& GetServices();
UiService& Ui();
// Installs a service for the lifetime of the returned guard; the previous
// one comes back when the guard ends. Passing null keeps the current one.
class ServiceScope {
public:
    explicit ServiceScope(UiService* ui, Clock* clock = nullptr);
    ~ServiceScope();
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

private:
    Services saved_;
};

// A UiService for tests: records every message and answers from a script.
class ScriptedUiService : public UiService {
public:
    MessageAnswer MessageBox(const std::string& text, MessageStyle style, MessageAnswer defaultAnswer) override;
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    void SetWaitCursor(bool on) override { waitCursor = on; }

    std::vector<std::string> messages;
    std::vector<std::string> status;
    std::vector<MessageAnswer> answers;  // taken in order; the default when empty
    bool waitCursor = false;
};
