// Pages of a file through the real binary on terminals with different motion strings and
// margins: what the driver's cheapest cursor motions draw must be the file's text exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "keys.hh"
#include "pty_session.hh"
#include "scratch_dir.hh"

namespace vexil::testing {
namespace {

// Lines of many lengths: empty ones, ones that fill or pass the last column, and ones that
// share their start with the line a page earlier, so that rows are rewritten from the middle.
std::vector<std::string> page_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 90; ++i) {
        std::string s;
        switch (i % 7) {
            case 0:
                break;
            case 1:
                s = std::string(80, static_cast<char>('a' + i % 26));
                break;
            case 2:
                s = std::string(120, static_cast<char>('A' + i % 26));
                break;
            case 3:
                s = "same start " + std::to_string(i);
                break;
            default:
                s = std::string(static_cast<size_t>(i % 50), 'x') + " line " + std::to_string(i);
        }
        lines.push_back(s);
    }
    return lines;
}

// A line as a row shows it: cut at the last column, which then shows '$'.
std::string shown(const std::string& s) { return s.size() > 80 ? s.substr(0, 79) + "$" : s; }

class PageMotion : public ::testing::TestWithParam<const char*> {
   protected:
    scratch_dir scratch;
    std::string path = scratch.path("pages.txt");
    void SetUp() override {
        std::ofstream out(path);
        for (const std::string& s : page_lines())
            out << s << '\n';
    }

    // The editor on the file, on the terminal type of the case.
    pty_options on_terminal() const {
        pty_options o;
        o.term = GetParam();
        o.args = {path};
        return o;
    }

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
    pty_session s(on_terminal());
    expect_page(s, 0);
    for (int top : {20, 40, 60}) {
        s.send(keys("^V"));  // next page
        expect_page(s, top);
    }
    s.send(keys("Esc v"));  // previous page
    expect_page(s, 40);
    s.send(keys("^N ^N ^N ^F Z"));  // three lines down, one right: typing shows at the cursor
    std::string want = page_lines()[43];
    want.insert(1, "Z");
    EXPECT_TRUE(s.wait_for_row(3, shown(want))) << s.screen();
    EXPECT_TRUE(s.wait_for([&] { return s.cursor_row() == 3 && s.cursor_col() == 2; }));
    // Fewer full cursor addresses than rows drawn: the rows follow each other by newline.
    EXPECT_NE(s.output().find("\n"), std::string::npos);
}

TEST_P(PageMotion, PagingOneWindowLeavesTheOtherAsItWas) {
    pty_session s(on_terminal());
    expect_page(s, 0);
    s.send(keys("^X2"));  // two windows of 10 text rows each
    std::vector<std::string> lines = page_lines();
    auto split_shown = [&] {
        return s.row(11) == shown(lines[0]) && s.row(20) == shown(lines[9]) &&
               s.row(10).find("pages.txt") != std::string::npos &&
               s.row(22).rfind("     Vexil", 0) == 0 &&   // no longer the current window's,
               s.row(22).find('=') == std::string::npos;  // and wholly redrawn
    };
    ASSERT_TRUE(s.wait_for(split_shown)) << s.screen();
    std::vector<std::string> lower;  // the other window's rows and its mode line
    for (int r = 11; r < 23; ++r)
        lower.push_back(s.row(r));
    for (auto [key, top] : {std::pair<const char*, int>{"^V", 8}, {"^V", 16}, {"Esc v", 8}}) {
        s.send(keys(key));
        auto upper_shown = [&] {
            for (int r = 0; r < 10; ++r)
                if (s.row(r) != shown(lines[static_cast<size_t>(top + r)])) return false;
            return true;
        };
        EXPECT_TRUE(s.wait_for(upper_shown)) << "top " << top << "\n" << s.screen();
        for (int r = 11; r < 23; ++r)
            EXPECT_EQ(s.row(r), lower[static_cast<size_t>(r - 11)]) << r << "\n" << s.screen();
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PageMotion,
                         ::testing::Values("xterm", "vexil-ansi", "vexil-noam", "vexil-lines"));

}  // namespace
}  // namespace vexil::testing
