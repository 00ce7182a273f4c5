// The memory reserve and injected allocation failures: which undo records the reserve gives
// back, and a scenario of typing, killing, yanking and undoing with each of its allocations
// failing in turn.
#include <gtest/gtest.h>

#include "editor_fixture.hh"
#include "keys.hh"
#include "text/buffer.hh"
#include "text/undo.hh"
#include "text_helpers.hh"

namespace vexil::testing {
namespace {

class Reserve : public EditorTest {
   protected:
    // A buffer stamped with stamp, whose log holds records of count characters 1..records
    // (record 1 the oldest).
    buffer* logged(const char* name, int stamp, int records) {
        buffer* bp = bfind(name, TRUE, 0);
        bp->last_access = stamp;
        buffer* was = curbp;
        curbp = bp;
        for (int i = 1; i <= records; ++i) {
            undo_insert(CPOS, i, nullptr);
            undo_insert(CMND, 0, nullptr);
        }
        curbp = was;
        return bp;
    }
    // The counts of bp's log, oldest first.
    static std::string counts(buffer* bp) {
        buffer* was = curbp;
        curbp = bp;
        window* ww = curwp;
        std::string s;
        EXPECT_EQ(undolist(), TRUE);
        for (line* lp = lback(ulistp->header); lp != lforw(lforw(ulistp->header)); lp = lback(lp)) {
            std::string row(ltext(lp), static_cast<size_t>(llength(lp)));
            if (row.compare(27, 4, "CPOS") == 0) s += row.substr(23, 1);
        }
        curbp = was;
        curwp = ww;
        return s;
    }
};

TEST_F(Reserve, GivesBackTheOldestRecordsOfTheLeastRecentlyUsedBuffer) {
    buffer* recent = logged("recent", 9, 3);
    buffer* old = logged("old", 4, 3);
    buffer* unstamped = logged("unstamped", 0, 3);
    room_inject(1);  // the next allocation fails once
    void* p = room(64);
    ASSERT_NE(p, nullptr);
    std::free(p);
    EXPECT_EQ(old->undo_count, 5);
    curwp->buffer = old;
    EXPECT_EQ(counts(old), "23");  // its oldest record went first
    room_inject(1, true);          // from now on every allocation fails
    EXPECT_EQ(room(64), nullptr);
    room_inject(0);
    EXPECT_EQ(old->undo_count, 0);
    EXPECT_EQ(recent->undo_count, 0);
    EXPECT_EQ(old->last_access, 0);  // found empty: never chosen again
    EXPECT_EQ(recent->last_access, 0);
    EXPECT_EQ(unstamped->undo_count, 6);  // a buffer stamped 0 is never chosen
    curwp->buffer = curbp;
}

TEST_F(Reserve, OldestGoFirstInTheChosenBuffer) {
    buffer* bp = logged("only", 2, 4);
    for (int i = 0; i < 3; ++i) {  // three failures: three records go, oldest first
        room_inject(1);
        std::free(room(8));
    }
    room_inject(0);
    curwp->buffer = bp;
    EXPECT_EQ(counts(bp), "34");
    EXPECT_EQ(bp->undo_count, 5);
    curwp->buffer = curbp;
}

// Records lie many to a block: the oldest go one by one across blocks, and each block whose
// records have all gone is given back.
TEST_F(Reserve, OldestGoAcrossBlocksAndTheirMemoryWithThem) {
    buffer* bp = logged("long", ++access_time, 150);  // 300 records
    size_t held = undo_bytes();
    for (int i = 0; i < 250; ++i) {
        room_inject(1);
        std::free(room(8));
    }
    room_inject(0);
    EXPECT_EQ(bp->undo_count, 50);
    expect_sound(bp);
    const undo_rec* oldest = nullptr;
    for (const undo_rec* rp = undo_next(bp, nullptr); rp; rp = undo_next(bp, rp))
        oldest = rp;
    EXPECT_EQ(undo_entry_of(oldest).count, 126);  // 1 to 125 went, with their boundaries
    EXPECT_LE(undo_bytes(), held * 3 / 5);        // blocks grow: the oldest held about half
    undo_zot(bp);
    EXPECT_EQ(undo_bytes(), 0u);
}

TEST_F(Reserve, ResizeFallsBackTheSameWay) {
    buffer* bp = logged("resize", 3, 1);
    void* p = room(8);
    room_inject(1);
    void* q = reroom(p, 4096);
    room_inject(0);
    ASSERT_NE(q, nullptr);
    std::free(q);
    EXPECT_EQ(bp->undo_count, 1);
}

// ---- the scenario under injected failures

const char* const start_text = "alpha beta gamma\ndelta epsilon\nzeta";

// Typing, killing (forward, over a line end, then backward onto it), yanking twice and
// typing again; no command leaves the point at the end of the buffer.
std::string scenario_keys() {
    return keys("xyz Space Esc 6") + KILL_KEYS + keys("^E Esc 3") + KILL_KEYS + keys("^U -2") +
           KILL_KEYS + keys("^A ^Y ^Y Q ^N pqr");
}

// The text the scenario gives when nothing fails.
std::string expected_text() {
    start_editor();
    bind_test_kill();
    set_buffer_text(start_text);
    run_keys(scenario_keys());
    std::string text = buffer_text();
    stop_editor();
    return text;
}

class Fault : public ::testing::Test {
   protected:
    void TearDown() override { stop_editor(); }
    void start() {
        start_editor();
        bind_test_kill();
        set_buffer_text(start_text);
        script.messages.clear();
    }
    bool out_of_memory_shown() {
        for (const std::string& m : script.messages)
            if (m.find("%Out of memory") != std::string::npos) return true;
        return false;
    }
    // Undoes everything the log holds.
    void undo_all() {
        while (curbp->undo_head)
            undo(TRUE, 1);
    }
};

TEST_F(Fault, EachAllocationOfTheScenarioFailingInTurn) {
    const std::string full = expected_text();
    int failures = 0;
    for (long nth = 1;; ++nth) {
        start();
        room_inject(nth);
        run_keys(scenario_keys());
        bool failed = room_attempts() >= nth;
        room_inject(0);
        expect_sound(curbp);
        if (!failed) {
            EXPECT_EQ(buffer_text(), full);
            stop_editor();
            break;
        }
        ++failures;
        if (out_of_memory_shown()) {
            // a line or a kill chunk: that step did not happen and left no record
            undo_all();
            EXPECT_EQ(buffer_text(), start_text) << "allocation " << nth;
        } else {
            // an undo record: the change was made, only its record is missing
            EXPECT_EQ(buffer_text(), full) << "allocation " << nth;
        }
        expect_sound(curbp);
        stop_editor();
    }
    // lines carved from the arena's current chunk (the yanked ones) take no allocation
    EXPECT_GE(failures, 10);
}

TEST_F(Fault, UndoingWithEachAllocationFailingInTurn) {
    for (long nth = 1;; ++nth) {
        start();
        run_keys(scenario_keys());
        script.messages.clear();
        room_inject(nth);
        run_keys(keys("^U 20 ^_"));
        bool failed = room_attempts() >= nth;
        room_inject(0);
        expect_sound(curbp);
        if (!failed) {
            EXPECT_EQ(buffer_text(), start_text);
            stop_editor();
            break;
        }
        // A failing line allocation stops the undo and says so; a failing record (the
        // boundary of a later key) is silent and the undo is complete.
        if (!out_of_memory_shown()) {
            EXPECT_EQ(buffer_text(), start_text) << "allocation " << nth;
        }
        stop_editor();
    }
}

TEST_F(Fault, PersistentFailureLeavesTheTextAndSaysSo) {
    start();
    run_keys("abc");
    room_inject(1, true);
    run_keys(keys("d ^F Esc 3") + KILL_KEYS);
    EXPECT_TRUE(out_of_memory_shown());  // no kill chunk: nothing is deleted
    EXPECT_EQ(buffer_text(), "abcdalpha beta gamma\ndelta epsilon\nzeta");
    // The records of "d" and of the commands fit in the memory the log already holds: undo
    // takes back the kill, which changed nothing, and then each step of the typing.
    run_keys(keys("^_"));
    EXPECT_EQ(buffer_text(), "abcdalpha beta gamma\ndelta epsilon\nzeta");
    undo_all();
    room_inject(0);
    expect_sound(curbp);
    EXPECT_EQ(buffer_text(), start_text);
}

TEST_F(Fault, ReserveAbsorbsFailuresWhileTheBufferHasOldRecords) {
    const std::string full = expected_text();
    for (long nth = 1;; ++nth) {
        start();
        curbp->last_access = ++access_time;  // the reserve may draw on this buffer
        run_keys(keys("123 ^F 456 ^F"));     // some old records to give back
        room_inject(nth);
        run_keys(scenario_keys());
        bool failed = room_attempts() >= nth;
        room_inject(0);
        expect_sound(curbp);
        EXPECT_FALSE(out_of_memory_shown()) << "allocation " << nth;
        if (!failed) {
            stop_editor();
            break;
        }
        stop_editor();
    }
}

}  // namespace
}  // namespace vexil::testing
