// A small interpreter of the BASIC the generator writes, independent of the
// generator and of the simulation: it runs a program text against a fixed
// table of input levels and analog readings and reports every change of an
// output pin with the program time at which it happened. It knows what the
// blocks write in both dialects: symbols, labels, let with + - * / and &,
// byte and word variables, if-then, goto, gosub and return, high, low,
// toggle, switch on and off, "let pins =" with a bit pattern or a variable,
// pause and sleep as time, readADC, pins, end and comments. Time passes only
// in pause and sleep; each change also reports how many statements ran
// since the one before (gotos not counted, as they are no blocks).
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace basic_interpreter {

// One change of level on an output pin. Run fills in all four fields; the comparison with the
// simulation reuses the type for its own changes and leaves statements at 0.
struct PinChange {
    double time = 0.0;  // seconds
    int pin = 0;
    int level = 0;
    int statements = 0;  // statements run since the previous change (or the start)
};

// The outside world of a program, fixed for the whole run: nothing in the interpreter changes a
// level while the program waits, so a loop that polls an input either passes at once or runs until
// a limit.
struct Inputs {
    std::map<int, int> levels;  // input pin number -> 0 or 1 (absent: 0)
    std::map<int, int> analog;  // analog channel -> reading (absent: 0)
};

// What a run gave. Changes made before an error stay in the list. An empty error together with
// ended false means that a limit stopped the run or that the program ran past its last line.
struct Result {
    std::vector<PinChange> changes;
    std::string error;  // "" unless the program could not be run
    bool ended = false; // an "end" was reached
    double time = 0.0;
};

// Works in two stages: Parse splits the text into lines, labels and symbols once, then Run walks
// the lines with a program counter. Statements are examined when they are reached, so a bad
// statement on a path not taken goes unreported.
class Interpreter {
public:
    // Parsing cannot fail the constructor; a fault is kept in error_, and Run returns it before it
    // runs anything.
    Interpreter(const std::string& program, Inputs inputs) : inputs_(std::move(inputs)) { Parse(program); }

    // Runs until "end", an error, `timeLimit` seconds of program time or
    // `statementLimit` statements.
    Result Run(double timeLimit, int statementLimit = 100000) {
        Result r;
        if (!error_.empty()) {
            r.error = error_;
            return r;
        }
        // Labels are stored in lower case, and the program starts at main wherever that line
        // stands in the text.
        auto main = labels_.find("main");
        if (main == labels_.end()) {
            r.error = "no main";
            return r;
        }
        size_t pc = main->second;
        // Return addresses of the open gosubs, as indexes into lines_; the innermost is at the
        // back, which makes nested returns come out in the right order.
        std::vector<size_t> stack;
        int sinceChange = 0;
        // The count n rises for empty lines too. It is what ends a loop without a pause, where
        // time stands still. Time is tested before a statement, so a long pause may carry r.time
        // past the limit.
        for (int n = 0; n < statementLimit && pc < lines_.size() && r.time < timeLimit; ++n) {
            const std::string s = lines_[pc].statement;
            // Stepping on before the statement runs lets a jump simply overwrite pc, and makes pc
            // the return address when a gosub is reached.
            ++pc;
            if (s.empty()) continue;
            std::istringstream in(s);
            std::string word;
            in >> word;
            const std::string w = Lower(word);
            // The statement that changes a pin counts itself: after a change, "pause 500" and "low
            // 1" report 2. Comment lines count as well, since this stands before they are passed
            // over.
            if (w != "goto") ++sinceChange;
            // Records a real change only. Setting a pin to the level it already has adds no entry
            // and lets the statement count run on. A pin not set before reads 0 from the map, so
            // outputs start low.
            auto setPin = [&](int pin, int level) {
                const int old = outputs_[pin];
                outputs_[pin] = level;
                if (old != level) {
                    r.changes.push_back({r.time, pin, level, sinceChange});
                    // When one "let pins" changes several pins, the first entry takes the whole
                    // count and the following ones report 0.
                    sinceChange = 0;
                }
            };
            // Moves pc to a label, whatever its case. On an unknown label it sets the error and
            // returns false, and the caller must then leave the loop.
            auto jump = [&](const std::string& label) {
                auto at = labels_.find(Lower(label));
                if (at == labels_.end()) {
                    r.error = "no label " + label;
                    return false;
                }
                pc = at->second;
                return true;
            };
            if (w == "end") {
                r.ended = true;
                break;
            } else if (w == "'" || w[0] == '\'' || w == "rem") {
                continue;
            } else if (w == "goto" || w == "gosub") {
                std::string label;
                in >> label;
                if (w == "gosub") stack.push_back(pc);
                if (!jump(label)) break;
            } else if (w == "return") {
                if (stack.empty()) {
                    r.error = "return without gosub";
                    break;
                }
                pc = stack.back();
                stack.pop_back();
            } else if (w == "high" || w == "low" || w == "toggle") {
                std::string name;
                in >> name;
                const int pin = OutputPin(name);
                if (pin < 0) {
                    r.error = "no output " + name;
                    break;
                }
                setPin(pin, w == "high" ? 1 : w == "low" ? 0 : 1 - outputs_[pin]);
            } else if (w == "switch") {
                std::string state, name;
                in >> state >> name;
                const int pin = OutputPin(name);
                if (pin < 0) {
                    r.error = "no output " + name;
                    break;
                }
                setPin(pin, Lower(state) == "on" ? 1 : 0);
            } else if (w == "pause") {
                double ms = 0;
                in >> ms;
                r.time += ms / 1000.0;
            } else if (w == "sleep") {
                double seconds = 0;
                in >> seconds;
                r.time += seconds;
            } else if (w == "readadc") {
                std::string channel, variable;
                // For "readADC 1, b3" the first word is already read, so this takes " 1" up to the
                // comma and the next read takes "b3".
                std::getline(in, channel, ',');
                in >> variable;
                int c = 0;
                // A number, symbol or variable is tried first. Any other channel name gives its
                // digits, so "a3" reads channel 3.
                if (!Value(Trim(channel), c)) c = Digits(channel);
                // An absent channel reads 0 through the map. Store keeps the low byte for a byte
                // variable, so a reading of 300 would be stored as 44.
                if (!Store(variable, inputs_.analog[c])) {
                    r.error = "no variable " + variable;
                    break;
                }
            } else if (w == "let") {
                std::string rest;
                std::getline(in, rest);
                const size_t eq = rest.find('=');
                if (eq == std::string::npos) {
                    r.error = "bad let: " + s;
                    break;
                }
                const std::string target = Trim(rest.substr(0, eq));
                int v = 0;
                if (!Expression(Trim(rest.substr(eq + 1)), v)) {
                    r.error = "bad expression: " + s;
                    break;
                }
                // Pin directions are not modelled, so the value is dropped; it has been evaluated
                // by now, so a bad expression is still an error.
                if (Lower(target) == "dirs") continue;
                if (Lower(target) == "pins") {
                    // Bit 0 is pin 0, and pins with a 0 bit are driven low. %00000101 is 5, which
                    // gives pins 0 and 2 high and the other six low, reported in rising pin order.
                    for (int pin = 0; pin < 8; ++pin) setPin(pin, (v >> pin) & 1);
                    continue;
                }
                if (!Store(target, v)) {
                    r.error = "no variable " + target;
                    break;
                }
            } else if (w == "if") {
                std::string rest;
                std::getline(in, rest);
                // The blanks on both sides are part of the search. The statement was trimmed, so
                // an "if" that ends in "then" without a label is not found here and becomes an
                // error.
                const size_t then = rest.rfind(" then ");
                if (then == std::string::npos) {
                    r.error = "bad if: " + s;
                    break;
                }
                bool holds = false;
                if (!Condition(Trim(rest.substr(0, then)), holds)) {
                    r.error = "bad condition: " + s;
                    break;
                }
                // The 6 is the length of " then ". If the condition fails, the next line runs and
                // the label is not looked up.
                if (holds && !jump(Trim(rest.substr(then + 6)))) break;
            } else {
                r.error = "unknown statement: " + s;
                break;
            }
        }
        return r;
    }

private:
    struct Line {
        std::string statement;
    };
    // A register as its name gives it, not as a memory position: w1 has index 1 but covers bytes 2
    // and 3.
    struct Variable {
        int index = 0;
        bool word = false;
    };

    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(" \t");
        if (a == std::string::npos) return {};
        return s.substr(a, s.find_last_not_of(" \t") - a + 1);
    }
    // Joins all digits of the text and skips the rest, so callers that need a pure number ask
    // IsNumber first.
    static int Digits(const std::string& s) {
        int v = 0;
        for (char c : s)
            if (std::isdigit(static_cast<unsigned char>(c))) v = v * 10 + (c - '0');
        return v;
    }
    // The empty text must be refused explicitly, as the loop would accept it; OutputPin and Value
    // rely on this for a prefix with no number after it.
    static bool IsNumber(const std::string& s) {
        if (s.empty()) return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    }

    // Sorts lines into three kinds: symbol declarations, lines with a label in the first column
    // and indented statements. It stops at the first fault.
    void Parse(const std::string& program) {
        std::istringstream in(program);
        std::string raw;
        while (std::getline(in, raw)) {
            std::string line = raw;
            const std::string lower = Lower(Trim(line));
            if (lower.rfind("symbol ", 0) == 0) {
                const std::string body = Trim(line).substr(7);
                const size_t eq = body.find('=');
                if (eq == std::string::npos) {
                    error_ = "bad symbol: " + raw;
                    return;
                }
                // Declarations are looked up while the program runs, so a symbol may stand below
                // its first use; a second declaration of a name replaces the first.
                symbols_[Lower(Trim(body.substr(0, eq)))] = Lower(Trim(body.substr(eq + 1)));
                continue;
            }
            // Only a blank in the first column marks a statement without a label. Empty lines are
            // kept as empty statements.
            if (!line.empty() && line[0] != ' ') {
                const size_t colon = line.find(':');
                if (colon == std::string::npos) {
                    error_ = "line without label: " + raw;
                    return;
                }
                const std::string label = Lower(line.substr(0, colon));
                if (labels_.count(label)) {
                    error_ = "label twice: " + label;
                    return;
                }
                // The index is taken before the line is added, so it points at the statement
                // behind the label. Just the first colon splits, and later ones stay in the
                // statement.
                labels_[label] = lines_.size();
                line = line.substr(colon + 1);
            }
            lines_.push_back({Trim(line)});
        }
    }

    // What a name stands for after its symbol, lower case.
    std::string Resolve(const std::string& name) const {
        std::string n = Lower(name);
        // Four steps are enough for short chains of symbols, and they end the search when a symbol
        // leads back to itself.
        for (int depth = 0; depth < 4; ++depth) {
            auto it = symbols_.find(n);
            if (it == symbols_.end()) break;
            n = it->second;
        }
        return n;
    }
    // Takes a number or "output" with a number, after symbols are resolved: "Output2" declared as
    // 2 and an undeclared "Output2" both give 2. Returns -1 for anything else.
    int OutputPin(const std::string& name) const {
        const std::string n = Resolve(name);
        if (IsNumber(n)) return Digits(n);
        if (n.rfind("output", 0) == 0 && IsNumber(n.substr(6))) return Digits(n.substr(6));
        return -1;
    }
    // A variable register: b0.., w0.. (w n covers the bytes 2n, 2n + 1).
    bool Register(const std::string& name, Variable& v) const {
        const std::string n = Resolve(name);
        if (n.size() < 2 || (n[0] != 'b' && n[0] != 'w') || !IsNumber(n.substr(1))) return false;
        v.word = n[0] == 'w';
        v.index = Digits(n.substr(1));
        return true;
    }
    bool Store(const std::string& name, int value) {
        Variable v;
        if (!Register(name, v)) return false;
        if (v.word) {
            // Low byte first: 256 stored in w1 puts 0 in byte 2 and 1 in byte 3. Value reads the
            // two back in the same order.
            memory_[2 * v.index] = value & 0xFF;
            memory_[2 * v.index + 1] = (value >> 8) & 0xFF;
        } else {
            // The mask makes bytes wrap: 255 + 1 is stored as 0, and a result of -1 as 255.
            memory_[v.index] = value & 0xFF;
        }
        return true;
    }
    // Reads one operand without changing any state. False means that the term is unknown, and out
    // must then not be used.
    bool Value(const std::string& term, int& out) const {
        const std::string t = Lower(Trim(term));
        if (t.empty()) return false;
        if (t[0] == '%') {
            out = 0;
            // Each digit doubles the value so far: %101 goes 1, 2, 5.
            for (char c : t.substr(1)) {
                if (c != '0' && c != '1') return false;
                out = out * 2 + (c - '0');
            }
            return true;
        }
        if (IsNumber(t)) {
            out = Digits(t);
            return true;
        }
        Variable v;
        if (Register(t, v)) {
            auto byte = [this](int i) {
                auto it = memory_.find(i);
                return it == memory_.end() ? 0 : it->second;
            };
            out = v.word ? byte(2 * v.index) | (byte(2 * v.index + 1) << 8) : byte(v.index);
            return true;
        }
        const std::string r = Resolve(t);
        if (r == "pins") {
            out = 0;
            for (const auto& [pin, level] : inputs_.levels) out |= (level ? 1 : 0) << pin;
            return true;
        }
        std::string pin;
        if (r.rfind("pin", 0) == 0) pin = r.substr(3);
        else if (r.rfind("input", 0) == 0) pin = r.substr(5);
        // Without either prefix pin is still empty, and IsNumber refuses it.
        if (IsNumber(pin)) {
            auto it = inputs_.levels.find(Digits(pin));
            out = it == inputs_.levels.end() ? 0 : it->second;
            return true;
        }
        return false;
    }
    // Knows a single operator with a blank on each side. With a second operator one side is no
    // operand, so the result is false. Values are full ints here; they are cut to size in Store.
    bool Expression(const std::string& e, int& out) const {
        for (char op : {'+', '-', '*', '/', '&'}) {
            const size_t at = e.find(std::string(" ") + op + " ");
            if (at == std::string::npos) continue;
            int a = 0, b = 0;
            if (!Value(e.substr(0, at), a) || !Value(e.substr(at + 3), b)) return false;
            switch (op) {
                case '+': out = a + b; break;
                case '-': out = a - b; break;
                case '*': out = a * b; break;
                // Whole-number division, so 42 / 5 is 8. A zero divisor gives 0 and the run goes
                // on.
                case '/': out = b == 0 ? 0 : a / b; break;
                default: out = a & b; break;
            }
            return true;
        }
        return Value(e, out);
    }
    bool Condition(const std::string& c, bool& holds) const {
        const std::string lower = Lower(c);
        for (const char* state : {" is on", " is off"}) {
            const size_t at = lower.find(state);
            // The words must end the condition. Lowering keeps the length, so a position found in
            // lower is valid in c.
            if (at == std::string::npos || at + std::string(state).size() != lower.size()) continue;
            int v = 0;
            if (!Value(c.substr(0, at), v)) return false;
            holds = (v != 0) == (std::string(state) == " is on");
            return true;
        }
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            // The blanks keep the operators apart: " < " does not match inside "a <= b".
            const std::string spaced = std::string(" ") + op + " ";
            const size_t at = c.find(spaced);
            if (at == std::string::npos) continue;
            int a = 0, b = 0;
            if (!Value(c.substr(0, at), a) || !Value(c.substr(at + spaced.size()), b)) return false;
            const std::string o = op;
            holds = o == "<>" ? a != b : o == "<=" ? a <= b : o == ">=" ? a >= b : o == "=" ? a == b : o == "<" ? a < b : a > b;
            return true;
        }
        return false;
    }

    Inputs inputs_;
    std::vector<Line> lines_;
    std::map<std::string, size_t> labels_;
    std::map<std::string, std::string> symbols_;
    // Bytes by number, shared by both kinds of variable, so a write to w0 changes b0 and b1. Run
    // does not clear it or outputs_; a fresh start needs a new Interpreter.
    std::map<int, int> memory_;
    std::map<int, int> outputs_;
    std::string error_;
};

}  // namespace basic_interpreter
