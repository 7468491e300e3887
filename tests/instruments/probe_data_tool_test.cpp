// The probe examples run through vexo-bench --probe-data: the recorded
// table against the closed-form answers of the two circuits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services.h"

namespace {
namespace fs = std::filesystem;

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    return cells;
}

// Runs vexo-bench on an example with the probes recording; the table's
// rows are CR LF separated.
Table RunProbeData(const char* example, int steps) {
    Table t;
    char pattern[] = "/tmp/vexo-probe-data-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    if (!dir) return t;
    const std::string out = std::string(dir) + "/out.txt";
    ProcessRequest request;
    request.argv = {std::string(VEXO_TOOLS_DIR) + "/vexo-bench",
                    std::string(VEXO_SOURCE_DIR) + "/examples/" + example, "--steps", std::to_string(steps),
                    "--probe-data"};
    request.stdoutPath = out;
    request.stderrPath = std::string(dir) + "/err.txt";
    ProcessRunner runner;
    ProcessId id = 0;
    std::string error;
    ProcessStatus status;
    EXPECT_TRUE(runner.Start(request, id, error)) << error;
    EXPECT_TRUE(runner.Wait(id, -1, status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.exitCode, 0);
    std::ifstream in(out, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (first) {
            t.header = cells;
            first = false;
            continue;
        }
        std::vector<double> row;
        for (const std::string& c : cells) row.push_back(std::strtod(c.c_str(), nullptr));
        t.rows.push_back(row);
    }
    fs::remove_all(dir);
    return t;
}

TEST(ProbeDataToolTest, TheDividerProbeReadsVoltageCurrentAndPower) {
    const Table t = RunProbeData("divider-probe.wzn", 200);
    ASSERT_EQ(t.header, (std::vector<std::string>{"Time (s)", "Red Probe (V)", "Red Probe (A)", "Red Probe (W)"}));
    ASSERT_EQ(t.rows.size(), 200u);
    // 9 V over 10k + 4.7k: 4.7k carries 0.612 mA and drops 2.878 V.
    const double i = 9.0 / 14700.0;
    for (const auto& row : {t.rows.front(), t.rows.back()}) {
        ASSERT_EQ(row.size(), 4u);
        EXPECT_NEAR(row[1], i * 4700.0, 5e-7);
        EXPECT_NEAR(row[2], i, 5e-9);
        EXPECT_NEAR(row[3], i * i * 4700.0, 5e-8);
    }
}

TEST(ProbeDataToolTest, TheCapacitorChargesAlongTheClosedForm) {
    // 9 V through 10k into 100 uF: RC = 1 s. Each backward-Euler step of h
    // takes v to (v + h / RC x 9) / (1 + h / RC); the exact curve is
    // 9 (1 - e^(-t / RC)). The steps follow the first to rounding and the
    // second within the method's error, which is largest near t = RC.
    const Table t = RunProbeData("rc-probe.wzn", 40);
    ASSERT_GE(t.header.size(), 2u);
    EXPECT_EQ(t.header[1], "Red Probe (V)");
    ASSERT_EQ(t.rows.size(), 40u);
    // Five steps a second; each row stands at the end of the step that
    // recorded it, so the first is at 0.2 s with 9 x 0.2 / 1.2 = 1.5 V.
    const double h = 0.2;
    EXPECT_NEAR(t.rows[0][0], h, 1e-9);
    EXPECT_NEAR(t.rows[0][1], 1.5, 1e-7);
    double euler = 0.0;
    double worst = 0.0;
    for (size_t k = 0; k < t.rows.size(); ++k) {
        euler = (euler + h * 9.0) / (1.0 + h);
        EXPECT_NEAR(t.rows[k][0], (k + 1) * h, 1e-9) << "row " << k;
        const double time = t.rows[k][0];
        const double exact = 9.0 * (1.0 - std::exp(-time));
        worst = std::max(worst, std::fabs(euler - exact));
        EXPECT_NEAR(t.rows[k][1], euler, 1e-6) << "row " << k;
        EXPECT_NEAR(t.rows[k][1], exact, 9.0 * h / 2 * 0.5) << "row " << k;
    }
    EXPECT_GT(worst, 0.0);
    // Near five time constants the capacitor is all but full.
    EXPECT_NEAR(t.rows.back()[1], 9.0, 0.15);
}

}  // namespace
