// The scripted terminal behind the descriptor's sixteen slots.
#include "scripted_term.hh"

#include <cstdio>
#include <cstdlib>

#include "editor.hh"
#include "host/unix.hh"

namespace vexil::testing {

scripted_term script;

static void clear_grid() {
    script.grid.assign(static_cast<size_t>(script.rows),
                       std::string(static_cast<size_t>(script.cols), ' '));
    script.rev.assign(static_cast<size_t>(script.rows),
                      std::string(static_cast<size_t>(script.cols), ' '));
}

static int s_open() {
    script.opened = true;
    revexist = TRUE;  // the grid records reverse video and clears to end of line
    eolexist = TRUE;
    term.nrows = term.max_rows = script.rows - 1;
    term.ncols = term.max_cols = script.cols;
    clear_grid();
    return 0;
}
static int s_close() {
    script.opened = false;
    return 0;
}
static int s_nothing() { return 0; }
static int s_flush() {
    std::string m = message_line();
    if (!m.empty() && (script.messages.empty() || script.messages.back() != m))
        script.messages.push_back(m);
    return 0;
}
static int s_get_char() {
    if (script.keys.empty()) {
        // A test that reads more keys than it typed would otherwise never end.
        std::fprintf(stderr, "scripted terminal: read past the typed keys\n");
        std::abort();
    }
    int c = script.keys.front();
    script.keys.pop_front();
    return c;
}
static int s_put_char(int c) {
    ++script.bytes;
    if (c == '\b') {  // as a terminal does: the cursor steps left, nothing is drawn
        if (script.col > 0) --script.col;
        return 0;
    }
    if (script.row >= 0 && script.row < script.rows && script.col >= 0 &&
        script.col < script.cols) {
        script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(script.col)] =
            static_cast<char>(c);
        script.rev[static_cast<size_t>(script.row)][static_cast<size_t>(script.col)] =
            script.reverse_on ? 'R' : ' ';
    }
    ++script.col;
    return 0;
}
static int s_move(int r, int c) {
    script.bytes += 6;
    script.row = r;
    script.col = c;
    return 0;
}
static int s_erase_eol() {
    script.bytes += 3;
    if (script.row < 0 || script.row >= script.rows) return 0;
    for (int c = script.col; c < script.cols; ++c) {
        script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(c)] = ' ';
        script.rev[static_cast<size_t>(script.row)][static_cast<size_t>(c)] = ' ';
    }
    return 0;
}
static int s_erase_eop() {
    script.bytes += 4;
    clear_grid();
    script.row = script.col = 0;
    return 0;
}
static int s_beep() {
    ++script.bells;
    return 0;
}
static int s_reverse(int state) {
    script.bytes += 4;
    script.reverse_on = state != 0;
    return 0;
}
static int s_resolution(const char*) { return 0; }
static int s_fg(int c) {
    script.fg = c;
    return 0;
}
static int s_bg(int c) {
    script.bg = c;
    return 0;
}

void install_scripted_term(int rows, int cols) {
    script = scripted_term{};
    script.rows = rows;
    script.cols = cols;
    clear_grid();
    term.open = s_open;
    term.close = s_close;
    term.key_open = s_nothing;
    term.key_close = s_nothing;
    term.get_char = s_get_char;
    term.put_char = s_put_char;
    term.flush = s_flush;
    term.move = s_move;
    term.erase_eol = s_erase_eol;
    term.erase_eop = s_erase_eop;
    term.clear_desktop = s_erase_eop;
    term.beep = s_beep;
    term.reverse = s_reverse;
    term.set_resolution = s_resolution;
    term.set_foreground = s_fg;
    term.set_background = s_bg;
}

void type(const std::string& s) {
    for (unsigned char c : s)
        script.keys.push_back(c);
}

void type_code(int c) { script.keys.push_back(c); }

std::string screen_row(int r) {
    std::string s = script.grid.at(static_cast<size_t>(r));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string message_line() { return screen_row(script.rows - 1); }

std::string last_message() { return script.messages.empty() ? "" : script.messages.back(); }

}  // namespace vexil::testing
