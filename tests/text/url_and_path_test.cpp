#include <gtest/gtest.h>

#include "text/path.h"
#include "text/url.h"

namespace tobrel {

TEST(URL, ParsesStrictly) {
    struct {
        const char* text;
        bool parses;
    } const cases[] = {
        {"https://tobrel.example/tobrel/api/item?id=a-1", true},
        {"http://[::1]:8080/x?id=50%25&b#c", true},
        {"tobrel.example/tobrel/api/item?id=1", true},
        {"https://tobrel.example/item?id=a b", false},
        {" https://tobrel.example/", false},
        {"https://tobrel.example/item?id=a\nb", false},
        {"https://tobrel.example/item?id=a\x7f", false},
        {"https://tobrel.example/item?id=[a", false},
        {"https://[tobrel.example/", false},
        {"https://tobrel.example/item?id=ä", false},
        {"https://tobrel.example/item?id=a#b#c", false},
        {"https://tobrel.example/item?id=%zz", false},
        {"https://tobrel.example/item?id=\"a\"", false},
        {"https://me:p%40ss@tobrel.example:65535/a@b:c?d://e@f@g", true},
        {"//tobrel.example:/a", true},
        {"https://tobrel.example:80a/", false},
        {"https://tobrel.example:65536/", false},
        {"https://tobrel.example:-1/", false},
        {"https://tobrel.example:8:9/", false},
        {"https://me@you@tobrel.example/", false},
        {"https://[::1]tobrel.example/", false},
        {"https://[::1]:x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(URL::parse(c.text).has_value(), c.parses) << c.text;
    EXPECT_EQ(URL::parse("https://h/a/../b#c")->absoluteString(), "https://h/a/../b#c");
}

TEST(LastPathComponent, IgnoresTrailingSlashes) {
    struct {
        const char* path;
        const char* last;
    } const cases[] = {
        {"Docs/report.pdf", "report.pdf"},
        {"/Projects/2024/", "2024"},
        {"a//", "a"},
        {"name", "name"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"a/b c", "b c"},
    };
    for (const auto& c : cases) EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
}

TEST(Path, LosesItsDotsButNotThoseThatLeadUp) {
    for (auto [path, without] : {std::pair("/a/./b//c/.", "/a/b/c"), {"/a/../b/", "/a/../b"}, {"/./", "/"}})
        EXPECT_EQ(withoutDots(path), without);
}

}  // namespace tobrel
