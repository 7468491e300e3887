/*
 * Splits the arguments into flags and plain words and stores them in a record. ParseCommandLine
 * hands them over in order to the virtual ParseParam; the program's record takes its value flags
 * and names, then passes what it has not consumed to the base record. Order matters, because a
 * flag sets a mode that later plain arguments read.
 */
#include "app/command_line.h"

#include <climits>
#include <strings.h>

void CCommandLineInfo::ParseParam(const char* param, bool isFlag, bool) {
    if (isFlag) {
        if (::strcasecmp(param, "Embedding") == 0) runEmbedded = true;
        else if (::strcasecmp(param, "Automation") == 0) runAutomated = true;
        else otherFlags.emplace_back(param);
        return;
    }
    if (fileName.empty()) fileName = param;
}

void CVexoCommandLineInfo::ParseParam(const char* param, bool isFlag, bool isLast) {
    if (isFlag) {
        const std::string flag = param;
        if (flag == "t" || flag == "w" || flag == "h") {
            flagMode = flag == "t" ? kModeText : flag == "w" ? kModeFirstNumber : kModeSecondNumber;
            return;
        }
        // Another flag ends the value mode.
        flagMode = kModeNone;
        CCommandLineInfo::ParseParam(param, isFlag, isLast);
        return;
    }
    // With "-w a b 12", "a" and "b" fill the names and 12 becomes firstNumber.
    if (inputName.empty()) {
        inputName = param;
    } else if (secondName.empty()) {
        secondName = param;
    } else {
        // A flag's value: only from the third plain argument on, and the
        // mode stays for the arguments that follow.
        switch (flagMode) {
            case kModeText: textValue = param; return;
            case kModeFirstNumber: firstNumber = ParseLeadingInt(param); return;
            case kModeSecondNumber: secondNumber = ParseLeadingInt(param); return;
            default: break;
        }
    }
    // The two names also arrive here, so the first one becomes fileName too.
    CCommandLineInfo::ParseParam(param, isFlag, isLast);
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isFlag = !a.empty() && a[0] == '-';
        info.ParseParam(isFlag ? a.c_str() + 1 : a.c_str(), isFlag, i + 1 == args.size());
    }
}

