// The virtual screen and its minimal update of the terminal, and the mode lines. Commands
// never write to the terminal: they set window flags and report through the message line.
#pragma once

#include <cstdint>

#include "display/message.hh"
#include "editor.hh"

namespace vexil {

// ---- the two screen images
constexpr int ROW_UNKNOWN = 0x01;   // physical row: the terminal's contents are not known
constexpr int ROW_CHANGED = 0x02;   // virtual row: differs, or may differ, from the terminal
constexpr int ROW_EXTENDED = 0x04;  // virtual row: the current line shown shifted left

// One screen cell. In byte mode it holds the byte shown. In UTF-8 mode it holds a code
// point in its low 21 bits and up to two combining marks in the next two 21-bit fields, or
// CELL_RIGHT for the right half of the wide character in the cell before it. CELL_STANDOUT
// shows the cell in reverse video (the escaped form of a bad byte).
using vcell = uint64_t;
constexpr vcell CELL_CHAR = 0x1FFFFF;        // the field of one code point
constexpr vcell CELL_RIGHT = 0x1FFFFF;       // right half of a wide character
constexpr vcell CELL_STANDOUT = 1ULL << 63;  // shown in reverse video
constexpr int CELL_MARK_SHIFT = 21;          // the first mark; the second one 21 bits above
inline bool right_half(vcell c) { return (c & CELL_CHAR) == CELL_RIGHT; }

// One terminal row; its cells (one per column) follow the record (vtext), and after them
// the text class of each cell (vclass), which picks the cell's colour.
struct alignas(8) video_row {
    int flags;
    int width;                   // cells the row was built with
    int cur_fcolor, cur_bcolor;  // colours the row was last written in
    int req_fcolor, req_bcolor;  // colours it should be shown in
    int hl_left;                 // first reverse-video column; 999 for none
    int hl_right;                // column after the last reverse-video column
};
inline vcell* vtext(video_row* vp) { return reinterpret_cast<vcell*>(vp + 1); }
inline unsigned char* vclass(video_row* vp) {
    return reinterpret_cast<unsigned char*>(vtext(vp) + vp->width);
}

// ---- text classes: what syntax colouring gives each piece of text, each shown in a colour
// the user can set ("syntax-colour")
constexpr int CLASS_PLAIN = 0;
constexpr int NCLASSES = 16;
constexpr int CLASS_GUTTER = NCLASSES;     // the line numbers of the gutter, not a text class
constexpr int CLASS_MATCH = NCLASSES + 1;  // a match of the last search, not a text class
// The classes' names, indexed by class; "plain" is text no rule gave a class to.
extern const char* const class_names[NCLASSES];
// The colour of each class: a palette index 0..255, TEXT_RGB | 0xRRGGBB, or -1 for the
// window's own colours. A colour the terminal lacks is shown as the nearest one it has.
extern int class_colour[NCLASSES];
// The class of the name (exact), or -1.
int lookup_class(const char* name);
// Puts every class's colour back to its start-up value.
void reset_class_colours();

// ---- syntax colouring: the rules live a floor above, which fills these at start-up
// A piece of a line and its class: bytes start .. end - 1.
struct class_span {
    int start, end, cls;
};
constexpr int MAX_SPANS = 512;  // spans kept for one line; text past the last is plain
// The language bp is coloured in, or none (0): chosen when first asked, again when its file
// name changes; none while colouring is off for it or for all.
extern int (*buffer_language)(buffer* bp);
// Colours lp in language lang from state (0 outside every region that spans lines): fills
// up to MAX_SPANS spans in order when spans is given, and returns the state after the line.
extern int (*colour_line)(int lang, const line* lp, int state, class_span* spans, int* nspans);
// The state at the start of lp, found by colouring from a bounded number of lines back.
extern int (*state_before)(int lang, const buffer* bp, const line* lp);

extern video_row** vscreen;  // what the screen should show, rows 0 .. max_rows
extern video_row** pscreen;  // what the terminal is believed to show

// ---- drawing state
extern int vtrow, vtcol;    // where vtputc stores next; vtcol may be negative
extern int taboff;          // line columns hidden left of the row being drawn
extern int currow, curcol;  // the point's screen row and column (relative to first_col)
extern int lbound;          // line column shown at column 0 of an extended line; 0 none
extern int sgarbf;          // the whole screen must be cleared and redrawn

// ---- settings (the environment variables set them)
extern int sscroll;       // smooth scrolling (FALSE)
extern int hscroll;       // whole-window horizontal scrolling (TRUE), else extended lines
extern int hjump;         // columns per horizontal scroll step, at least 1 (1)
extern int hilite;        // the mark that starts the highlighted region (10); 0..14 shown
extern int modeflag;      // windows have mode lines (TRUE)
extern int popflag;       // lists use the full-screen pop-up (TRUE)
extern int popwait;       // the pop-up waits for a key after each page (TRUE)
extern int timeflag;      // the bottom window's mode line shows the time (FALSE)
extern int posflag;       // the current window's mode line shows line and column (FALSE)
extern int numflag;       // new windows show line numbers in a gutter (FALSE)
extern int wrapflag;      // new windows wrap long lines (FALSE)
extern char lasttime[6];  // the time last shown on a mode line

// ---- the display's life
// Opens the terminal (open, key_open, reverse off), starts the drawing state afresh and
// builds the screen images; on lack of memory requests the exit with status 1.
int vtinit();
// Erases the message line, parks the cursor, closes the terminal, frees the images.
void vttidy();
// Rebuilds both images for lines x cols (every physical row unknown); FALSE, with the
// old images kept, when memory runs out.
int winch_vtresize(int lines, int cols);
// Copies the current screen's origin and size into term; a change sets sgarbf.
void update_size();
// The terminal driver's calls up at a size change and after a stop (adopt_size,
// show_new_size, show_again), filled at start-up.
// Rebuilds the images for lines x cols, keeps one window and clears the terminal; FALSE,
// with the old size kept, when memory runs out.
int adopt_new_size(int lines, int cols);
// Adopts the size change noticed while a key was awaited and redraws at once, writing again
// the message that was shown.
void show_size_now();
// Sets the keypad mode again and redraws every row and the message, after a stop.
void show_everything_again();

// ---- drawing into the virtual screen
void vtmove(int row, int col);  // the next character goes to (row, col)
void vtputc(int c);             // one byte, tabs, control and high bytes expanded
// Draws the len bytes at s character by character, as vtputc draws each; past the right
// edge only the '$' is stored, and the rest of the text is not walked.
void vtputs(const char* s, int len);
void vteeol();       // blanks the rest of the row
extern int vtclass;  // the text class vtputc and vtputs give the cells they store

// The display column at which offset off of lp is drawn, counted from the line's start.
int display_col(const line* lp, int off);
// The offset in lp of the character drawn over display column col, counted from the line's
// start (a wide character or a tab covers several); the line's end past its last column.
int offset_at_col(const line* lp, int col);

// ---- redisplay
// Brings the terminal up to date with the windows. Unforced, it draws nothing while input
// is waiting and stops writing rows as soon as some arrives.
int update(int force);
int upscreen(int f, int n);  // "update-screen": a forced update; TRUE
// Columns of wp's line-number gutter: the digits of its buffer's last line and a space,
// or 0 when wp shows no numbers.
int gutter_width(window* wp);
void reframe(window* wp);  // scrolls wp so that its point line is in view
void updone(window* wp);   // redraws wp's point line into the virtual screen
void updall(window* wp);   // redraws every row of wp
void updpos();             // the point's row and column; scrolls horizontally if needed
void upddex();             // draws extended rows normally again once the point leaves
void update_hilite();      // computes the highlighted region of the current window
void updgar();             // clears the terminal and marks every row for rewriting
void updupd(int force);    // writes the changed rows (unforced: until input arrives)
void updext();             // shifts the point line left so that the point shows
void update_line(int row, video_row* v, video_row* p);  // minimal rewrite of one row
// Shows bp over the screen page by page, "--- more ---" between pages; TRUE.
int pop(buffer* bp);
// Reads the key after a page of the pop-up: the key reader of the input floor (tgetc),
// which edinit puts here, so that pushed-back and replayed keys answer it too.
extern int (*pop_key)();

// ---- soft wrap: a wrapped window shows a long line on as many rows as it needs, broken
// after a blank where there is one and never inside a character, each row but the line's
// last ending in a mark in the last column; such a window never scrolls sideways.
// One row of a line: bytes start .. end - 1, from line column col to endcol.
struct wrap_row {
    int start, end;
    int col, endcol;
};
// The columns of text in a row of wp: its width less the gutter and the mark's column.
int wrap_width(window* wp);
// The first row of lp.
wrap_row first_wrap_row(const line* lp, int width);
// The row after r of lp, which must not be its last (r.end < lp->used).
wrap_row next_wrap_row(const line* lp, const wrap_row& r, int width);
// The row of lp that holds offset off (a row's end is the next row's start, the line's end
// is in its last row), and its index from 0 into *index.
wrap_row wrap_row_of(const line* lp, int off, int width, int* index);
// Row index of lp, or its last row when it has fewer.
wrap_row wrap_row_at(const line* lp, int index, int width);
int wrap_rows(const line* lp, int width);  // the rows lp takes, at least 1
// The offset in row r of lp whose character covers column goal of the row (0 its first);
// the row's last character when goal is past it, the line's end in its last row.
int wrap_goal_offset(const line* lp, const wrap_row& r, int goal);
// Moves the row (*lp, *index) of wp's buffer n rows down (up for n negative), stopping at
// the first row and at the end (the header line); the rows moved.
int move_rows(window* wp, line** lp, int* index, int n);
// The rows of wp's top line above the window.
int top_skip(const window* wp);
// Makes row index of lp wp's top row, redrawn.
void set_top_row(window* wp, line* lp, int index);
// The window row (from 0) that row index of lp has in wrapped wp, counting at most limit
// rows; limit when it is not among them or lies above the top.
int row_in_window(window* wp, const line* lp, int index, int limit);
// The row (from 0) of wrapped wp that shows its point, wp first scrolled as the next update
// would scroll it when the point has left the window.
int point_window_row(window* wp);
// What text row r of wp shows: the line (the header below the last line) and, in a
// wrapped window, its row there; the offset under screen column col of that row.
int offset_at_row(window* wp, int r, int col, line** lp);

// ---- every match highlighted: from a search to the next command that is not one, each
// match of the pattern on the screen stands out; the search floor fills the finder.
extern int hlmatch;  // the setting: searches highlight their matches (TRUE)
// Fills up to max spans with the matches of the last search's pattern in lp, in order;
// the count.
extern int (*line_matches)(const line* lp, class_span* spans, int max);
// Turns the highlight on (when hlmatch allows) or off, the windows redrawn at a change.
void show_matches(bool on);

// ---- mode lines
void modeline(window* wp);  // draws wp's mode line into the virtual screen
void upmode();              // marks every window's mode line for redraw
void upwind();              // marks every window for a full redraw with its mode line
char* getdtime(char* buf);  // "hh:mm" of the current time into buf (6 bytes); buf

}  // namespace vexil
