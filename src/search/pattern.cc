// The MAGIC pattern compiler and the backtracking matcher. Closures are greedy and back off
// one character at a time; failures of the rest of a list at a position are remembered once
// a match attempt grows long, so that nested closures cost polynomial, not exponential, time.
#include "search/pattern.hh"

#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/message.hh"
#include "edit/word.hh"
#include "text/char.hh"
#include "text/helpers.hh"
#include "text/undo.hh"
#include "text/utf8.hh"

namespace vexil {

// ---- class bitmaps

int biteq(int c, const unsigned char* bitmap) {
    if (c < 0 || c > 255) return FALSE;
    // For c = 65, c >> 3 picks byte 8 and c & 7 picks bit 1.
    return (bitmap[c >> 3] >> (c & 7)) & 1;
}

void setbit(int c, unsigned char* bitmap) {
    if (c < 0 || c > 255) return;
    bitmap[c >> 3] |= static_cast<unsigned char>(1 << (c & 7));
}

int in_class(int c, const unsigned char* bitmap) {
    if (c <= 255) return biteq(c, bitmap);
    // The bitmap is the first member of a char_class, so the cast gets back to the ranges stored
    // behind it. For c above 255 the pointer must therefore come from a whole char_class, not from
    // a bare array of BITMAP bytes.
    const auto* cc = reinterpret_cast<const char_class*>(bitmap);
    for (int i = 0; i < cc->nwide; ++i)
        if (c >= cc->wide[i][0] && c <= cc->wide[i][1]) return TRUE;
    return FALSE;
}

// Adds the characters from first to last to a class.
static void add_range(char_class* cc, int first, int last) {
    for (int x = first; x <= last && x <= 255; ++x)
        setbit(x, cc->bits);
    // A range across the boundary is split: 200 to 300 sets bits 200 to 255 above and stores the
    // pair 256, 300 here.
    if (last > 255 && cc->nwide < NPAT) {
        cc->wide[cc->nwide][0] = first > 256 ? first : 256;
        cc->wide[cc->nwide++][1] = last;
    }
}

// ---- compiling

void mcclear() {
    // The walk stops at MC_END, so both lists must be terminated whenever this runs, even after a
    // compilation that failed half-way. Masking with MC_KIND strips the closure flag, which shares
    // the field with the kind.
    for (pattern_element* pe = mcpat; pe->kind != MC_END; ++pe) {
        int kind = pe->kind & MC_KIND;
        if (kind == MC_LITSTR) std::free(pe->str);
        if (kind == MC_JMPTAB) std::free(pe->table);
        if (kind == MC_CCL || kind == MC_NCCL) std::free(pe->bitmap);
    }
    // Strings and tables belong to each list separately, but build_reversed copies the bitmap
    // pointer of a class as it is. The loop over mcpat has already released those, and a second
    // free here would hit the same block.
    for (pattern_element* pe = tapcm; pe->kind != MC_END; ++pe) {
        int kind = pe->kind & MC_KIND;
        if (kind == MC_LITSTR) std::free(pe->str);
        if (kind == MC_JMPTAB) std::free(pe->table);
    }
    mcpat[0].kind = tapcm[0].kind = MC_END;
    std::free(patmatch);  // also group text 0
    for (int g = 0; g < NGROUPS; ++g) {
        // Group 0 shares its text with patmatch, freed above, so its pointer is only reset.
        if (g) std::free(grpmatch[g]);
        grpmatch[g] = nullptr;
        groups[g] = group_rec{};
    }
    patmatch = nullptr;
    magical = FALSE;
    group_count = 0;
}

static int out_of_memory() {
    mlabort("%%Out of memory");
    return FALSE;
}

// Gathers characters into run until an operator, the end of the pattern or a character that add
// refuses. Escapes lose their backslash on the way, so a position in the pattern and one in run
// can differ; from and rfrom record both for each character, which lets the last one be handed
// back.
int litmake(const char** cursor, pattern_element* pe) {
    const char* p = *cursor;
    char run[NPAT];
    int from[NPAT];   // where each character of the run starts in the pattern
    int rfrom[NPAT];  // and in the run
    int n = 0, rlen = 0;
    int first_char = 0;
    // Adds the character at q (i bytes of the pattern from p); FALSE when it must not join:
    // a letter beyond ASCII stands alone, so that its other case is matched.
    auto add = [&](const char* q) {
        int i = 0;
        int cp = pattern_char(q, static_cast<int>(std::strlen(q)), &i);
        if (n > 0 && (wide_letter(cp) || wide_letter(first_char))) return false;
        if (n == 0) first_char = cp;
        from[n] = static_cast<int>(q - p);
        rfrom[n++] = rlen;
        std::memcpy(run + rlen, q, static_cast<size_t>(i));
        rlen += i;
        return true;
    };
    // The first character joins untested, even if it is an operator: mcstr has already decided
    // that it is literal, for instance the '*' of "\*" or a '*' with nothing to repeat.
    add(p);
    const char* last = p + (rlen - 1);
    for (;;) {
        const char* q = last + 1;
        char c = *q;
        if (!c || std::strchr(".[^$*+?", c)) break;
        if (c == '\\') {
            char d = q[1];
            if (d && std::strchr("()<>", d)) break;
            // A backslash that ends the pattern stands for itself.
            if (!d) {
                if (!add(q)) break;
                from[n - 1] = static_cast<int>(q - p);
                last = q;
            } else {
                int before = rlen;
                if (!add(q + 1)) break;
                // Records the backslash rather than the character behind it, so that handing the
                // character back below leaves its escape in front of it.
                from[n - 1] = static_cast<int>(q - p);
                last = q + (rlen - before);
                magical = TRUE;
            }
            continue;
        }
        int before = rlen;
        if (!add(q)) break;
        last = q + (rlen - before) - 1;
    }
    // A closure applies to one character, not to the run. "abc*" has gathered three characters;
    // the 'c' is dropped, the cursor ends on 'b' and the run becomes "ab". The next call then
    // compiles 'c' alone as an MC_LITCHAR, which can carry the closure flag.
    if (n > 1 && last[1] && std::strchr("*+?", last[1])) {
        --n;
        rlen = rfrom[n];
        last = p + from[n] - 1;
    }
    *cursor = last;
    if (n == 1) {
        int i = 0;
        pe->kind = MC_LITCHAR;
        pe->ch = pattern_char(run, rlen, &i);
        return TRUE;
    }
    run[rlen] = 0;
    pe->kind = MC_LITSTR;
    pe->str = copystr(run);
    return pe->str ? TRUE : out_of_memory();
}

// On success the new char_class belongs to pe through its bitmap and is released by mcclear. On
// failure it is freed here while pe already has a class kind, so the caller must overwrite that
// kind before clearing the lists.
int cclmake(const char** cursor, pattern_element* pe) {
    const char* p = *cursor + 1;
    auto* cc = static_cast<char_class*>(room(sizeof(char_class)));
    if (!cc) return out_of_memory();
    std::memset(cc, 0, sizeof(char_class));
    pe->kind = MC_CCL;
    if (*p == '^') {
        pe->kind = MC_NCCL;
        ++p;
    }
    if (*p == ']') {
        mlwrite("%%No characters in character class");
        std::free(cc);
        return FALSE;
    }
    auto take = [&](const char* q, int* len) {
        int i = 0;
        int c = pattern_char(q, static_cast<int>(std::strlen(q)), &i);
        *len = i;
        return c;
    };
    int prev = -1;
    while (*p && *p != ']') {
        int len;
        int c = take(p, &len);
        // Looks one byte ahead, which is the next character just when c takes a single byte. That
        // suffices, since next is used only after a '-' or a backslash.
        int next = p[1] ? take(p + 1, &len) : 0;
        // A '-' makes a range only between two characters in ascending order; in "[-a]", "[a-]"
        // and "[z-a]" it is a plain member. As prev becomes the end of the range, "[a-c-e]" goes
        // on from 'c' and covers a to e.
        if (c == '-' && prev >= 0 && next != ']' && prev <= next) {
            add_range(cc, prev, next);
            prev = next;
            p += 1 + len;
        } else if (c == '-') {
            setbit('-', cc->bits);
            ++p;
        } else if (c == '\\') {
            // Stepping onto the terminator lets the test after the loop report the class as not
            // ended.
            if (!p[1]) {
                ++p;
                break;
            }
            add_range(cc, next, next);
            prev = next;
            p += 1 + len;
        } else {
            // Decodes c again because the look-ahead left the length of the next character in len.
            take(p, &len);
            add_range(cc, c, c);
            prev = c;
            p += len;
        }
    }
    if (!*p) {
        mlwrite("%%Character class not ended");
        std::free(cc);
        return FALSE;
    }
    pe->bitmap = cc->bits;
    *cursor = p;
    return TRUE;
}

// Fills tapcm with the elements of mcpat in reverse order, literal strings reversed.
static int build_reversed(int count) {
    // Each string gets a copy of its own, since mcclear frees those of both lists. The terminator
    // moves along with every element stored, so that mcclear can walk tapcm if a later copy fails.
    for (int i = 0; i < count; ++i) {
        pattern_element e = mcpat[count - 1 - i];
        if ((e.kind & MC_KIND) == MC_LITSTR) {
            e.str = copystr(e.str);
            if (!e.str) {
                tapcm[i].kind = MC_END;
                return out_of_memory();
            }
            strrev(e.str);
        }
        tapcm[i] = e;
        tapcm[i + 1].kind = MC_END;
    }
    tapcm[count].kind = MC_END;
    return TRUE;
}

// Turns a leading literal string into a jump-table element; without memory it stays as it is.
static void lead_with_table(pattern_element* list) {
    // Only the first element is converted. match_list has no case for MC_JMPTAB and would pass it
    // on to mceq, which reports an unknown kind, so a list given to amatch must begin behind such
    // an element.
    if ((list[0].kind & MC_KIND) != MC_LITSTR) return;
    auto* t = static_cast<jump_table*>(room(sizeof(jump_table)));
    if (!t) return;
    make_delta(list[0].str, t);
    std::free(list[0].str);
    list[0].kind = MC_JMPTAB;
    list[0].table = t;
}

// Compiles one element per turn. Each branch leaves cur on the last byte it used, and the step at
// the bottom moves past it. can_close tells whether the previous element may take a closure; where
// it is false, as at the start or after another closure, '*', '+' and '?' are compiled as
// literals.
int mcstr() {
    mcclear();
    const char* cur = pat;
    pattern_element* pe = mcpat;
    bool can_close = false;
    int status = TRUE;
    int open[NGROUPS];
    int nopen = 0;
    while (*cur && status == TRUE && pe < mcpat + NPAT - 1) {
        pe->kind = MC_END;
        char c = *cur;
        bool literal = false;
        if (c == '^' && pe == mcpat) {
            pe++->kind = MC_BOL;
        } else if (c == '$' && !cur[1]) {
            pe++->kind = MC_EOL;
        } else if (c == '.') {
            pe++->kind = MC_ANY;
            can_close = true;
        } else if (c == '[') {
            status = cclmake(&cur, pe);
            if (status == TRUE) ++pe;
            can_close = true;
        } else if ((c == '*' || c == '+' || c == '?') && can_close) {
            // The closure becomes a flag on the element before it instead of an element of its
            // own.
            pe[-1].kind |= c == '*' ? MC_STAR : c == '+' ? MC_PLUS : MC_OPT;
            can_close = false;
        } else if (c == '\\' && cur[1] == '(') {
            ++cur;
            // Numbers start at 1 because group 0 is the text of the whole match.
            if (++group_count >= NGROUPS) {
                mlwrite("Too many groups");
                status = FALSE;
            } else {
                open[nopen++] = group_count;
                pe->kind = MC_GRPBEG;
                pe++->group = group_count;
            }
            can_close = false;
        } else if (c == '\\' && cur[1] == ')' && nopen > 0) {
            ++cur;
            pe->kind = MC_GRPEND;
            // open is a stack, so an end closes the innermost open group: "\(a\(b\)c\)" ends group
            // 2, then group 1. With no group open, "\)" falls through to the literal branch.
            pe++->group = open[--nopen];
            can_close = false;
        } else if (c == '\\' && (cur[1] == '<' || cur[1] == '>')) {
            ++cur;
            pe++->kind = *cur == '<' ? MC_BOW : MC_EOW;
            can_close = false;
        } else {
            if (c == '\\') {
                magical = TRUE;
                if (cur[1]) ++cur;
            } else {
                literal = true;
            }
            status = litmake(&cur, pe);
            if (status == TRUE) ++pe;
            can_close = true;
        }
        if (!literal) magical = TRUE;
        ++cur;
    }
    // After a failure pe still points at the element being built. Ending the list there keeps
    // mcclear from freeing a pointer that was not set.
    pe->kind = MC_END;
    if (status == TRUE && nopen > 0) {
        mlwrite("Group not ended");
        status = FALSE;
    }
    // The reversal has to come before the jump tables: it duplicates strings only, and a copied
    // MC_JMPTAB would leave both lists owning one table.
    if (status == TRUE) status = build_reversed(static_cast<int>(pe - mcpat));
    if (status == TRUE) {
        lead_with_table(mcpat);
        lead_with_table(tapcm);
    }
    if (status != TRUE) mcclear();
    return status;
}

// ---- matching

int mceq(int c, const pattern_element* pe) {
    if (c < 0) return FALSE;
    int partner = curbp->modes & MDEXACT ? c : other_case(c);
    bool fold = partner != c;
    switch (pe->kind & MC_KIND) {
        case MC_LITCHAR:
            return eq(c, pe->ch);
        case MC_ANY:
            // A line break arrives as '\r', so '.' stays within its line, whereas a negated class
            // matches a break unless it lists it.
            return c != '\r';
        case MC_CCL:
            return in_class(c, pe->bitmap) || (fold && in_class(partner, pe->bitmap));
        case MC_NCCL:
            // Neither case may be in the class: without MDEXACT, "[^a]" refuses 'A' as well.
            return !in_class(c, pe->bitmap) && !(fold && in_class(partner, pe->bitmap));
        default:
            mlwrite("%%mceq: what is %d?", pe->kind);
            return FALSE;
    }
}

namespace {

// Failures of "the rest of a list from this element at this position", remembered for one
// scan: the answer depends on nothing else, as patterns have no back references. A lossy
// direct-mapped cache: a collision only costs the work again.
struct failure {
    const pattern_element* pe;
    const line* lp;
    int off;
    unsigned gen;
};
constexpr int NFAIL = 1 << 16;
failure* failures;  // allocated the first time an attempt grows long
// Starts at 1 because calloc leaves gen at 0 in unused slots, which must not look current.
unsigned generation = 1;
long attempt_work;  // closure steps of the current top-level attempt
int depth;
constexpr long REMEMBER_AFTER = 256;  // steps before failures are remembered

failure& failure_slot(const pattern_element* pe, const line* lp, int off) {
    auto h = reinterpret_cast<uintptr_t>(pe) * 31 + reinterpret_cast<uintptr_t>(lp) * 17 +
             static_cast<uintptr_t>(off);
    h ^= h >> 17;
    // The mask works as a remainder because NFAIL is a power of two.
    return failures[h & (NFAIL - 1)];
}

bool known_to_fail(const pattern_element* pe, const line* lp, int off) {
    if (attempt_work < REMEMBER_AFTER || !failures) return false;
    const failure& f = failure_slot(pe, lp, off);
    // All fields are compared, so another entry in the same slot reads as unknown rather than as a
    // failure.
    return f.gen == generation && f.pe == pe && f.lp == lp && f.off == off;
}

void remember_failure(const pattern_element* pe, const line* lp, int off) {
    if (attempt_work < REMEMBER_AFTER) return;
    if (!failures) failures = static_cast<failure*>(std::calloc(NFAIL, sizeof(failure)));
    if (failures) failure_slot(pe, lp, off) = failure{pe, lp, off, generation};
}

// The bytes one step moved over: a line break counts 1.
int step_bytes(const line* from, int from_off, const line* to, int to_off) {
    // Within a line the distance is in bytes: a character of two bytes at offset 4 moves to 6 and
    // counts 2.
    if (from != to) return 1;
    return to_off > from_off ? to_off - from_off : from_off - to_off;
}

// The byte at a buffer position, or -1 at a line's end.
int char_at(const line* lp, int off) { return off < llength(lp) ? lgetc(lp, off) : -1; }

int match_list(pattern_element* list, int direction, line** lpp, int* offp);

// A closure element and the rest of the list after it: greedy, backing off one character
// at a time.
int match_closure(pattern_element* pe, int direction, line** lpp, int* offp) {
    line* lp = *lpp;
    int off = *offp;
    int saved = matchlen;
    long count = 0;
    // Going forward, the single-byte characters of the line are stepped over in place; the
    // general step below takes the line's end and every other character.
    const bool in_place = direction == FORWARD && lp != curbp->header;
    const auto* text = in_place ? reinterpret_cast<const unsigned char*>(ltext(lp)) : nullptr;
    const int used = in_place ? llength(lp) : 0;
    const line* text_line = lp;
    if (in_place && !(pe->kind & MC_OPT)) {
        int o = off;
        while (o < used && (!utf8_mode || text[o] < 0x80) && mceq(text[o], pe))
            ++o;
        matchlen += o - off;
        count += o - off;
        off = o;
    }
    for (;;) {
        line* l = lp;
        int o = off;
        int c = nextch(&l, &o, direction);
        if (c < 0 || !mceq(c, pe)) break;
        if (l != lp && search_interrupted()) return ABORT;
        matchlen += step_bytes(lp, off, l, o);
        lp = l;
        off = o;
        ++count;
        if (pe->kind & MC_OPT) break;
    }
    long least = pe->kind & MC_PLUS ? 1 : 0;
    pattern_element* rest = pe + 1;
    for (long j = count; j >= least; --j) {
        ++attempt_work;
        if (!known_to_fail(rest, lp, off)) {
            line* l = lp;
            int o = off;
            int s = match_list(rest, direction, &l, &o);
            if (s == TRUE) {
                *lpp = l;
                *offp = o;
                return TRUE;
            }
            if (s == ABORT) return ABORT;
            remember_failure(rest, lp, off);
        }
        if (j == least) break;
        if (lp == text_line && in_place && off > 0 && (!utf8_mode || text[off - 1] < 0x80)) {
            --off;  // back over a single-byte character of the line, in place
            --matchlen;
            if (search_interrupted()) return ABORT;
            continue;
        }
        line* l = lp;
        int o = off;
        nextch(&lp, &off, 1 - direction);
        matchlen -= step_bytes(lp, off, l, o);
        if (search_interrupted()) return ABORT;
    }
    matchlen = saved;
    return FALSE;
}

int match_list(pattern_element* list, int direction, line** lpp, int* offp) {
    line* lp = *lpp;
    int off = *offp;
    int saved = matchlen;
    for (pattern_element* pe = list; pe->kind != MC_END; ++pe) {
        if (pe->kind & MC_CLOSURE) {
            int s = match_closure(pe, direction, &lp, &off);
            if (s != TRUE) {
                matchlen = saved;
                return s;
            }
            *lpp = lp;
            *offp = off;
            return TRUE;
        }
        bool ok = true;
        switch (pe->kind & MC_KIND) {
            case MC_GRPBEG: {
                group_rec& g = groups[pe->group];
                g.lp = lp;
                g.offset = off;
                g.start_count = direction == FORWARD ? -matchlen : matchlen;
                break;
            }
            case MC_GRPEND:
                groups[pe->group].end_count = direction == FORWARD ? matchlen : -matchlen;
                break;
            case MC_BOL:  // the header line past the end of the buffer holds no line
                ok = off == 0 && lp != curbp->header;
                break;
            case MC_EOL:
                ok = off == llength(lp) && lp != curbp->header;
                break;
            case MC_BOW: {
                int c = char_at(lp, off);
                ok = c >= 0 && isinword(c) && (off == 0 || !isinword(lgetc(lp, off - 1)));
                break;
            }
            case MC_EOW: {
                int c = char_at(lp, off);
                ok = !(c >= 0 && isinword(c)) && off > 0 && isinword(lgetc(lp, off - 1));
                break;
            }
            case MC_LITSTR: {
                int n = liteq(&lp, &off, direction, pe->str);
                ok = n > 0;
                matchlen += n;
                break;
            }
            default: {
                line* l = lp;
                int o = off;
                ok = mceq(nextch(&lp, &off, direction), pe) == TRUE;
                matchlen += step_bytes(l, o, lp, off);
                break;
            }
        }
        if (!ok) {
            matchlen = saved;
            return FALSE;
        }
    }
    *lpp = lp;
    *offp = off;
    return TRUE;
}

}  // namespace

int amatch(pattern_element* list, int direction, line** lp, int* off) {
    // Only an outermost call restarts the count; a call made during another one adds to its work.
    if (depth == 0) attempt_work = 0;
    ++depth;
    int s = match_list(list, direction, lp, off);
    --depth;
    return s;
}

void amatch_reset() {
    // A new generation outdates all slots at once without touching the table. When the counter
    // wraps to 0 the table is wiped, as old entries could otherwise match a reused number.
    if (++generation == 0) {
        if (failures) std::memset(failures, 0, NFAIL * sizeof(failure));
        generation = 1;
    }
}

// TRUE when the element can match a line break.
static bool meets_line_break(const pattern_element* pe) {
    switch (pe->kind & MC_KIND) {
        case MC_LITCHAR:
            return pe->ch == '\r';
        case MC_LITSTR:
            return std::strchr(pe->str, '\r') != nullptr;
        case MC_JMPTAB:
            return std::strchr(pe->table->pattern, '\r') != nullptr;
        case MC_CCL:
            return biteq('\r', pe->bitmap);
        case MC_NCCL:
            // A negated class takes a line break unless it names it, so "[^x]" alone lets a match
            // span lines.
            return !biteq('\r', pe->bitmap);
        default:
            return false;
    }
}

const char* mc_required(const pattern_element* list, int direction) {
    static char required[NPAT];
    const char* best = nullptr;
    int best_len = 0;
    static char one[2];
    for (const pattern_element* pe = list; pe->kind != MC_END; ++pe) {
        // Tested before closures are skipped, because even an optional element that takes a line
        // break can spread a match over two lines.
        if (meets_line_break(pe)) return nullptr;
        if (pe->kind & MC_CLOSURE) continue;
        const char* text = nullptr;
        if ((pe->kind & MC_KIND) == MC_LITSTR) {
            text = pe->str;
        } else if ((pe->kind & MC_KIND) == MC_LITCHAR && best_len == 0 && pe->ch < 0x80) {
            one[0] = static_cast<char>(pe->ch);
            text = one;
        }
        int n = text ? static_cast<int>(std::strlen(text)) : 0;
        // The longest literal wins, and the first among equals: "[0-9]ab.xyz" gives "xyz".
        if (n > best_len) {
            best = text;
            best_len = n;
        }
    }
    if (!best) return nullptr;
    // The copy keeps the reversal below from altering the list's own string. The buffer is static,
    // so a result lasts until the next call.
    bytecopy(required, best, NPAT - 1);
    if (direction == REVERSE) strrev(required);
    return required;
}

}  // namespace vexil
