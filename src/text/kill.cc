// The kill ring and its commands. Deletions fill it through kinsert, kinsert_byte and
// kinsert_text (a line's text a block at a time); a yank decodes a kill buffer into its
// bytes and line breaks and inserts it a block of lines at a time through the line
// primitives.
#include "text/kill.hh"

#include <cstdlib>
#include <cstring>

#include "text/helpers.hh"
#include "text/hooks.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil {

kill_chunk* kbufh[NKILLS];
kill_chunk* kbufp[NKILLS];
int kused[NKILLS];
int kskip[NKILLS];
int kill_index;
int last_size;
int yankflag;
static bool yank_left_start;  // the last yank left the point before its text

// Frees the chunks of kill buffer k and leaves it empty.
static void empty_kill(int k) {
    for (kill_chunk* cp = kbufh[k]; cp;) {
        kill_chunk* nx = cp->next;
        std::free(cp);
        cp = nx;
    }
    kbufh[k] = kbufp[k] = nullptr;
    kused[k] = KBLOCK;
    kskip[k] = 0;
}

void kill_init() {
    for (int k = 0; k < NKILLS; ++k) {
        kbufh[k] = kbufp[k] = nullptr;
        kused[k] = KBLOCK;
        kskip[k] = 0;
    }
    kill_index = 0;
    last_size = 0;
    yank_left_start = false;
}

void kill_free() {
    for (int k = 0; k < NKILLS; ++k)
        empty_kill(k);
}

void kdelete() { empty_kill(kill_index); }

void next_kill() {
    kill_index = (kill_index + 1) % NKILLS;
    kdelete();
}

// A fresh chunk, or none after saying that memory ran out.
static kill_chunk* new_chunk() {
    auto* cp = static_cast<kill_chunk*>(room(sizeof(kill_chunk)));
    if (!cp) {
        show_failure("%%Out of memory");
        return nullptr;
    }
    cp->next = nullptr;
    return cp;
}

// Makes cp the last chunk of kill buffer k, empty.
static void link_last(int k, kill_chunk* cp) {
    if (!kbufh[k]) kbufh[k] = cp;
    if (kbufp[k]) kbufp[k]->next = cp;
    kbufp[k] = cp;
    kused[k] = 0;
}

// Makes cp the first chunk of kill buffer k, empty.
static void link_first(int k, kill_chunk* cp) {
    if (!kbufh[k]) {
        kbufp[k] = cp;
        kused[k] = KBLOCK;
    } else {
        cp->next = kbufh[k];
    }
    kbufh[k] = cp;
    kskip[k] = KBLOCK;
}

// Adds the n bytes at b (n is 1 or 2) at the end (direction 0) or the front (1) of the
// current kill buffer, in their order. The chunk they may need is had first, so that
// running out of memory adds none of them.
static int kput(int direction, const char* b, int n) {
    int k = kill_index;
    int free_bytes = direction == 0 ? KBLOCK - kused[k] : kskip[k];
    kill_chunk* spare = nullptr;
    if (free_bytes < n && !(spare = new_chunk())) return FALSE;
    if (direction == 0) {
        for (int i = 0; i < n; ++i) {
            if (kused[k] >= KBLOCK) link_last(k, spare);
            kbufp[k]->text[kused[k]++] = b[i];
        }
        return TRUE;
    }
    for (int i = n - 1; i >= 0; --i) {
        if (kskip[k] == 0) link_first(k, spare);
        kbufh[k]->text[--kskip[k]] = b[i];
    }
    return TRUE;
}

int kinsert(int direction, int c) {
    char b[2] = {KLIT, static_cast<char>(c)};
    return c == KLIT ? kput(direction, b, 2) : kput(direction, b + 1, 1);
}

// Bytes of a line that a kill buffer holds as a pair.
static bool paired(char c) { return c == KLIT || c == '\r'; }

int kinsert_byte(int direction, int c) {
    char b[2] = {KLIT, static_cast<char>(c)};
    return paired(b[1]) ? kput(direction, b, 2) : kput(direction, b + 1, 1);
}

// The length of the run of unpaired bytes that s[0, n) starts with.
static int plain_head(const char* s, int n) {
    const void* cr = std::memchr(s, '\r', static_cast<size_t>(n));
    if (cr) n = static_cast<int>(static_cast<const char*>(cr) - s);
    const void* lit = std::memchr(s, KLIT, static_cast<size_t>(n));
    return lit ? static_cast<int>(static_cast<const char*>(lit) - s) : n;
}

// The length of the run of unpaired bytes that s[0, n) ends with.
static int plain_tail(const char* s, int n) {
    const void* cr = memrchr(s, '\r', static_cast<size_t>(n));
    int from = cr ? static_cast<int>(static_cast<const char*>(cr) - s) + 1 : 0;
    const void* lit = memrchr(s + from, KLIT, static_cast<size_t>(n - from));
    if (lit) from = static_cast<int>(static_cast<const char*>(lit) - s) + 1;
    return n - from;
}

// Adds s[0, n) at the end of the current kill buffer, a chunk's room of plain bytes at a
// time; a paired byte goes in through kinsert_byte.
static int kappend_text(const char* s, int n) {
    int k = kill_index;
    while (n > 0) {
        if (paired(*s)) {
            if (kinsert_byte(0, static_cast<unsigned char>(*s)) != TRUE) return FALSE;
            ++s;
            --n;
            continue;
        }
        if (kused[k] >= KBLOCK) {
            kill_chunk* cp = new_chunk();
            if (!cp) return FALSE;
            link_last(k, cp);
        }
        int run = plain_head(s, n < KBLOCK - kused[k] ? n : KBLOCK - kused[k]);
        std::memcpy(kbufp[k]->text + kused[k], s, static_cast<size_t>(run));
        kused[k] += run;
        s += run;
        n -= run;
    }
    return TRUE;
}

// Adds s[0, n) at the front of the current kill buffer, from its end back.
static int kprepend_text(const char* s, int n) {
    int k = kill_index;
    while (n > 0) {
        if (paired(s[n - 1])) {
            if (kinsert_byte(1, static_cast<unsigned char>(s[n - 1])) != TRUE) return FALSE;
            --n;
            continue;
        }
        if (kskip[k] == 0) {
            kill_chunk* cp = new_chunk();
            if (!cp) return FALSE;
            link_first(k, cp);
        }
        int fits = n < kskip[k] ? n : kskip[k];
        int run = plain_tail(s + n - fits, fits);
        kskip[k] -= run;
        std::memcpy(kbufh[k]->text + kskip[k], s + n - run, static_cast<size_t>(run));
        n -= run;
    }
    return TRUE;
}

int kinsert_text(int direction, const char* s, int n) {
    return direction == 0 ? kappend_text(s, n) : kprepend_text(s, n);
}

// ---- kill ring commands

namespace {

// A yank gathers the kill's text and inserts it a block at a time. A block ends at the
// first line break after YANK_BLOCK bytes, so each insertion copies the rest of the point's
// line once, and a long line goes in whole instead of growing a little at a time.
constexpr long YANK_BLOCK = 64 * 1024;
// Kill chunks gathered between two looks for the abort key.
constexpr int YANK_LOOK = 256;

// The decoded text of a kill. Where the kill holds no pairs every '\r' is a line break and
// the bytes go in as they are; otherwise marks holds a 1 beside each byte that stands for a
// line break.
struct yank_block {
    char* text = nullptr;
    char* marks = nullptr;  // none while the kill holds no pairs
    long used = 0, size = 0;
    explicit yank_block(bool pairs) : marked(pairs) {}
    yank_block(const yank_block&) = delete;
    yank_block& operator=(const yank_block&) = delete;
    ~yank_block() {
        std::free(text);
        std::free(marks);
    }

    // Appends the n stored bytes at s of a kill buffer, literal telling whether the byte
    // before them was KLIT (it is again when s ends in one); false when memory ran out.
    bool add(const char* s, long n, bool& literal) {
        if (used + n > size && !grow(n)) return false;
        if (marked) return add_decoded(s, n, literal);
        std::memcpy(text + used, s, static_cast<size_t>(n));
        used += n;
        return true;
    }
    // add, for a kill that holds pairs.
    bool add_decoded(const char* s, long n, bool& literal) {
        for (long i = 0; i < n; ++i) {
            if (!literal && s[i] == KLIT) {
                literal = true;
                continue;
            }
            text[used] = s[i];
            marks[used] = !literal && s[i] == '\r';
            if (marks[used]) last_break = used;
            ++used;
            literal = false;
        }
        return true;
    }
    // The last line break at or after offset from, or -1 when there is none.
    long break_after(long from) const {
        if (marked) return last_break >= from ? last_break : -1;
        const void* brk = memrchr(text + from, '\r', static_cast<size_t>(used - from));
        return brk ? static_cast<const char*>(brk) - text : -1;
    }
    // Inserts the first n bytes at the point and keeps the rest; the insertion's status.
    // Inserted counts what went in, which running out of memory can leave short of n.
    int put(long n, long& inserted) {
        long done = 0;
        int status = start_last_line(n, done);
        if (status == TRUE) status = insert(done, n - done);
        if (status == TRUE) done = n;
        inserted += done;
        std::memmove(text, text + done, static_cast<size_t>(used - done));
        if (marked) std::memmove(marks, marks + done, static_cast<size_t>(used - done));
        used -= done;
        last_break = last_break >= done ? last_break - done : -1;
        return status;
    }

   private:
    bool marked;
    long last_break = -1;  // with marks, the last line break gathered; -1 for none

    // Room for n more bytes; false after saying that memory ran out.
    bool grow(long n) {
        long want = size ? size : 1024;
        while (want < used + n)
            want *= 2;
        void* t = reroom(text, static_cast<size_t>(want));
        if (t) text = static_cast<char*>(t);
        void* m = t && marked ? reroom(marks, static_cast<size_t>(want)) : t;
        if (!m) {
            show_failure("%%Out of memory");
            return false;
        }
        if (marked) marks = static_cast<char*>(m);
        size = want;
        return true;
    }
    bool is_break(long i) const { return marked ? marks[i] != 0 : text[i] == '\r'; }
    // Inserts the n bytes from offset from.
    int insert(long from, long n) {
        return marked ? linsert_marked(text + from, marks + from, n)
                      : linsert_killed(text + from, n);
    }
    // At the end of the buffer the line breaks before the first other byte each add an
    // empty line, and that byte starts a new last line that the rest goes into, exactly as
    // typing the text would: a block ending in a line break leaves an empty last line.
    int start_last_line(long n, long& done) {
        if (curwp->dot_line != curbp->header) return TRUE;
        long f = 0;
        while (f < n && is_break(f))
            ++f;
        int status = insert(0, f);
        if (status != TRUE) return status;
        done = f;
        if (f == n) return TRUE;
        status = linsert(1, static_cast<unsigned char>(text[f]));
        if (status == TRUE) done = f + 1;
        return status;
    }
};

// The characters of the current kill buffer, a line break counting one: its bytes, less
// the KLIT before each byte of the text held as a pair. pairs tells whether it holds any.
long kill_length(bool& pairs) {
    int k = kill_index;
    long n = 0;
    bool literal = false;
    pairs = false;
    for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
        int from = cp == kbufh[k] ? kskip[k] : 0;
        int to = cp == kbufp[k] ? kused[k] : KBLOCK;
        n += to - from;
        if (!literal && !std::memchr(cp->text + from, KLIT, static_cast<size_t>(to - from)))
            continue;
        pairs = true;
        for (int i = from; i < to; ++i) {
            bool lead = !literal && cp->text[i] == KLIT;
            n -= lead;
            literal = lead;
        }
    }
    return n;
}

// Inserts the current kill buffer n times at the point, stopping at the abort key; the
// status, and in inserted the characters put in (a line break counting as one).
int yank_copies(int n, bool pairs, long& inserted) {
    int k = kill_index;
    yank_block block(pairs);
    int chunks = 0;
    for (; n > 0; --n) {
        bool literal = false;
        for (kill_chunk* cp = kbufh[k]; cp; cp = cp->next) {
            if (++chunks % YANK_LOOK == 0 && abort_asked && abort_asked()) return ctrlg(FALSE, 0);
            int from = cp == kbufh[k] ? kskip[k] : 0;
            int to = cp == kbufp[k] ? kused[k] : KBLOCK;
            long before = block.used;
            if (!block.add(cp->text + from, to - from, literal)) return FALSE;
            if (block.used < YANK_BLOCK) continue;
            long brk = block.break_after(before);
            if (brk < 0) continue;  // a long line is gathered whole
            int status = block.put(brk + 1, inserted);
            if (status != TRUE) return status;
        }
    }
    return block.used > 0 ? block.put(block.used, inserted) : TRUE;
}

}  // namespace

int yank(int, int n) {
    if (curbp->modes & MDVIEW) return rdonly();
    if (n < 0) return FALSE;
    if (!kbufh[kill_index]) {
        last_size = 0;
        return TRUE;
    }
    line* before = lback(curwp->dot_line);
    int o = curwp->dot_offset;
    bool pairs;
    long each = kill_length(pairs);
    long inserted = 0;
    int status = yank_copies(n, pairs, inserted);
    // The size is that of the last repetition, which a yank cut short has only begun.
    long part = each > 0 ? inserted % each : 0;
    last_size = static_cast<int>(part > 0 || inserted == 0 ? part : each);
    yank_left_start = yankflag == TRUE;
    if (yank_left_start) {
        curwp->dot_line = lforw(before);
        curwp->dot_offset = o;
        curwp->flags |= WIN_MOVE;
    }
    thisflag |= CMD_YANK;
    return status;
}

// The index one step from k: back (older) for step -1, forward for step 1.
static int ring_step(int k, int step) { return (k + step + NKILLS) % NKILLS; }

int cycle_ring(int f, int n) {
    if (!f) return TRUE;
    int step = n < 0 ? 1 : -1;
    long count = n < 0 ? -static_cast<long>(n) : n;
    // After its first step the cycle visits only the kill buffers that hold text, so a
    // huge count comes down to its remainder.
    int filled = 0;
    for (int k = 0; k < NKILLS; ++k)
        filled += kbufh[k] != nullptr;
    if (filled == 0) return TRUE;
    if (count > 0) count = 1 + (count - 1) % filled;
    for (; count > 0; --count) {
        int start = kill_index;
        int k = ring_step(start, step);
        while (k != start && !kbufh[k])
            k = ring_step(k, step);
        kill_index = k;
        if (k == start) break;  // no other kill buffer holds text
    }
    return TRUE;
}

int yank_pop(int f, int n) {
    bool after_yank = lastflag & CMD_YANK;
    if (!f && after_yank)
        cycle_ring(TRUE, 1);
    else
        cycle_ring(f, n);
    if (after_yank) {
        // The yanked text lies before the point, or after it when the yank left the point
        // at its start.
        int status = ldelete(yank_left_start ? last_size : -last_size, FALSE);
        if (status != TRUE) return status;
    }
    return yank(FALSE, 1);
}

int clear_ring(int, int) {
    for (int i = 0; i < NKILLS; ++i)
        next_kill();
    show_message("[Kill ring cleared]");
    return TRUE;
}

}  // namespace vexil
