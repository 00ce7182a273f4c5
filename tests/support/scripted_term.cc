// The scripted terminal behind the descriptor's sixteen slots.
#include "scripted_term.hh"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "editor.hh"
#include "host/keyboard.hh"
#include "host/unix.hh"
#include "text/utf8.hh"

namespace vexil::testing {

// Stands in for a real terminal: install_scripted_term resets this one state object and points the
// descriptor's slots at the s_ functions, which share it. Queued keys leave through s_get_char,
// and written characters enter through s_put_char, which draws them in the grid by way of show or
// put_utf8. s_flush copies the bottom row into messages, so a text erased later can still be
// checked. The install call must come before any typing, since it discards queued keys, messages
// and counts.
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
static void next_key_step();

static int s_get_char() {
    next_key_step();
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
    // Cells off the screen are skipped but the cursor still moves the full width: a wide character
    // at column 79 of 80 fills that cell, drops its right half and leaves the cursor at 81.
    for (int k = 0; k < width; ++k) {
        int col = script.col + k;
        if (!on_screen(col)) continue;
        std::string& cell = script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(col)];
        // The right half of a wide character stays empty, so joining the cells of a row yields the
        // character once.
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
        // The lead byte tells how many bytes to wait for. C3 waits for one more, and C3 A9 then
        // decodes to one character; E2 followed by x is given up at once, because x is no
        // continuation byte, and both bytes are shown singly.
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
    // A mark takes no column and leaves the cursor alone. The walk left passes the empty right
    // half of a wide character to reach the cell with its text; at column 0 there is no such cell
    // and the mark is dropped.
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
    // An unprintable character, for which wcwidth gives -1, still takes one column.
    show(ch, wcwidth(static_cast<wchar_t>(cp)) == 2 ? 2 : 1);
}

static int s_put_char(int c) {
    ++script.bytes;
    if (c == '\b') {  // as a terminal does: the cursor steps left, nothing is drawn
        if (script.col > 0) --script.col;
        return 0;
    }
    // An ASCII byte also goes this way while a sequence is pending, so that the broken sequence is
    // shown before it.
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
    // After a full row the cursor rests past the last column and there is nothing to erase.
    for (int c = script.col; c < script.cols; ++c) {
        script.grid[static_cast<size_t>(script.row)][static_cast<size_t>(c)].assign(1, ' ');
        script.rev[static_cast<size_t>(script.row)][static_cast<size_t>(c)] = ' ';
    }
    return 0;
}
// Blanks the whole grid wherever the cursor is and sends it home, which lets it fill the
// clear_desktop slot too.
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
    // The unsigned type keeps bytes from 0x80 up positive in the key queue.
    for (unsigned char c : s)
        script.keys.push_back(c);
}

void type_code(int c) { script.keys.push_back(c); }

std::string screen_row(int r) {
    std::string s;
    // A row outside the grid throws from at() instead of reading stray memory.
    for (const std::string& cell : script.grid.at(static_cast<size_t>(r)))
        s += cell;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string message_line() { return screen_row(script.rows - 1); }

std::string last_message() { return script.messages.empty() ? "" : script.messages.back(); }

// ---- the step limit

namespace {

int limit_seconds = 0;  // 0: no limit alive
char step_name[200];    // what the running step is
long keys_in_step = 0;  // keys read since step() named it

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

// The message of a step over the limit, built without allocating (in a signal handler).
struct limit_message {
    char text[sizeof step_name + 80];
    size_t len = 0;
    void add(const char* s) {
        while (*s && len < sizeof text)
            text[len++] = *s++;
    }
    void add(long n) {
        char digits[24];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (k > 0 && len < sizeof text)
            text[len++] = digits[--k];
    }
};

// The step ran past the limit: names it, shows where it hangs when the sanitizers can, and
// ends the process, which fails the test.
void step_over_limit(int) {
    limit_message m;
    m.add("step limit: ");
    m.add(step_name);
    m.add(", key ");
    m.add(keys_in_step);
    m.add(" of the step: no end within ");
    m.add(static_cast<long>(limit_seconds));
    m.add(" s\n");
    ssize_t written = ::write(2, m.text, m.len);
    (void)written;
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    ::_exit(1);
}

}  // namespace

static void next_key_step() {
    if (!limit_seconds) return;
    ++keys_in_step;
    ::alarm(static_cast<unsigned>(limit_seconds));
}

step_limit::step_limit(int seconds) {
    limit_seconds = seconds;
    step_name[0] = 0;
    keys_in_step = 0;
    std::signal(SIGALRM, step_over_limit);
    ::alarm(static_cast<unsigned>(seconds));
}

step_limit::~step_limit() {
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
    limit_seconds = 0;
}

void step_limit::step(const std::string& what) {
    size_t n = std::min(what.size(), sizeof step_name - 1);
    std::memcpy(step_name, what.data(), n);
    step_name[n] = 0;
    keys_in_step = 0;
    ::alarm(static_cast<unsigned>(limit_seconds));
}

}  // namespace vexil::testing
