#include "platform/services.h"

#include <cstdio>

MessageAnswer UiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return defaultAnswer;
}

void UiService::SetStatusText(const std::string&) {}
void UiService::SetWaitCursor(bool) {}
void UiService::HidePartPropertiesFor(const void*) {}
void UiService::AddWarning(const std::string& line) { warnings_.push_back(line); }

Services& GetServices() {
    static UiService defaultUi;
    static SystemClock defaultClock;
    static Services services{&defaultUi, &defaultClock};
    return services;
}

UiService& Ui() { return *GetServices().ui; }

ServiceScope::ServiceScope(UiService* ui, Clock* clock) : saved_(GetServices()) {
    if (ui) GetServices().ui = ui;
    if (clock) GetServices().clock = clock;
}

ServiceScope::~ServiceScope() { GetServices() = saved_; }

MessageAnswer ScriptedUiService::MessageBox(const std::string& text, MessageStyle, MessageAnswer defaultAnswer) {
    messages.push_back(text);
    if (answers.empty()) return defaultAnswer;
    MessageAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
}
