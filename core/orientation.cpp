/*
 * Turns orientation codes 0-7 into setting text and back, and looks up what a flip or a terminal
 * listing gives for a code.
 */
#include "core/orientation.h"

#include <charconv>

std::string OrientationName(int code) {
    if (code < 0 || code > 7) return {};
    return "Orient:" + std::to_string(code);
}

bool ParseOrientationName(const std::string& text, int* code) {
    static constexpr char kPrefix[] = "Orient:";
    constexpr size_t n = sizeof kPrefix - 1;
    if (text.compare(0, n, kPrefix) != 0) return false;
    const char* first = text.data() + n;
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    if (first < last && *first == '+') ++first;
    int value = 0;
    // from_chars takes neither leading blanks nor a plus sign, hence the skipping above. Text
    // after the digits is ignored and the range is not checked: "Orient:12" gives 12.
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end == first) return false;
    if (code) *code = value;
    return true;
}

int FlipTarget(int axis, int b) {
    static constexpr int kHorizontal[8] = {1, 4, 7, 6, 5, 0, 3, 2};
    static constexpr int kVertical[8] = {5, 4, 7, 2, 1, 0, 3, 6};
    if (b < 0 || b > 7) return -1;
    // For b = 0 a horizontal flip answers 1 and any other axis value 5.
    return axis == 1 ? kHorizontal[b] : kVertical[b];
}

const int* TerminalSideOrder(int code) {
    static constexpr int kOrder[8][4] = {
        {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0},
        {0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
    };
    if (code < 0 || code > 7) return nullptr;
    return kOrder[code];
}
