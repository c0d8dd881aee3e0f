/*
 * Checks kp::isValidUtf8Text against byte sequences just inside and just outside well-formed
 * UTF-8, with an embedded NUL refused as well. Each row carries its length in a std::string, and
 * the call passes data and size, so a zero byte does not end the input.
 */
#include "framework/core/util/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Utf8Case
{
    const char* what;
    std::string bytes;
    bool valid;
};

class Utf8TextTest : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8TextTest, AcceptsOnlyWellFormedTextWithoutNul)
{
    const auto& c = GetParam();
    EXPECT_EQ(kp::isValidUtf8Text(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}

// The middle dot literal is split before the 4 because the hex escape would otherwise take it as
// another digit. The NUL row gives its length 3 explicitly; without it the string would stop after
// the a.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8TextTest,
    testing::Values(Utf8Case { "empty", "", true },
                    Utf8Case { "ascii", "setup", true },
                    Utf8Case { "middle dot", "1\xc2\xb7" "4", true },
                    Utf8Case { "three bytes", "\xe2\x82\xac", true },
                    Utf8Case { "four bytes", "\xf0\x9f\x8e\xb5", true },
                    Utf8Case { "largest code point", "\xf4\x8f\xbf\xbf", true },
                    Utf8Case { "NUL inside", std::string("a\0b", 3), false },
                    Utf8Case { "lead byte at the end", "ab\xc2", false },
                    Utf8Case { "four-byte lead cut short", "\xf0\x9f\x8e", false },
                    Utf8Case { "stray continuation", "\x80", false },
                    Utf8Case { "lead without continuation", "\xc3(", false },
                    Utf8Case { "overlong slash", "\xc0\xaf", false },
                    Utf8Case { "overlong three bytes", "\xe0\x80\xaf", false },
                    Utf8Case { "surrogate", "\xed\xa0\x80", false },
                    Utf8Case { "above U+10FFFF", "\xf4\x90\x80\x80", false },
                    Utf8Case { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
                    Utf8Case { "0xff", "\xff", false }));
} // namespace
