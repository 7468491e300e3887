// The command line: the framework's record of what it asks for, and the
// program's own record with its value flags.
//
// On this platform only '-' introduces a flag; an argument beginning with
// '/' is an absolute path and so a plain argument.
#pragma once

#include <string>
#include <vector>

#include "platform/saturate.h"

// What the command line asks of the application as a whole: a file to
// open, or a start by an embedding container or for automation.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;

    // One argument; `param` is a flag's text without its '-'.
    virtual void ParseParam(const char* param, bool isFlag, bool isLast);

    bool runEmbedded = false;   // "-Embedding"
    bool runAutomated = false;  // "-Automation"
    std::string fileName;       // the first plain argument
    std::vector<std::string> otherFlags;
};

// The program's record. Flags "t", "w" and "h" take the value of a later
// plain argument; only the input name is used.
class CVexoCommandLineInfo : public CCommandLineInfo {
public:
    enum FlagMode : int { kModeNone = 0, kModeText = 1, kModeFirstNumber = 2, kModeSecondNumber = 3 };

    void ParseParam(const char* param, bool isFlag, bool isLast) override;

    std::string textValue;
    std::string inputName;
    std::string secondName;
    int firstNumber = 0;
    int secondNumber = 0;
    int flagMode = kModeNone;
};

// Runs every argument (without the program name) through the record.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);

