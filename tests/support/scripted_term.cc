// The scripted terminal behind the descriptor's sixteen slots.
#include "scripted_term.hh"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string_view>

#include "editor.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "text/utf8.hh"

namespace vexil::testing {

scripted_term script;

static void clear_grid() {
    auto rows = static_cast<size_t>(script.rows), cols = static_cast<size_t>(script.cols);
    if (script.grid.size() != rows || (rows > 0 && script.grid[0].size() != cols))
        script.grid.assign(rows, std::vector<std::string>(cols, " "));
    else  // cells are blanked in place, which keeps a benchmark's terminal cheap
        for (auto& row : script.grid)
            for (std::string& cell : row)
                cell.assign(1, ' ');
    script.rev.assign(rows, std::string(cols, ' '));
}

// A terminal without key capabilities: the key table starts empty, as the real driver's
// starts with only the terminal's own keys.
static int s_open() {
    script.opened = true;
    keyboard_reset();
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
static bool on_screen(int col) {
    return script.row >= 0 && script.row < script.rows && col >= 0 && col < script.cols;
}

// Shows text (one character) at the cursor over width columns.
static void show(std::string_view text, int width) {
    for (int k = 0; k < width; ++k) {
        int col = script.col + k;
        if (!on_screen(col)) continue;
        std::string& cell = script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(col)];
        if (k)
            cell.clear();
        else
            cell.assign(text);
        script.rev[static_cast<size_t>(script.row)][static_cast<size_t>(col)] =
            script.reverse_on ? 'R' : ' ';
    }
    script.col += width;
}

// Takes a byte of a UTF-8 sequence; a complete character is shown as the terminal shows
// it (a mark joins the character left of it), a byte that cannot belong on its own.
static void put_utf8(int c) {
    script.pending += static_cast<char>(c);
    int32_t cp;
    int n = static_cast<int>(script.pending.size());
    utf8_decode(script.pending.data(), n, &cp);
    if (cp == BAD_BYTE) {
        int lead = static_cast<unsigned char>(script.pending[0]);
        int want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
        if (n < want && (n == 1 || (c & 0xC0) == 0x80)) return;  // more to come
        std::string bytes = script.pending;
        script.pending.clear();
        for (char b : bytes)
            show(std::string(1, b), 1);
        return;
    }
    std::string ch = script.pending;
    script.pending.clear();
    if (zero_width(cp)) {
        if (on_screen(script.col - 1)) {
            auto& row = script.grid[static_cast<size_t>(script.row)];
            int at = script.col - 1;
            while (at > 0 && row[static_cast<size_t>(at)].empty())
                --at;
            row[static_cast<size_t>(at)] += ch;
        }
        return;
    }
    show(ch, wcwidth(static_cast<wchar_t>(cp)) == 2 ? 2 : 1);
}

static int s_put_char(int c) {
    ++script.bytes;
    if (c == '\b') {  // as a terminal does: the cursor steps left, nothing is drawn
        if (script.col > 0) --script.col;
        return 0;
    }
    if (utf8_mode && (c >= 0x80 || !script.pending.empty())) {
        put_utf8(c);
        return 0;
    }
    char byte = static_cast<char>(c);
    show(std::string_view(&byte, 1), 1);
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
        script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(c)].assign(1, ' ');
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
    std::string s;
    for (const std::string& cell : script.grid.at(static_cast<size_t>(r)))
        s += cell;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string message_line() { return screen_row(script.rows - 1); }

std::string last_message() { return script.messages.empty() ? "" : script.messages.back(); }

}  // namespace vexil::testing
