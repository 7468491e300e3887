// A check of a generated program's structure, independent of the
// generator: every label begins a line and is defined once, every goto,
// "then" and gosub target is defined, and every subroutine body ends in
// return. Labels are compared ignoring case, as BASIC does. Answers "" for
// a sound program, else what is wrong.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace basic_structure {

inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The word after `key` in `line`, or "".
inline std::string WordAfter(const std::string& line, const std::string& key) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    std::istringstream rest(line.substr(at + key.size()));
    std::string word;
    rest >> word;
    return word;
}

inline std::string CheckProgramStructure(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::map<std::string, size_t> defined;
    std::set<std::string> targets, subroutines;
    std::ostringstream problems;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t colon = line.find(':');
        // A label stands at the start of its line, without blanks.
        if (!line.empty() && line[0] != ' ' && colon != std::string::npos &&
            line.substr(0, colon).find(' ') == std::string::npos && line.compare(0, 7, "symbol ") != 0) {
            const std::string label = Lower(line.substr(0, colon));
            if (defined.count(label)) problems << "label " << label << " defined twice\n";
            defined[label] = i;
        }
        for (const char* key : {"goto ", " then "}) {
            const std::string t = WordAfter(line, key);
            if (!t.empty()) targets.insert(Lower(t));
            else if (line.find(key) != std::string::npos) problems << "line " << i + 1 << " has no target\n";
        }
        const std::string called = WordAfter(line, "gosub ");
        if (!called.empty()) {
            targets.insert(Lower(called));
            subroutines.insert(Lower(called));
        }
    }
    for (const std::string& t : targets)
        if (!defined.count(t)) problems << "target " << t << " is not defined\n";
    for (const std::string& s : subroutines) {
        auto at = defined.find(s);
        if (at == defined.end()) continue;
        // The body runs to the end of its section (an empty line or the end).
        std::string last;
        for (size_t i = at->second; i < lines.size() && !Trim(lines[i]).empty(); ++i) last = Trim(lines[i]);
        if (last.size() < 6 || last.compare(last.size() - 6, 6, "return") != 0)
            problems << "subroutine " << s << " does not end in return\n";
    }
    return problems.str();
}

}  // namespace basic_structure
