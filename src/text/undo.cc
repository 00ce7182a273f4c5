// The memory reserve (room/reroom) with injectable allocation failures, and the undo log
// and redo list that the reserve draws on. Records are allocated straight from the
// platform, in blocks that each hold many: when memory is short a change is simply not
// recorded. Undoing applies each record's inverse through the line primitives, whose own
// records then go to the redo list; redoing applies those the same way, recording back into
// the undo log, so that each is the exact inverse of the other wherever the primitives
// record exactly.
#include "text/undo.hh"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/buffer.hh"
#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/line.hh"
#include "text/position.hh"
#include "text/utf8.hh"

namespace vexil {

// A record of the log, newest first. DSTR keeps count bytes of text and a terminator in
// data; a boundary of the redo list keeps the spots below (holds_spots); the other kinds
// keep one character there.
struct undo_rec {
    undo_rec* next;
    long long before;  // the buffer's text_state before the change
    int line;          // line number of the point, 1 for the first line
    int offset;        // the point's offset in that line
    int count;
    unsigned char kind;
    unsigned char line_end;  // 1 when count includes the line end of a new last line
    bool holds_spots;
    char data[1];
};

// A list's records lie end to end in blocks, oldest first, from offset low to offset high
// of the room after the block's header. A record is pushed and taken at the top of the
// newest block; the memory reserve drops the oldest, at the bottom of the oldest block; a
// block goes back to the platform when its last record goes. The blocks of a list make a
// ring: the buffer holds the newest, whose newer is the oldest.
struct undo_block {
    undo_block* older;
    undo_block* newer;
    size_t room;  // bytes for records after the header
    size_t low;
    size_t high;
};

namespace {

// Where a window's point and marks stood, by line number (0 for an unset mark): found again
// in the same text after undo took it apart and redo put it back.
struct spot {
    long line;
    int offset;
};
struct spots {
    spot at[1 + NMARKS];  // the point, then the marks
};

// The buffer whose records undo_op or redo_op is applying, with its records going to its
// redo list (undoing) or its undo log (redoing); none while changes are made afresh.
buffer* replay_bp;
bool into_redo;
bool redo_broken;  // a record of this undo step was lost: the rest of the step is not kept

long long last_state;  // the last text_state handed out

}  // namespace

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

// ---- record storage

namespace {

// A buffer's undo log or redo list: its newest record, its count and its blocks.
struct rec_list {
    undo_rec*& head;
    int& count;
    undo_block*& blocks;
};
rec_list undo_log(buffer* bp) { return {bp->undo_head, bp->undo_count, bp->undo_blocks}; }
rec_list redo_list(buffer* bp) { return {bp->redo_head, bp->redo_count, bp->redo_blocks}; }

// Blocks grow from the first size to the last as a list grows, so that the short logs of
// most buffers stay small; a record larger than that gets a block of its own size.
constexpr size_t FIRST_BLOCK = 256;
constexpr size_t LAST_BLOCK = 64 * 1024;
constexpr size_t REC_ALIGN = alignof(undo_rec);
static_assert(sizeof(undo_block) % REC_ALIGN == 0);

// The record taken off its list and being applied: its memory stays until it is released,
// whatever the memory reserve frees meanwhile.
const undo_rec* in_hand;

char* records_of(undo_block* b) { return reinterpret_cast<char*>(b + 1); }

size_t offset_in(undo_block* b, const undo_rec* rp) {
    return static_cast<size_t>(reinterpret_cast<const char*>(rp) - records_of(b));
}

// True when rp lies in b's records.
bool holds(undo_block* b, const undo_rec* rp) {
    auto at = reinterpret_cast<uintptr_t>(rp);
    auto start = reinterpret_cast<uintptr_t>(records_of(b));
    return at >= start && at < start + b->high;
}

// The bytes a record with data_bytes bytes of data takes in its block.
size_t record_bytes(size_t data_bytes) {
    return (offsetof(undo_rec, data) + data_bytes + REC_ALIGN - 1) & ~(REC_ALIGN - 1);
}

size_t record_bytes(const undo_rec* rp) {
    size_t data = rp->kind == DSTR  ? static_cast<size_t>(rp->count) + 1
                  : rp->holds_spots ? sizeof(spots)
                                    : 1;
    return record_bytes(data);
}

size_t block_bytes;  // held by all blocks, headers included

void free_block_memory(undo_block* b) {
    block_bytes -= sizeof(undo_block) + b->room;
    std::free(b);
}

void free_block(const rec_list& list, undo_block* b) {
    if (b->newer == b) {
        list.blocks = nullptr;
    } else {
        b->older->newer = b->newer;
        b->newer->older = b->older;
        if (list.blocks == b) list.blocks = b->older;
    }
    free_block_memory(b);
}

// A new record of data_bytes bytes of data at the head of list, its fields to be filled in
// but next; none when the platform has no memory for it.
undo_rec* push_record(const rec_list& list, size_t data_bytes) {
    size_t size = record_bytes(data_bytes);
    undo_block* b = list.blocks;
    if (!b || b->room - b->high < size) {
        size_t total = b ? 2 * (sizeof(undo_block) + b->room) : FIRST_BLOCK;
        if (total > LAST_BLOCK) total = LAST_BLOCK;
        if (total < sizeof(undo_block) + size) total = sizeof(undo_block) + size;
        auto* nb = static_cast<undo_block*>(platform_alloc(total));
        if (!nb) return nullptr;
        block_bytes += total;
        *nb = undo_block{nb, nb, total - sizeof(undo_block), 0, 0};
        if (b) {
            nb->older = b;
            nb->newer = b->newer;
            b->newer->older = nb;
            b->newer = nb;
        }
        list.blocks = b = nb;
    }
    auto* rp = reinterpret_cast<undo_rec*>(records_of(b) + b->high);
    b->high += size;
    rp->next = list.head;
    list.head = rp;
    ++list.count;
    return rp;
}

// Takes the newest record off list, which is not empty; its memory stays for the caller
// to put back or release.
undo_rec* take_newest(const rec_list& list) {
    undo_rec* rp = list.head;
    list.head = rp->next;
    --list.count;
    return rp;
}

// Puts rp, the record taken off list last, back at its head.
void put_back(const rec_list& list, undo_rec* rp) {
    rp->next = list.head;
    list.head = rp;
    ++list.count;
}

// Gives the memory of rp, the record taken off list last, back.
void release(const rec_list& list, undo_rec* rp) {
    undo_block* b = list.blocks;
    b->high = offset_in(b, rp);
    if (b->high <= b->low) free_block(list, b);
}

// Drops the oldest record of list, which is not empty.
void drop_oldest(const rec_list& list) {
    undo_block* b = list.blocks->newer;
    b->low += record_bytes(reinterpret_cast<undo_rec*>(records_of(b) + b->low));
    if (--list.count == 0) list.head = nullptr;
    undo_block* rest = b;  // where the record after it lies, now the oldest
    if (b->low >= b->high) {
        rest = b->newer;
        free_block(list, b);
    }
    if (list.count > 0) reinterpret_cast<undo_rec*>(records_of(rest) + rest->low)->next = nullptr;
}

// Frees every record of list; the block of the record in hand stays until it is released.
void free_list(const rec_list& list) {
    undo_block* newest = list.blocks;
    undo_block* keep = newest && in_hand && holds(newest, in_hand) ? newest : nullptr;
    if (newest) {
        undo_block* b = newest->newer;  // the oldest
        for (bool last = false; !last;) {
            last = b == newest;
            undo_block* next = b->newer;
            if (b != keep) free_block_memory(b);
            b = next;
        }
    }
    list.blocks = keep;
    if (keep) {
        keep->older = keep->newer = keep;
        keep->low = offset_in(keep, in_hand);
    }
    list.head = nullptr;
    list.count = 0;
}

}  // namespace

size_t undo_bytes() { return block_bytes; }

// ---- the memory reserve

buffer* getoldb() {
    buffer* old = nullptr;
    for (buffer* bp = bheadp; bp; bp = bp->next)
        if (bp->last_access > 0 && (!old || bp->last_access < old->last_access)) old = bp;
    return old;
}

// Frees bp's redo list.
static void free_redo(buffer* bp) { free_list(redo_list(bp)); }

// Empties bp's redo list for lack of memory: "redo" then says so. A step being recorded
// into it keeps nothing more.
static void lose_redo(buffer* bp) {
    free_redo(bp);
    bp->redo_lost = TRUE;
    if (bp == replay_bp && into_redo) redo_broken = true;
}

// Frees the last step of bp's redo list, which is not empty: from its boundary on, so that
// what is left redoes whole commands only.
static void drop_last_redo(buffer* bp) {
    int from = -1;  // records before the last boundary
    int k = 0;
    for (const undo_rec* rp = bp->redo_head; rp; rp = rp->next, ++k)
        if (rp->kind == CMND) from = k;
    if (from <= 0) {
        lose_redo(bp);  // one step, or one still being recorded
        return;
    }
    for (int n = bp->redo_count - from; n > 0; --n)
        drop_oldest(redo_list(bp));
    bp->redo_lost = TRUE;
}

// Frees undo records of the least recently used buffer, the way forward (its redo list)
// before the way back; false when none is left.
static bool give_back() {
    for (;;) {
        buffer* bp = getoldb();
        if (!bp) return false;
        if (bp->redo_count > 0) {
            drop_last_redo(bp);
            return true;
        }
        if (bp->undo_count == 0) {
            bp->last_access = 0;  // nothing to give: never asked again
            continue;
        }
        drop_oldest(undo_log(bp));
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

// A change, as against a boundary or a point position.
static bool changes_text(int kind) { return kind != CMND && kind != CPOS; }

// bp's text changed: it gets a new state. A change made afresh, rather than by undo or
// redo, empties the redo list (a straight history).
static void text_changed(buffer* bp, bool afresh) {
    bp->text_state = ++last_state;
    if (afresh && (bp->redo_head || bp->redo_lost)) {
        free_redo(bp);
        bp->redo_lost = FALSE;
    }
}

void undo_unrecorded(buffer* bp) { text_changed(bp, true); }

// Adds a record at line number ln, offset o, unless a merge or the rules say otherwise;
// line_end is 1 for an insertion that made a new last line and counts its line end. While
// undo_op applies a record, the record goes to the redo list. Every change, recorded or
// not, gives the text a new state; a change made afresh empties the redo list.
static void record(int kind, int count, const char* data, const line* lp, int o, int line_end = 0) {
    if (undoing) return;
    buffer* bp = curbp;
    bool change = changes_text(kind);
    long long before = bp->text_state;
    if (change) text_changed(bp, !replay_bp);
    if (!undoflag) return;
    bool to_redo = bp == replay_bp && into_redo;
    if (to_redo && redo_broken) return;
    rec_list list = to_redo ? redo_list(bp) : undo_log(bp);
    undo_rec* top = list.head;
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
    undo_rec* rp = push_record(list, kind == DSTR ? static_cast<size_t>(count) + 1 : 1);
    if (!rp) {
        // A redo list with a step missing would redo the wrong text.
        if (to_redo && change) lose_redo(bp);
        return;
    }
    rp->before = before;
    rp->line = ln;
    rp->offset = o;
    rp->count = count;
    rp->kind = static_cast<unsigned char>(kind);
    rp->line_end = static_cast<unsigned char>(line_end);
    rp->holds_spots = false;
    rp->data[0] = 0;
    if (kind == DSTR) {
        std::memcpy(rp->data, data, static_cast<size_t>(count));
        rp->data[count] = 0;
    } else if (kind == DELC || kind == INSC || kind == REPC) {
        rp->data[0] = data[0];
    }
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
    int used = llength(curwp->dot_line);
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
         k < 3 && curwp->dot_offset < llength(lp) && (lgetc(lp, curwp->dot_offset) & 0xC0) == 0x80;
         ++k)
        ++curwp->dot_offset;
}

// The record's inverse, applied at its place.
static int apply_inverse(const undo_rec* rp) {
    goto_record(rp);
    int c = static_cast<unsigned char>(rp->data[0]);
    switch (rp->kind) {
        case CMND:
            return TRUE;
        case CPOS:
            // its own inverse: redo leaves the point where undo did before it, and back
            undo_insert(CPOS, 0, nullptr);
            return TRUE;
        case INSC:
        case ISTR:
            return ldelete(rp->count, FALSE);
        case DSTR:
            return linsert_bytes(rp->data, rp->count);
        case REPC: {
            // A byte replaced in place, never a line break: a carriage return in the text
            // comes back as that byte. Put back in place, it moves no position and records
            // its own inverse.
            line* lp = curwp->dot_line;
            int o = curwp->dot_offset;
            int status;
            if (rp->count == 1 && lp != curbp->header && o < llength(lp)) {
                status = lreplace_byte(lp, o, c);
                curwp->dot_offset = o + 1;
            } else {
                status = ldelete(1, FALSE);
                if (status == TRUE) status = linsert(rp->count, c);
            }
            if (status == TRUE && utf8_mode) after_character();
            return status;
        }
        case DELC:
            return reinsert(rp->count, c);
        default:
            return FALSE;
    }
}

// While a record of bp is applied, the changes it makes are recorded into bp's redo list
// (into_redo) or its undo log.
class replaying {
   public:
    replaying(buffer* bp, bool redo_list) : bp_(replay_bp, bp), into_(into_redo, redo_list) {}

   private:
    scoped_restore<buffer*> bp_;
    scoped_restore<bool> into_;
};

// Takes the newest record of list off (bp's undo log or redo list) and applies its
// inverse, recording into the other; the text then has the state it had before the
// record's change. A step that fails having changed nothing stays, when keep is set.
static int replay(buffer* bp, const rec_list& list, bool keep) {
    // Off the list before anything is applied, and held, so that the reserve can not free
    // it underneath.
    undo_rec* rp = take_newest(list);
    long long was = bp->text_state;
    int status;
    {
        scoped_restore<const undo_rec*> held(in_hand, rp);
        replaying scope(bp, &list.head == &bp->undo_head);
        status = apply_inverse(rp);
    }
    if (status == TRUE) {
        bp->text_state = rp->before;
    } else if (keep && bp->text_state == was) {
        put_back(list, rp);
        return status;
    }
    release(list, rp);
    return status;
}

int undo_op() {
    if (!undoflag) return FALSE;
    buffer* bp = curwp->buffer;
    if (!bp->undo_head) return FALSE;
    return replay(bp, undo_log(bp), false);
}

int redo_op() {
    if (!undoflag) return FALSE;
    buffer* bp = curwp->buffer;
    if (!bp->redo_head) return FALSE;
    // The text to put back stays on the list when memory for it runs out.
    return replay(bp, redo_list(bp), true);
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

// What a record of a run puts back: its kind, its count, a deleted character's byte, and
// the text's state before its change.
struct run_step {
    int kind;
    int count;
    char c;
    long long before;
};

// Puts back the steps of a run of bp one by one, newest first, as undo_op would their
// records, each step's text ending where the newer one's begins in text (its end at end);
// the status of the first that fails, or TRUE.
static int put_back_singly(buffer* bp, const run_step* steps, int n, const char* text, long end,
                           int ln, int o) {
    for (int k = 0; k < n; ++k) {
        end -= steps[k].count;
        curwp->dot_line = line_at(curbp, ln);
        int used = llength(curwp->dot_line);
        curwp->dot_offset = o < used ? o : used;
        curwp->flags |= WIN_MOVE;
        int status = steps[k].kind == DSTR ? linsert_bytes(text + end, steps[k].count)
                                           : reinsert(steps[k].count, steps[k].c);
        if (status != TRUE) return status;
        bp->text_state = steps[k].before;
    }
    return TRUE;
}

// Undoes at once the run of records at the head of the current buffer's log that put
// text back at one place; -1, with the log as it was, when there is no run of two or more
// or its place is not in the text, for undo_op to undo the head record alone.
static int undo_run() {
    buffer* bp = curwp->buffer;
    undo_rec* first = bp->undo_head;
    if (!undo_in_runs || !undoflag || bp != curbp || !first || !first->next || !puts_back(first) ||
        first->line < 1 || first->count > RUN_BYTES)
        return -1;
    int ln = first->line, o = first->offset;
    const undo_rec* second = first->next;
    if (!puts_back(second) || second->line != ln || second->offset != o) return -1;
    // One by one, each record finds its place again by line number and offset: only where
    // that place is in the text does each find the same one.
    line* lp = line_at(curbp, ln);
    if (lp == curbp->header || o > llength(lp)) return -1;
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
        steps[n++] = run_step{rp->kind, rp->count, rp->data[0], rp->before};
        release(undo_log(bp), take_newest(undo_log(bp)));
    }

    line* before = lback(lp);
    line* after = lforw(lp);
    curwp->dot_line = lp;
    curwp->dot_offset = o;
    curwp->flags |= WIN_MOVE;
    // What putting the text back records goes to the redo list, as undo_op's does.
    replaying scope(bp, true);
    int status = carriage_return ? FALSE : linsert_killed(text + at, RUN_BYTES - at);
    if (status != TRUE) {  // nothing has changed: the steps go back one by one
        status = put_back_singly(bp, steps, n, text, RUN_BYTES, ln, o);
    } else {
        bp->text_state = steps[n - 1].before;
        line* head = lforw(before);
        line* tail = lback(after);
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
                lp2 = lforw(lp2);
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

// ---- the point and marks of a step

static spots take_spots(window* wp) {
    spots s{};
    int i = 0;
    positions_of(wp, [&](position p) {
        s.at[i++] = {p.lp ? linenumber(wp->buffer, p.lp) : 0, p.offset};
    });
    return s;
}

static void put_spots(window* wp, const spots& s) {
    int i = 0;
    positions_of(wp, [&](position p) {
        const spot& at = s.at[i++];
        if (at.line == 0) {
            p.lp = nullptr;
            p.offset = 0;
            return;
        }
        p.lp = line_at(wp->buffer, at.line);
        int used = llength(p.lp);  // by value: a line read from a file may lie at an odd address
        p.offset = at.offset < used ? at.offset : used;
    });
    wp->flags |= WIN_MOVE;
}

// Pushes the boundary that ends a step of bp's redo list: the point and marks to go back to
// once the step is redone.
static void push_redo_boundary(buffer* bp, const spots& s) {
    if (redo_broken) return;
    undo_rec* rp = push_record(redo_list(bp), sizeof s);
    if (!rp) {
        lose_redo(bp);
        return;
    }
    // listed at the point it gives back
    rp->before = bp->text_state;
    rp->line = static_cast<int>(s.at[0].line);
    rp->offset = s.at[0].offset;
    rp->count = 0;
    rp->kind = CMND;
    rp->line_end = 0;
    rp->holds_spots = true;
    std::memcpy(rp->data, &s, sizeof s);
}

// After undo or redo changed the text from the state was, the changed flag says whether it
// is the text last read or saved.
static void changed_follows_text(buffer* bp, long long was) {
    if (bp->text_state == was) return;
    int flag = bp->text_state == bp->saved_state ? 0 : BUF_CHANGED;
    if ((bp->flags & BUF_CHANGED) == flag) return;
    bp->flags = (bp->flags & ~BUF_CHANGED) | flag;
    each_window([&](window* wp) {
        if (wp->buffer == bp) wp->flags |= WIN_MODE;
    });
}

// ---- the commands

// Undoes one command: its boundary, where the command left the point, and its records, up
// to the boundary before it; the step goes on the redo list with the point and marks.
static int undo_command(buffer* bp) {
    redo_broken = false;
    bool boundary = bp->undo_head->kind == CMND;
    spots after{};
    if (!boundary) after = take_spots(curwp);
    int status = undo_op();
    if (boundary) after = take_spots(curwp);
    while (status == TRUE && bp->undo_head && bp->undo_head->kind != CMND)
        status = undo_step();
    push_redo_boundary(bp, after);
    return status;
}

int undo(int f, int n) {
    if (!f) n = 1;
    if (n <= 0) return FALSE;
    // Refused before a record is taken: its inverse would fail and the record be lost.
    if (curbp->modes & MDVIEW) return rdonly();
    buffer* bp = curbp;
    if (!bp->undo_head) return TRUE;
    if (!undoflag) return FALSE;
    long long was = bp->text_state;
    int status;
    do
        status = undo_command(bp);
    while (status == TRUE && --n > 0 && bp->undo_head);
    changed_follows_text(bp, was);
    return status;
}

// Redoes one command: its records up to the next boundary, as one step of the undo log,
// and puts the point and marks back where the command left them.
static int redo_command(buffer* bp) {
    spots after{};
    bool boundary = bp->redo_head->kind == CMND;
    if (boundary) {
        undo_rec* rp = take_newest(redo_list(bp));
        std::memcpy(&after, rp->data, sizeof after);
        release(redo_list(bp), rp);
    }
    undo_insert(CMND, 0, nullptr);
    int status = TRUE;
    while (status == TRUE && bp->redo_head && bp->redo_head->kind != CMND)
        status = redo_op();
    if (status == TRUE && boundary) put_spots(curwp, after);
    return status;
}

int redo(int f, int n) {
    if (!f) n = 1;
    if (n <= 0) return FALSE;
    if (curbp->modes & MDVIEW) return rdonly();
    buffer* bp = curbp;
    long long was = bp->text_state;
    int status = TRUE;
    for (int done = 0; status == TRUE && done < n; ++done) {
        if (!bp->redo_head) {
            if (bp->redo_lost) {
                show_failure("%%Out of memory");
                status = FALSE;
            }
            break;
        }
        if (!undoflag) return FALSE;
        if (done > 0 && abort_asked && abort_asked()) {
            status = ctrlg(FALSE, 0);
            break;
        }
        status = redo_command(bp);
    }
    changed_follows_text(bp, was);
    return status;
}

// Frees bp's undo log and redo list.
static void free_logs(buffer* bp) {
    free_list(undo_log(bp));
    free_redo(bp);
    bp->redo_lost = FALSE;
}

void undo_zot(buffer* bp) {
    free_logs(bp);
    // The text may now change unrecorded (a file read in or inserted, lines renumbered by
    // narrowing): no record left can lead back to the state it had.
    bp->text_state = ++last_state;
}

void undo_saved(buffer* bp) { bp->saved_state = bp->text_state; }

int undo_delete(int, int) {
    free_logs(curbp);  // the text stays what it was, and so does its changed flag
    return TRUE;
}

void undo_dump() {
    for (buffer* bp = bheadp; bp; bp = bp->next)
        free_logs(bp);
}

// ---- reading the log

const undo_rec* undo_next(const buffer* bp, const undo_rec* rp) {
    return rp ? rp->next : bp->undo_head;
}

const undo_rec* redo_next(const buffer* bp, const undo_rec* rp) {
    return rp ? rp->next : bp->redo_head;
}

// What is wrong with the blocks of list, or none.
static const char* blocks_fault(const rec_list& list) {
    undo_block* newest = list.blocks;
    if (!list.head) return newest ? "it keeps blocks without a record" : nullptr;
    if (!newest || !holds(newest, list.head) ||
        offset_in(newest, list.head) + record_bytes(list.head) != newest->high)
        return "its newest record is not at the top of its newest block";
    undo_block* b = newest;
    do {
        b = b->newer;  // from the oldest on
        if (b->newer->older != b) return "its blocks are not linked both ways";
        if (b->low >= b->high || b->high > b->room) return "a block holds no records or too many";
    } while (b != newest);
    if (reinterpret_cast<undo_rec*>(records_of(newest->newer) + newest->newer->low)->next)
        return "its oldest record is not at the bottom of its oldest block";
    return nullptr;
}

const char* undo_blocks_fault(const buffer* bp) {
    if (in_hand) return nullptr;        // a record being applied lies above its list's head
    auto* b = const_cast<buffer*>(bp);  // only read
    if (const char* f = blocks_fault(undo_log(b))) return f;
    return blocks_fault(redo_list(b));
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
    const buffer* bp = curwp->buffer;
    int number = bp->undo_count;
    for (const undo_rec* rp = bp->undo_head; rp; rp = rp->next)
        if (!list_record(number--, rp)) return FALSE;
    if (!bp->redo_head) return TRUE;
    if (addline(ulistp, "           Redo, the next first") != TRUE) return FALSE;
    number = bp->redo_count;
    for (const undo_rec* rp = bp->redo_head; rp; rp = rp->next)
        if (!list_record(number--, rp)) return FALSE;
    return TRUE;
}

}  // namespace vexil
