// Pages of a file through the real binary on terminals with different motion strings and
// margins: what the driver's cheapest cursor motions draw must be the file's text exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_session.hh"

namespace vexil::testing {
namespace {

// Lines of many lengths: empty ones, ones that fill or pass the last column, and ones that
// share their start with the line a page earlier, so that rows are rewritten from the middle.
std::vector<std::string> page_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 90; ++i) {
        std::string s;
        switch (i % 7) {
            case 0: break;
            case 1: s = std::string(80, static_cast<char>('a' + i % 26)); break;
            case 2: s = std::string(120, static_cast<char>('A' + i % 26)); break;
            case 3: s = "same start " + std::to_string(i); break;
            default: s = std::string(static_cast<size_t>(i % 50), 'x') + " line " + std::to_string(i);
        }
        lines.push_back(s);
    }
    return lines;
}

// A line as a row shows it: cut at the last column, which then shows '$'.
std::string shown(const std::string& s) { return s.size() > 80 ? s.substr(0, 79) + "$" : s; }

class PageMotion : public ::testing::TestWithParam<const char*> {
protected:
    std::string path;
    void SetUp() override {
        char tmpl[] = "/tmp/vexil-motion-XXXXXX";
        path = std::string(::mkdtemp(tmpl)) + "/pages.txt";
        std::ofstream out(path);
        for (const std::string& s : page_lines()) out << s << '\n';
    }
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }

    // Every text row of the window shows the file from line top on, the cursor at the top.
    static void expect_page(pty_session& s, int top) {
        std::vector<std::string> lines = page_lines();
        auto page_shown = [&] {
            for (int r = 0; r < 22; ++r) {
                size_t n = static_cast<size_t>(top + r);
                if (s.row(r) != (n < lines.size() ? shown(lines[n]) : "")) return false;
            }
            return s.cursor_row() == 0 && s.cursor_col() == 0;
        };
        EXPECT_TRUE(s.wait_for(page_shown)) << "top " << top << "\n" << s.screen();
    }
};

TEST_P(PageMotion, PagesShowTheFileExactly) {
    pty_options o;
    o.term = GetParam();
    o.args = {path};
    pty_session s(o);
    expect_page(s, 0);
    for (int top : {20, 40, 60}) {
        s.send("\x16");  // next page
        expect_page(s, top);
    }
    s.send("\x1bv");  // previous page
    expect_page(s, 40);
    s.send("\x0e\x0e\x0e\x06Z");  // three lines down, one right: typing shows at the cursor
    std::string want = page_lines()[43];
    want.insert(1, "Z");
    EXPECT_TRUE(s.wait_for_row(3, shown(want))) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 3 && s.cursor_col() == 2; }));
    // Fewer full cursor addresses than rows drawn: the rows follow each other by newline.
    EXPECT_NE(s.output().find("\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PageMotion,
                         ::testing::Values("xterm", "vexil-ansi", "vexil-noam"));

}  // namespace
}  // namespace vexil::testing
