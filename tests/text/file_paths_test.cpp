/*
 * Checks which colons FixPathColons turns into backslashes: in a:::b the first stays and the next
 * two change, because each of them follows a colon.
 */
#include "platform/file_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(FixPathColons, ColonsAfterSeparatorsOrColonsBecomeSeparators) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\dir\\file.wzn", "C:\\dir\\file.wzn"},
        {"C:\\:dir", "C:\\\\dir"},
        {"a::b", "a:\\b"},
        {"a:::b", "a:\\\\b"},
        {":x", ":x"},
        {"", ""},
        {"<LOCAL>=1\\:2", "<LOCAL>=1\\:2"},
    };
    for (const Case& c : cases) EXPECT_EQ(FixPathColons(c.in), c.out) << c.in;
}

}  // namespace
