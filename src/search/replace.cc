// Replace and query-replace over the scanner of the search module: the compiled
// replacement, deleting a match and inserting its replacement, the query with its answers.
#include "search/replace.hh"

#include <cstdlib>
#include <cstring>

#include "display/display.hh"
#include "display/message.hh"
#include "edit/basic.hh"
#include "input/input.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/undo.hh"

namespace vexil {

pattern_element rmcpat[NPAT];
int rmagical;
int replen;
static char* oldpatmatch;  // the text the last query replacement removed

void rmcclear() {
    for (pattern_element* pe = rmcpat; pe->kind != MC_END; ++pe)
        if (pe->kind == MC_LITSTR) std::free(pe->str);
    rmcpat[0].kind = MC_END;
    std::free(oldpatmatch);
    oldpatmatch = nullptr;
    rmagical = FALSE;
}

int rmcstr() {
    rmcclear();
    char run[NPAT];
    int nrun = 0;
    pattern_element* pe = rmcpat;
    int status = TRUE;
    auto emit_run = [&]() {
        if (!nrun || status != TRUE) return;
        run[nrun] = 0;
        pe->kind = MC_LITSTR;
        pe->str = copystr(run);
        if (!pe->str)
            status = FALSE;
        else
            ++pe;
        nrun = 0;
    };
    for (const char* p = rpat; *p && status == TRUE; ++p) {
        if (*p == '&') {
            rmagical = TRUE;
            emit_run();
            pe++->kind = MC_DITTO;
        } else if (*p == '\\' && p[1] >= '1' && p[1] <= '9') {
            rmagical = TRUE;
            emit_run();
            pe->kind = MC_GROUP;
            pe++->group = *++p - '0';
        } else if (*p == '\\') {
            rmagical = TRUE;
            if (p[1]) ++p;
            run[nrun++] = *p;
            emit_run();
        } else {
            run[nrun++] = *p;
        }
        pe->kind = MC_END;
    }
    if (rmagical) emit_run();
    pe->kind = MC_END;
    if (!rmagical) {
        rmcclear();
    } else if (status != TRUE) {
        rmcclear();
        mlabort("%%Out of memory");
        return FALSE;
    }
    return TRUE;
}

// The text a replacement element stands for.
static const char* element_text(const pattern_element* pe) {
    const char* t = nullptr;
    if (pe->kind == MC_LITSTR) t = pe->str;
    if (pe->kind == MC_DITTO) t = patmatch;
    if (pe->kind == MC_GROUP) t = grpmatch[pe->group];
    return t ? t : "";
}

// Characters (a line break counting 1) from offset off of lp to the point.
static long distance_to_point(const line* lp, int off) {
    long n = 0;
    for (; lp != curwp->dot_line; lp = lforw(lp)) {
        n += llength(lp) - off + 1;
        off = 0;
    }
    return n + curwp->dot_offset - off;
}

int delins(long length, const char* text, int use_compiled) {
    // The replacement goes in before the match is taken out, so that running out of memory
    // part-way leaves the match as it was rather than half a replacement.
    replen = 0;
    line* before = lback(curwp->dot_line);
    int off = curwp->dot_offset;
    int s = TRUE;
    if (use_compiled && (curbp->modes & MDMAGIC)) {
        for (pattern_element* pe = rmcpat; pe->kind != MC_END && s == TRUE; ++pe)
            s = linstr(element_text(pe));
    } else {
        s = linstr(text);
    }
    long inserted = distance_to_point(lforw(before), off);
    if (s != TRUE) {
        ldelete(-inserted, FALSE);
        return s;
    }
    replen = static_cast<int>(inserted);
    s = ldelete(length, FALSE);
    if (s != TRUE) mlwrite("%%ERROR while deleting");
    return s;
}

// The query line: the match and what replaces it.
static void mlrquery() {
    mlwrite("Replace '");
    int col = echostring(patmatch, 9, 64);
    mlputs("' with '");
    col += 8;
    if ((curbp->modes & MDMAGIC) && rmagical) {
        for (pattern_element* pe = rmcpat; pe->kind != MC_END && col <= 119; ++pe)
            col = echostring(element_text(pe), col, 120);
    } else {
        echostring(rpat, col, 120);
    }
    mlputs("'? ");
    term.flush();
}

static const char query_help[] =
    "(Y)es, (N)o, (!)Do rest, (U)ndo last, (^G)Abort, (.)Abort back, (?)Help: ";

namespace {

enum answer { REPLACE, REPLACE_LAST, SKIP, UNDO, STOP, STOP_BACK };

// Asks about the occurrence at the point until an answer is given.
answer ask(bool& query, bool can_undo) {
    mlrquery();
    for (;;) {
        if (posflag) upmode();
        update(TRUE);
        int c = answer_char();
        if (c < 0) continue;  // a click is no answer
        c &= 0xFF;
        mlerase();
        switch (c) {
            case 'y':
            case 'Y':
            case ' ':
                return REPLACE;
            case 'l':
            case 'L':
                return REPLACE_LAST;
            case '!':
                query = false;
                return REPLACE;
            case 'n':
            case 'N':
                return SKIP;
            case 'u':
            case 'U':
                if (can_undo) return UNDO;
                term.beep();
                mlrquery();
                continue;
            case 7:
                return STOP;
            case '.':
                return STOP_BACK;
            case '?':
                break;
            default:
                term.beep();
                break;
        }
        mlwrite(query_help);
    }
}

// Moves the point back over n bytes, a line break counting 1, as replen counts.
void back_bytes(long n) {
    line* lp = curwp->dot_line;
    long o = curwp->dot_offset - n;
    while (o < 0 && lback(lp) != curbp->header) {
        lp = lback(lp);
        o += llength(lp) + 1;
    }
    curwp->dot_line = lp;
    curwp->dot_offset = static_cast<int>(o < 0 ? 0 : o);
    curwp->flags |= WIN_MOVE;
}

// The line where the text just inserted before the point begins.
line* inserted_start() {
    line* lp = curwp->dot_line;
    int off = curwp->dot_offset;
    back_bytes(replen);
    line* start = curwp->dot_line;
    curwp->dot_line = lp;
    curwp->dot_offset = off;
    return start;
}

int replaces(bool query, int f, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (f && n < 0) return FALSE;
    int s = readpattern(query ? "Query replace " : "Replace ", pat, TRUE);
    if (s != TRUE) return s;
    // An empty answer (^K at the prompt) leaves nothing to look for; scanning for it would
    // never move on.
    if (!pat[0]) {
        mlwrite("No pattern set");
        return FALSE;
    }
    s = readpattern("with ", rpat, FALSE);
    if (s == ABORT) return s;
    // FALSE with a replacement in hand is a compilation that ran out of memory: replacing
    // with the uncompiled text would insert its backslashes as they are.
    if (s == FALSE && rpat[0]) return FALSE;
    size_t plen = std::strlen(pat);
    bool ends_in_newline = plen > 0 && pat[plen - 1] == '\r';
    // Where the command started, for '.', and where the last query replacement ended, for
    // undoing it: the replacements join and split lines, which move both.
    held_position start(curbp, curwp->dot_line, curwp->dot_offset);
    held_position last(curbp, nullptr, 0);
    long numsub = 0, nummatch = 0;
    bool on_last_line = false;
    int last_len = 0;
    while ((!f || nummatch < n) && !(ends_in_newline && on_last_line)) {
        if (query) undo_insert(CMND, 0, nullptr);
        s = mcscanner(search_list(FORWARD), FORWARD, 0, 1);
        if (s == ABORT) return ABORT;
        if (s != TRUE) break;
        ++nummatch;
        on_last_line = lforw(curwp->dot_line) == curbp->header;
        bool on_start_line = curwp->dot_line == start.lp;
        answer a = REPLACE;
        if (query) a = ask(query, last.lp != nullptr);
        if (a == STOP || a == STOP_BACK) {
            if (a == STOP_BACK) {
                curwp->dot_line = start.lp;
                curwp->dot_offset = start.offset;
                curwp->flags |= WIN_MOVE;
            }
            mlwrite("Aborted!");
            return FALSE;
        }
        if (a == SKIP) {
            forwchar(FALSE, 1);
            continue;
        }
        if (a == UNDO) {
            curwp->dot_line = last.lp;
            curwp->dot_offset = last.offset;
            back_bytes(replen);
            s = delins(replen, oldpatmatch, FALSE);
            if (s != TRUE) return s;
            back_bytes(replen);
            --numsub;
            matchline = curwp->dot_line;
            matchoff = curwp->dot_offset;
            matchlen = last_len;
            last.lp = nullptr;
            continue;
        }
        s = delins(matchlen, rpat, rmagical);
        if (s != TRUE) return s;
        ++numsub;
        if (!query) {
            if (matchlen == 0) {
                mlwrite("Empty string replaced, stopping.");
                return FALSE;
            }
            if (search_interrupted()) return ABORT;
        } else if (a == REPLACE_LAST) {
            break;
        } else {
            last.lp = curwp->dot_line;
            last.offset = curwp->dot_offset;
            last_len = matchlen;
            auto* copy = static_cast<char*>(reroom(oldpatmatch, static_cast<size_t>(matchlen) + 1));
            if (!copy) {
                mlabort("%%Out of memory");
                return ABORT;
            }
            oldpatmatch = copy;
            std::memcpy(oldpatmatch, patmatch, static_cast<size_t>(matchlen) + 1);
        }
        if (on_start_line) {
            start.lp = inserted_start();
            start.offset = 0;
        }
    }
    mlwrite("%D substitutions", numsub);
    return TRUE;
}

}  // namespace

int sreplace(int f, int n) { return replaces(false, f, n); }
int qreplace(int f, int n) { return replaces(true, f, n); }

}  // namespace vexil
