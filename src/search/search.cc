// The search state, the jump tables, the scanner and the four search commands. Literal
// patterns are found with a case-blind Horspool skip table walked over the lines directly, so
// that a scan jumps by up to the pattern's length per probe in either direction.
#include "search/search.hh"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/display.hh"
#include "display/message.hh"
#include "edit/region.hh"
#include "host/unix.hh"
#include "input/input.hh"
#include "search/pattern.hh"
#include "search/replace.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

char pat[NPAT];
char tap[NPAT];
char rpat[NPAT];
jump_table deltapat, tapatled;
pattern_element mcdeltapat[2], tapatledcm[2];
pattern_element mcpat[NPAT], tapcm[NPAT];
// pat as one literal character element per character, for a case-blind search in UTF-8
// text of a pattern with letters beyond ASCII, whose other case may have other bytes
static pattern_element widepat[NPAT], widetap[NPAT];
static bool wide_literal;
int magical;
line* matchline;
int matchoff;
int matchlen;
char* patmatch;
int group_count;
group_rec groups[NGROUPS];
char* grpmatch[NGROUPS];
int searchtype;
unsigned search_polls;

// ---- the matches on the screen

static bool shown_magic = false;  // the highlight is of a MAGIC pattern, not a literal one

// The matches of the pattern in lp that the highlight shows: the MAGIC list or the literal
// pattern from each character on, no match reaching past the line. The match state of the
// last search (its length and groups) is kept as it was.
static int matches_in(const line* lp, class_span* spans, int max) {
    if (!pat[0]) return 0;
    pattern_element* list = shown_magic ? search_list(FORWARD) : nullptr;
    if (list && list[0].kind == MC_JMPTAB) list = nullptr;  // a literal after all
    const int saved_len = matchlen;
    group_rec saved[NGROUPS];
    std::memcpy(saved, groups, sizeof saved);
    if (list) amatch_reset();
    auto* start = const_cast<line*>(lp);
    int n = 0;
    for (int off = 0; off < llength(lp) && n < max;) {
        line* l = start;
        int o = off;
        int s = list ? amatch(list, FORWARD, &l, &o) : liteq(&l, &o, FORWARD, pat) ? TRUE : FALSE;
        if (s == ABORT) break;
        int end = l == start ? o : llength(lp);
        if (s == TRUE && end > off) {
            spans[n++] = {off, end, 0};
            off = end;
        } else {
            off = lnext(lp, off);
        }
    }
    matchlen = saved_len;
    std::memcpy(groups, saved, sizeof saved);
    return n;
}

void highlight_matches(bool magic) {
    shown_magic = magic;
    show_matches(true);
}

int hide_matches(int, int) {
    show_matches(false);
    return TRUE;
}

void search_init() {
    line_matches = matches_in;
    pat[0] = tap[0] = rpat[0] = 0;
    make_delta("", &deltapat);
    make_delta("", &tapatled);
    mcdeltapat[0].kind = MC_JMPTAB;
    mcdeltapat[0].table = &deltapat;
    mcdeltapat[1].kind = MC_END;
    tapatledcm[0].kind = MC_JMPTAB;
    tapatledcm[0].table = &tapatled;
    tapatledcm[1].kind = MC_END;
    mcpat[0].kind = tapcm[0].kind = MC_END;
    magical = FALSE;
    matchline = nullptr;
    matchoff = matchlen = 0;
}

void search_free() {
    mcclear();
    rmcclear();
    std::free(patmatch);
    patmatch = grpmatch[0] = nullptr;
}

// ---- jump tables

void make_delta(const char* s, jump_table* table) {
    int n = static_cast<int>(std::strlen(s));
    bytecopy(table->pattern, s, NPAT - 1);
    for (int& skip : table->skip)
        skip = n;
    auto set = [&](int c, int v) {
        table->skip[c] = v;
        if (is_letter(c) && !(utf8_mode && c >= 0x80)) table->skip[chcase(c) & 0xFF] = v;
    };
    for (int i = 0; i < n - 1; ++i)
        set(static_cast<unsigned char>(s[i]), n - 1 - i);
    table->len_minus_1 = n - 1;
    if (n > 0) {
        int last = static_cast<unsigned char>(s[n - 1]);
        table->failure_shift = n - 1 + table->skip[last];
        set(last, 0);
    } else {
        table->failure_shift = 0;
    }
}

// Fills widepat and widetap from pat, and tells whether they are needed.
static void make_wide_lists() {
    wide_literal = false;
    int n = 0, len = static_cast<int>(std::strlen(pat));
    for (int i = 0; i < len && utf8_mode; ++n) {
        int cp = pattern_char(pat + i, len - i, &i);
        if (wide_letter(cp)) wide_literal = true;
        widepat[n].kind = MC_LITCHAR;
        widepat[n].ch = cp;
    }
    widepat[n].kind = widetap[n].kind = MC_END;
    for (int k = 0; k < n; ++k)
        widetap[k] = widepat[n - 1 - k];
}

void setjtable() {
    make_delta(pat, &deltapat);
    bytecopy(tap, pat, NPAT - 1);
    strrev(tap);
    make_delta(tap, &tapatled);
    make_wide_lists();
}

pattern_element* literal_list(int direction) {
    bool forward = direction == FORWARD;
    if (wide_literal && !(curbp->modes & MDEXACT)) return forward ? widepat : widetap;
    return forward ? mcdeltapat : tapatledcm;
}

pattern_element* search_list(int direction) {
    if ((curbp->modes & MDMAGIC) && magical) return direction == FORWARD ? mcpat : tapcm;
    return literal_list(direction);
}

// ---- positions and characters

// The partner a character is compared by when case does not matter.
static int fold(int c) {
    if (!utf8_mode || c < 0x80) return upperc(c & 0xFF);
    if (c >= BAD_CHAR) return c;
    return static_cast<int>(std::towupper(static_cast<wint_t>(c)));
}

int other_case(int c) {
    if (!utf8_mode || c < 0x80) return chcase(c);
    if (c >= BAD_CHAR) return c;
    auto w = static_cast<wint_t>(c);
    wint_t u = std::towupper(w);
    return static_cast<int>(u != w ? u : std::towlower(w));
}

int wide_letter(int c) { return utf8_mode && c >= 0x80 && other_case(c) != c; }

int pattern_char(const char* s, int avail, int* index) {
    int c = static_cast<unsigned char>(s[0]);
    if (!utf8_mode || c < 0x80) {
        ++*index;
        return c;
    }
    int32_t cp;
    int len = utf8_decode(s, avail, &cp);
    *index += len;
    return cp == BAD_BYTE ? BAD_CHAR + c : cp;
}

int eq(int a, int b) {
    if (a == b) return TRUE;
    if ((curbp->modes & MDEXACT) || a < 0 || b < 0) return FALSE;
    return fold(a) == fold(b);
}

// Bytes of literal strings are compared case-blind only where a byte is a character.
static inline int byte_fold(int c) { return utf8_mode && c >= 0x80 ? c : upperc(c); }

int boundry(const line* lp, int off, int direction) {
    const line* hp = curbp->header;
    if (direction == FORWARD) return lp == hp || (off == llength(lp) && lforw(lp) == hp);
    return off == 0 && lback(lp) == hp;
}

// The byte at a position, stepping past it; a line break is 13, -1 outside the buffer.
static int nextbyte(line** lp, int* off, int direction) {
    line* hp = curbp->header;
    line* l = *lp;
    int o = *off;
    if (direction == FORWARD) {
        if (l == hp) return -1;
        if (o == llength(l)) {
            *lp = lforw(l);
            *off = 0;
            return '\r';
        }
        *off = o + 1;
        return lgetc(l, o);
    }
    if (o == 0) {
        if (lback(l) == hp) return -1;
        *lp = lback(l);
        *off = llength(lback(l));
        return '\r';
    }
    *off = o - 1;
    return lgetc(l, o - 1);
}

// Stepping over one character is done here and in the scanner's skips only.
int nextch(line** lp, int* off, int direction) {
    line* l = *lp;
    int o = *off;
    if (!utf8_mode || l == curbp->header) return nextbyte(lp, off, direction);
    if (direction == FORWARD) {
        if (o == llength(l) || lgetc(l, o) < 0x80) return nextbyte(lp, off, direction);
        int i = o;
        int c = pattern_char(ltext(l) + o, llength(l) - o, &i);
        *off = i;
        return c;
    }
    if (o == 0 || lgetc(l, o - 1) < 0x80) return nextbyte(lp, off, direction);
    // back over continuation bytes to a character that ends exactly here
    int start = o - 1;
    while (start > 0 && o - start < 4 && (lgetc(l, start) & 0xC0) == 0x80)
        --start;
    int i = start;
    int c = pattern_char(ltext(l) + start, llength(l) - start, &i);
    if (i == o) {
        *off = start;
        return c;
    }
    *off = o - 1;
    return BAD_CHAR + lgetc(l, o - 1);
}

int liteq(line** lp, int* off, int direction, const char* s) {
    line* l = *lp;
    int o = *off;
    int n = 0;
    bool exact = curbp->modes & MDEXACT;
    // Within one line going forward the text is compared in place.
    if (direction == FORWARD && l != curbp->header) {
        const unsigned char* t = reinterpret_cast<const unsigned char*>(ltext(l));
        int used = llength(l);
        while (s[n] && o < used) {
            int a = t[o], b = static_cast<unsigned char>(s[n]);
            if (a != b && (exact || byte_fold(a) != byte_fold(b))) return 0;
            ++o, ++n;
        }
    }
    for (; s[n]; ++n) {
        int c = nextbyte(&l, &o, direction);
        int b = static_cast<unsigned char>(s[n]);
        if (c < 0 || (c != b && (exact || byte_fold(c) != byte_fold(b)))) return 0;
    }
    *lp = l;
    *off = o;
    return n;
}

// Moves a position by n characters, a line break counting 1; TRUE (and no move) when the
// walk reaches the header line.
static int movelocalpoint(int n, int* off, line** lp) {
    line* hp = curbp->header;
    line* l = *lp;
    long o = *off;
    if (n >= 0) {
        if (l == hp) return TRUE;
        o += n;
        while (o > llength(l)) {
            o -= llength(l) + 1;
            l = lforw(l);
            if (l == hp) return TRUE;
        }
    } else {
        o += n;
        while (o < 0) {
            l = lback(l);
            if (l == hp) return TRUE;
            o += llength(l) + 1;
        }
    }
    *lp = l;
    *off = static_cast<int>(o);
    return FALSE;
}

int search_poll_terminal() {
    if (cpending || !typahead()) return FALSE;
    int c = tgetc();
    int low = c & 0xFF;
    int key = (low < 32 || low == 127) && c < 0x100 ? (c ^ 0x40) | CTRL : c;
    if (key != abortc) {
        cpending = TRUE;
        charpending = c;
        return FALSE;
    }
    ctrlg(FALSE, 0);
    return TRUE;
}

// The first offset from o below used holding byte a or b; used when there is none.
static long first_of(const unsigned char* text, long o, long used, int a, int b) {
#if defined(__SSE2__)
    // Both cases of a letter at once, sixteen bytes at a time, the last sixteen read again
    // from the line's end rather than byte by byte: one pass over the line whether the
    // letter is rare or met every few bytes (a pattern ending in "e"), where a memchr for
    // each case would run twice, and again after every hit.
    if (a != b && used - o >= 16) {
        const __m128i va = _mm_set1_epi8(static_cast<char>(a));
        const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
        auto hits = [&](long at) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb))));
        };
        for (; o + 32 <= used; o += 32)
            if (unsigned m = hits(o) | hits(o + 16) << 16) return o + __builtin_ctz(m);
        if (o + 16 <= used) {
            if (unsigned m = hits(o)) return o + __builtin_ctz(m);
            o += 16;
        }
        if (o < used) {
            long at = used - 16;
            if (unsigned m = hits(at) >> (o - at)) return o + __builtin_ctz(m);
        }
        return used;
    }
#endif
    auto n = static_cast<size_t>(used - o);
    const void* pa = std::memchr(text + o, a, n);
    if (pa) n = static_cast<size_t>(static_cast<const unsigned char*>(pa) - (text + o));
    const void* pb = b != a ? std::memchr(text + o, b, n) : nullptr;
    const void* p = pb ? pb : pa;
    return p ? static_cast<const unsigned char*>(p) - text : used;
}

// Whether the bytes at `at` are t's pattern, compared as liteq compares them (the last
// byte is known to be the pattern's last or its case partner).
static bool window_holds(const unsigned char* at, const jump_table* t, bool exact) {
    const unsigned char* lit = reinterpret_cast<const unsigned char*>(t->pattern);
    int last = t->len_minus_1;
    for (int j = last - 1; j >= 0; --j)
        if (at[j] != lit[j] && (exact || byte_fold(at[j]) != byte_fold(lit[j]))) return false;
    return at[last] == lit[last] || (!exact && byte_fold(at[last]) == byte_fold(lit[last]));
}

// The fast move: from (lp, off) the position moves by jump, then by the skip of the
// character it lands on, until a character whose skip is 0. Going forward, a place whose
// pattern's worth of text lies in one line and differs from the pattern is passed over at
// once, and so is one that reaches back over a line break when the pattern holds none.
// TRUE at the end of the buffer (position unchanged), ABORT when the abort key stopped it,
// FALSE with the position stored.
static int fbound(const jump_table* t, int jump, line** lp, int* off, int direction) {
    line* hp = curbp->header;
    line* l = *lp;
    long o = *off;
    const int* skip = t->skip;
    if (direction == FORWARD) {
        if (l == hp) return TRUE;
        // A short pattern skips little: its last character is looked for with memchr.
        int last = static_cast<unsigned char>(t->pattern[t->len_minus_1]);
        int partner = skip[chcase(last) & 0xFF] == 0 ? chcase(last) & 0xFF : last;
        bool short_pattern = t->len_minus_1 < 4 && last != '\r';
        bool exact = curbp->modes & MDEXACT;
        bool one_line = !std::memchr(t->pattern, '\r', static_cast<size_t>(t->len_minus_1));
        long shift = t->failure_shift - t->len_minus_1;
        o += jump;
        for (;;) {
            while (o > llength(l)) {
                o -= llength(l) + 1;
                l = lforw(l);
                if (l == hp) return TRUE;
                if (search_interrupted()) return ABORT;
            }
            const unsigned char* text = reinterpret_cast<const unsigned char*>(ltext(l));
            long used = llength(l);
            int s;
            if (short_pattern && o < used) {
                o = first_of(text, o, used, last, partner);
            }
            while (o < used && (s = skip[text[o]]) != 0)
                o += s;
            if (o < used) {
                if (o >= t->len_minus_1 ? window_holds(text + o - t->len_minus_1, t, exact)
                                        : !one_line)
                    break;
                o += shift;
                continue;
            }
            if (o == used) {
                s = skip['\r'];
                if (s == 0) break;
                o += s;
            }
        }
    } else {
        o -= jump + 1;  // a first jump of -1 is no move
        for (;;) {
            while (o < 0) {
                l = lback(l);
                if (l == hp) return TRUE;
                o += llength(l) + 1;
                if (search_interrupted()) return ABORT;
            }
            int s;
            if (o == llength(l)) {
                s = skip['\r'];
                if (s == 0) break;
                o -= s;
                continue;
            }
            const unsigned char* text = reinterpret_cast<const unsigned char*>(ltext(l));
            while (o >= 0 && (s = skip[text[o]]) != 0)
                o -= s;
            if (o >= 0) break;
        }
    }
    *lp = l;
    *off = static_cast<int>(o);
    return FALSE;
}

// TRUE when line x holds the literal of table t (case-blind unless exact).
static bool line_holds(const jump_table* t, const line* x, bool exact) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(ltext(x));
    const unsigned char* lit = reinterpret_cast<const unsigned char*>(t->pattern);
    long last = t->len_minus_1, used = llength(x);
    int shift = t->failure_shift - t->len_minus_1;
    for (long i = last; i < used;) {
        int s = t->skip[text[i]];
        if (s) {
            i += s;
            continue;
        }
        const unsigned char* at = text + i - last;
        long j = 0;
        if (exact)
            while (j <= last && at[j] == lit[j])
                ++j;
        else
            while (j <= last && (at[j] == lit[j] || byte_fold(at[j]) == byte_fold(lit[j])))
                ++j;
        if (j > last) return true;
        i += shift;
    }
    return false;
}

// Skips whole lines that do not hold the literal every match must hold. The position moves
// to the start (forward) or end (reverse) of the first line from here on that holds it;
// TRUE when no such line remains, ABORT when stopped.
static int skip_lines_without(const jump_table* t, int direction, line** lp, int* off) {
    line* hp = curbp->header;
    line* l = *lp;
    bool exact = curbp->modes & MDEXACT;
    if (l == hp) {
        if (direction == FORWARD) return TRUE;
        l = lback(l);
        if (l == hp) return TRUE;
        *lp = l;
        *off = llength(l);
    }
    if (line_holds(t, l, exact)) return FALSE;
    for (;;) {
        l = direction == FORWARD ? lforw(l) : lback(l);
        if (l == hp) return TRUE;
        if (search_interrupted()) return ABORT;
        if (line_holds(t, l, exact)) break;
    }
    *lp = l;
    *off = direction == FORWARD ? 0 : llength(l);
    return FALSE;
}

// ---- the scanner

int mcscanner(pattern_element* list, int direction, int end_choice, int count) {
    const jump_table* table = nullptr;
    if (list[0].kind == MC_JMPTAB) {
        table = list[0].table;
        ++list;
        if (table->len_minus_1 < 0) return FALSE;  // an empty literal is never found
    }
    // A list whose every match lies in one line and holds a literal passes over the lines
    // without it at the speed of a literal search.
    const char* required = table ? nullptr : mc_required(list, direction);
    static jump_table required_table;
    if (required) make_delta(required, &required_table);
    const line* holds_required = nullptr;
    amatch_reset();
    line* lp = curwp->dot_line;
    int off = curwp->dot_offset;
    for (;;) {
        if (boundry(lp, off, direction)) return FALSE;
        if (required && lp != holds_required) {
            int s = skip_lines_without(&required_table, direction, &lp, &off);
            if (s != FALSE) return s == TRUE ? FALSE : ABORT;
            if (boundry(lp, off, direction)) return FALSE;
            holds_required = lp;
        }
        matchlen = 0;
        line* start_line = lp;
        int start_off = off;
        int s = TRUE;
        if (table) {
            int jump = table->len_minus_1;
            for (;;) {
                int f = fbound(table, jump, &lp, &off, direction);
                if (f != FALSE) return f == TRUE ? FALSE : ABORT;
                int back = direction == FORWARD ? -table->len_minus_1 : table->len_minus_1 + 1;
                movelocalpoint(back, &off, &lp);
                start_line = lp;
                start_off = off;
                int n = liteq(&lp, &off, direction, table->pattern);
                if (n) {
                    matchlen = n;
                    break;
                }
                jump = table->failure_shift;
            }
        }
        s = list[0].kind == MC_END ? TRUE : amatch(list, direction, &lp, &off);
        if (s == ABORT) return ABORT;
        if (s != TRUE) {
            lp = start_line;
            off = start_off;
            if (nextch(&lp, &off, direction) < 0) return FALSE;
            if (search_interrupted()) return ABORT;
            continue;
        }
        curwp->mark_line[10] = start_line;
        curwp->mark_offset[10] = start_off;
        curwp->mark_line[11] = lp;
        curwp->mark_offset[11] = off;
        curwp->flags |= WIN_MOVE;
        if ((direction ^ end_choice) == 1) {
            curwp->dot_line = lp;
            curwp->dot_offset = off;
        } else {
            curwp->dot_line = start_line;
            curwp->dot_offset = start_off;
        }
        if (direction == REVERSE) {
            matchline = lp;
            matchoff = off;
        } else {
            matchline = start_line;
            matchoff = start_off;
        }
        if (savematch() == ABORT) return ABORT;
        if (--count <= 0) return TRUE;
        if (nextch(&lp, &off, direction) < 0) return FALSE;
    }
}

// ---- the match texts

// Resizes *text to hold the len characters from (lp, off); FALSE when memory runs out.
static int keep_text(char** text, line* lp, int off, long len) {
    auto* p = static_cast<char*>(reroom(*text, static_cast<size_t>(len) + 1));
    if (!p) return FALSE;
    *text = p;
    region r{lp, off, len};
    regtostr(p, &r);
    return TRUE;
}

int savematch() {
    if (keep_text(&patmatch, matchline, matchoff, matchlen) != TRUE) {
        grpmatch[0] = patmatch;
        mlabort("%%Out of memory");
        return ABORT;
    }
    grpmatch[0] = patmatch;
    for (int g = 1; g <= group_count; ++g) {
        long len = groups[g].start_count + groups[g].end_count;
        if (len < 0 || !groups[g].lp) len = 0;
        if (keep_text(&grpmatch[g], groups[g].lp, groups[g].offset, len) != TRUE) {
            mlabort("%%Out of memory");
            return ABORT;
        }
    }
    return TRUE;
}

// ---- reading a pattern

int readpattern(const char* prompt, char* buf, int is_search) {
    char answer[NPAT];
    mlprompt(prompt, buf, sterm);
    int s = nextarg(nullptr, answer, NPAT, sterm);
    if (s == TRUE) {
        lastflag &= ~CMD_HUNT;
        bytecopy(buf, answer, NPAT - 1);
        if (is_search) setjtable();
    } else if (s == FALSE && buf[0]) {
        s = TRUE;
    }
    if (s != TRUE) return s;
    if (curbp->modes & MDMAGIC) return is_search ? mcstr() : rmcstr();
    mcclear();
    rmcclear();
    return TRUE;
}

// ---- commands

int forwsearch(int f, int n) {
    if (n < 0) return backsearch(f, -n);
    int s = readpattern("Search ", pat, TRUE);
    return s == TRUE ? forwhunt(f, n) : s;
}

int backsearch(int f, int n) {
    if (n < 0) return forwsearch(f, -n);
    int s = readpattern("Reverse search ", pat, TRUE);
    return s == TRUE ? backhunt(f, n) : s;
}

// The hunt both directions share: the end choice and count rule of "$searchpnt", the list
// to scan with, and the messages.
static int hunt(int n, int direction) {
    const char* p = direction == FORWARD ? pat : tap;
    if (!p[0]) {
        mlwrite("No pattern set");
        return FALSE;
    }
    bool magic = curbp->modes & MDMAGIC;
    if (magic && mcpat[0].kind == MC_END && mcstr() != TRUE) return FALSE;
    int end_choice = direction == FORWARD ? 1 : 0;
    int point_at_start = direction == FORWARD ? 1 : 2;
    if (searchtype == point_at_start) {
        end_choice = 1 - end_choice;
        if (lastflag & CMD_HUNT) n = n <= 2 ? 2 : n + 1;
    }
    int s = mcscanner(search_list(direction), direction, end_choice, n);
    if (s == FALSE) mlwrite("Not found ");
    if (s == TRUE) highlight_matches(magic && magical);
    thisflag |= CMD_HUNT;
    return s;
}

int forwhunt(int f, int n) {
    if (n < 0) return backhunt(f, -n);
    return hunt(n, FORWARD);
}

int backhunt(int f, int n) {
    if (n < 0) return forwhunt(f, -n);
    return hunt(n, REVERSE);
}

}  // namespace vexil
