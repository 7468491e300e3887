// Random resistor networks with voltage and current sources, solved by the
// network solver and, as an outside check, by ngspice. Shared by the solver
// tests and the solver benchmark.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/solver/matrix.h"

extern char** environ;

namespace spicecheck {

// A terminal as the solver sees it: a node and a current accumulator.
struct Terminal {
    uint16_t node = 0;
    double acc = 0.0;
    uint16_t GetNode() const { return node; }
    double& CurrentAccumulator() { return acc; }
};

struct Resistor {
    int a, b;
    double ohms;
};
// v(pos) - v(neg) = volts.
struct VoltageSource {
    int pos, neg;
    double volts;
};
// As in SPICE: the current flows from `from` through the source into `to`.
struct CurrentSource {
    int from, to;
    double amps;
};

struct Network {
    int nodes = 0;  // nodes 1 .. nodes; 0 is ground
    std::vector<Resistor> resistors;
    std::vector<VoltageSource> vsources;
    std::vector<CurrentSource> isources;
};

// A connected network of `nodes` nodes with about `neighbours` resistors at
// each node, `vsourceCount` voltage sources that never form a loop among
// themselves, and `isourceCount` current sources. Node numbers are shuffled
// so that the system has no convenient band structure.
inline Network MakeRandomNetwork(int nodes, uint32_t seed, int vsourceCount, int isourceCount, int neighbours = 4) {
    std::mt19937 rng(seed);
    auto uniform = [&] { return (rng() >> 5) * (1.0 / 134217728.0); };  // [0, 1), portable
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    std::vector<int> label(nodes + 1);
    std::iota(label.begin(), label.end(), 0);
    for (int i = nodes; i > 1; --i) std::swap(label[i], label[1 + pick(i)]);
    Network net;
    net.nodes = nodes;
    auto ohms = [&] { return std::pow(10.0, 1.0 + 4.0 * uniform()); };  // 10 ohm .. 100 kohm
    // A spanning tree through ground keeps every node connected.
    for (int k = 1; k <= nodes; ++k) net.resistors.push_back({label[k], label[pick(k)], ohms()});
    const int extra = nodes * neighbours / 2 - nodes;
    for (int i = 0; i < extra; ++i) {
        const int a = pick(nodes + 1), b = pick(nodes + 1);
        if (a != b) net.resistors.push_back({a, b, ohms()});
    }
    // Voltage sources: union-find keeps them a forest, so no source loop.
    std::vector<int> parent(nodes + 1);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (int tries = 0; static_cast<int>(net.vsources.size()) < vsourceCount && tries < 20 * vsourceCount + 20; ++tries) {
        const int a = 1 + pick(nodes);
        const int b = uniform() < 0.5 ? 0 : pick(nodes + 1);
        if (a == b || find(a) == find(b)) continue;
        parent[find(a)] = find(b);
        net.vsources.push_back({a, b, -10.0 + 20.0 * uniform()});
    }
    for (int i = 0; i < isourceCount; ++i) {
        const int a = pick(nodes + 1), b = pick(nodes + 1);
        if (a != b) net.isources.push_back({a, b, (-10.0 + 20.0 * uniform()) * 1e-3});
    }
    return net;
}

// The network's parts as solver terminals, stamped the same way in every pass.
struct StampedNetwork {
    explicit StampedNetwork(const Network& n) : net(n) {
        auto make = [](int node) {
            Terminal t;
            t.node = static_cast<uint16_t>(node);
            return t;
        };
        for (const Resistor& r : net.resistors) resistorTerms.push_back({make(r.a), make(r.b)});
        for (const VoltageSource& v : net.vsources) vsourceTerms.push_back({make(v.pos), make(v.neg)});
        for (const CurrentSource& i : net.isources) isourceTerms.push_back({make(i.from), make(i.to)});
    }
    void Stamp(CMatrix& m) {
        for (size_t i = 0; i < net.resistors.size(); ++i)
            m.AddConductance(1.0 / net.resistors[i].ohms, &resistorTerms[i][0], &resistorTerms[i][1]);
        for (size_t i = 0; i < net.vsources.size(); ++i)
            m.AddIdealSource(net.vsources[i].volts, &vsourceTerms[i][0], &vsourceTerms[i][1]);
        for (size_t i = 0; i < net.isources.size(); ++i) {
            auto& t = isourceTerms[i];
            m.AddBranch(0.0, net.isources[i].amps, &t[0], &t[1], &t[0], &t[1]);
        }
    }
    // One whole step: collect, solve, branch and link currents. False when
    // the solver refused the network.
    bool SolveStep(CMatrix& m) {
        if (!m.Allocate(static_cast<unsigned>(net.nodes + 1))) return false;
        Stamp(m);
        m.BuildLinkForest();
        m.Clear();
        Stamp(m);
        m.Solve();
        for (auto* group : {&resistorTerms, &vsourceTerms, &isourceTerms})
            for (auto& pair : *group) pair[0].acc = pair[1].acc = 0.0;
        m.BeginBranchCurrents();
        Stamp(m);
        m.BeginLinkCurrents();
        Stamp(m);
        return m.EndLinkCurrents();
    }

    const Network& net;
    std::vector<std::array<Terminal, 2>> resistorTerms;
    std::vector<std::array<Terminal, 2>> vsourceTerms;
    std::vector<std::array<Terminal, 2>> isourceTerms;
};

inline std::string SpiceDeck(const Network& net, bool withOp = true) {
    std::string s = fmt::format("* random network, {} nodes\n", net.nodes);
    for (size_t i = 0; i < net.resistors.size(); ++i) {
        const Resistor& r = net.resistors[i];
        s += fmt::format("R{} {} {} {:.17g}\n", i + 1, r.a, r.b, r.ohms);
    }
    for (size_t i = 0; i < net.vsources.size(); ++i) {
        const VoltageSource& v = net.vsources[i];
        s += fmt::format("V{} {} {} DC {:.17g}\n", i + 1, v.pos, v.neg, v.volts);
    }
    for (size_t i = 0; i < net.isources.size(); ++i) {
        const CurrentSource& c = net.isources[i];
        s += fmt::format("I{} {} {} DC {:.17g}\n", i + 1, c.from, c.to, c.amps);
    }
    if (withOp) s += ".op\n";
    s += ".end\n";
    return s;
}

// A private folder removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-spice-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    bool Ok() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    std::string output;  // standard output and error
    long peakRssKb = 0;  // the process's peak resident set, kilobytes
};

// Runs a program by name from PATH with an argument vector (no shell) in the
// given folder; its output goes to a file there.
inline ProcessResult RunProcess(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    ProcessResult result;
    const std::string logPath = (dir / "process.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    result.started = true;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.peakRssKb = usage.ru_maxrss;
    std::ifstream log(logPath, std::ios::binary);
    std::ostringstream text;
    text << log.rdbuf();
    result.output = text.str();
    return result;
}

// The operating point as ngspice wrote it: node voltages by node number and
// voltage-source currents by source number (1-based, as in the deck).
struct OperatingPoint {
    std::map<int, double> voltages;
    std::map<int, double> sourceCurrents;
};

namespace detail {
inline std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
inline std::optional<long> ParseInt(std::string_view s) {
    s = Trim(s);
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}
inline std::optional<double> ParseDouble(std::string_view s) {
    s = Trim(s);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}
inline std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (i < line.size() && blank(line[i])) ++i;
        size_t j = i;
        while (j < line.size() && !blank(line[j])) ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}
}  // namespace detail

// Reads an ngspice raw file of one real operating point, binary or ASCII.
// Answers nothing when the file does not have that form.
inline std::optional<OperatingPoint> ParseRawFile(const std::string& bytes) {
    using namespace detail;
    long variables = -1, points = -1;
    std::vector<std::string> names;
    size_t pos = 0;
    bool binary = false, found = false;
    while (pos < bytes.size()) {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string::npos) return std::nullopt;
        std::string_view line(bytes.data() + pos, eol - pos);
        pos = eol + 1;
        const std::string low = Lower(line);
        if (low.rfind("no. variables:", 0) == 0) {
            variables = ParseInt(std::string_view(line).substr(14)).value_or(-1);
        } else if (low.rfind("no. points:", 0) == 0) {
            points = ParseInt(std::string_view(line).substr(11)).value_or(-1);
        } else if (low.rfind("flags:", 0) == 0) {
            if (low.find("complex") != std::string::npos) return std::nullopt;
        } else if (low.rfind("variables:", 0) == 0) {
            if (variables <= 0 || variables > 1000000) return std::nullopt;
            for (long v = 0; v < variables; ++v) {
                eol = bytes.find('\n', pos);
                if (eol == std::string::npos) return std::nullopt;
                const auto f = Fields(std::string_view(bytes.data() + pos, eol - pos));
                pos = eol + 1;
                if (f.size() < 3 || ParseInt(f[0]) != v) return std::nullopt;
                names.push_back(Lower(f[1]));
            }
        } else if (low.rfind("binary:", 0) == 0 || low.rfind("values:", 0) == 0) {
            binary = low[0] == 'b';
            found = true;
            break;
        }
    }
    if (!found || points != 1 || names.empty() || static_cast<long>(names.size()) != variables) return std::nullopt;
    std::vector<double> values;
    if (binary) {
        if (bytes.size() - pos < names.size() * sizeof(double)) return std::nullopt;
        values.resize(names.size());
        std::memcpy(values.data(), bytes.data() + pos, names.size() * sizeof(double));  // little-endian host
    } else {
        const auto f = Fields(std::string_view(bytes).substr(pos));
        // "0  v0  v1 ..." : the point index, then one value per variable.
        if (f.size() < names.size() + 1 || ParseInt(f[0]) != 0) return std::nullopt;
        for (size_t i = 0; i < names.size(); ++i) {
            auto v = ParseDouble(f[i + 1]);
            if (!v) return std::nullopt;
            values.push_back(*v);
        }
    }
    OperatingPoint op;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        if (n.size() > 3 && n.rfind("v(", 0) == 0 && n.back() == ')') {
            if (auto node = ParseInt(std::string_view(n).substr(2, n.size() - 3))) op.voltages[int(*node)] = values[i];
        } else if (n.size() > 4 && n.rfind("i(v", 0) == 0 && n.back() == ')') {
            if (auto src = ParseInt(std::string_view(n).substr(3, n.size() - 4))) op.sourceCurrents[int(*src)] = values[i];
        } else if (n.size() > 8 && n.rfind("v", 0) == 0 && n.find("#branch") != std::string::npos) {
            if (auto src = ParseInt(std::string_view(n).substr(1, n.find('#') - 1))) op.sourceCurrents[int(*src)] = values[i];
        }
    }
    return op;
}

struct SpiceRun {
    ProcessResult process;
    std::optional<OperatingPoint> op;
    double seconds = 0.0;          // wall time of the ngspice process
    double analysisSeconds = -1;   // ngspice's own "Total analysis time", when it printed one
    std::string error;
};

// Writes the deck into a private folder and runs `ngspice -b -r op.raw deck.cir` there.
inline SpiceRun RunNgspice(const std::string& deck, bool parse = true) {
    SpiceRun run;
    TempDir dir;
    if (!dir.Ok()) {
        run.error = "cannot make a temporary folder";
        return run;
    }
    {
        std::ofstream out(dir.Path() / "deck.cir", std::ios::binary);
        out << deck;
        if (!out) {
            run.error = "cannot write the deck";
            return run;
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    run.process = RunProcess({"ngspice", "-b", "-r", "op.raw", "deck.cir"}, dir.Path());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!run.process.started) {
        run.error = "ngspice could not be started";
        return run;
    }
    const std::string_view key = "Total analysis time (seconds) =";
    if (size_t at = run.process.output.find(key); at != std::string::npos) {
        size_t eol = run.process.output.find('\n', at);
        run.analysisSeconds =
            detail::ParseDouble(std::string_view(run.process.output).substr(at + key.size(), eol - at - key.size()))
                .value_or(-1);
    }
    if (!parse) return run;
    std::ifstream raw(dir.Path() / "op.raw", std::ios::binary);
    if (!raw) {
        run.error = "ngspice wrote no raw file (exit " + std::to_string(run.process.exitCode) + "):\n" + run.process.output;
        return run;
    }
    std::ostringstream bytes;
    bytes << raw.rdbuf();
    run.op = ParseRawFile(bytes.str());
    if (!run.op) run.error = "cannot read ngspice's raw file";
    return run;
}

}  // namespace spicecheck
