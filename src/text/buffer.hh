// Buffers: the list of named texts, sorted by name when they are made; clearing, switching
// and deleting them, the default buffer of the buffer prompts, and the buffer list. The
// commands that prompt for a buffer or show the list are in edit/buffers.
#pragma once

#include "editor.hh"

namespace vexil {

// ---- finding, making and freeing
// The buffer of exactly this name; with create, a new one (flags as given) when missing.
// None when not found and not created, or when memory runs out ("%Out of memory" shown).
buffer* bfind(const char* name, int create, int flags);
// Frees a buffer's lines, undo log and record without questions and unlinks it; for
// shutting the editor down (no window may show it).
void bfree(buffer* bp);
// Frees the parameter names of a procedure buffer; it then declares none.
void free_params(buffer* bp);
// Empties bp, asking "Discard changes" first when it holds unsaved visible changes; the
// answer when it is not TRUE (nothing changed then), else TRUE.
int bclear(buffer* bp);
// Empties a list buffer for refilling (no "Discard changes" question) and gives it two
// header lines; TRUE, or the status of the clearing or of the memory that ran out.
int start_list(buffer* bp, const char* heading, const char* rule);
// Deletes bp with its lines, bindings and parameter names; FALSE with a message while it is
// shown or executing, the "Discard changes" answer when the user keeps the text.
int zotbuf(buffer* bp);

// ---- switching
// Shows bp in the current window and makes it current, running the buffer hooks; TRUE.
int swbuffer(buffer* bp);
// The first visible buffer after the current one, wrapping round; none if there is none.
buffer* getdefb();
// TRUE when some visible buffer has unsaved changes.
int anycb();

// ---- the buffer list
// Fills "[Buffers]" with one line per buffer (invisible ones too with all); FALSE when a
// line cannot be added, the "Discard changes" answer when it could not be emptied.
int makelist(int all);
// Writes value right-justified in width columns into buf and returns buf; a value with
// more digits than width widens the field (buf must hold 21 characters in that case).
char* flong_asc(char* buf, int width, long value);

}  // namespace vexil
