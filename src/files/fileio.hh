// The one-file line layer: one text file open at a time, read or written a whole line at
// a time by the one line ending the file uses, deciphered and enciphered for CRYPT-mode
// buffers. Reading and writing are buffered in large blocks; lines of any length come whole.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "editor.hh"

namespace vexil {

// ---- file status codes
constexpr int FIO_SUCCESS = 0;   // done
constexpr int FIO_NOTFOUND = 1;  // the file could not be opened for reading
constexpr int FIO_EOF = 2;       // no more lines
constexpr int FIO_ERROR = 3;     // an error was reported on the message line
constexpr int FIO_NOMEM = 4;     // no memory for the line

constexpr int NLTERM = 128;  // "$lterm" holds up to 127 characters

extern char* fline;         // the last line read, terminated by a zero byte
extern int eofflag;         // the last line had no ending and was delivered
extern int cryptflag;       // the open file belongs to a CRYPT-mode buffer (ffclose clears it)
extern char lterm[NLTERM];  // the line terminator written after each line; empty: fending's
extern int fending;         // with lterm empty, the EOL_* written after each line (ffclose
                            // puts back EOL_LF)

// ---- reading
// Opens name for reading without waiting (a FIFO without a writer reads as empty); a
// symbolic link is resolved into curbp's file name first. FIO_SUCCESS, or FIO_NOTFOUND (no
// message) with errno saying why: a directory gives EISDIR, anything but a regular file,
// a FIFO or a device gives EINVAL.
int ffropen(const char* name);
// Reads the next line into fline (length in *length). A file is split by the one line
// ending it uses throughout: a newline, CR LF (the CR is not part of the line) or, in a
// file without newlines, a lone CR; any other file splits at newlines only, and each of its
// CRs is a byte of its line. The last line may end at the end of the file. FIO_SUCCESS,
// FIO_EOF, FIO_ERROR ("File read error", or "[Aborted]" when read_interrupt stopped the
// read) or FIO_NOMEM.
int ffgetline(int* length);
// Asked between blocks of a read, and while a FIFO or device has nothing to give: TRUE
// stops the read. Starts as the terminal's test for a typed abort key.
extern int (*read_interrupt)();

// The line ending of the file being read (EOL_LF until one is known), so that its buffer
// can write it back alike.
int ffending();
// Says, after ffropen and before the first line is read, that the lines go into a buffer
// that keeps its own line ending end (insert-file, filter output): into a buffer that
// writes CR LF or a lone CR, the CR of a CR LF ending is never text, whatever endings the
// file mixes.
void ffinto(int end);
// Says, after ffropen and before the first line is read, that the lines end at newlines
// alone and keep every CR as a byte: the output of a filter, whose input went out so.
void ffnewlines();

// ---- writing
// Opens name with mode "w" (truncate or create) or "a" (append); FIO_SUCCESS or FIO_ERROR
// with "Cannot open file for writing".
int ffwopen(const char* name, const char* mode);
// Creates name exclusively with the permission bits perm and opens it for writing;
// FIO_ERROR without a message when it cannot be made (for instance when it exists).
int ffwcreate(const char* name, mode_t perm);
// Opens a new file without a name in directory dir, with the permission bits perm, for
// writing; it vanishes unless ffwname gives it a name. FIO_ERROR without a message when
// the directory or its file system cannot make one.
int ffwtemp(const char* dir, mode_t perm);
// Gives the nameless file open for writing the name path; FIO_SUCCESS or FIO_ERROR.
int ffwname(const char* path);
// Opens the existing file name to be rewritten in place, keeping its identity (links,
// owner, attributes), after copying its contents to a private file beside it (in the
// temporary directory when its directory does not let us). ffsync cuts
// the file at what was written; ffclose puts the old contents back unless ffsync succeeded.
// FIO_SUCCESS, or FIO_ERROR with "Cannot open file for writing" or "[Cannot keep a copy
// of NAME: reason]".
int ffwrewrite(const char* name);
// The descriptor of the file open for writing, or -1.
int ffwfd();
// Writes length characters and the line terminator (lterm, else the ending fending
// names); FIO_SUCCESS or FIO_ERROR with "Write I/O error".
int ffputline(const char* text, int length);
// Pushes everything written to the disk itself (cutting a file rewritten in place at what
// was written); FIO_SUCCESS or FIO_ERROR with "Write I/O error".
int ffsync();
// For tests: writes fail as on a failing disk once bytes bytes have gone to the file being
// written; -1 switches this off.
void ffwrite_inject(long long bytes);

// The system's reason (an errno value) for the failed write or sync of the file open for
// writing, or last closed; 0 when none failed.
int ffwerrno();

// ---- both
// Closes the open file (writing out what is buffered) and releases the line area; a file
// rewritten in place and not synced gets its old contents back. FIO_SUCCESS or FIO_ERROR
// with "Error closing file" (or "Write I/O error", naming the copy of the old contents
// when they could not be put back).
int ffclose();
// The status of the open file; FALSE when none is open.
int ffstat(struct stat* st);
// TRUE if name can be opened for reading.
int fexist(const char* name);

}  // namespace vexil
