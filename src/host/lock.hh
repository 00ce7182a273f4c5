// File locks: while the editor edits a file it holds a lock file for it in the directory
// "_xlk" beside the file (process number, user, host and time, one per line), so that
// another editor reading the file is told who holds it. Locks are released at exit. A
// lock directory that is a link, another user's, or open to anyone's changes without the
// sticky bit is not used: the file goes unlocked.
#pragma once

#include "editor.hh"

namespace vexil {

constexpr int NLOCKS = 256;  // files one editor can hold locks on

// ---- calls up into the floors above, filled at start-up
// Asks a yes/no question (the message-line question); TRUE for yes.
extern int (*lock_ask)(const char* question);
// Brings the screen up to date, all of it with force (the display's update).
extern int (*lock_redraw)(int force);

// ---- the lock table
// Makes sure the editor holds a lock on fname, asking the user when someone else does.
// TRUE when the file may be edited (locked now or before, or the user chose to go on
// without a lock), ABORT when it may not (an error, the table full, the user declined).
int lockchk(const char* fname);
// Why the last lockchk gave ABORT when no lock could be made (an unsafe lock directory, an
// error, the table full, no memory): a short reason; none when it gave TRUE or the user
// declined another's lock.
const char* lock_failure();
// Releases every lock of the table; TRUE, or FALSE when a lock file could not be removed.
int lockrel();
// The same without a word on the message line (for leaving when the terminal is gone).
void lock_release_quiet();
// Locks held now.
int lock_count();

// ---- single locks
// Tries to lock: TRUE when locked, FALSE when held by another and the user chose to go on,
// ABORT on an error or when the user declined.
int xlock(const char* fname);
// Removes the lock; TRUE, or FALSE after reporting the error.
int xunlock(const char* fname);
// Creates the lock file: none on success, else a text beginning "LOCK" for an error, or
// the holder ("user@host at time"). The text lasts until the next call.
const char* dolock(const char* fname);
// Removes the lock file (and the lock directory once it is empty): none on success, else
// the error text.
const char* undolock(const char* fname);
// Shows text, " - " and the system's message for the error that came with it, and
// redraws the screen.
void lckerror(const char* text);

}  // namespace vexil
