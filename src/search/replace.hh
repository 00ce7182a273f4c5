// Replacing: "replace-string" and "query-replace-string", the compiled replacement with its
// references to the match and its groups, and the query line.
#pragma once

#include "search/search.hh"

namespace vexil {

extern pattern_element rmcpat[NPAT];  // the compiled replacement, ended by MC_END
extern int rmagical;                  // the replacement holds '&' or a backslash
extern int replen;                    // characters inserted by the last replacement

// Compiles rpat into rmcpat; TRUE, or FALSE after "%%Out of memory".
int rmcstr();
// Frees the compiled replacement and the text kept for undoing a query replacement.
void rmcclear();
// Deletes length characters at the point (not into the kill ring) and inserts text, or
// with use_compiled in a MAGIC buffer the compiled replacement; the last status.
int delins(long length, const char* text, int use_compiled);

// ---- commands
int sreplace(int f, int n);  // "replace-string"
int qreplace(int f, int n);  // "query-replace-string"

}  // namespace vexil
