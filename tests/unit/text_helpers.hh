// Helpers shared by the text and editing tests: a kill command that follows the kill
// protocol, a check that a buffer's ring of lines and every window position in it are sound, and
// point placement by line index.
#pragma once

#include <gtest/gtest.h>

#include "dispatch/bind.hh"
#include "keys.hh"
#include "text/check.hh"
#include "text/kill.hh"
#include "text/line.hh"
#include "text/undo.hh"

namespace vexil::testing {

// Kills n characters at the point (backward for n < 0), appending to the kill buffer when
// the previous command was a kill, and recording the point first, as kill commands do.
inline int test_kill(int, int n) {
    if (!(lastflag & CMD_KILL)) next_kill();
    thisflag |= CMD_KILL;
    undo_insert(CPOS, 0, nullptr);
    return ldelete(n, TRUE);
}
// The keys that run test_kill: ^X J (unbound by default).
inline const std::string KILL_KEYS = keys("^X j");
inline void bind_test_kill() { addbind(CTLX | 'J', BIND_CMD, test_kill, nullptr); }

// Line index i of the current buffer (0 is the first line; past the end is the header).
inline line* nth_line(long i) {
    line* lp = lforw(curbp->header);
    while (i-- > 0 && lp != curbp->header)
        lp = lforw(lp);
    return lp;
}

// Puts the point at offset o of line index i.
inline void put_point(int i, int o) {
    curwp->dot_line = nth_line(i);
    curwp->dot_offset = o;
}

// The line index of the point (the header line counts as one past the last line).
inline int point_line() {
    int i = 0;
    for (line* lp = lforw(curbp->header); lp != curwp->dot_line; lp = lforw(lp))
        ++i;
    return i;
}

// Every invariant of bp holds (text/check.hh): its ring of lines, every position in it, its
// narrowing and its undo log.
inline void expect_sound(const buffer* bp) { EXPECT_EQ(check_buffer(bp), ""); }

}  // namespace vexil::testing
