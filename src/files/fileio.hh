// The one-file line layer: one text file open at a time, read or written a whole line at
// a time whatever its line endings, deciphered and enciphered for CRYPT-mode buffers.
// Reading and writing are buffered in large blocks; lines of any length come whole.
#pragma once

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
extern int cryptflag;       // the file belongs to a CRYPT-mode buffer
extern char lterm[NLTERM];  // the line terminator written after each line; empty: '\n'
extern int fcrlf;           // with lterm empty, lines are written with CR LF (reset by ffclose)

// ---- reading
// Opens name for reading; a symbolic link is resolved into curbp's file name first.
// FIO_SUCCESS or FIO_NOTFOUND (no message).
int ffropen(const char* name);
// Reads the next line into fline (length in *length): a line ends at '\n', "\r\n", a lone
// '\r' or the end of the file. FIO_SUCCESS, FIO_EOF, FIO_ERROR ("File read error") or
// FIO_NOMEM.
int ffgetline(int* length);

// TRUE when the file read so far had line endings and every one of them was CR LF (a last
// line without an ending does not count), so that its buffer can write them back alike.
int ffcrlf();

// ---- writing
// Opens name with mode "w" (truncate or create) or "a" (append); FIO_SUCCESS or FIO_ERROR
// with "Cannot open file for writing".
int ffwopen(const char* name, const char* mode);
// Creates name exclusively with the permission bits perm and opens it for writing;
// FIO_ERROR without a message when it cannot be made (for instance when it exists).
int ffwcreate(const char* name, mode_t perm);
// The descriptor of the file open for writing, or -1.
int ffwfd();
// Writes length characters and the line terminator (lterm, else CR LF with fcrlf, else a
// newline); FIO_SUCCESS or FIO_ERROR with "Write I/O error".
int ffputline(const char* text, int length);
// Pushes everything written to the disk itself; FIO_SUCCESS or FIO_ERROR with
// "Write I/O error".
int ffsync();

// ---- both
// Closes the open file (writing out what is buffered) and releases the line area;
// FIO_SUCCESS or FIO_ERROR with "Error closing file" (or "Write I/O error").
int ffclose();
// TRUE if name can be opened for reading.
int fexist(const char* name);

}  // namespace vexil
