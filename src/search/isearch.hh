// Incremental search: the pattern is searched for while it is typed, the search keys step
// to further matches, rub-out replays the keys typed so far without the last one, and any
// other command key ends the search and then runs as usual. Always literal.
#pragma once

namespace vexil {

int fisearch(int f, int n);  // "incremental-search"
int risearch(int f, int n);  // "reverse-incremental-search": one character back, then search

}  // namespace vexil
