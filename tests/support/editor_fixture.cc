// The editor set-up and teardown shared by the in-process tests and benchmarks.
#include "editor_fixture.hh"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "dispatch/bind.hh"
#include "dispatch/main.hh"
#include "dispatch/startup.hh"
#include "text/buffer.hh"
#include "text/char.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil::testing {

// The key that ends a scripted run: bound only while run_keys runs.
constexpr int STOP_KEY = SPEC | 0xFF;
// Ends the loop; returns the status already recorded so that it survives the stop.
static int stop_run(int, int) {
    eexitflag = TRUE;
    return last_command_status();
}

void use_locale(const char* name) {
    // A missing locale ends the whole run, since tests would otherwise go on in the wrong
    // character mode.
    if (!std::setlocale(LC_CTYPE, name)) {
        std::fprintf(stderr, "locale %s is missing\n", name);
        std::abort();
    }
    charset_init();
    initchars();
}

void start_editor(int rows, int cols) {
    room_inject(0);
    install_scripted_term(rows, cols);
    if (start_core("C") != TRUE) {
        std::fprintf(stderr, "the editor did not start\n");
        std::abort();
    }
}

void stop_editor() {
    stop_core();
    room_inject(0);
}

int run_keys(const std::string& s) {
    type(s);
    // Queued behind the keys of s, so it is read after them and ends the loop.
    type_code(STOP_KEY);
    addbind(STOP_KEY, BIND_CMD, stop_run, nullptr);
    eexitflag = FALSE;
    // A command in s that asks to exit makes editloop return with keys still queued. Clearing the
    // flag and going in again lets the rest run, up to the stop key.
    while (!script.keys.empty()) {
        editloop();  // returns early when a command asked to exit
        eexitflag = FALSE;
    }
    unbindchar(STOP_KEY);
    eexitflag = FALSE;
    return last_command_status();
}

std::string buffer_text(const buffer* bp) {
    if (!bp) bp = curbp;
    std::string out;
    for (line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp)) {
        if (lp != lforw(bp->header)) out += '\n';
        out.append(ltext(lp), static_cast<size_t>(llength(lp)));
    }
    return out;
}

std::string killed_text() {
    std::string out;
    each_killed([&](int c) { out += static_cast<char>(c); });
    return out;
}

std::vector<std::string> list_lines(const char* name) {
    std::vector<std::string> out;
    buffer* bp = bfind(name, FALSE, 0);
    if (!bp) return out;
    for (line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp))
        out.emplace_back(ltext(lp), static_cast<size_t>(llength(lp)));
    if (!out.empty() && out.back() == std::string(42, '-')) out.pop_back();
    return out;
}

void set_buffer_text(const std::string& s) {
    line* hp = curbp->header;
    while (lforw(hp) != hp)
        lfree(lforw(hp));
    size_t start = 0;
    for (;;) {
        size_t nl = s.find('\n', start);
        std::string part =
            s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        llink(curbp, hp, lmake(part.data(), static_cast<int>(part.size())));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    curwp->dot_line = lforw(hp);
    curwp->dot_offset = 0;
    curwp->top_line = lforw(hp);
    curwp->flags |= WIN_HARD;
}

}  // namespace vexil::testing
