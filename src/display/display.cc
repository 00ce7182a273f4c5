// Redisplay: the virtual screen that commands' flags are drawn into, the physical screen
// the terminal is believed to show, and the comparison that sends only what differs; the
// mode lines, the full-screen pop-up, and the message line written straight to the
// terminal. Window geometry is window.cc's; the terminal's operations are the driver's.
#include "display/display.hh"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "display/message.hh"
#include "display/screen.hh"
#include "display/window.hh"
#include "host/unix.hh"
#include "text/column.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

int (*pop_key)() = nullptr;
video_row** vscreen = nullptr;
video_row** pscreen = nullptr;
static int image_rows = 0;  // rows in each image (max_rows + 1)

int vtrow, vtcol, taboff, vtclass;
// The first column of text in the row being drawn: a line-number gutter takes the columns
// left of it, which the text's drawing never writes.
static int vtleft = 0;
int (*buffer_language)(buffer* bp) = nullptr;
int (*colour_line)(int lang, const line* lp, int state, class_span* spans, int* nspans) = nullptr;
int (*state_before)(int lang, const buffer* bp, const line* lp) = nullptr;

const char* const class_names[NCLASSES] = {
    "plain",   "comment", "string",   "keyword", "type",     "number", "preproc", "function",
    "special", "error",   "constant", "heading", "emphasis", "link",   "added",   "removed"};
// Colours that read on dark and on light backgrounds alike in eight colours: no yellow,
// white or black text, and plain for the classes that need no colour of their own.
constexpr int start_colour[NCLASSES] = {-1, 6, 2, 5, 4, 1, 5, -1, 1, 1, 1, 5, 2, 4, 2, 1};
int class_colour[NCLASSES];

int lookup_class(const char* name) {
    for (int i = 0; i < NCLASSES; ++i)
        if (std::strcmp(class_names[i], name) == 0) return i;
    return -1;
}

void reset_class_colours() { std::copy(start_colour, start_colour + NCLASSES, class_colour); }

// The state each row's line was drawn from and the state after it, for the redraw of one
// line to tell whether the rows below it need colouring again.
static int* row_state_in = nullptr;
static int* row_state_out = nullptr;
// What each row of a wrapped window was drawn from: the window, the line (the header below
// the last line) and the line's row, for the redraw of one line to find its rows.
struct row_source {
    const window* wp;
    const line* lp;
    int index;
};
static row_source* row_shows = nullptr;
int currow, curcol, lbound;
int sgarbf = TRUE;

int sscroll, hscroll, hjump, hilite, modeflag, popflag, popwait, timeflag, posflag, numflag;
int wrapflag, hlmatch;
int (*line_matches)(const line* lp, class_span* spans, int max) = nullptr;
static bool matches_shown = false;
char lasttime[6];

constexpr int NO_HIGHLIGHT = 999;

// ---- the images

static void free_image(video_row**& image) {
    if (!image) return;
    for (int i = 0; i < image_rows; ++i)
        std::free(image[i]);
    std::free(image);
    image = nullptr;
}

// Blanks n cells of vp from column from, plain.
static void blank_cells(video_row* vp, int from, int n) {
    std::fill(vtext(vp) + from, vtext(vp) + from + n, vcell{' '});
    std::fill(vclass(vp) + from, vclass(vp) + from + n, CLASS_PLAIN);
}

// An image of rows rows of cols characters, or none when memory runs out.
static video_row** make_image(int rows, int cols, int flags) {
    auto** image = static_cast<video_row**>(room(sizeof(video_row*) * static_cast<size_t>(rows)));
    if (!image) return nullptr;
    for (int i = 0; i < rows; ++i) {
        auto* vp = static_cast<video_row*>(
            room(sizeof(video_row) + (sizeof(vcell) + 1) * static_cast<size_t>(cols)));
        if (!vp) {
            for (int j = 0; j < i; ++j)
                std::free(image[j]);
            std::free(image);
            return nullptr;
        }
        *vp = video_row{flags, cols, 7, 0, 7, 0, NO_HIGHLIGHT, 0};
        blank_cells(vp, 0, cols);
        image[i] = vp;
    }
    return image;
}

// Builds both images for term's max_rows and max_cols; FALSE when memory runs out.
static int build_images() {
    int rows = term.max_rows + 1;
    video_row** v = make_image(rows, term.max_cols, 0);
    video_row** p = v ? make_image(rows, term.max_cols, ROW_UNKNOWN) : nullptr;
    auto* states =
        p ? static_cast<int*>(room(sizeof(int) * 2 * static_cast<size_t>(rows))) : nullptr;
    auto* shows =
        states ? static_cast<row_source*>(room(sizeof(row_source) * static_cast<size_t>(rows)))
               : nullptr;
    if (!shows) {
        std::free(states);
        for (video_row** image : {v, p}) {
            if (!image) continue;
            for (int i = 0; i < rows; ++i)
                std::free(image[i]);
            std::free(image);
        }
        return FALSE;
    }
    free_image(vscreen);
    free_image(pscreen);
    std::free(row_state_in);
    std::free(row_shows);
    std::fill(states, states + 2 * rows, 0);
    std::fill(shows, shows + rows, row_source{nullptr, nullptr, 0});
    row_state_in = states;
    row_state_out = states + rows;
    row_shows = shows;
    vscreen = v;
    pscreen = p;
    image_rows = rows;
    return TRUE;
}

// The drawing state starts over: nothing drawn, no message, the cursor's place unknown.
static void reset_drawing() {
    lasttime[0] = 0;
    message_reset();
    vtrow = vtcol = taboff = 0;
    currow = curcol = lbound = 0;
    sgarbf = TRUE;
}

// The display's side of a size change: the images rebuilt, one window, a cleared screen.
int adopt_new_size(int lines, int cols) {
    if (!winch_vtresize(lines, cols)) return FALSE;
    resize_screens();
    if (curwp) onlywind(FALSE, 1);
    movecursor(0, 0);
    term.erase_eop();
    mpresf = FALSE;
    return TRUE;
}

// A size change while a key is awaited shows at once; a prompt being answered (or any
// message) is written again after the full redraw.
void show_size_now() {
    char shown[NSTRING];
    bool message = mpresf;
    bytecopy(shown, lastmesg, NSTRING - 1);
    winch_new_size();
    update(TRUE);
    if (message) mlforce(shown);
}

// After the editor was stopped and continued the terminal shows what the shell left: the
// keypad mode is set again and every row redrawn, the message too.
void show_everything_again() {
    char shown[NSTRING];
    bool message = mpresf;
    bytecopy(shown, lastmesg, NSTRING - 1);
    term.key_open();
    sgarbf = TRUE;
    update(TRUE);
    if (message) mlforce(shown);
}

int vtinit() {
    term.open();
    term.key_open();
    term.reverse(FALSE);
    reset_drawing();
    if (!build_images()) {
        meexit(1);
        return FALSE;
    }
    return TRUE;
}

void vttidy() {
    mlerase();
    movecursor(term.nrows, 0);
    term.flush();
    term.close();
    term.key_close();
    free_image(vscreen);
    free_image(pscreen);
    std::free(row_state_in);
    row_state_in = row_state_out = nullptr;
    std::free(row_shows);
    row_shows = nullptr;
    image_rows = 0;
}

int winch_vtresize(int lines, int cols) {
    int old_rows = term.max_rows, old_cols = term.max_cols;
    term.max_rows = lines - 1;
    term.max_cols = cols;
    if (!build_images()) {
        term.max_rows = old_rows;
        term.max_cols = old_cols;
        return FALSE;
    }
    term.nrows = lines - 1;
    term.ncols = cols;
    ttrow = ttcol = 1000;
    return TRUE;
}

void update_size() {
    screen* sp = first_screen;
    if (!sp) return;
    if (term.row_org == sp->row_org && term.col_org == sp->col_org && term.nrows == sp->nrows &&
        term.ncols == sp->ncols)
        return;
    term.row_org = sp->row_org;
    term.col_org = sp->col_org;
    term.nrows = sp->nrows;
    term.ncols = sp->ncols;
    sgarbf = TRUE;
}

// ---- drawing into the virtual screen

void vtmove(int row, int col) {
    vtrow = row;
    vtcol = col;
}

static void set_cell(int col, vcell c) {
    vtext(vscreen[vtrow])[col] = c;
    vclass(vscreen[vtrow])[col] = static_cast<unsigned char>(vtclass);
}

// The '$' of a row drawn past its right edge, in its last column. A wide character that
// loses its right half to it becomes a blank, so that no half is ever sent alone.
static void mark_long_row() {
    video_row* vp = vscreen[vtrow];
    vcell* cells = vtext(vp);
    int last = term.ncols - 1;
    if (last > vtleft && right_half(cells[last])) cells[last - 1] = ' ';
    cells[last] = '$';
    vclass(vp)[last] = CLASS_PLAIN;
}

// One cell of width one at vtcol: '$' in the last column once past the right edge.
static void put_cell(vcell c) {
    if (vtcol >= term.ncols)
        mark_long_row();
    else if (vtcol >= vtleft)
        set_cell(vtcol, c);
    ++vtcol;
}

// The escaped form of a bad byte or an unprintable character, in standout.
static void put_escaped(int32_t cp, int byte) {
    char form[12];
    int n = escape_form(cp, byte, form);
    for (int i = 0; i < n; ++i)
        put_cell(static_cast<unsigned char>(form[i]) | CELL_STANDOUT);
}

void vtputc(int c) {
    c &= 0xFF;
    if (c == '\t' && tabsize > 0) {
        do {
            vtputc(' ');
        } while ((vtcol - vtleft + taboff) % tabsize != 0);
        return;
    }
    if (vtcol >= term.ncols) {
        put_cell('$');
        return;
    }
    if (utf8_mode && c >= 0x80) {  // a byte that is not part of a character
        put_escaped(BAD_BYTE, c);
        return;
    }
    if (escaped_high(c)) {
        vtputc('^');
        vtputc('!');
        c -= 0x80;
        if (c == '\t') {
            vtputc('^');
            vtputc('I');
            return;
        }
        vtputc(c);
        return;
    }
    if (c < 0x20 || c == 0x7F) {
        vtputc('^');
        vtputc(c ^ 0x40);
        return;
    }
    put_cell(static_cast<vcell>(c));
}

// A cluster of UTF-8 mode that is more than one plain byte. A wide character that does not
// fit before the right edge makes the '$' there, as a long line does; one whose left half
// is hidden by a horizontal shift shows its right half as a blank.
static void put_glyph(const char* s, const glyph& g) {
    if (g.cp < 0x80 && g.cp != BAD_BYTE && g.len == 1) {
        vtputc(g.cp);
        return;
    }
    if (escaped_char(g.cp) || g.cp < 0x20 || g.cp == 0x7F) {
        if (escaped_char(g.cp))
            put_escaped(g.cp, static_cast<unsigned char>(s[0]));
        else
            vtputc(g.cp);  // a control character with a mark that stays apart
        return;
    }
    vcell c = 0;
    int fields = 0;
    if (zero_width(g.cp)) c = ' ', fields = 1;  // a mark alone stands on a blank
    for (int i = 0; i < g.len && fields < 3;) {
        int32_t cp;
        int n = utf8_decode(s + i, g.len - i, &cp);
        c |= static_cast<vcell>(cp) << (CELL_MARK_SHIFT * fields++);
        i += n;
    }
    if (g.width < 2) {
        put_cell(c);
        return;
    }
    if (vtcol >= term.ncols)
        mark_long_row();
    else if (vtcol == term.ncols - 1)
        set_cell(vtcol, '$');
    else if (vtcol == vtleft - 1)
        set_cell(vtleft, ' ');
    else if (vtcol >= vtleft)
        set_cell(vtcol, c), set_cell(vtcol + 1, CELL_RIGHT);
    vtcol += 2;
}

void vtputs(const char* s, int len) {
    vcell* cells = vtext(vscreen[vtrow]);
    unsigned char* classes = vclass(vscreen[vtrow]);
    const auto cls = static_cast<unsigned char>(vtclass);
    const int ncols = term.ncols;
    const int left = vtleft;
    for (int i = 0; i < len;) {
        // Printable ASCII inside the row, the most of any text, goes straight into the
        // cells; in UTF-8 mode not a byte that a mark after it joins.
        while (i < len && vtcol >= left && vtcol < ncols) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c >= 0x7F || high_byte_follows(s, len, i)) break;
            classes[vtcol] = cls;
            cells[vtcol++] = c;
            ++i;
        }
        if (i == len) break;
        bool past = vtcol >= term.ncols;
        int c = static_cast<unsigned char>(s[i]);
        if (!utf8_mode || lone_ascii(s, len, i)) {
            vtputc(c);
            ++i;
        } else {
            glyph g = glyph_at(s, len, i);
            put_glyph(s + i, g);
            i += g.len;
        }
        if (past) break;
    }
}

void vteeol() {
    if (vtcol < term.ncols) {
        int from = vtcol < vtleft ? vtleft : vtcol;
        blank_cells(vscreen[vtrow], from, term.ncols - from);
    }
    vtcol = term.ncols;
}

// The display column of offset off in lp.
int display_col(const line* lp, int off) {
    int col = 0;
    if (utf8_mode) {
        const char* s = ltext(lp);
        for (int i = 0; i < off;) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c < 0x7F && !high_byte_follows(s, llength(lp), i)) {
                ++col;  // printable ASCII with no mark after it
                ++i;
                continue;
            }
            col = char_col(s, llength(lp), i, col, tabsize, &i);
        }
        return col;
    }
    for (int i = 0; i < off; ++i)
        col = next_display_col(col, lgetc(lp, i));
    return col;
}

int offset_at_col(const line* lp, int col) {
    int at = 0;
    for (int i = 0; i < llength(lp);) {
        int next = i + 1, after;
        if (utf8_mode)
            after = char_col(ltext(lp), llength(lp), i, at, tabsize, &next);
        else
            after = next_display_col(at, lgetc(lp, i));
        if (after > col) return i;
        at = after;
        i = next;
    }
    return llength(lp);
}

// The language wp's buffer is coloured in; 0 for plain text, as on a terminal without
// colours.
static int window_language(const window* wp) {
    return text_colours && buffer_language ? buffer_language(wp->buffer) : 0;
}

// Draws bytes from .. to - 1 of lp coloured as language lang from state; the state after
// the line.
static int draw_coloured(const line* lp, int lang, int state, int from, int to) {
    static class_span spans[MAX_SPANS];
    int n = 0;
    int after = colour_line(lang, lp, state, spans, &n);
    const char* s = ltext(lp);
    int at = from;
    // Past the right edge only the '$' is stored; it takes one more piece to put it.
    for (int k = 0; k < n && vtcol <= term.ncols; ++k) {
        int start = std::max(spans[k].start, at), end = std::min(spans[k].end, to);
        if (start >= to) break;
        if (end <= start) continue;
        if (start > at) {
            vtclass = CLASS_PLAIN;
            vtputs(s + at, start - at);
            if (vtcol > term.ncols) break;
        }
        vtclass = spans[k].cls;
        vtputs(s + start, end - start);
        at = end;
    }
    vtclass = CLASS_PLAIN;
    if (at < to && vtcol <= term.ncols) vtputs(s + at, to - at);
    return after;
}

int gutter_width(window* wp) {
    if (!wp->numbered) return 0;
    int digits = 1;
    for (long n = buffer_lines(wp->buffer); n >= 10; n /= 10)
        ++digits;
    int g = digits + 1;
    return g < term.ncols / 2 ? g : 0;  // a narrow screen keeps its text
}

// Fills the gutter of row, its first g columns: number right-aligned before a space, or
// blanks for number 0.
static void draw_gutter(int row, int g, long number) {
    video_row* vp = vscreen[row];
    vcell* cells = vtext(vp);
    std::fill(cells, cells + g, vcell{' '});
    std::fill(vclass(vp), vclass(vp) + g, static_cast<unsigned char>(CLASS_GUTTER));
    for (int c = g - 2; number > 0 && c >= 0; --c, number /= 10)
        cells[c] = static_cast<vcell>('0' + number % 10);
}

// Draws lp into row with shift line columns hidden at the left, blanked to the end, in
// language lang (0 plain) from state, after a gutter of g columns showing number; the
// state after the line.
static int draw_line(int row, const line* lp, int shift, int lang = 0, int state = 0, int g = 0,
                     long number = 0) {
    if (g) draw_gutter(row, g, number);
    vtleft = g;
    vtmove(row, g - shift);
    taboff = shift;
    int after = 0;
    if (lang)
        after = draw_coloured(lp, lang, state, 0, llength(lp));
    else
        vtputs(ltext(lp), llength(lp));
    vteeol();
    taboff = 0;
    vtleft = 0;
    return after;
}

// ---- soft wrap

// The display column after the character at offset i of lp, which starts at column col;
// the offset after it into *next.
static int step_col(const line* lp, int i, int col, int* next) {
    if (!utf8_mode) {
        *next = i + 1;
        return next_display_col(col, lgetc(lp, i));
    }
    const char* s = ltext(lp);
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F && !high_byte_follows(s, llength(lp), i)) {
        *next = i + 1;
        return col + 1;
    }
    return char_col(s, llength(lp), i, col, tabsize, next);
}

int wrap_width(window* wp) {
    int w = term.ncols - gutter_width(wp) - 1;
    return w > 0 ? w : 1;
}

// The row of lp that starts at byte start and column col: as much as fits in width
// columns, ended after the last blank that lets the rest of a word move down whole, and
// holding at least one character.
static wrap_row row_from(const line* lp, int start, int col, int width) {
    int i = start, at = col, blank = -1, blank_col = 0;
    while (i < llength(lp)) {
        int next;
        int after = step_col(lp, i, at, &next);
        if (after - col > width && i > start) {
            if (blank > start && lgetc(lp, i) != ' ' && lgetc(lp, i) != '\t')
                return {start, blank, col, blank_col};
            return {start, i, col, at};
        }
        bool is_blank = lgetc(lp, i) == ' ' || lgetc(lp, i) == '\t';
        i = next;
        at = after;
        if (is_blank) blank = i, blank_col = at;
    }
    return {start, llength(lp), col, at};
}

wrap_row first_wrap_row(const line* lp, int width) { return row_from(lp, 0, 0, width); }

wrap_row next_wrap_row(const line* lp, const wrap_row& r, int width) {
    return row_from(lp, r.end, r.endcol, width);
}

wrap_row wrap_row_of(const line* lp, int off, int width, int* index) {
    wrap_row r = first_wrap_row(lp, width);
    int k = 0;
    while (off >= r.end && r.end < llength(lp)) {
        r = next_wrap_row(lp, r, width);
        ++k;
    }
    if (index) *index = k;
    return r;
}

wrap_row wrap_row_at(const line* lp, int index, int width) {
    wrap_row r = first_wrap_row(lp, width);
    for (; index > 0 && r.end < llength(lp); --index)
        r = next_wrap_row(lp, r, width);
    return r;
}

int wrap_rows(const line* lp, int width) {
    int k;
    wrap_row_of(lp, llength(lp), width, &k);
    return k + 1;
}

int wrap_goal_offset(const line* lp, const wrap_row& r, int goal) {
    int i = r.start, at = r.col, last = r.start;
    while (i < r.end) {
        int next;
        int after = step_col(lp, i, at, &next);
        if (after - r.col > goal) return i;
        last = i;
        i = next;
        at = after;
    }
    return r.end < llength(lp) ? last : r.end;
}

int move_rows(window* wp, line** lp, int* index, int n) {
    const line* end = wp->buffer->header;
    const int width = wrap_width(wp);
    int moved = 0;
    int rows = wrap_rows(*lp, width);
    while (n > 0 && *lp != end) {
        if (*index + 1 < rows) {
            int k = std::min(n, rows - 1 - *index);
            *index += k, n -= k, moved += k;
            continue;
        }
        *lp = lforw((*lp));
        *index = 0;
        rows = wrap_rows(*lp, width);
        --n, ++moved;
    }
    while (n < 0) {
        if (*index > 0) {
            int k = std::min(-n, *index);
            *index -= k, n += k, moved += k;
            continue;
        }
        if (lback((*lp)) == end) break;
        *lp = lback((*lp));
        *index = wrap_rows(*lp, width) - 1;
        ++n, ++moved;
    }
    return moved;
}

int top_skip(const window* wp) { return wp->skip_line == wp->top_line ? wp->top_skip : 0; }

void set_top_row(window* wp, line* lp, int index) {
    wp->top_line = lp;
    wp->skip_line = lp;
    wp->top_skip = index;
    wp->flags |= WIN_HARD;
}

int offset_at_row(window* wp, int r, int col, line** lp) {
    *lp = wp->top_line;
    int k = top_skip(wp);
    move_rows(wp, lp, &k, r);
    if (*lp == wp->buffer->header) return 0;
    int goal = std::max(col - wp->gutter, 0);
    return wrap_goal_offset(*lp, wrap_row_at(*lp, k, wrap_width(wp)), goal);
}

// Draws row r of lp into screen row row as draw_line does, the gutter showing number, and
// the wrap mark at the right edge when the line goes on.
static int draw_wrap_row(int row, const line* lp, const wrap_row& r, int lang, int state, int g,
                         long number) {
    draw_gutter(row, g, number);
    vtleft = g;
    vtmove(row, g);
    taboff = r.col;
    int after = 0;
    if (lang)
        after = draw_coloured(lp, lang, state, r.start, r.end);
    else
        vtputs(ltext(lp) + r.start, r.end - r.start);
    vteeol();
    taboff = 0;
    vtleft = 0;
    if (r.end < llength(lp)) {
        video_row* vp = vscreen[row];
        vtext(vp)[term.ncols - 1] = '\\';
        vclass(vp)[term.ncols - 1] = CLASS_GUTTER;
    }
    return after;
}

// The number of lp, the line on row of wp whose top line is numbered top (0 when wp
// shows no numbers).
static long row_number(long top, int row, const window* wp) {
    return top ? top + (row - wp->top_row) : 0;
}

// The number of wp's top line, or 0 when wp shows no numbers.
static long top_number(window* wp) { return wp->gutter ? linenumber(wp->buffer, wp->top_line) : 0; }

static void blank_row(int row) {
    vtmove(row, 0);
    vteeol();
}

// Text rows of wp: one more without mode lines, whose row then holds text.
static int window_rows(const window* wp) { return wp->nrows + (modeflag ? 0 : 1); }

static void set_colours(video_row* vp, int fg, int bg) {
    vp->req_fcolor = fg;
    vp->req_bcolor = bg;
}

// ---- wrapped windows: their rows are the rows of the lines, from the top line's row
// top_skip

// The row of wp's point within its line, from 0.
static int point_row_index(window* wp) {
    int k;
    wrap_row_of(wp->dot_line, wp->dot_offset, wrap_width(wp), &k);
    return k;
}

// Whether the rows of wrapped wp were last drawn from its present top and gutter.
static bool drawn_from_top(window* wp) {
    const row_source& top = row_shows[wp->top_row];
    return top.wp == wp && top.lp == wp->top_line && top.index == top_skip(wp) &&
           wp->gutter == gutter_width(wp);
}

// Whether the rows of wrapped wp were drawn from its present top with nothing changed since
// but its point line: row_shows then tells which rows show the point line.
static bool rows_known(window* wp) {
    return !(wp->flags & ~(WIN_EDIT | WIN_MOVE | WIN_MODE)) && drawn_from_top(wp);
}

int row_in_window(window* wp, const line* target, int index, int limit) {
    if (target == wp->dot_line && rows_known(wp)) {
        const int top = wp->top_row, end = top + window_rows(wp);
        for (int r = top; r < end; ++r) {
            if (row_shows[r].lp != target) continue;
            int row = r - top + index - row_shows[r].index;
            return row >= 0 && row < limit ? row : limit;
        }
    }
    const int width = wrap_width(wp);
    int row = -top_skip(wp);
    for (const line* lp = wp->top_line; row < limit; lp = lforw(lp)) {
        if (lp == target) return row + index >= 0 && row + index < limit ? row + index : limit;
        if (lp == wp->buffer->header) break;
        row += wrap_rows(lp, width);
    }
    return limit;
}

// With smooth scrolling, the row of wp (rows high) that its point line, out of view, takes:
// the last when the line is below the top line, the first when above; -1 when the line is
// in neither direction. The search goes both ways at once, one line a step, up to the
// header.
static int smooth_row(window* wp, int rows) {
    const line* hp = wp->buffer->header;
    line* down = wp->top_line;
    line* up = wp->top_line;
    // A search back at the top line never met the header: the line ring is corrupt. It
    // is reported once and that search given up, as going on would never end.
    bool down_live = down != hp, up_live = up != hp, reported = false;
    auto corrupt = [&]() {
        if (reported) return;
        reported = true;
        mlforce("BUG IN SMOOTH SCROLL--GET QUOX!\n");
        term.get_char();
    };
    while (down_live || up_live) {
        if (down_live) {
            down = lforw(down);
            if (down == wp->dot_line) return rows - 1;
            if (down == hp) down_live = false;
            if (down == wp->top_line) corrupt(), down_live = false;
        }
        if (up_live) {
            up = lback(up);
            if (up == hp)
                up_live = false;
            else if (up == wp->dot_line)
                return 0;
            if (up == wp->top_line) corrupt(), up_live = false;
        }
    }
    return -1;
}

// The row (from 0) of a window rows high that a forced row of n puts the point on: row n
// from the top, row -n from the bottom, the middle for 0.
static int forced_row(int n, int rows) {
    if (n > 0) return n - 1 < rows - 1 ? n - 1 : rows - 1;
    if (n == 0) return rows / 2;
    return rows + n > 0 ? rows + n : 0;
}

static void reframe_wrapped(window* wp) {
    int rows = window_rows(wp);
    int k = point_row_index(wp);
    if (!(wp->flags & WIN_FORCE) && row_in_window(wp, wp->dot_line, k, rows) < rows) return;
    int i = -1;
    // Smooth scrolling moves the rows just enough: the point's row becomes the last when it
    // went below the window, the first when above.
    if (sscroll && !(wp->flags & WIN_FORCE))
        i = wp->dot_line != wp->top_line ? smooth_row(wp, rows) : k < top_skip(wp) ? 0 : rows - 1;
    if (i < 0) i = forced_row(wp->flags & WIN_FORCE ? wp->force_row : 0, rows);
    line* lp = wp->dot_line;
    move_rows(wp, &lp, &k, -i);
    set_top_row(wp, lp, k);
    wp->flags &= ~WIN_FORCE;
}

// Draws screen row row of wrapped wp afresh from row r (index k) of lp, which starts in
// colouring state state of language lang and is numbered number (0 for none); blank for the
// header. The state after lp.
static int redraw_wrap_row(window* wp, int row, line* lp, const wrap_row& r, int k, int lang,
                           int state, long number) {
    video_row* vp = vscreen[row];
    vp->hl_left = NO_HIGHLIGHT;
    vp->hl_right = 0;
    vp->flags = (vp->flags & ~ROW_EXTENDED) | ROW_CHANGED;
    row_state_in[row] = state;
    row_shows[row] = {wp, lp, k};
    int after = state;
    if (lp != wp->buffer->header)
        after = draw_wrap_row(row, lp, r, lang, state, wp->gutter, r.start ? 0 : number);
    else
        blank_row(row);
    row_state_out[row] = after;
    set_colours(vp, wp->fcolor, wp->bcolor);
    return after;
}

// Draws the rows of wrapped wp from screen row row to its last: row r (index k) of lp first,
// then the lines after it; lp starts in colouring state state and is numbered number (0 when
// wp shows no numbers).
static void draw_wrapped_rows(window* wp, int row, line* lp, wrap_row r, int k, int state,
                              long number) {
    const buffer* bp = wp->buffer;
    const int end = wp->top_row + window_rows(wp);
    const int lang = window_language(wp);
    const int width = wrap_width(wp);
    for (; row < end; ++row) {
        int after = redraw_wrap_row(wp, row, lp, r, k, lang, state, number);
        if (lp != bp->header) {
            if (r.end < llength(lp)) {
                r = next_wrap_row(lp, r, width);
                ++k;
            } else {
                state = after;
                lp = lforw(lp);
                if (number) ++number;
                r = first_wrap_row(lp, width);
                k = 0;
            }
        }
    }
}

// Draws every row of wrapped wp.
static void updall_wrapped(window* wp) {
    buffer* bp = wp->buffer;
    line* lp = wp->top_line;
    const int lang = window_language(wp);
    int state = lang && lp != bp->header ? state_before(lang, bp, lp) : 0;
    wp->gutter = gutter_width(wp);
    const int k = top_skip(wp);
    draw_wrapped_rows(wp, wp->top_row, lp, wrap_row_at(lp, k, wrap_width(wp)), k, state,
                      top_number(wp));
}

// Draws again the rows of wrapped wp's point line, the only line changed, and the rows
// below it only when the line now takes more or fewer of them or ends in another colouring
// state. Everything is drawn when the rows were last drawn from another top or gutter.
static void updone_wrapped(window* wp) {
    const buffer* bp = wp->buffer;
    line* lp = wp->dot_line;
    const int top = wp->top_row, end = top + window_rows(wp);
    int first = top;
    while (first < end && !(row_shows[first].wp == wp && row_shows[first].lp == lp))
        ++first;
    const int width = wrap_width(wp);
    if (lp == bp->header || first == end || !drawn_from_top(wp) ||
        row_shows[first].index >= wrap_rows(lp, width)) {
        updall_wrapped(wp);
        return;
    }
    int old_end = first;
    while (old_end < end && row_shows[old_end].wp == wp && row_shows[old_end].lp == lp)
        ++old_end;
    const int old_after = row_state_out[old_end - 1];
    const int lang = window_language(wp);
    const int state = row_state_in[first];
    const long number = wp->gutter ? linenumber(wp->buffer, lp) : 0;
    int k = row_shows[first].index;
    wrap_row r = wrap_row_at(lp, k, width);
    int row = first, after = state;
    for (; row < end; ++row) {
        after = redraw_wrap_row(wp, row, lp, r, k, lang, state, number);
        if (r.end >= llength(lp)) break;
        r = next_wrap_row(lp, r, width);
        ++k;
    }
    if (row >= end - 1 || (row + 1 == old_end && (!lang || after == old_after))) return;
    line* next = lforw(lp);
    draw_wrapped_rows(wp, row + 1, next, first_wrap_row(next, width), 0, lang ? after : 0,
                      number ? number + 1 : 0);
}

int point_window_row(window* wp) {
    reframe(wp);
    int rows = window_rows(wp);
    return std::min(row_in_window(wp, wp->dot_line, point_row_index(wp), rows), rows - 1);
}

// The point's row and column in wrapped wp, the current window.
static void updpos_wrapped(window* wp) {
    if (gutter_width(wp) != wp->gutter) wp->flags |= WIN_HARD;
    if (wp->first_col) {
        wp->first_col = 0;
        wp->flags |= WIN_HARD | WIN_MODE;
    }
    lbound = 0;
    int k;
    wrap_row r = wrap_row_of(wp->dot_line, wp->dot_offset, wrap_width(wp), &k);
    int rows = window_rows(wp);
    currow = wp->top_row + std::min(row_in_window(wp, wp->dot_line, k, rows), rows - 1);
    curcol = gutter_width(wp) + display_col(wp->dot_line, wp->dot_offset) - r.col;
}

// ---- the phases of the update

void reframe(window* wp) {
    if (wp->wrapped) {
        reframe_wrapped(wp);
        return;
    }
    buffer* bp = wp->buffer;
    int rows = window_rows(wp);
    if (!(wp->flags & WIN_FORCE)) {
        line* lp = wp->top_line;
        for (int i = 0; i < rows; ++i) {
            if (lp == wp->dot_line) return;
            if (lp == bp->header) break;
            lp = lforw(lp);
        }
    }
    int i = sscroll && !(wp->flags & WIN_FORCE) ? smooth_row(wp, rows) : -1;
    if (i < 0) i = forced_row(wp->force_row, rows);
    line* lp = wp->dot_line;
    while (i > 0 && lp != lforw(bp->header)) {
        lp = lback(lp);
        --i;
    }
    wp->top_line = lp;
    wp->flags |= WIN_HARD;
    wp->flags &= ~WIN_FORCE;
}

void updone(window* wp) {
    if (wp->wrapped) {
        updone_wrapped(wp);
        return;
    }
    buffer* bp = wp->buffer;
    int row = wp->top_row;
    int last = wp->top_row + window_rows(wp) - 1;
    line* lp = wp->top_line;
    while (lp != wp->dot_line && lp != bp->header && row < last) {
        lp = lforw(lp);
        ++row;
    }
    if (lp != wp->dot_line) return;
    if (gutter_width(wp) != wp->gutter) {
        updall(wp);  // the last line's number gained or lost a digit
        return;
    }
    video_row* vp = vscreen[row];
    vp->flags |= ROW_CHANGED;
    int lang = window_language(wp);
    int after = draw_line(row, lp, wp->first_col, lang, row_state_in[row], wp->gutter,
                          row_number(top_number(wp), row, wp));
    set_colours(vp, wp->fcolor, wp->bcolor);
    // A region opened or closed on the line colours the rows below it too.
    if (lang && lp != bp->header && after != row_state_out[row]) updall(wp);
}

void updall(window* wp) {
    if (wp->wrapped) {
        updall_wrapped(wp);
        return;
    }
    buffer* bp = wp->buffer;
    line* lp = wp->top_line;
    int end = wp->top_row + window_rows(wp);
    int lang = window_language(wp);
    int state = lang && lp != bp->header ? state_before(lang, bp, lp) : 0;
    wp->gutter = gutter_width(wp);
    long top = top_number(wp);
    for (int row = wp->top_row; row < end; ++row) {
        video_row* vp = vscreen[row];
        vp->hl_left = NO_HIGHLIGHT;
        vp->hl_right = 0;
        vp->flags |= ROW_CHANGED;
        row_state_in[row] = state;
        row_shows[row].wp = nullptr;  // not drawn wrapped
        if (lp != bp->header) {
            state = draw_line(row, lp, wp->first_col, lang, state, wp->gutter,
                              row_number(top, row, wp));
            lp = lforw(lp);
        } else {
            blank_row(row);
        }
        row_state_out[row] = state;
        set_colours(vp, wp->fcolor, wp->bcolor);
    }
}

void updpos() {
    window* wp = curwp;
    if (wp->wrapped) {
        updpos_wrapped(wp);
        return;
    }
    currow = wp->top_row;
    for (line* lp = wp->top_line; lp != wp->dot_line && lp != wp->buffer->header; lp = lforw(lp))
        ++currow;
    const int g = gutter_width(wp);
    if (g != wp->gutter) wp->flags |= WIN_HARD;
    curcol = display_col(wp->dot_line, wp->dot_offset) - wp->first_col;
    if (curcol < 0) {
        int steps = (-curcol + hjump - 1) / hjump;
        int shift = steps * hjump;
        if (shift > wp->first_col) shift = wp->first_col;
        curcol += shift;
        wp->first_col -= shift;
        wp->flags |= WIN_HARD | WIN_MODE;
    }
    curcol += g;  // from here a screen column
    if (hscroll) {
        if (curcol >= term.ncols - 1) {
            int steps = (curcol - (term.ncols - 1)) / hjump + 1;
            curcol -= steps * hjump;
            wp->first_col += steps * hjump;
            wp->flags |= WIN_HARD | WIN_MODE;
        }
    } else if (curcol < term.ncols - 1) {
        lbound = 0;
    } else {
        vscreen[currow]->flags |= ROW_CHANGED | ROW_EXTENDED;
        updext();
    }
}

void updext() {
    window* wp = curwp;
    const int g = wp->gutter;
    lbound = curcol - g + 1 - term.margin - ((curcol - term.ncols) % term.scroll_size);
    draw_line(currow, wp->dot_line, lbound + wp->first_col, window_language(wp),
              row_state_in[currow], g, row_number(top_number(wp), currow, wp));
    vcell* cells = vtext(vscreen[currow]) + g;
    if (right_half(cells[1])) cells[1] = ' ';  // the wide character under the '$' goes
    cells[0] = '$';
}

void upddex() {
    for (window* wp = wheadp; wp; wp = wp->next) {
        if (wp->wrapped) continue;  // never extended
        line* lp = wp->top_line;
        int end = wp->top_row + window_rows(wp);
        int lang = -1;  // looked up only for a row that is drawn again
        long top = -1;
        for (int row = wp->top_row; row < end; ++row) {
            video_row* vp = vscreen[row];
            bool current = wp == curwp && lp == wp->dot_line && curcol >= term.ncols - 1;
            if ((vp->flags & ROW_EXTENDED) && !current) {
                if (lang < 0) lang = window_language(wp), top = top_number(wp);
                if (lp != wp->buffer->header)
                    draw_line(row, lp, wp->first_col, lang, row_state_in[row], wp->gutter,
                              row_number(top, row, wp));
                else
                    blank_row(row);
                vp->flags = (vp->flags & ~ROW_EXTENDED) | ROW_CHANGED;
            }
            if (lp != wp->buffer->header) lp = lforw(lp);
        }
    }
}

void update_hilite() {
    window* wp = curwp;
    int h = hilite;
    if (h < 0 || h > 14 || !wp->mark_line[h] || !wp->mark_line[h + 1]) return;
    buffer* bp = wp->buffer;
    line* want[2] = {wp->mark_line[h], wp->mark_line[h + 1]};
    int row[2] = {0, 0};
    bool found[2] = {false, false};
    line* down = wp->top_line;
    line* up = wp->top_line;
    int drow = 0, urow = 0;
    bool down_live = true;
    bool up_live = wp->top_line != bp->header;
    while ((!found[0] || !found[1]) && (down_live || up_live)) {
        if (down_live) {
            for (int k = 0; k < 2; ++k)
                if (!found[k] && down == want[k]) found[k] = true, row[k] = drow;
            if (down == bp->header)
                down_live = false;
            else
                down = lforw(down), ++drow;
        }
        if (up_live) {
            up = lback(up);
            --urow;
            if (up == bp->header) {
                up_live = false;
            } else {
                for (int k = 0; k < 2; ++k)
                    if (!found[k] && up == want[k]) found[k] = true, row[k] = urow;
            }
        }
    }
    if (!found[0] || !found[1]) return;
    int rows = window_rows(wp);
    if ((row[0] < 0 && row[1] < 0) || (row[0] >= rows && row[1] >= rows)) return;
    int col[2] = {display_col(want[0], wp->mark_offset[h]),
                  display_col(want[1], wp->mark_offset[h + 1])};
    int s = (row[0] < row[1] || (row[0] == row[1] && col[0] <= col[1])) ? 0 : 1;
    int srow = row[s], scol = col[s], erow = row[1 - s], ecol = col[1 - s];

    line* lp = wp->top_line;
    const int g = wp->gutter;
    const int width = wrap_width(wp);
    // In a wrapped window each screen row shows part of line li, from column from.
    int li = 0;
    wrap_row part = wrap_row_at(lp, top_skip(wp), width);
    for (int r = 0; r < rows; ++r) {
        video_row* vp = vscreen[wp->top_row + r];
        int left = NO_HIGHLIGHT, right = 0;
        int at = wp->wrapped ? li : r;
        if (at >= srow && at <= erow) {
            left = at == srow ? scol : 0;
            right = at == erow ? ecol : display_col(lp, llength(lp));
            if (wp->wrapped) {
                left = std::max(left, part.col) - part.col;
                right = std::min(right, part.endcol) - part.col;
                if (right < left) left = NO_HIGHLIGHT - g, right = -g;
            }
            left -= wp->first_col;
            right -= wp->first_col;
            if (vp->flags & ROW_EXTENDED) {
                left -= lbound;
                right -= lbound;
            }
            // The gutter is never highlighted.
            left = left < 0 ? g : left + g;
            right = right < 0 ? g : right + g;
        }
        if (left != vp->hl_left || right != vp->hl_right) vp->flags |= ROW_CHANGED;
        vp->hl_left = left > term.ncols ? term.ncols - 1 : left;
        vp->hl_right = right > term.ncols ? term.ncols - 1 : right;
        if (left == NO_HIGHLIGHT) vp->hl_left = NO_HIGHLIGHT;
        if (wp->wrapped && part.end < llength(lp)) {
            part = next_wrap_row(lp, part, width);
        } else if (lp != bp->header) {
            lp = lforw(lp);
            ++li;
            if (wp->wrapped) part = first_wrap_row(lp, width);
        }
    }
    wp->flags |= WIN_HARD;
}

// ---- every match highlighted

void show_matches(bool on) {
    on = on && hlmatch && line_matches;
    if (on == matches_shown) return;
    matches_shown = on;
    for (window* wp = wheadp; wp; wp = wp->next)
        wp->flags |= WIN_HARD;
}

// Marks the cells of line columns from .. to - 1 in row (whose column 0 shows line column
// base, text from screen column g up to the last) as a match.
static void mark_match(int row, int from, int to, int base, int g) {
    video_row* vp = vscreen[row];
    int left = std::max(from - base + g, g), right = std::min(to - base + g, term.ncols - 1);
    for (int c = left; c < right; ++c) {
        vtext(vp)[c] |= CELL_STANDOUT;
        vclass(vp)[c] = CLASS_MATCH;
    }
    if (left < right) vp->flags |= ROW_CHANGED;
}

// Marks every match on wp's rows but the one at the point, which the region shows.
static void mark_matches(window* wp) {
    static class_span spans[MAX_SPANS];
    const buffer* bp = wp->buffer;
    const int rows = window_rows(wp), width = wrap_width(wp);
    line* lp = wp->top_line;
    wrap_row part = wrap_row_at(lp, top_skip(wp), width);
    const line* found = nullptr;  // the line spans holds the matches of
    int n = 0;
    for (int r = 0; r < rows && lp != bp->header; ++r) {
        int row = wp->top_row + r;
        if (lp != found) {
            n = line_matches(lp, spans, MAX_SPANS);
            found = lp;
        }
        int base = wp->wrapped ? part.col : wp->first_col;
        if (vscreen[row]->flags & ROW_EXTENDED) base += lbound;
        for (int k = 0; k < n; ++k) {
            bool current =
                wp == curwp && lp == wp->mark_line[10] && spans[k].start == wp->mark_offset[10];
            if (current) continue;
            int from = display_col(lp, spans[k].start), to = display_col(lp, spans[k].end);
            if (wp->wrapped) from = std::max(from, part.col), to = std::min(to, part.endcol);
            mark_match(row, from, to, base, wp->gutter);
        }
        if (wp->wrapped && part.end < llength(lp)) {
            part = next_wrap_row(lp, part, width);
        } else {
            lp = lforw(lp);
            part = first_wrap_row(lp, width);
        }
    }
}

void updgar() {
    for (int row = 0; row < term.nrows; ++row) {
        video_row* vp = vscreen[row];
        vp->flags |= ROW_CHANGED;
        vp->cur_fcolor = gfcolor;
        vp->cur_bcolor = gbcolor;
        video_row* pp = pscreen[row];
        blank_cells(pp, 0, term.max_cols);
        pp->hl_left = NO_HIGHLIGHT;
        pp->hl_right = 0;
        pp->flags &= ~ROW_UNKNOWN;
    }
    movecursor(0, 0);
    term.erase_eop();
    mpresf = FALSE;
    sgarbf = FALSE;
    mlerase();
}

// ---- scrolling a window's rows

// About what a scroll costs at most: deleting and inserting lines, or setting a region.
constexpr int SCROLL_BYTES = 24;

// Whether column c of rows v and p show the same: the character and its class (the class
// of a blank shows only in reverse video, which the highlight compares on its own).
static bool same_cell(video_row* v, video_row* p, int c) {
    vcell a = vtext(v)[c];
    return a == vtext(p)[c] && (a == ' ' || vclass(v)[c] == vclass(p)[c]);
}

// Roughly the bytes update_line sends to turn physical row p (blank when null) into
// virtual row v: a move, the span between the first and last difference, an erased tail.
static int row_cost(video_row* v, video_row* p, int ncols) {
    const vcell* vt = vtext(v);
    auto same = [&](int c) { return p ? same_cell(v, p, c) : vt[c] == ' '; };
    int start = 0;
    while (start < ncols && same(start))
        ++start;
    if (start == ncols) return 0;
    int end = ncols;
    while (end > start && same(end - 1))
        --end;
    int stop = end;
    bool tail_blank = true;
    for (int c = end; c < ncols; ++c)
        if (vt[c] != ' ') tail_blank = false;
    if (tail_blank && eolexist) {
        while (stop > start && vt[stop - 1] == ' ')
            --stop;
        if (end - stop <= 3) stop = end;
    }
    return 4 + (stop - start) + (stop < end ? 3 : 0);
}

// The physical row r of top..bottom shows once the rows are moved up by n (down for n
// negative); null for a row uncovered, which is blank.
static video_row* shifted_row(int r, int top, int bottom, int n) {
    int from = r + n;
    return from >= top && from <= bottom ? pscreen[from] : nullptr;
}

static int rows_cost(int top, int bottom, int n) {
    int sum = 0;
    for (int r = top; r <= bottom; ++r)
        sum += row_cost(vscreen[r], shifted_row(r, top, bottom, n), term.ncols);
    return sum;
}

// When the window's new rows are mostly its old rows moved up or down, as after a page
// down or a line move past its edge, the terminal moves them (within a scrolling region,
// or by deleting and inserting lines) instead of having them written again; the physical
// image is moved alike and update_line writes the rest.
static void scroll_window(const window* wp) {
    int top = wp->top_row, bottom = wp->top_row + window_rows(wp) - 1;
    if (bottom - top < 2 || !scroll_ready()) return;
    int changed = 0;
    for (int r = top; r <= bottom; ++r) {
        const video_row* pp = pscreen[r];
        if ((pp->flags & ROW_UNKNOWN) || pp->hl_left != NO_HIGHLIGHT) return;
        // A row moves with the colours it shows, which must be those of the row it lands
        // on: the window's rows are scrolled only while all are in one pair of colours.
        const video_row* vp = vscreen[r];
        if (vp->cur_fcolor != vscreen[top]->cur_fcolor ||
            vp->cur_bcolor != vscreen[top]->cur_bcolor)
            return;
        if (vp->flags & ROW_CHANGED) ++changed;
    }
    if (changed < 3) return;
    const int ncols = term.ncols;
    // A shift is judged by the first row wanted with text from the edge the rows move away
    // from: a blank row matches any blank one.
    int first_text = top, last_text = bottom;
    while (first_text <= bottom && row_cost(vscreen[first_text], nullptr, ncols) == 0)
        ++first_text;
    if (first_text > bottom) return;
    while (row_cost(vscreen[last_text], nullptr, ncols) == 0)
        --last_text;
    int best = 0, best_cost = rows_cost(top, bottom, 0) - SCROLL_BYTES;
    for (int k = 1; k <= bottom - top; ++k) {
        for (int n : {k, -k}) {
            // Only a shift that puts a row where it is wanted is worth costing in full.
            int r = n > 0 ? first_text : last_text;
            video_row* moved = shifted_row(r, top, bottom, n);
            if (!moved || row_cost(vscreen[r], moved, ncols) != 0) continue;
            int c = rows_cost(top, bottom, n);
            if (c < best_cost) best = n, best_cost = c;
        }
    }
    if (best == 0) return;
    int k = best > 0 ? best : -best;
    int blank_from = best > 0 ? bottom + 1 - k : top;
    // The rows uncovered take the colours in effect on some terminals, as a cleared row's
    // end does: those of the rows that will show there, so that a blank row needs nothing
    // written.
    term.set_foreground(vscreen[blank_from]->req_fcolor);
    term.set_background(vscreen[blank_from]->req_bcolor);
    if (!scscroll(top, bottom, best)) return;
    ttrow = ttcol = 1000;
    video_row** first = pscreen + top;
    video_row** last = pscreen + bottom + 1;
    if (best > 0)
        std::rotate(first, first + k, last);
    else
        std::rotate(first, last - k, last);
    for (int r = blank_from; r < blank_from + k; ++r)
        blank_cells(pscreen[r], 0, term.max_cols);
    // A row not drawn this time (one written before typeahead cut an update short) now
    // shows other text too; comparing it costs nothing where it still agrees.
    for (int r = top; r <= bottom; ++r)
        vscreen[r]->flags |= ROW_CHANGED;
}

void updupd(int force) {
    for (int row = 0; row < term.nrows; ++row) {
        video_row* vp = vscreen[row];
        if (!(vp->flags & ROW_CHANGED)) continue;
        if (!force && typahead()) break;
        update_line(row, vp, pscreen[row]);
    }
    // The message line and everything else written outside the rows is plain.
    if (term.set_text_colour) term.set_text_colour(-1);
}

// Sends the character of one cell; the right half of a wide one was sent with its left.
static void send_cell(vcell c) {
    int32_t cp = static_cast<int32_t>(c & CELL_CHAR);
    if (cp == static_cast<int32_t>(CELL_RIGHT)) return;
    if (!utf8_mode || c < 0x80) {
        term.put_char(cp);
        return;
    }
    char seq[4];
    for (int field = 0; field < 3 && cp; ++field) {
        int n = utf8_encode(cp, seq);
        for (int i = 0; i < n; ++i)
            term.put_char(static_cast<unsigned char>(seq[i]));
        cp = static_cast<int32_t>((c >> (CELL_MARK_SHIFT * (field + 1))) & CELL_CHAR);
    }
}

// The colour a cell of class cls is shown in: a text class's, or the gutter's: grey, or
// where the terminal has only eight colours, blue (the nearest of eight to grey is black).
static int cell_colour(int cls) {
    if (cls < NCLASSES) return class_colour[cls];
    if (cls == CLASS_MATCH) return 3;  // yellow, shown in reverse video
    return text_colours >= 16 ? 8 : 4;
}

static bool highlighted(const video_row* p, int col) {
    return p->hl_left <= col && col < p->hl_right;
}

void update_line(int row, video_row* v, video_row* p) {
    const int ncols = term.ncols;
    vcell* vt = vtext(v);
    vcell* pt = vtext(p);
    unsigned char* vc = vclass(v);
    unsigned char* pc = vclass(p);
    const bool unknown = p->flags & ROW_UNKNOWN;
    int start, end;
    bool tail_blank;
    if (unknown) {
        start = 0;
        end = ncols;
        tail_blank = false;
    } else {
        start = 0;
        while (start < ncols && same_cell(v, p, start))
            ++start;
        if (start == ncols) {
            end = 0;  // an empty span: only a highlight change can widen it
        } else {
            end = ncols;
            while (end > start && same_cell(v, p, end - 1))
                --end;
        }
        tail_blank = true;
        for (int c = end; c < ncols; ++c)
            if (vt[c] != ' ') tail_blank = false;
    }
    if (v->req_fcolor != v->cur_fcolor || v->req_bcolor != v->cur_bcolor) {
        v->cur_fcolor = v->req_fcolor;
        v->cur_bcolor = v->req_bcolor;
        start = 0;
        end = ncols;
    }
    term.set_foreground(v->cur_fcolor);
    term.set_background(v->cur_bcolor);
    if (v->hl_left != p->hl_left || v->hl_right != p->hl_right) {
        int lo = v->hl_left < p->hl_left ? v->hl_left : p->hl_left;
        int hi = v->hl_right > p->hl_right ? v->hl_right : p->hl_right;
        if (lo < 0) lo = 0;
        if (hi > ncols) hi = ncols;
        if (start > ncols) start = ncols;
        if (lo < start) start = lo;
        if (hi > end) end = hi;
        p->hl_left = v->hl_left;
        p->hl_right = v->hl_right;
    }
    if (!unknown && end <= start) {
        v->flags &= ~ROW_CHANGED;
        return;
    }
    // A wide character is written whole, on the screen and over one already there.
    if (start > 0 && (right_half(vt[start]) || right_half(pt[start]))) --start;
    if (end < ncols && (right_half(vt[end]) || right_half(pt[end]))) ++end;
    int stop = end;
    if (tail_blank && eolexist) {
        while (stop > start && vt[stop - 1] == ' ')
            --stop;
        if (end - stop <= 3) stop = end;
    }
    movecursor(row, start);
    bool rev = false;
    auto set_reverse = [&](bool on) {
        if (on == rev) return;
        term.reverse(on ? TRUE : FALSE);
        rev = on;
    };
    // A class's colour is sent where the class changes; a blank out of reverse video shows
    // no colour, so it changes nothing.
    int shown = -1;
    auto set_class = [&](int c, bool reversed) {
        if (!term.set_text_colour || vc[c] == shown || (vt[c] == ' ' && !reversed)) return;
        shown = vc[c];
        if (term.set_text_colour(cell_colour(shown))) rev = false;
    };
    for (int c = start; c < stop; ++c) {
        vcell v = vt[c];
        bool reversed = highlighted(p, c) != ((v & CELL_STANDOUT) != 0);
        set_class(c, reversed);
        set_reverse(reversed);
        if (v < 0x80)
            term.put_char(static_cast<int>(v));  // the plain byte: most cells
        else
            send_cell(v);
        ++ttcol;
        pt[c] = vt[c];
        pc[c] = vc[c];
    }
    if (stop < end) {
        // Erasing does not show reverse video, so blanks inside the highlight are written
        // (the mode line's reach the right edge); past it the row is erased.
        int written =
            p->hl_right > stop && p->hl_left < ncols ? std::min(p->hl_right, ncols) : stop;
        for (int c = stop; c < written; ++c) {
            set_class(c, highlighted(p, c));
            set_reverse(highlighted(p, c));
            term.put_char(' ');
            ++ttcol;
        }
        if (written < ncols) {
            set_reverse(false);
            term.erase_eol();
        }
        std::copy(vt + stop, vt + end, pt + stop);
        std::copy(vc + stop, vc + end, pc + stop);
    }
    v->flags &= ~ROW_CHANGED;
    set_reverse(false);
}

// Clears a window's flags and forced row once they are acted on.
static void done_with(window* wp) {
    wp->flags = 0;
    wp->force_row = 0;
}

int update(int force) {
    if (!curwp || !vscreen) return TRUE;
    // While a keyboard macro plays, only forced updates draw: the replay shows at its end.
    if (!force && (kbdmode == 1 || typahead())) return TRUE;
    for (window* wp = wheadp; wp; wp = wp->next) {
        if (matches_shown) wp->flags |= WIN_HARD;  // the marks of the rows drawn before go
        if (!wp->flags) continue;
        reframe(wp);
        int rest = wp->flags & ~WIN_MODE;
        if (rest == WIN_EDIT)
            updone(wp);
        else if (wp->flags & ~WIN_MOVE)
            updall(wp);
        if (wp->flags & WIN_MODE) modeline(wp);
        done_with(wp);
    }
    updpos();
    if (curwp->flags & WIN_HARD) updall(curwp);
    if (curwp->flags & WIN_MODE) modeline(curwp);
    curwp->flags = 0;
    update_hilite();
    upddex();
    if (matches_shown)
        for (window* wp = wheadp; wp; wp = wp->next)
            mark_matches(wp);
    if (sgarbf) {
        if (gflags & GFL_NOREDRAW)
            sgarbf = FALSE;
        else
            updgar();
    }
    for (window* wp = wheadp; wp; wp = wp->next)
        scroll_window(wp);
    updupd(force);
    movecursor(currow, curcol - lbound);
    term.flush();
    return TRUE;
}

int upscreen(int, int) {
    update(TRUE);
    return TRUE;
}

// ---- the pop-up

// Waits for a key after a page of the pop-up: TRUE for a space (show the next page);
// any other key is kept as the next key to be read.
static bool next_page_wanted() {
    int c = pop_key();
    if (c == ' ') return true;
    cpending = TRUE;
    charpending = c;
    return false;
}

int pop(buffer* bp) {
    addline(bp, "------------------------------------------");
    int page = term.nrows - (modeflag ? 1 : 0);
    int row = 0;
    for (line* lp = lforw(bp->header); lp != bp->header; lp = lforw(lp)) {
        video_row* vp = vscreen[row];
        vtmove(row, 0);
        vtclass = CLASS_PLAIN;
        vtputs(ltext(lp), llength(lp));
        vteeol();
        set_colours(vp, gfcolor, gbcolor);
        vp->hl_left = NO_HIGHLIGHT;
        vp->hl_right = 0;
        vp->flags |= ROW_CHANGED;
        if (++row < page) continue;
        updupd(FALSE);
        mlwrite("--- more ---");
        term.flush();
        if (popwait && !next_page_wanted()) {
            upwind();
            return TRUE;
        }
        row = 0;
        if (lforw(lp) == bp->header) {
            upwind();
            return TRUE;
        }
    }
    updupd(FALSE);
    term.flush();
    if (popwait) next_page_wanted();
    upwind();
    return TRUE;
}

// ---- mode lines

void upmode() {
    for (window* wp = wheadp; wp; wp = wp->next)
        wp->flags |= WIN_MODE;
}

void upwind() {
    for (window* wp = wheadp; wp; wp = wp->next)
        wp->flags |= WIN_HARD | WIN_MODE;
}

char* getdtime(char* buf) {
    std::time_t now = std::time(nullptr);
    char text[32];
    if (!ctime_r(&now, text) || std::strlen(text) < 16) {
        buf[0] = 0;
        return buf;
    }
    std::memcpy(buf, text + 11, 5);
    buf[5] = 0;
    return buf;
}

// Puts the decimal digits of v (non-negative) into the mode line, counting columns.
static void mode_number(long v, int& n) {
    char digits[24];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (k > 0) {
        vtputc(digits[--k]);
        ++n;
    }
}

// Puts s into the mode line: n counts the characters put, and in UTF-8 mode the columns
// they take, so that names of wide characters end where the fill begins.
static void mode_text(const char* s, int& n) {
    if (utf8_mode) {
        int before = vtcol;
        vtputs(s, static_cast<int>(std::strlen(s)));
        n += vtcol - before;
        return;
    }
    for (; *s; ++s) {
        vtputc(*s);
        ++n;
    }
}

static window* last_window() {
    window* wp = wheadp;
    while (wp && wp->next)
        wp = wp->next;
    return wp;
}

void modeline(window* wp) {
    if (!modeflag) return;
    int row = wp->top_row + wp->nrows;
    video_row* vp = vscreen[row];
    set_colours(vp, 7, 0);
    vp->hl_left = 0;
    vp->hl_right = term.ncols;
    vp->flags |= ROW_CHANGED;
    vtmove(row, 0);
    buffer* bp = wp->buffer;
    int fill = wp == curwp ? '=' : (revexist ? ' ' : '-');
    vtputc((bp->flags & BUF_TRUNCATED) ? '#' : fill);
    vtputc((bp->flags & BUF_CHANGED) ? '*' : fill);
    vtputc((bp->flags & BUF_NARROWED) ? '<' : fill);
    vtputc((bp->flags & BUF_NARROWED) ? '>' : fill);
    int n = 4;
    mode_text(" Vexil 4.06 ", n);
    if (timeflag && wp == last_window()) {
        char now[6];
        if (getdtime(now)[0]) {
            mode_text("[", n);
            mode_text(now, n);
            mode_text("] ", n);
            std::memcpy(lasttime, now, sizeof lasttime);
        }
    }
    if (dispundo && wp == curwp) {
        mode_text("{", n);
        mode_number(bp->undo_count, n);
        mode_text("} ", n);
    }
    if (wp->first_col > 0) {
        mode_text("[<", n);
        mode_number(wp->first_col, n);
        mode_text("]", n);
    }
    if (posflag && wp == curwp) {
        mode_text("L:", n);
        mode_number(linenumber(wp->buffer, wp->dot_line), n);
        mode_text(" C:", n);
        mode_number(getccol(FALSE), n);  // wp is the current window
        mode_text(" ", n);
    }
    mode_text("(", n);
    bool first = true;
    for (int i = 0; i < NUMMODES; ++i) {
        if (!(bp->modes & (1 << i))) continue;
        if (!first) mode_text(" ", n);
        mode_text(modename[i], n);
        first = false;
    }
    mode_text(") ", n);
    const char fills[3] = {static_cast<char>(fill), static_cast<char>(fill), 0};
    mode_text(fills, n);
    mode_text(" ", n);
    mode_text(bp->buf_name, n);
    mode_text(" ", n);
    mode_text(fills, n);
    if (bp->file_name[0]) {
        mode_text(" File: ", n);
        mode_text(bp->file_name, n);
        mode_text(" ", n);
    }
    while (n < term.ncols) {
        vtputc(fill);
        ++n;
    }
}

}  // namespace vexil
