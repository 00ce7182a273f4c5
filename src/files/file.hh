// The file commands: reading a file into a buffer, finding and viewing files in buffers of
// their own, inserting, writing, appending and saving, and naming a buffer's file. Safe
// saving keeps the file's identity: a rename where that keeps everything, else a rewrite in
// place guarded by a copy of the old contents.
#pragma once

#include "editor.hh"

namespace vexil {

extern int ssave;          // "$ssave": write through a temporary file
extern int newscreenflag;  // "$newscreen": a file found into a new buffer gets its own screen
extern int force_read;     // the file is read although its lock could not be had

// ---- helpers
// Writes into bname (NBUFN bytes) a buffer name for fname: its part after the last '/',
// up to its first ';', at most 127 characters.
void makename(char* bname, const char* fname);
// Changes bname (NBUFN bytes) until no buffer has that name: x, x0 .. x9, x90 ...
void unqname(char* bname);
// Prepares the cipher for a transfer of the current buffer (asking for a key when a CRYPT
// buffer has none); TRUE, or the key prompt's status.
int resetkey();

// ---- reading and writing the current buffer
// TRUE, with "[File name too long]", when name is longer than a file name may be: cut, it
// would name another file, so nothing is to be read or written by it.
bool file_name_too_long(const char* name);
// The visible buffer holding the file name names, however it is written: the same name,
// the same file on disk (device and inode, links followed) or, for a file not on disk, the
// same absolute, normalised path; or none. A buffer is known by what its own name leads
// to now; one not read yet whose file was stamped (stamp_file) when it was named, by that
// file.
buffer* file_buffer(const char* name);
// Finds the visible buffer holding file name or makes one for it, shows it and reads it.
int getfile(const char* name, int lock);
// Replaces the current buffer's text by the file's lines; FALSE when the file does not
// exist or a read error occurred (the message says which), TRUE otherwise.
int readin(const char* name, int lock);
// Replaces the current buffer's text by what comes on descriptor fd until its end (text
// piped to the editor), then closes fd. The text has no file name and counts as changed,
// since it is kept nowhere else. The status is readin's.
int read_piped(int fd);
// Inserts the file's lines before the point's line; FALSE when missing or on a read error.
int ifile(const char* name);
// Writes the current buffer (its visible part) to name with mode "w" or "a"; TRUE or FALSE
// with the message saying what happened and where the text is.
// A changed buffer file that no longer looks as it did when last read or written is
// written only when the user agrees.
int writeout(const char* name, const char* mode);
// Notes in bp what the file name looks like on disk now (nothing when it does not exist).
void stamp_file(buffer* bp, const char* name);

// ---- commands
int fileread(int f, int n);   // "read-file"
int filefind(int f, int n);   // "find-file"
int viewfile(int f, int n);   // "view-file": find-file, then VIEW mode
int insfile(int f, int n);    // "insert-file": the file's lines before the point's line
int filewrite(int f, int n);  // "write-file": the named file becomes the buffer's file
int fileapp(int f, int n);    // "append-file"
int filesave(int f, int n);   // "save-file": writes the buffer to its file if it changed
int filename(int f, int n);   // "change-file-name": an empty answer clears the name
int showfiles(int f, int n);  // "show-files": a directory listed in "File List"

}  // namespace vexil
