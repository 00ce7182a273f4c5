// The editor's shared vocabulary: status values, key-code bits, the records of lines,
// buffers, windows and screens with their flags, the terminal descriptor, the binding and
// command-name records, and the global single-instance state that points into them.
// Operations on these records live in the subsystem modules; this header only declares.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexil {

// The version the mode line and --version show.
inline constexpr char vexil_version[] = "4.06";

// ---- status values, returned by every command, prompt and most helpers
constexpr int FALSE = 0;
constexpr int TRUE = 1;
constexpr int ABORT = 2;

// ---- fixed text field sizes (each holds size - 1 characters and a terminator)
constexpr int NBUFN = 128;    // buffer name
constexpr int NFILEN = 4096;  // file name, as long as the system takes one
constexpr int NKEY = 128;     // encryption key
constexpr int NPAT = 128;     // search pattern and replacement
constexpr int NSTRING = 128;  // tokens and prompt answers
constexpr int NMARKS = 16;    // marks per window and buffer

static_assert(NFILEN == PATH_MAX, "a file name field holds any path the system takes");

// ---- key-code bits: the character in the low 8 bits plus these flags
constexpr int CTRL = 0x0100;
constexpr int META = 0x0200;
constexpr int CTLX = 0x0400;
constexpr int SPEC = 0x0800;
constexpr int MOUS = 0x1000;
constexpr int SHFT = 0x2000;
constexpr int ALTD = 0x4000;
// A character typed as a UTF-8 sequence of more than one byte comes as one key: this bit
// with the code point in the low 21 bits. It is never bound; it inserts itself.
constexpr int CHAR_KEY = 0x10000000;
inline bool is_char_key(int key) { return (key & CHAR_KEY) != 0; }

// ---- command flags in thisflag / lastflag
constexpr int CMD_GOAL = 0x1;    // a line motion: the goal column is kept
constexpr int CMD_KILL = 0x2;    // a kill: the next kill appends
constexpr int CMD_HUNT = 0x4;    // a hunt
constexpr int CMD_YANK = 0x8;    // a yank: yank-pop may replace the yanked text
constexpr int CMD_MOUSE = 0x10;  // a mouse press or drag: a drag or release may follow

// ---- global flags in gflags ("$gflags")
constexpr int GFL_READFIRST = 0x1;  // start-up switches to (and reads) the first file named
constexpr int GFL_NOREDRAW = 0x2;   // full-screen redraws are suppressed
constexpr int GFL_EXIT = 0x4;       // an exit is requested (set with eexitflag)

// ---- buffer flags
constexpr int BUF_INVISIBLE = 0x01;
constexpr int BUF_CHANGED = 0x02;
constexpr int BUF_TRUNCATED = 0x04;
constexpr int BUF_NARROWED = 0x08;

// ---- the one line ending of a buffer's file, written back after every line
constexpr int EOL_LF = 0;    // a newline (also any file that mixes endings)
constexpr int EOL_CRLF = 1;  // a carriage return and a newline
constexpr int EOL_CR = 2;    // a carriage return alone, in a file without newlines
// The bytes of the line ending end.
inline const char* eol_text(int end) {
    return end == EOL_CRLF ? "\r\n" : end == EOL_CR ? "\r" : "\n";
}

// ---- mode bits; bit i belongs to modename[i] and to letter i of modecode
constexpr int MDWRAP = 0x001;
constexpr int MDCMOD = 0x002;
constexpr int MDSPELL = 0x004;
constexpr int MDEXACT = 0x008;
constexpr int MDVIEW = 0x010;
constexpr int MDOVER = 0x020;
constexpr int MDMAGIC = 0x040;
constexpr int MDCRYPT = 0x080;
constexpr int MDASAVE = 0x100;
constexpr int MDREPL = 0x200;
constexpr int MDABBR = 0x400;
constexpr int NUMMODES = 11;
extern const char* const modename[NUMMODES];
extern const char modecode[];  // "WCSEVOMYARB"

// ---- window update flags, set by whoever changes a window and cleared by redisplay
constexpr int WIN_FORCE = 0x01;  // reframe so that the point is on force_row
constexpr int WIN_MOVE = 0x02;   // the point moved
constexpr int WIN_EDIT = 0x04;   // the point's line changed
constexpr int WIN_HARD = 0x08;   // redraw the whole window
constexpr int WIN_MODE = 0x10;   // redraw the mode line
constexpr int WIN_COLOR = 0x20;  // the window's colours changed

// ---- records

// A text line: a node of the circular list that passes through the buffer's header line,
// its text in the same record. Records are packed bytes of two kinds, told apart by the first
// byte (the tag):
// - a full line (made one at a time: typed, grown, joined, a header) holds after its tag
//   the two links and the 32-bit size and used count;
// - a compact line (carved end to end from the line arena when many lines are made at once:
//   a file read, a block put back) holds after its tag the distance back to the record
//   carved before it, its size and its used count, each a variable-length number, and no
//   links: while the tag says so, its next line is the record right after it and its
//   previous line the record right before; a link that is not its neighbour is kept in the
//   side table (text/record.hh), so that nothing is ever moved to relink a compact line.
// Everyone reads a line through lforw, lback, llength, lsize and ltext; only the text layer
// writes one, through the lset_ writers, so that the layout lives in one place. Fields are
// unaligned: they are read and written through these alone.
struct line {
    unsigned char tag_;
};
static_assert(sizeof(line) == 1 && alignof(line) == 1);

// The tag. A full line's tag is LT_FULL alone; a compact line's holds its header's length in
// the high four bits and the flags below.
constexpr unsigned LT_FULL = 0x01;
constexpr unsigned LT_NEXT = 0x02;  // compact: the next line is the record right after
constexpr unsigned LT_PREV = 0x04;  // compact: the previous line is the record right before
constexpr unsigned LT_LONE = 0x08;  // compact: linked to itself, with no side entry
// A full line's layout: the tag, then these fields, then the text.
constexpr int LF_FWD = 1;
constexpr int LF_BACK = 9;
constexpr int LF_SIZE = 17;
constexpr int LF_USED = 21;
constexpr int LF_HEAD = 25;

namespace lrec {
inline const unsigned char* bytes(const line* lp) { return &lp->tag_; }
inline line* at(const unsigned char* p) {
    return reinterpret_cast<line*>(const_cast<unsigned char*>(p));
}
inline line* load(const unsigned char* p) {
    line* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int32_t load32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace lrec

// A compact header of four bytes holds each number in a byte of its own, below 256: the
// distance back, the size and the used count, which is what short lines after short lines
// have. A wider header holds them as variable-length numbers.
constexpr unsigned LT_SHORT_HEAD = 4;

// What the inline readers below leave to text/record.cc: the links of a compact line that
// are not its neighbours, and the numbers of a compact header wider than a byte each.
[[gnu::cold]] line* lside_next(const line* lp);
[[gnu::cold]] line* lside_prev(const line* lp);
[[gnu::cold]] line* lwide_next(const line* lp);
[[gnu::cold]] line* lwide_prev(const line* lp);
[[gnu::cold]] int lwide_length(const line* lp);
[[gnu::cold]] int lwide_size(const line* lp);

inline line* lforw(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    unsigned t = p[0];
    if (t & LT_NEXT) {
        if ((t >> 4) == LT_SHORT_HEAD) return lrec::at(p + LT_SHORT_HEAD + p[2]);
        return lwide_next(lp);
    }
    if (t & LT_FULL) return lrec::load(p + LF_FWD);
    return lside_next(lp);
}
inline line* lback(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    unsigned t = p[0];
    if (t & LT_PREV) return (t >> 4) == LT_SHORT_HEAD ? lrec::at(p - p[1]) : lwide_prev(lp);
    if (t & LT_FULL) return lrec::load(p + LF_BACK);
    return lside_prev(lp);
}
inline int llength(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    unsigned t = p[0];
    if ((t >> 4) == LT_SHORT_HEAD) return p[3];
    if (t & LT_FULL) return lrec::load32(p + LF_USED);
    return lwide_length(lp);
}
inline int lsize(const line* lp) {
    const unsigned char* p = lrec::bytes(lp);
    unsigned t = p[0];
    if ((t >> 4) == LT_SHORT_HEAD) return p[2];
    if (t & LT_FULL) return lrec::load32(p + LF_SIZE);
    return lwide_size(lp);
}
inline int lhead(const line* lp) {
    unsigned t = lp->tag_;
    return t & LT_FULL ? LF_HEAD : static_cast<int>(t >> 4);
}
inline char* ltext(line* lp) { return reinterpret_cast<char*>(lp) + lhead(lp); }
inline const char* ltext(const line* lp) { return reinterpret_cast<const char*>(lp) + lhead(lp); }
inline int lgetc(const line* lp, int n) { return static_cast<unsigned char>(ltext(lp)[n]); }

// Writers, for the text layer alone. Relinking a compact line may add a side entry: the
// text layer reserves room for it first (text/record.hh), so that these never fail.
void lset_forw_compact(line* lp, line* n);
void lset_back_compact(line* lp, line* p);
void lset_used_compact(line* lp, int n);
inline void lset_forw(line* lp, line* n) {
    if (lp->tag_ & LT_FULL)
        std::memcpy(reinterpret_cast<unsigned char*>(lp) + LF_FWD, &n, sizeof n);
    else
        lset_forw_compact(lp, n);
}
inline void lset_back(line* lp, line* p) {
    if (lp->tag_ & LT_FULL)
        std::memcpy(reinterpret_cast<unsigned char*>(lp) + LF_BACK, &p, sizeof p);
    else
        lset_back_compact(lp, p);
}
inline void lset_used(line* lp, int n) {
    if (lp->tag_ & LT_FULL) {
        int32_t v = n;
        std::memcpy(reinterpret_cast<unsigned char*>(lp) + LF_USED, &v, sizeof v);
    } else {
        lset_used_compact(lp, n);
    }
}

struct undo_rec;    // the undo log's record, private to the undo module
struct undo_block;  // a block of memory holding undo records, private to the undo module

// What a buffer's file looked like when it was last read or written, so that a change made
// on disk by someone else is noticed before it is overwritten.
struct file_stamp {
    bool known;  // the fields below describe the file
    uint64_t dev, ino;
    int64_t size;
    int64_t mtime_ns;
};

// A declared parameter name of a stored procedure.
struct param_name {
    param_name* next;
    char* name;
};

struct buffer {
    buffer* next;    // list headed by bheadp, sorted by name at creation
    line* dot_line;  // point and marks, saved while no window shows the buffer
    int dot_offset;
    line* mark_line[NMARKS];
    int mark_offset[NMARKS];
    int first_col;
    line* header;
    line* narrow_top;  // lines cut off above and below while narrowed
    line* narrow_bottom;
    int active;    // 1 when the text is in memory, 0 while its file is not yet read
    int nwindows;  // windows, on all screens, showing the buffer
    int nexec;     // executions as a macro in progress
    int flags;     // BUF_*
    int modes;     // mode bits
    char file_name[NFILEN];
    char buf_name[NBUFN];
    char crypt_key[NKEY];  // held enciphered
    int line_end;          // EOL_*: the line ending of the file read, written back alike
    int nargs;             // declared parameters of a stored procedure, -1 when none
    param_name* arg_names;
    undo_rec* undo_head;  // newest record of the undo log
    int undo_count;
    undo_block* undo_blocks;  // where the undo log's records lie, the newest block first
    undo_rec* redo_head;      // the redo list: what undo took back, the next to redo first
    int redo_count;
    undo_block* redo_blocks;
    int redo_lost;          // a step that could have been redone was lost for lack of memory
    long long text_state;   // names the text: new for each change, an old one when undo or
                            // redo brings that text back
    long long saved_state;  // text_state when the text was last read or saved
    int last_access;
    file_stamp disk;    // the file as last read or written
    long line_count;    // lines of the visible text; -1 while unknown (counted when asked)
    int lang;           // LANG_*, or n > 0: coloured as language n - 1
    unsigned lang_key;  // the file name and language table the choice was made for; 0 picked
};
constexpr int LANG_UNCHOSEN = 0;  // the buffer's language is looked for when it is drawn
constexpr int LANG_NONE = -1;     // no language matched
constexpr int LANG_OFF = -2;      // colouring switched off for the buffer

struct window {
    window* next;  // next window of the same screen
    struct buffer* buffer;
    line* top_line;
    line* dot_line;
    int dot_offset;
    line* mark_line[NMARKS];
    int mark_offset[NMARKS];
    int top_row;    // screen row of the first text row
    int nrows;      // text rows, not counting the mode line
    int force_row;  // row wanted for the point at the next forced reframe
    int flags;      // WIN_*
    int fcolor;
    int bcolor;
    int first_col;  // first text column shown
    int numbered;   // each line's number is shown in a gutter at the left
    int gutter;     // columns the gutter took when the window was last drawn
    int wrapped;    // a long line is shown on as many rows as it needs
    int top_skip;   // rows of the top line above the window, while skip_line is the top line
    const line* skip_line;
};

struct screen {
    screen* next;
    window* first_window;
    window* cur_window;
    char* name;  // private copy
    int row_org, col_org, nrows, ncols;
};

// ---- the terminal descriptor: sizes and sixteen operation slots
struct terminal {
    int max_rows = 120;  // last row the virtual screen was built for
    int nrows = 0;       // rows above the message line; also the message line's row
    int max_cols = 132;  // width every virtual-screen row is allocated for
    int ncols = 0;       // current screen width
    int row_org = 0;
    int col_org = 0;
    int margin = 8;        // columns kept left of the cursor when a long line shifts
    int scroll_size = 64;  // columns a long line shifts by
    int pause = 10;        // redisplay passes the cursor rests on a matching fence

    int (*open)() = nullptr;
    int (*close)() = nullptr;
    int (*key_open)() = nullptr;
    int (*key_close)() = nullptr;
    int (*get_char)() = nullptr;
    int (*put_char)(int c) = nullptr;
    int (*flush)() = nullptr;
    int (*move)(int row, int col) = nullptr;
    int (*erase_eol)() = nullptr;
    int (*erase_eop)() = nullptr;
    int (*clear_desktop)() = nullptr;
    int (*beep)() = nullptr;
    int (*reverse)(int state) = nullptr;
    int (*set_resolution)(const char* name) = nullptr;
    int (*set_foreground)(int colour) = nullptr;
    int (*set_background)(int colour) = nullptr;
    // The colour of syntax-coloured text: a palette index, TEXT_RGB with a red-green-blue
    // value, or -1 for the window's own colours again; none where the terminal has no colours.
    int (*set_text_colour)(int colour) = nullptr;
};
constexpr int TEXT_RGB = 0x1000000;  // a direct colour: TEXT_RGB | 0xRRGGBB
extern terminal term;

// ---- commands, bindings and the command-name table
using cmdfn = int (*)(int f, int n);

constexpr int BIND_NONE = 0;  // end of the table, or an unset hook
constexpr int BIND_CMD = 1;   // a command function
constexpr int BIND_BUF = 2;   // a procedure buffer

struct keybinding {
    int code;
    int type;
    cmdfn fn;            // for BIND_CMD
    struct buffer* buf;  // for BIND_BUF
};

struct name_bind {
    const char* name;
    cmdfn fn;
};

// The command-name table as a sorted array of entries.
struct name_table_view {
    const name_bind* entries;
    int count;
};

// ---- global editor state: the text store
extern buffer* bheadp;        // the buffer list
extern buffer* curbp;         // the current buffer, the buffer of curwp
extern window* curwp;         // the current window
extern window* wheadp;        // the first window of the current screen
extern screen* first_screen;  // the screen list; its head is the current screen
extern int gmode;             // global modes given to new buffers
extern int access_time;       // counter stamped into last_access
extern int undoflag;          // undo log switched on
extern int undoing;           // the steps of a change recorded as a whole record nothing
extern int dispundo;          // the buffer list and mode line show undo counts

// ---- global editor state: the command loop
extern int eexitflag;    // an exit has been requested
extern int eexitval;     // status recorded with the exit request
extern int gflags;       // GFL_* bits
extern int exec_error;   // a command line failed: the loop pauses once
extern int lastflag;     // command flags of the previous command
extern int thisflag;     // command flags of the running command
extern int prefix;       // META / CTLX bits waiting for the next key
extern int prenum;       // n given to the prefix command
extern int predef;       // f given to the prefix command
extern int reptc;        // the universal-argument key
extern int abortc;       // the abort key
extern int quotec;       // the quote key
extern int sterm;        // search terminator
extern int isterm;       // incremental-search terminator
extern int restflag;     // restricted mode
extern int lastkey;      // last character read from the keyboard
extern int cpending;     // a pushed-back character is waiting
extern int charpending;  // the pushed-back character
extern int keyback;      // a whole key given back to the next get_key, -1 for none
extern int xpos, ypos;   // column and row of the last mouse event
extern int gasave;       // auto-save interval in self-inserted characters
extern int gacount;      // characters left before the next auto-save
extern int discmd;       // echo commands on the message line
extern int disinp;       // echo input on the message line
extern int clexec;       // a command line is executing: prompts take its arguments
extern int kbdmode;      // keyboard macro: 0 stopped, 1 playing, 2 recording

// ---- hooks, binding entries whose code is not used
extern keybinding cmdhook, readhook, writehook, bufhook, exbhook, wraphook, exithook;

// ---- system buffers made at start-up
extern buffer* blistp;  // "[Buffers]"
extern buffer* slistp;  // "[Screens]"
extern buffer* ulistp;  // "[Undos]"

// Calls fn for every window of every screen.
template <class F>
void each_window(F fn) {
    for (screen* sp = first_screen; sp; sp = sp->next)
        for (window* wp = sp->first_window; wp; wp = wp->next)
            fn(wp);
}

// Puts the state of this header back to its start-up value (records are not freed); the
// settings among these globals are put back by the settings table (reset_globals).
void reset_state();

}  // namespace vexil
