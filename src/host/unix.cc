// The terminal driver for Unix terminals, through the termcap interface: capabilities,
// raw mode, the output buffer, the input queue, colours, the palette and size changes.
// Key sequences are cooked in keyboard.cc; drawing is the display's.
#include "host/unix.hh"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termcap.h>
extern "C" char* tiparm(const char* str, ...);  // in the terminal library, declared by term.h
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor.hh"
#include "host/keyboard.hh"
#include "host/shell.hh"
#include "text/helpers.hh"
#include "text/undo.hh"

namespace vexil {

int gfcolor;
int gbcolor;
int winch_flag = 0;
static volatile std::sig_atomic_t cont_flag = 0;  // continued: the screen must be redrawn
int revexist = FALSE;
int eolexist = TRUE;
char os[8] = "";

// ---- capabilities

// The capability names in the order the palette numbers them (c0.. at 9, d0.. at 17).
constexpr std::array<const char*, 27> capname = {
    "cl", "cm", "ce", "se", "so", "is", "ks", "ke", "vb", "c0", "c1", "c2", "c3", "c4",
    "c5", "c6", "c7", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "Sf", "Sb"};
enum : int { CAP_CL, CAP_CM, CAP_CE, CAP_SE, CAP_SO, CAP_IS, CAP_KS, CAP_KE, CAP_VB };
constexpr int CAP_FG = 9;   // "c0"
constexpr int CAP_BG = 17;  // "d0"

struct key_capability {
    const char* name;
    int code;
};
// The first capability entered for a byte string wins, so the order matters.
constexpr std::array<key_capability, 46> keycap = {{
    {"bt", SHFT | CTRL | 'i'},
    {"k1", SPEC | '1'},
    {"k2", SPEC | '2'},
    {"k3", SPEC | '3'},
    {"k4", SPEC | '4'},
    {"k5", SPEC | '5'},
    {"k6", SPEC | '6'},
    {"k7", SPEC | '7'},
    {"k8", SPEC | '8'},
    {"k9", SPEC | '9'},
    {"k0", SPEC | '0'},
    {"k;", SPEC | '0'},
    {"F1", SHFT | SPEC | '1'},
    {"F2", SHFT | SPEC | '2'},
    {"F3", SHFT | SPEC | '3'},
    {"F4", SHFT | SPEC | '4'},
    {"F5", SHFT | SPEC | '5'},
    {"F6", SHFT | SPEC | '6'},
    {"F7", SHFT | SPEC | '7'},
    {"F8", SHFT | SPEC | '8'},
    {"F9", SHFT | SPEC | '9'},
    {"FA", SHFT | SPEC | '0'},
    {"kA", CTRL | 'O'},
    {"kb", CTRL | 'H'},
    {"kC", CTRL | 'L'},
    {"kD", SPEC | 'D'},
    {"kd", SPEC | 'N'},
    {"kE", CTRL | 'K'},
    {"kF", CTRL | 'V'},
    {"kH", SPEC | '>'},
    {"@7", SPEC | '>'},
    {"kh", SPEC | '<'},
    {"kI", SPEC | 'C'},
    {"kL", CTRL | 'K'},
    {"kl", SPEC | 'B'},
    {"kN", SPEC | 'V'},
    {"kP", SPEC | 'Z'},
    {"kR", CTRL | 'Z'},
    {"kr", SPEC | 'F'},
    {"ku", SPEC | 'P'},
    {"K1", SPEC | '<'},
    {"K2", SPEC | 'V'},
    {"K3", ' '},
    {"K4", SPEC | '>'},
    {"K5", CTRL | 'V'},
    {"kw", CTRL | 'E'},
}};

// Strings found at open; the palette may replace colour entries with heap copies.
static std::array<const char*, 27> capstr{};
static std::array<bool, 27> cap_owned{};
static const char* reset_string = nullptr;  // "is", sent again at close
// While the editor has the terminal it works on the alternate screen ("ti", left with "te")
// with pasted text marked ("BE", ended with "BD"), so that the user's own screen comes back
// whenever the terminal is handed back: at exit and around shell commands.
static const char *screen_in = nullptr, *screen_out = nullptr;
static const char *paste_in = nullptr, *paste_out = nullptr;
static bool screen_wanted = false;      // raw mode is on: go over at open or the next clear
static bool screen_shown = false;       // the strings going over were sent
static int cfcolor = -1, cbcolor = -1;  // colours last sent; -1 unknown
int text_colours = 0;
// The strings of coloured text: a colour ("AF"), plain again ("op", else "me").
static const char *text_colour_string = nullptr, *plain_pair = nullptr, *all_off = nullptr;
static int text_sent = -1;        // the text colour in effect; -1 plain
static bool driver_open = false;  // the real terminal is ours (not a test's)

// Mouse reports are asked of a terminal that looks like an xterm (it has the "Km" key
// capability, or its type is of a family that reports), in the SGR form with button-event
// tracking: presses, releases, drags and the wheel, while shift-drag stays the terminal's
// own selection. A terminal that knows only the older form sends that; both are read. They are
// asked only once the editor waits for a key, after the start-up file could turn them off, and are
// switched off whenever the terminal is handed back.
int mouseflag = TRUE;
static bool mouse_capable = false;
static volatile std::sig_atomic_t mouse_on = 0;  // the terminal sends reports
static constexpr char mouse_in[] = "\x1b[?1002h\x1b[?1006h";
static constexpr char mouse_out[] = "\x1b[?1006l\x1b[?1002l";

static const char* capability(const char* name) {
    // ncurses keeps the strings for as long as the description stays loaded, so they are
    // used in place instead of being copied into a fixed area that a long string overflows.
    char* s = tgetstr(const_cast<char*>(name), nullptr);
    return s;
}

// ---- raw mode

static termios oldterm;  // the modes found at open
static termios curterm;  // the working raw modes
static bool modes_saved = false;

static void cursor_unknown();
static void emit_move();
static void whole_screen_region();
static void hand_over_region();
static void read_output_modes(const termios& t);

static void syserr(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
}

int ttopen() {
    bytecopy(os, "UNIX", sizeof os - 1);
    if (tcgetattr(0, &oldterm) < 0) {
        syserr("Cannot TCGETA");
        return -1;
    }
    modes_saved = true;
    catch_rescue_signals();
    curterm = oldterm;
    curterm.c_iflag &= ~(INLCR | IGNCR | ICRNL);
    // Output flow control off too: ^S and ^Q are editing keys, not terminal pauses.
    curterm.c_iflag &= ~IXON;
    curterm.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
    curterm.c_cc[VMIN] = 1;
    curterm.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSADRAIN, &curterm) < 0) {
        syserr("Cannot TCSETA");
        return -1;
    }
    // Whatever ran while the terminal was not ours may have moved the cursor.
    cursor_unknown();
    read_output_modes(curterm);
    // Not at once: what a shell command left on the user's screen stays in view until the
    // editor clears the screen to draw itself again.
    screen_wanted = true;
    return 0;
}

// Goes over to the editor's screen and paste marking, once after raw mode was entered.
static void enter_session() {
    if (!screen_wanted || screen_shown) return;
    putpad(screen_in);
    putpad(paste_in);
    screen_shown = true;
}

static int write_out();
static void putpad_still(const char* str);

// Ends mouse reports, and gives the user's screen back and ends paste marking when they
// were taken.
static void leave_session() {
    screen_wanted = false;
    if (mouse_on) {
        putpad_still(mouse_out);
        mouse_on = 0;
    }
    if (!screen_shown) return;
    screen_shown = false;
    putpad(paste_out);
    putpad(screen_out);
}

int ttclose() {
    hand_over_region();
    emit_move();  // a move asked for goes out with the rest of the buffered output
    // Reset on the editor's screen, before it is left: what the string clears or homes on
    // some terminals is then not the user's screen.
    putpad(reset_string);
    leave_session();
    write_out();
    cursor_unknown();
    if (!modes_saved) return 0;
    if (tcsetattr(0, TCSADRAIN, &oldterm) < 0) return -1;
    return 0;
}

// ---- output

static std::array<char, 256> outbuf;
static int outbuft = 0;

// Where the driver's own output has left the cursor, so that a move can be made with the
// cheapest strings that get there from here. -1 is unknown; a capability string whose
// effect on the cursor is not known, output that bypassed the buffer, a control byte or a
// byte of the upper half (which a multi-byte terminal may not show in one column) all make
// it unknown, and then the move goes by absolute address.
static int at_row = -1, at_col = -1;
// The last column of this row was just written on a terminal with automatic margins: the
// cursor's place is known only to the next printable character, which lands at the start
// of the row below.
static int wrap_row = -1;
static int want_row = -1, want_col = -1;       // a move asked for and not yet sent
static bool in_capability = false;             // bytes of a capability string are going out
static bool relative_ok = false;               // output processing leaves motion bytes alone
static bool newline_is_crlf = false;           // the line discipline sends "\n" as CR LF
static bool margins = false;                   // "am": writing the last column wraps
static int screen_lines = 0, screen_cols = 0;  // the size the screen is drawn for
// The terminal reported that size itself, so its right margin is known to be where the
// last column is drawn (LINES and COLUMNS may say otherwise).
static bool edge_known = false;

static void cursor_unknown() { at_row = at_col = wrap_row = -1; }

// The scrolling region set on the terminal: rows region_top..region_bottom, -1 for the
// whole screen. While one stands the cursor goes to a row outside it only after the whole
// screen is given back, as a newline at its bottom or a step up or down across its edges
// would not do what they do on the whole screen.
static int region_top = -1, region_bottom = -1;

static bool inside_region(int row) {
    return region_top < 0 || (row >= region_top && row <= region_bottom);
}

// Writes the buffered bytes with one write; 0, or 1 when the write was short.
static int write_out() {
    if (outbuft == 0) return 0;
    const char* p = outbuf.data();
    size_t left = static_cast<size_t>(outbuft);
    outbuft = 0;
    for (;;) {
        ssize_t w = write(1, p, left);
        if (w < 0 && errno == EINTR) continue;  // a size change, not a failure
        return w == static_cast<ssize_t>(left) ? 0 : 1;
    }
}

int ttflush() {
    emit_move();
    return write_out();
}

static void store(int c) {
    if (outbuft == static_cast<int>(outbuf.size())) write_out();
    outbuf[static_cast<size_t>(outbuft++)] = static_cast<char>(c);
}

// Follows the cursor over one byte of text written at it.
static void track(int c) {
    if (c >= 0x20 && c < 0x7F) {
        if (wrap_row >= 0) {
            int below = wrap_row + 1;
            cursor_unknown();
            if (below < screen_lines) at_row = below, at_col = 0;  // else the screen scrolled
        }
        if (at_row < 0) return;
        if (at_col < screen_cols - 1) {
            ++at_col;
        } else if (!edge_known) {
            cursor_unknown();
        } else if (margins) {
            wrap_row = at_row;
            at_row = at_col = -1;
        }  // else the cursor stays in the last column
        return;
    }
    if (c == 7) return;
    if (c == '\r' && wrap_row < 0 && at_row >= 0 && relative_ok) {
        at_col = 0;
        return;
    }
    if (c == '\b' && wrap_row < 0 && at_col > 0 && relative_ok) {
        --at_col;
        return;
    }
    cursor_unknown();
}

int ttputc(int c) {
    if (!in_capability) {
        // A character written just after the last column of the row above needs no move
        // to the start of its row: the terminal's margin takes it there.
        // Below a scrolling region's bottom the margin would scroll the region instead.
        if (want_row >= 0 && c >= 0x20 && c < 0x7F && wrap_row >= 0 && want_col == 0 &&
            want_row == wrap_row + 1 && want_row < screen_lines && inside_region(want_row))
            want_row = want_col = -1;
        emit_move();
        track(c);
    }
    store(c);
    return 0;
}

static int putpad_char(int c) { return ttputc(c); }

// Sends a capability string that leaves the cursor where it is.
static void putpad_still(const char* str) {
    if (!str) return;
    emit_move();
    in_capability = true;
    tputs(str, 1, putpad_char);
    in_capability = false;
    // Whether a string cancels a pending margin wrap differs between terminals.
    if (wrap_row >= 0) cursor_unknown();
}

void putpad(const char* str) {
    if (!str) return;
    putpad_still(str);
    cursor_unknown();
}

// ---- input

static std::array<int, 64> inbuf;
static int inbufh = 0, inbuft = 0;

int qin(int code) {
    if (inbuft == static_cast<int>(inbuf.size())) {
        term.beep();
        return code;
    }
    inbuf[static_cast<size_t>(inbuft++)] = code;
    return code;
}

int qrep(int code) {
    inbufh = inbuft = 0;
    return qin(code);
}

// The terminal is gone (a blocking read saw the end of input): reading again would spin, so
// the changed buffers are rescued and the process ends.
[[noreturn]] static void hangup() { rescue_exit(0); }

// A signal asked the editor to end while it waited for a key.
static void rescue_if_asked() {
    if (rescue_signal) rescue_exit(rescue_signal);
}

// Bytes read from the terminal and not handed out yet. One read takes all that is waiting, so
// a burst of typing or a pasted block costs one system call per block and not one per byte.
static std::array<unsigned char, 4096> readahead;
static int readpos = 0, readlen = 0;

// The next byte of the read-ahead, which holds one.
static int take_ahead() { return readahead[static_cast<size_t>(readpos++)]; }

// Reads what the terminal has (blocking until a byte comes) into the read-ahead.
static ssize_t read_ahead() {
    ssize_t r = read(0, readahead.data(), readahead.size());
    if (r > 0) {
        readpos = 0;
        readlen = static_cast<int>(r);
    }
    return r;
}

// Waits until the terminal has a byte to read or ms milliseconds have passed: 1 when it
// has, 0 when the time ran out, -1 when a signal or an error came first (errno tells). The
// terminal stays in blocking reads, so a read after 1 returns at once with what is there.
static int input_within(int ms) {
    pollfd p{0, POLLIN, 0};
    int r = poll(&p, 1, ms);
    return r > 0 ? 1 : r;
}

// The milliseconds left until deadline, 0 once it has passed.
static int ms_until(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int grabwait() {
    if (readpos < readlen) return take_ahead();
    for (;;) {
        ssize_t r = read_ahead();
        if (r > 0) return take_ahead();
        if (r == 0) hangup();
        rescue_if_asked();
        if (winch_flag || cont_flag) return -1;
        if (errno != EINTR && errno != EAGAIN) hangup();
    }
}

int grabsoon(int ms) {
    if (readpos < readlen) return take_ahead();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int ready = input_within(ms_until(deadline));
        if (ready == 0) return 255;
        if (ready > 0) {
            ssize_t r = read_ahead();
            if (r > 0) return take_ahead();
            if (r == 0) return 255;  // the end of input: the blocking reader acts on it
        }
        rescue_if_asked();
        if (winch_flag || cont_flag) return 255;
        if (errno != EINTR && errno != EAGAIN) return 255;
    }
}

int grabnowait() { return grabsoon(SEQUENCE_WAIT); }

int grabbulk(char* buf, int max, int tenths) {
    if (max <= 0) return 0;
    if (readpos < readlen) {
        int n = std::min(max, readlen - readpos);
        std::memcpy(buf, readahead.data() + readpos, static_cast<size_t>(n));
        readpos += n;
        return n;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 * tenths);
    for (;;) {
        int ready = input_within(ms_until(deadline));
        if (ready == 0) return 0;
        if (ready > 0) {
            ssize_t r = read(0, buf, static_cast<size_t>(max));
            if (r > 0) return static_cast<int>(r);
            if (r == 0) return 0;
        }
        // A size change is acted on once the bytes are in.
        if (errno != EINTR && errno != EAGAIN) return 0;
    }
}

// Asks for mouse reports, or ends them, as $msflag now says.
static void mouse_sync() {
    bool wanted = driver_open && screen_shown && mouse_capable && mouseflag;
    if (wanted == (mouse_on != 0)) return;
    putpad_still(wanted ? mouse_in : mouse_out);
    mouse_on = wanted ? 1 : 0;
}

int ttgetc() {
    rescue_if_asked();
    ttflush();
    while (inbufh == inbuft) {
        if (cont_flag) {
            cont_flag = 0;
            if (show_again) show_again();
            continue;
        }
        if (winch_flag) {
            // The size changed while waiting for a key: the display shows it at once.
            show_new_size();
            continue;
        }
        mouse_sync();  // after the redraws above, which may have taken the screen again
        ttflush();
        cook();
    }
    int c = inbuf[static_cast<size_t>(inbufh++)];
    if (inbufh == inbuft) inbufh = inbuft = 0;
    return c;
}

int ttactive() { return driver_open ? TRUE : FALSE; }

int typahead() {
    if (inbufh != inbuft || keyboard_pending()) return 1;
    if (readpos < readlen) return readlen - readpos;
    if (!driver_open) return 0;
    int n = 0;
    if (ioctl(0, FIONREAD, &n) < 0) return 0;
    return n;
}

int abort_waiting() {
    // A hang-up or a termination that came during the work is acted on now: the work may
    // run for hours, and the terminal may be gone.
    rescue_if_asked();
    // The waiting bytes are cooked as any others, so that a key's sequence or a paste that
    // arrives during the work is queued whole and not as the bytes it is made of.
    constexpr int cooked_most = 40;  // entries one cooking can queue
    while (driver_open && inbuft + cooked_most <= static_cast<int>(inbuf.size())) {
        int n = 0;
        if (!keyboard_pending() && readpos == readlen && (ioctl(0, FIONREAD, &n) < 0 || n <= 0))
            break;
        cook();
    }
    for (int i = inbufh; i < inbuft; ++i) {
        int c = inbuf[static_cast<size_t>(i)];
        int code = c < 0x20 || c == 0x7f ? CTRL | (c ^ 0x40) : c;
        if (code != abortc) continue;
        inbufh = i + 1;
        if (inbufh == inbuft) inbufh = inbuft = 0;
        return TRUE;
    }
    return FALSE;
}

// ---- cursor motion

// The strings a cursor can be moved with; a missing one is not used.
struct motion_strings {
    const char* address;  // "cm"
    const char* ret;      // "cr"
    const char* home;     // "ho"
    const char* down;     // "do"
    const char* up;       // "up"
    const char* right;    // "nd"
    const char* left;     // "le"
    const char* down_n;   // "DO"
    const char* up_n;     // "UP"
    const char* right_n;  // "RI"
    const char* left_n;   // "LE"
    const char* column;   // "ch"
    const char* row;      // "cv"
};
static motion_strings ms{};
// "do" holds a newline that goes out as CR LF, so going down also returns to column 0.
static bool down_returns() { return newline_is_crlf && ms.down && std::strchr(ms.down, '\n'); }

// Colour and standout strings leave the cursor alone, except a palette string, which may
// hold anything, and standout that takes up a column of its own ("sg").
static bool standout_moves = false;

static void putpad_colour(size_t slot) {
    if (cap_owned[slot])
        putpad(capstr[slot]);
    else
        putpad_still(capstr[slot]);
}

// Coloured text needs a colour string and a way back to plain; the terminal's number of
// colours says whether the 256 or direct ones may be used.
static void read_text_colours() {
    text_colour_string = capability("AF");
    plain_pair = capability("op");
    all_off = capability("me");
    int n = tgetnum(const_cast<char*>("Co"));
    text_sent = -1;
    if (!text_colour_string || (!plain_pair && !all_off) || n < 8) {
        text_colour_string = nullptr;
        text_colours = 0;
        return;
    }
    text_colours = n >= 0x1000000 ? TEXT_RGB : n >= 256 ? 256 : n >= 16 ? 16 : 8;
}

static void read_motion_strings() {
    ms = motion_strings{capability("cm"), capability("cr"), capability("ho"), capability("do"),
                        capability("up"), capability("nd"), capability("le"), capability("DO"),
                        capability("UP"), capability("RI"), capability("LE"), capability("ch"),
                        capability("cv")};
    margins = tgetflag(const_cast<char*>("am")) > 0;
    standout_moves = tgetnum(const_cast<char*>("sg")) > 0;
}

// Relative moves are trusted only when the line discipline passes motion bytes through as
// they are (a translated newline is allowed for and costed).
static void read_output_modes(const termios& t) {
    bool post = t.c_oflag & OPOST;
    relative_ok = !post || !(t.c_oflag & (OCRNL | ONOCR | ONLRET | OLCUC));
    newline_is_crlf = post && (t.c_oflag & ONLCR);
}

static int wire_bytes;
static int count_byte(int c) {
    wire_bytes += (c == '\n' && newline_is_crlf) ? 2 : 1;
    return 0;
}

// The bytes str costs on the line, padding and newline translation included.
static int cost(const char* str) {
    wire_bytes = 0;
    tputs(str, 1, count_byte);
    return wire_bytes;
}

// One string of a move, sent times times.
struct move_piece {
    char text[40];
    int times;
};

// A way of moving: up to four pieces and what they cost together.
struct move_plan {
    std::array<move_piece, 4> piece;
    int count = 0;
    int bytes = 0;
    bool add(const char* str, int times) {
        if (!str || std::strlen(str) >= sizeof piece[0].text || count == 4) return false;
        bytecopy(piece[static_cast<size_t>(count)].text, str, sizeof piece[0].text - 1);
        piece[static_cast<size_t>(count)].times = times;
        ++count;
        bytes += cost(str) * times;
        return true;
    }
};

constexpr int MAX_REPEAT = 8;  // single steps are repeated at most this often

// The cheapest of a repeated single step, a counted step and an absolute position, added
// to plan; FALSE when none of them exists.
static bool cheapest_step(move_plan& plan, const char* step, const char* counted,
                          const char* absolute, int steps, int target) {
    move_plan best;
    bool found = false;
    auto consider = [&](const char* str, int times) {
        move_plan p = plan;
        if (!str || !p.add(str, times)) return;
        if (!found || p.bytes < best.bytes) best = p, found = true;
    };
    if (steps <= MAX_REPEAT) consider(step, steps);
    char text[40];
    if (counted) {
        bytecopy(text, tgoto(counted, 0, steps), sizeof text - 1);
        consider(text, 1);
    }
    if (absolute) {
        bytecopy(text, tgoto(absolute, 0, target), sizeof text - 1);
        consider(text, 1);
    }
    if (found) plan = best;
    return found;
}

// From (frow, fcol) to the column col of the same row.
static bool horizontal(move_plan& plan, int fcol, int col) {
    if (fcol == col) return true;
    if (col > fcol) return cheapest_step(plan, ms.right, ms.right_n, ms.column, col - fcol, col);
    return cheapest_step(plan, ms.left, ms.left_n, ms.column, fcol - col, col);
}

// From (frow, fcol) to (row, col) going up or down first, then sideways.
static bool vertical_then_horizontal(move_plan& plan, int frow, int fcol, int row, int col) {
    if (row < frow) {
        if (!cheapest_step(plan, ms.up, ms.up_n, ms.row, frow - row, row)) return false;
    } else if (row > frow) {
        // Whether the cheapest down step also returned to column 0 is found by trying both.
        move_plan repeated = plan, other = plan;
        bool via_down = ms.down && row - frow <= MAX_REPEAT && repeated.add(ms.down, row - frow);
        bool via_other = cheapest_step(other, nullptr, ms.down_n, ms.row, row - frow, row);
        if (via_down && !horizontal(repeated, down_returns() ? 0 : fcol, col)) via_down = false;
        if (via_other && !horizontal(other, fcol, col)) via_other = false;
        if (!via_down && !via_other) return false;
        plan = (via_down && (!via_other || repeated.bytes < other.bytes)) ? repeated : other;
        return true;
    }
    return horizontal(plan, fcol, col);
}

// The cheapest way to move from (frow, fcol), -1 for unknown, to (row, col).
static move_plan plan_move(int frow, int fcol, int row, int col) {
    move_plan best;
    if (ms.address) best.add(tgoto(ms.address, col, row), 1);
    if (!relative_ok) return best;
    auto consider = [&](const move_plan& p) {
        if (best.count == 0 || p.bytes < best.bytes) best = p;
    };
    if (frow >= 0 && fcol >= 0) {
        move_plan here;
        if (vertical_then_horizontal(here, frow, fcol, row, col)) consider(here);
        move_plan back;
        if (fcol > 0 && back.add(ms.ret, 1) && vertical_then_horizontal(back, frow, 0, row, col))
            consider(back);
    }
    move_plan home;
    if (home.add(ms.home, 1) && vertical_then_horizontal(home, 0, 0, row, col)) consider(home);
    return best;
}

static void send_plan(const move_plan& plan) {
    in_capability = true;
    for (int i = 0; i < plan.count; ++i)
        for (int k = 0; k < plan.piece[static_cast<size_t>(i)].times; ++k)
            tputs(plan.piece[static_cast<size_t>(i)].text, 1, putpad_char);
    in_capability = false;
}

static void emit_move() {
    if (want_row < 0) return;
    int row = want_row, col = want_col;
    want_row = want_col = -1;
    if (!inside_region(row)) whole_screen_region();
    if (wrap_row < 0 && row == at_row && col == at_col) return;
    int frow = wrap_row < 0 ? at_row : -1;
    int fcol = wrap_row < 0 ? at_col : -1;
    send_plan(plan_move(frow, fcol, row, col));
    at_row = row;
    at_col = col;
    wrap_row = -1;
}

int scmove(int row, int col) {
    // Sent with the next output, when it is known whether a margin wrap already got there.
    want_row = row;
    want_col = col;
    return 0;
}

// ---- scrolling rows
// Rows are moved within a scrolling region where the terminal has one ("cs", with "sf" or
// "SF" at the region's bottom, a newline where "sf" is missing, and "sr" or "SR" at its
// top), else by deleting and inserting lines. A region set stands while the display writes
// within it, so that the next line move past the window's edge costs the scroll and the
// one new row; a move out of it, a clear, the shell, a stop and the close give the whole
// screen back first.

// Line deletion and insertion, single and counted; absent without both kinds.
static const char *delete_line, *insert_line, *delete_lines, *insert_lines;
static bool can_delete_lines = false;
static const char *region_string, *forward_one, *forward_n, *reverse_one, *reverse_n;
// Writing the last column does not wrap at once ("xn", or no "am"): a region may stand
// while rows are written, as its bottom row's last column does not scroll it.
static bool region_may_stand = false;
// While a region stands, the strings that give the whole screen back and take the cursor
// to the start of the last row, where the next program goes on; else empty. They are built
// when the region is set, for the stop signal's handler, which cannot build them.
static char stop_reset[64];

static void read_scroll_strings() {
    delete_line = capability("dl");
    insert_line = capability("al");
    delete_lines = capability("DL");
    insert_lines = capability("AL");
    // A terminal that keeps lines above or below the screen may bring them back into view
    // when lines are deleted.
    can_delete_lines = (delete_line || delete_lines) && (insert_line || insert_lines) &&
                       !tgetflag(const_cast<char*>("da")) && !tgetflag(const_cast<char*>("db"));
    region_string = capability("cs");
    forward_one = capability("sf");
    if (!forward_one) forward_one = "\n";
    forward_n = capability("SF");
    reverse_one = capability("sr");
    reverse_n = capability("SR");
    region_may_stand = !tgetflag(const_cast<char*>("am")) || tgetflag(const_cast<char*>("xn"));
    region_top = region_bottom = -1;
    stop_reset[0] = 0;
}

// Sends a capability string after which the cursor's place is not known, leaving a move
// asked for to go out with the next output.
static void send_unplaced(const char* str) {
    in_capability = true;
    tputs(str, 1, putpad_char);
    in_capability = false;
    cursor_unknown();
}

// The rows the terminal has: what it reports, else the count the screen is drawn for.
static int terminal_rows() {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return screen_lines;
}

static void whole_screen_region() {
    if (region_top < 0) return;
    region_top = region_bottom = -1;
    stop_reset[0] = 0;
    send_unplaced(tgoto(region_string, terminal_rows() - 1, 0));
}

// Gives the whole screen back before the terminal is handed to others, the cursor put back
// where it was (or going where it was asked to), else at the start of the last row.
static void hand_over_region() {
    if (region_top < 0) return;
    bool known = want_row < 0 && wrap_row < 0 && at_row >= 0 && at_col >= 0;
    int row = known ? at_row : screen_lines - 1, col = known ? at_col : 0;
    whole_screen_region();
    if (want_row < 0) scmove(row, col);
}

static void set_region(int top, int bottom) {
    if (region_top == top && region_bottom == bottom) return;
    int last = terminal_rows() - 1;
    bytecopy(stop_reset, tgoto(region_string, last, 0), sizeof stop_reset - 1);
    if (ms.address) {
        size_t used = std::strlen(stop_reset);
        bytecopy(stop_reset + used, tgoto(ms.address, 0, last),
                 static_cast<int>(sizeof stop_reset - used - 1));
    }
    region_top = top;
    region_bottom = bottom;
    char text[40];
    bytecopy(text, tgoto(region_string, bottom, top), sizeof text - 1);
    send_unplaced(text);
}

// Moves rows top..bottom up by n (down for n negative) within a region around them; FALSE,
// sending nothing, when the terminal has no strings for it.
static bool region_scroll(int top, int bottom, int n) {
    const char* one = n > 0 ? forward_one : reverse_one;
    const char* counted = n > 0 ? forward_n : reverse_n;
    if (!region_string || (!one && !counted)) return false;
    int k = n < 0 ? -n : n;
    set_region(top, bottom);
    // The scroll happens with the cursor anywhere on the edge row it goes out from.
    int edge = n > 0 ? bottom : top;
    if (wrap_row < 0 && at_row == edge && at_col >= 0)
        want_row = want_col = -1;
    else
        scmove(edge, 0);
    char text[40] = "";
    if (counted) bytecopy(text, tgoto(counted, 0, k), sizeof text - 1);
    if (one && (!counted || k * cost(one) <= cost(text))) {
        // An index leaves the cursor where it is; a newline that goes out as CR LF also
        // returns it to the row's start.
        for (int i = 0; i < k; ++i)
            putpad_still(one);
        if (!relative_ok)
            cursor_unknown();
        else if (at_row >= 0 && newline_is_crlf && std::strchr(one, '\n'))
            at_col = 0;
    } else {
        putpad(text);
    }
    if (!region_may_stand) whole_screen_region();
    return true;
}

// n lines deleted or inserted at row (the cursor goes there first).
static void lines_at(int row, int n, const char* one, const char* counted) {
    scmove(row, 0);
    if (counted && (n > 1 || !one)) {
        // Copied: sending the move first builds strings in tgoto's own buffer too.
        char text[40];
        bytecopy(text, tgoto(counted, 0, n), sizeof text - 1);
        putpad(text);
        return;
    }
    for (int i = 0; i < n; ++i)
        putpad(one);
}

// Lines are deleted and regions scrolled across the terminal's whole width, so only a
// screen as wide as the terminal is scrolled.
static bool rows_can_move() {
    return (region_string || can_delete_lines) && term.col_org == 0 && term.ncols == screen_cols;
}

int scroll_ready() { return driver_open && rows_can_move(); }

int scscroll(int top, int bottom, int n) {
    int k = n < 0 ? -n : n;
    if (!rows_can_move() || k == 0 || k > bottom - top) return FALSE;
    if (region_scroll(top, bottom, n)) return TRUE;
    if (!can_delete_lines) return FALSE;
    // Deleting at one end of the rows and inserting at the other leaves the rows below
    // bottom where they were.
    whole_screen_region();
    if (n > 0) {
        lines_at(top, k, delete_line, delete_lines);
        lines_at(bottom + 1 - k, k, insert_line, insert_lines);
    } else {
        lines_at(bottom + 1 - k, k, delete_line, delete_lines);
        lines_at(top, k, insert_line, insert_lines);
    }
    return TRUE;
}

int motion_setup(const char* name, int lines, int cols, int crlf) {
    static char tcbuf[1024];
    if (tgetent(tcbuf, name) <= 0) return FALSE;
    screen_lines = lines;
    screen_cols = cols;
    newline_is_crlf = crlf;
    relative_ok = true;
    read_motion_strings();
    read_scroll_strings();
    cursor_unknown();
    want_row = want_col = -1;
    return TRUE;
}

const char* motion_plan(int frow, int fcol, int row, int col) {
    static char text[256];
    move_plan plan = plan_move(frow, fcol, row, col);
    size_t n = 0;
    for (int i = 0; i < plan.count; ++i)
        for (int k = 0; k < plan.piece[static_cast<size_t>(i)].times; ++k)
            for (const char* p = plan.piece[static_cast<size_t>(i)].text; *p && n + 1 < sizeof text;
                 ++p)
                text[n++] = *p;
    text[n] = 0;
    return text;
}

// ---- screen operations

int sceeol() {
    putpad_still(capstr[CAP_CE]);
    return 0;
}

int sceeop() {
    whole_screen_region();
    enter_session();
    scfcol(gfcolor);
    scbcol(gbcolor);
    putpad(capstr[CAP_CL]);
    if (capstr[CAP_CL]) at_row = at_col = 0;  // clearing homes the cursor
    return 0;
}

int scbeep() { return ttputc(7); }

int scfcol(int colour) {
    if (colour == cfcolor || !capstr[CAP_FG]) return 0;
    putpad_colour(static_cast<size_t>(CAP_FG + (colour & 7)));
    cfcolor = colour;
    return 0;
}

int scbcol(int colour) {
    // The test is of "c0" on purpose: a terminal either has the colour strings or not.
    if (colour == cbcolor || !capstr[CAP_FG]) return 0;
    putpad_colour(static_cast<size_t>(CAP_BG + (colour & 7)));
    cbcolor = colour;
    return 0;
}

// The nearest of the first eight colours to a colour of the 256 (or a direct one).
static int nearest_of_eight(int colour) {
    if (colour < 8) return colour;
    if (colour < 16) return colour == 8 ? 7 : colour - 8;
    int r, g, b;
    if (colour & TEXT_RGB) {
        r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    } else if (colour >= 232) {
        r = g = b = 8 + 10 * (colour - 232);
    } else {
        int c = colour - 16;
        r = c / 36 * 51, g = c / 6 % 6 * 51, b = c % 6 * 51;
    }
    int hi = std::max({r, g, b});
    if (hi < 64) return 0;
    int bits = (r * 2 > hi ? 1 : 0) | (g * 2 > hi ? 2 : 0) | (b * 2 > hi ? 4 : 0);
    return bits;
}

// A direct colour on a terminal of 256: the nearest of the colour cube.
static int nearest_of_256(int colour) {
    auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
    int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return 16 + 36 * level(r) + 6 * level(g) + level(b);
}

// A colour fitted to what the terminal has.
static int fitted(int colour) {
    if (colour < 0 || text_colours == TEXT_RGB) return colour;
    if ((colour & TEXT_RGB) && text_colours >= 256) return nearest_of_256(colour);
    if (colour < text_colours) return colour;
    return nearest_of_eight(colour);
}

// Sends the string of a text colour. It is copied first: a cursor move still to be sent
// goes out before it and formats its own string in the same static area.
static void send_text_colour(int colour) {
    char str[64];
    bytecopy(str, tiparm(text_colour_string, colour & (TEXT_RGB - 1)), sizeof str - 1);
    putpad_still(str);
}

int sctextcol(int colour) {
    if (!text_colour_string) return 0;
    colour = fitted(colour);
    if (colour == text_sent) return 0;
    text_sent = colour;
    if (colour >= 0) {
        send_text_colour(colour);
        return 0;
    }
    if (plain_pair) {
        putpad_still(plain_pair);
    } else {
        putpad_still(all_off);
    }
    // Going back to plain may have ended the window's colours too.
    int f = cfcolor, b = cbcolor;
    cfcolor = cbcolor = -1;
    scfcol(f);
    scbcol(b);
    return plain_pair ? 0 : 1;
}

int screv(int state) {
    void (*send)(const char*) = standout_moves ? putpad : putpad_still;
    if (state) {
        send(capstr[CAP_SO]);
        return 0;
    }
    send(capstr[CAP_SE]);
    // Ending standout may end the colours too, so they are sent again.
    int f = cfcolor, b = cbcolor, t = text_sent;
    cfcolor = cbcolor = -1;
    scfcol(f);
    scbcol(b);
    if (t >= 0) send_text_colour(t);
    return 0;
}

int scnothing(const char*) { return 0; }

int sckopen() {
    putpad(capstr[CAP_KS]);
    ttflush();
    return 0;
}

int sckclose() {
    putpad(capstr[CAP_KE]);
    ttflush();
    return 0;
}

// ---- opening and closing

// The alternate screen's strings, and those of paste marking: the description's, else those
// every xterm-compatible terminal understands.
static void read_session_strings(const char* tname) {
    screen_in = capability("ti");
    screen_out = capability("te");
    paste_in = capability("BE");
    paste_out = capability("BD");
    bool xterm_like = false;
    for (const char* family : {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty"})
        if (std::strncmp(tname, family, std::strlen(family)) == 0) xterm_like = true;
    mouse_capable = xterm_like || capability("Km") != nullptr;
    if ((!paste_in || !paste_out) && xterm_like) {
        paste_in = "\x1b[?2004h";
        paste_out = "\x1b[?2004l";
    }
}

// Start-up failures go to standard error, so that output sent elsewhere keeps only text.
[[noreturn]] static void open_failed(const char* text) {
    std::fputs(text, stderr);
    std::exit(1);
}

// A count from the environment; 0 when missing or not a positive number.
// Every source of the screen size (the environment, the terminal description, the window
// size the terminal reports) is held at MAXSCREEN: a bigger number builds screen images of
// gigabytes for a screen nobody has.
static int capped(long n) { return n > MAXSCREEN ? MAXSCREEN : static_cast<int>(n); }

static int env_count(const char* name) {
    const char* s = std::getenv(name);
    if (!s) return 0;
    long v = std::strtol(s, nullptr, 10);
    return v > 0 ? capped(v) : 0;
}

int piped_input = -1;

// Text piped in (cmd | vexil -) leaves the keyboard to the controlling terminal: its
// descriptor moves aside for the editor to read, and /dev/tty takes its place.
static void take_terminal_keyboard() {
    if (isatty(0)) return;
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0 || !isatty(tty))
        open_failed("vexil: standard input and /dev/tty are not terminals\n");
    piped_input = fcntl(0, F_DUPFD_CLOEXEC, 3);
    dup2(tty, 0);
    close(tty);
}

int scopen() {
    const char* tname = std::getenv("TERM");
    if (!tname) open_failed("Environment variable TERM not defined!\n");
    static char tcbuf[1024];
    int found = tgetent(tcbuf, tname);
    if (found < 0) open_failed("Cannot open termcap file\n");
    if (found == 0) {
        std::fprintf(stderr, "Unknown terminal type %s!\n", tname);
        open_failed("");
    }

    int lines = env_count("LINES");
    if (lines == 0) lines = capped(tgetnum(const_cast<char*>("li")));
    int cols = env_count("COLUMNS");
    if (cols == 0) cols = capped(tgetnum(const_cast<char*>("co")));
    if (lines <= 0)
        open_failed(
            "Unknown number of screen lines (no LINES in environment, no \"li\" in termcap\n");
    if (cols <= 0)
        open_failed(
            "Unknown number of screen columns (no COLUMNS in environment, no \"co\" in "
            "termcap\n");
    if (lines - 1 <= 2 || cols <= 2) {
        std::fprintf(stderr, "Screen size %dx%d too small\n", lines, cols);
        open_failed("");
    }
    term.nrows = term.max_rows = lines - 1;
    term.ncols = term.max_cols = cols;

    reset_string = capability("is");
    if (const char* pc = capability("pc")) PC = pc[0];
    UP = const_cast<char*>(capability("up"));
    for (size_t i = 0; i < capname.size(); ++i) {
        capstr[i] = capability(capname[i]);
        cap_owned[i] = false;
    }
    if (!capstr[CAP_CL] && (!capstr[CAP_CM] || !UP))
        open_failed("This terminal doesn't have enough power to run Vexil!\n");
    revexist = capstr[CAP_SO] && capstr[CAP_SE];
    eolexist = capstr[CAP_CE] != nullptr;
    cfcolor = cbcolor = -1;
    read_text_colours();

    read_motion_strings();
    read_scroll_strings();
    read_session_strings(tname);
    screen_lines = lines;
    screen_cols = cols;
    winsize ws{};
    edge_known = ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row == lines && ws.ws_col == cols;

    keyboard_reset();
    escape_delay = escape_delay_of(std::getenv("ESCDELAY"));
    for (const key_capability& k : keycap)
        addkey(capability(k.name), k.code);

    take_terminal_keyboard();
    if (ttopen() != 0) open_failed("Cannot open terminal\n");
    driver_open = true;
    catch_job_control();
    ospeed = static_cast<NCURSES_OSPEED>(cfgetospeed(&oldterm));

    // Over to the editor's screen before anything is written: the start-up messages, a lock
    // question and every cursor move then stay off the user's screen, which comes back as
    // it was, cursor and all, when the editor leaves.
    enter_session();
    putpad(reset_string);
    sckopen();
    return 0;
}

int scclose() {
    putpad(capstr[CAP_KE]);
    sckclose();
    ttflush();
    ttclose();
    driver_open = false;
    return 0;
}

void termcap_install() {
    term.open = scopen;
    term.close = scclose;
    term.key_open = sckopen;
    term.key_close = sckclose;
    term.get_char = ttgetc;
    term.put_char = ttputc;
    term.flush = ttflush;
    term.move = scmove;
    term.erase_eol = sceeol;
    term.erase_eop = sceeop;
    term.clear_desktop = sceeop;
    term.beep = scbeep;
    term.reverse = screv;
    term.set_resolution = scnothing;
    term.set_foreground = scfcol;
    term.set_background = scbcol;
    term.set_text_colour = sctextcol;
}

// ---- the palette

int spal(const char* cmd) {
    bool keymap = std::strncmp(cmd, "KEYMAP ", 7) == 0;
    bool clrmap = std::strncmp(cmd, "CLRMAP ", 7) == 0;
    if (!keymap && !clrmap) return 0;
    const char* word = cmd + 7;
    const char* space = std::strchr(word, ' ');
    if (!space) return 1;
    const char* rest = space + 1;
    char first[NSTRING];
    int len = static_cast<int>(space - word);
    bytecopy(first, word, len < NSTRING - 1 ? len : NSTRING - 1);
    if (keymap) {
        addkey(rest, stock(first));
        return 0;
    }
    char* end = nullptr;
    long n = std::strtol(first, &end, 10);
    if (end == first || *end || n < 0 || n > 15) return 1;
    char* copy = copystr(rest);
    if (!copy) return 1;
    size_t slot = static_cast<size_t>(CAP_FG + n);
    if (cap_owned[slot]) std::free(const_cast<char*>(capstr[slot]));
    capstr[slot] = copy;
    cap_owned[slot] = true;
    return 0;
}

// ---- job control
// Stopped (kill -TSTP, or a shell's job control), the editor gives the terminal back as it
// found it; continued, it takes raw mode again and the next key waited for redraws the
// screen. Only calls that are safe in a signal handler are made here.

void (*show_again)() = nullptr;

static void on_continue(int) {
    int saved = errno;
    if (driver_open) tcsetattr(0, TCSADRAIN, &curterm);
    cont_flag = 1;
    errno = saved;
}

static void on_stop(int) {
    int saved = errno;
    if (driver_open) {
        if (stop_reset[0]) (void)!write(1, stop_reset, std::strlen(stop_reset));
        if (const char* ke = capstr[CAP_KE]) (void)!write(1, ke, std::strlen(ke));
        if (mouse_on) (void)!write(1, mouse_out, sizeof mouse_out - 1);
        mouse_on = 0;  // asked again at the next key after the continue
        tcsetattr(0, TCSADRAIN, &oldterm);
    }
    // SIGSTOP, as the stop signal of an orphaned process group would be thrown away
    raise(SIGSTOP);
    errno = saved;
}

// TRUE when the shell that started the editor has job control: the editor's process group
// is not its session's leader's, and its parent, in the same session, is in another group,
// so that a stopped editor can be brought back.
static int job_control() {
    pid_t group = getpgrp();
    if (group == getsid(0)) return FALSE;  // the session's leader: no shell above it
    pid_t parent = getppid();
    return getpgid(parent) != group && getsid(parent) == getsid(0) ? TRUE : FALSE;
}

int suspend_editor() {
    if (!driver_open || !job_control()) return FALSE;
    hand_over_region();
    putpad(capstr[CAP_KE]);
    leave_session();  // the user's screen back, paste marking and mouse reports off
    ttflush();
    raise(SIGTSTP);  // stopped here, the modes found put back; continued, raw again
    screen_wanted = true;
    cursor_unknown();
    return TRUE;
}

void catch_job_control() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_stop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_continue;  // no SA_RESTART: a waiting read ends and redraws
    sigaction(SIGCONT, &sa, nullptr);
    std::signal(SIGUSR1, SIG_IGN);  // they would end the editor with the terminal raw
    std::signal(SIGUSR2, SIG_IGN);
}

// ---- size changes

int (*adopt_size)(int rows, int cols) = nullptr;
void (*show_new_size)() = nullptr;

void winch_changed(int) { winch_flag = 1; }

void winch_new_size() {
    winch_flag = 0;
    winsize ws{};
    if (ioctl(0, TIOCGWINSZ, &ws) < 0) return;
    // Below the size the terminal is accepted at, the windows would have no rows at all.
    if (ws.ws_row < 4 || ws.ws_col < 3) return;
    ws.ws_row = static_cast<unsigned short>(capped(ws.ws_row));
    ws.ws_col = static_cast<unsigned short>(capped(ws.ws_col));
    // The cursor motions that the display sends while it adopts the size are planned for it.
    int old_lines = screen_lines, old_cols = screen_cols;
    bool old_edge = edge_known;
    screen_lines = ws.ws_row;
    screen_cols = ws.ws_col;
    edge_known = true;
    if (!adopt_size(ws.ws_row, ws.ws_col)) {
        screen_lines = old_lines;
        screen_cols = old_cols;
        edge_known = old_edge;
    }
}

}  // namespace vexil
