// Screens: named arrangements of windows, of which the head of the list is current.
#pragma once

#include "editor.hh"

namespace vexil {

// Makes a screen named name with one window showing bp and appends it to the list;
// none (nothing kept) when memory runs out.
screen* init_screen(const char* name, buffer* bp);
// Frees a screen, its name and its windows (the windows' buffers lose a viewer each).
void free_screen(screen* sp);

}  // namespace vexil
