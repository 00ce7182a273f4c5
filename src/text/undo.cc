// The memory reserve (room/reroom) with injectable allocation failures, and the undo log
// that the reserve draws on. Undo records are allocated straight from the platform: when
// memory is short a change is simply not recorded.
#include "text/undo.hh"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/utf8.hh"

namespace vexil {

// A record of the log, newest first. DSTR keeps count bytes of text and a terminator in
// data; the other kinds keep one character there.
struct undo_rec {
    undo_rec* next;
    int kind;
    int line;    // line number of the point, 1 for the first line
    int offset;  // the point's offset in that line
    int count;
    int line_end;  // 1 when count includes the line end of a new last line after the text
    char data[1];
};

// ---- injected failures

static long inject_at;        // attempt number that fails, 0 for none
static bool inject_persists;  // every attempt from inject_at on fails
static long attempts;

void room_inject(long nth, bool persistent) {
    inject_at = nth;
    inject_persists = persistent;
    attempts = 0;
}

long room_attempts() { return attempts; }

static bool injected_failure() {
    ++attempts;
    if (inject_at <= 0) return false;
    return inject_persists ? attempts >= inject_at : attempts == inject_at;
}

// The platform allocator, subject to injected failures.
static void* platform_alloc(size_t size) {
    return injected_failure() ? nullptr : std::malloc(size ? size : 1);
}

// ---- the memory reserve

buffer* getoldb() {
    buffer* old = nullptr;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (bp->last_access > 0 && (!old || bp->last_access < old->last_access)) old = bp;
    return old;
}

// Frees the oldest record of bp's log, which is not empty.
static void drop_oldest(buffer* bp) {
    undo_rec** link = &bp->undo_head;
    while ((*link)->next)
        link = &(*link)->next;
    std::free(*link);
    *link = nullptr;
    --bp->undo_count;
}

// Frees one undo record of the least recently used buffer; false when none is left.
static bool give_back() {
    for (;;) {
        buffer* bp = getoldb();
        if (!bp) return false;
        if (bp->undo_count == 0) {
            bp->last_access = 0;  // nothing to give: never asked again
            continue;
        }
        drop_oldest(bp);
        return true;
    }
}

void* room(size_t size) {
    for (;;) {
        if (void* p = platform_alloc(size)) return p;
        if (!give_back()) return nullptr;
    }
}

void* reroom(void* p, size_t size) {
    if (!p) return room(size);
    for (;;) {
        void* q = injected_failure() ? nullptr : std::realloc(p, size ? size : 1);
        if (q) return q;
        if (!give_back()) return nullptr;
    }
}

// ---- recording

int undo_lineno(const line* lp) { return static_cast<int>(linenumber(curbp, lp)); }

// Adds a record at line number ln, offset o, unless a merge or the rules say otherwise;
// line_end is 1 for an insertion that made a new last line and counts its line end.
static void record(int kind, int count, const char* data, const line* lp, int o, int line_end = 0) {
    if (!undoflag || undoing) return;
    undo_rec* top = curbp->undo_head;
    if (kind == CMND && top && top->kind == CMND) return;
    // An insertion merges only where the previous one ended: a command can leave its last
    // insertion elsewhere (entab-region), and typing after it must stay its own record.
    // The text of an insertion that made a new last line ends before that line's end.
    int ln = undo_lineno(lp);
    if (kind == INSC && !line_end && top && top->kind == INSC && top->line == ln &&
        top->offset + top->count - top->line_end == o) {
        top->count += count;
        return;
    }
    size_t text = kind == DSTR ? static_cast<size_t>(count) + 1 : 1;
    auto* rp = static_cast<undo_rec*>(platform_alloc(sizeof(undo_rec) + text));
    if (!rp) return;
    rp->kind = kind;
    rp->line = ln;
    rp->offset = o;
    rp->count = count;
    rp->line_end = line_end;
    rp->data[0] = 0;
    if (kind == DSTR) {
        std::memcpy(rp->data, data, static_cast<size_t>(count));
        rp->data[count] = 0;
    } else if (kind == DELC || kind == INSC || kind == REPC) {
        rp->data[0] = data[0];
    }
    rp->next = curbp->undo_head;
    curbp->undo_head = rp;
    ++curbp->undo_count;
}

void undo_insert(int kind, int count, const char* data) {
    record(kind, count, data, curwp->dot_line, curwp->dot_offset);
}

void undo_insert_at(int kind, int count, const char* data, const line* lp, int o) {
    record(kind, count, data, lp, o);
}

void undo_insert_last_line(int count, const char* data, const line* lp) {
    record(INSC, count + 1, data, lp, 0, 1);
}

// ---- undoing

// The point goes where rp was made; a position beyond the text is held at its end. The
// walk is its own, so that the goal column of the user's line motion stays as it was.
static void goto_record(const undo_rec* rp) {
    // from the nearest line whose number is known: undoing a run of records nearby costs
    // little however far down the buffer they are
    if (rp->line >= 1) curwp->dot_line = line_at(curbp, rp->line);
    int used = curwp->dot_line->used;
    curwp->dot_offset = rp->offset < used ? rp->offset : used;
    curwp->flags |= WIN_MOVE;
}

// Puts count copies of a deleted character back: line breaks one by one.
static int reinsert(int count, int c) {
    if (c != '\r') return linsert(count, c);
    int status = TRUE;
    while (count-- > 0 && status == TRUE)
        status = lnewline();
    return status;
}

// A character of several bytes changed in place is taken back one byte at a time: the
// point, left after the byte, goes on to the end of its character, never inside one.
static void after_character() {
    const line* lp = curwp->dot_line;
    for (int k = 0;
         k < 3 && curwp->dot_offset < lp->used && (lgetc(lp, curwp->dot_offset) & 0xC0) == 0x80;
         ++k)
        ++curwp->dot_offset;
}

int undo_op() {
    if (!undoflag) return FALSE;
    undo_rec* rp = curwp->buffer->undo_head;
    if (!rp) return FALSE;
    // Unlinked before anything is applied, so the reserve can not free it underneath.
    curwp->buffer->undo_head = rp->next;
    --curwp->buffer->undo_count;
    undoing = TRUE;
    goto_record(rp);
    int c = static_cast<unsigned char>(rp->data[0]);
    int status;
    switch (rp->kind) {
        case CMND:
        case CPOS:
            status = TRUE;
            break;
        case INSC:
        case ISTR:
            status = ldelete(rp->count, FALSE);
            break;
        case DSTR:
            status = linsert_bytes(rp->data, rp->count);
            break;
        case REPC:
            // A byte replaced in place, never a line break: a carriage return in the text
            // comes back as that byte.
            status = ldelete(1, FALSE);
            if (status == TRUE) status = linsert(rp->count, c);
            if (status == TRUE && utf8_mode) after_character();
            break;
        case DELC:
            status = reinsert(rp->count, c);
            break;
        default:
            status = FALSE;
            break;
    }
    std::free(rp);
    undoing = FALSE;
    return status;
}

// ---- undoing a run of deletions at one place
// A kill of many lines leaves a record for each line's text and each line break, all at
// the same place. Undone one by one, each line would be made twice and every position
// walked twice. A run of them is put back as one block of lines instead, leaving the text,
// the point and every other position where undoing them one by one leaves them.

int undo_in_runs = TRUE;

// Text and records of a run put back at once, so that the copy it needs stays small.
constexpr long RUN_BYTES = 1L << 16;
constexpr int RUN_RECORDS = 4096;

// TRUE for a record that undoing puts text back for at its place: count bytes of deleted
// text, or count copies of a deleted character (line breaks for '\r').
static bool puts_back(const undo_rec* rp) {
    return (rp->kind == DSTR || rp->kind == DELC) && rp->count >= 0;
}

// What a record of a run puts back: its kind, its count, and a deleted character's byte.
struct run_step {
    int kind;
    int count;
    char c;
};

// Puts back the steps of a run one by one, newest first, as undo_op would their records,
// each step's text ending where the newer one's begins in text (its end at end); the
// status of the first that fails, or TRUE.
static int put_back_singly(const run_step* steps, int n, const char* text, long end, int ln,
                           int o) {
    scoped_restore<int> unrecorded(undoing, TRUE);
    for (int k = 0; k < n; ++k) {
        end -= steps[k].count;
        curwp->dot_line = line_at(curbp, ln);
        int used = curwp->dot_line->used;
        curwp->dot_offset = o < used ? o : used;
        curwp->flags |= WIN_MOVE;
        int status = steps[k].kind == DSTR ? linsert_bytes(text + end, steps[k].count)
                                           : reinsert(steps[k].count, steps[k].c);
        if (status != TRUE) return status;
    }
    return TRUE;
}

// Undoes at once the run of records at the head of the current buffer's log that put
// text back at one place; -1, with the log as it was, when there is no run of two or more
// or its place is not in the text, for undo_op to undo the head record alone.
static int undo_run() {
    buffer* bp = curwp->buffer;
    undo_rec* first = bp->undo_head;
    if (!undo_in_runs || bp != curbp || !first || !first->next || !puts_back(first) ||
        first->line < 1 || first->count > RUN_BYTES)
        return -1;
    int ln = first->line, o = first->offset;
    const undo_rec* second = first->next;
    if (!puts_back(second) || second->line != ln || second->offset != o) return -1;
    // One by one, each record finds its place again by line number and offset: only where
    // that place is in the text does each find the same one.
    line* lp = line_at(curbp, ln);
    if (lp == curbp->header || o > lp->used) return -1;
    // Scratch room of its own: a big undo is many runs, and memory may be short.
    static char text[RUN_BYTES];
    static run_step steps[RUN_RECORDS];

    // The records leave the log as they are read, their text put in front of the newer.
    long at = RUN_BYTES;
    int n = 0;
    bool carriage_return = false;  // a byte of deleted text that is not a line break
    for (undo_rec* rp; (rp = bp->undo_head) && puts_back(rp) && rp->line == ln && rp->offset == o &&
                       rp->count <= at && n < RUN_RECORDS;) {
        at -= rp->count;
        auto count = static_cast<size_t>(rp->count);
        if (rp->kind == DSTR) {
            std::memcpy(text + at, rp->data, count);
            if (!carriage_return && std::memchr(rp->data, '\r', count)) carriage_return = true;
        } else {
            std::memset(text + at, rp->data[0], count);
        }
        steps[n++] = run_step{rp->kind, rp->count, rp->data[0]};
        bp->undo_head = rp->next;
        --bp->undo_count;
        std::free(rp);
    }

    line* before = lp->prev;
    line* after = lp->next;
    curwp->dot_line = lp;
    curwp->dot_offset = o;
    curwp->flags |= WIN_MOVE;
    int status = FALSE;
    if (!carriage_return) {
        scoped_restore<int> unrecorded(undoing, TRUE);
        status = linsert_killed(text + at, RUN_BYTES - at);
    }
    if (status != TRUE) {  // nothing has changed: the steps go back one by one
        status = put_back_singly(steps, n, text, RUN_BYTES, ln, o);
    } else {
        line* head = before->next;
        line* tail = after->prev;
        // One by one, a line break put back at the place takes what is after it to the next
        // line, and the text put back later goes before: a position at the place ends at
        // the start of the last line put back.
        if (head != tail)
            each_position(curbp, [&](position p) {
                if (p.lp != head || p.offset != o || (p.point && p.wp == curwp)) return;
                p.lp = tail;
                p.offset = 0;
            });
        // The point: where putting back the oldest step, the last undone, leaves it.
        const run_step& oldest = steps[n - 1];
        if (oldest.kind == DELC && oldest.c == '\r') {
            line* lp2 = head;
            for (int k = 0; k < oldest.count; ++k)
                lp2 = lp2->next;
            curwp->dot_line = lp2;
            curwp->dot_offset = 0;
        } else {
            curwp->dot_line = head;
            curwp->dot_offset = o + oldest.count;
        }
    }
    return status;
}

// Undoes the head record, or a run of them at one place.
static int undo_step() {
    int status = undo_run();
    return status >= 0 ? status : undo_op();
}

int undo(int f, int n) {
    if (!f) n = 1;
    if (n <= 0) return FALSE;
    // Refused before a record is taken: its inverse would fail and the record be lost.
    if (curbp->modes & MDVIEW) return rdonly();
    if (!curbp->undo_head) return TRUE;
    int status;
    for (;;) {
        status = undo_step();
        undo_rec* top = curbp->undo_head;
        if (status == TRUE && top && top->kind != CMND) continue;
        if (--n <= 0 || status != TRUE || !top) break;
    }
    return status;
}

void undo_zot(buffer* bp) {
    while (undo_rec* rp = bp->undo_head) {
        bp->undo_head = rp->next;
        std::free(rp);
    }
    bp->undo_count = 0;
}

int undo_delete(int, int) {
    undo_zot(curbp);
    return TRUE;
}

void undo_dump() {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        undo_zot(bp);
}

// ---- reading the log

const undo_rec* undo_next(const buffer* bp, const undo_rec* rp) {
    return rp ? rp->next : bp->undo_head;
}

undo_entry undo_entry_of(const undo_rec* rp) {
    bool terminated = rp->kind == DSTR && rp->count >= 0 && rp->data[rp->count] == 0;
    return {rp->kind, rp->line, rp->offset, rp->count, rp->line_end, terminated};
}

// ---- the undo list

static const char* const kind_label[] = {"",       "CMND  ", "DELC  ", "INSC  ",
                                         "DSTR  ", "ISTR  ", "REPC  ", "CPOS  "};

// One line of the list: number, position, count, label and the record's data.
static int list_record(int number, const undo_rec* rp) {
    constexpr int shown = 19;  // deleted text longer than this is cut and marked with '+'
    char text[64 + shown];
    int len = std::snprintf(text, 64, "%7d %7d/%-6d %-3d %s", number, rp->line, rp->offset,
                            rp->count, kind_label[rp->kind]);
    if (len < 0 || len >= 64) len = 63;
    // A record keeps only the first byte of its character: in UTF-8 mode one above 0x7F is
    // shown by its escape, and deleted text is cut where a character ends, so that the
    // list never holds part of a character.
    if (rp->kind == DELC || rp->kind == INSC || rp->kind == REPC) {
        if (utf8_mode && static_cast<unsigned char>(rp->data[0]) >= 0x80)
            len += escape_form(BAD_BYTE, rp->data[0], text + len);
        else
            text[len++] = rp->data[0];
    } else if (rp->kind == DSTR) {
        int n = rp->count < shown ? rp->count : shown;
        if (utf8_mode && n < rp->count) {
            int cut = 0;
            for (int next; cut < n && (next = char_next(rp->data, rp->count, cut)) <= n;)
                cut = next;
            n = cut;
        }
        text[len++] = '"';
        std::memcpy(text + len, rp->data, static_cast<size_t>(n));
        len += n;
        if (rp->count >= shown) text[len++] = '+';
        text[len++] = '"';
    }
    return addline_len(ulistp, text, len);
}

int undolist() {
    int status = start_list(ulistp, "           Line/Pos  REP   Type  Data",
                            "           --------  ---   ----  ----");
    if (status != TRUE) return status;
    int number = curwp->buffer->undo_count;
    for (const undo_rec* rp = curwp->buffer->undo_head; rp; rp = rp->next)
        if (!list_record(number--, rp)) return FALSE;
    return TRUE;
}

}  // namespace vexil
