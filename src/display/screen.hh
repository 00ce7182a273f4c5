// Screens: named arrangements of windows, each with its own size, of which one is shown at
// a time. The head of the screen list is the current screen; while it is current its
// window list, current window and geometry live in wheadp, curwp and term.
#pragma once

#include "editor.hh"

namespace vexil {

// Reads a screen name for a screen command (the prompts' mlreply); start-up fills it, as
// prompts sit on a floor above the display.
extern int (*screen_reply)(const char* prompt, char* buf, int size);

// ---- screen records
// Makes a screen named name with one window showing bp at bp's saved point and appends it
// to the list; none (nothing kept) when memory runs out.
screen* init_screen(const char* name, buffer* bp);
// The screen whose name is exactly name (case counts), or none.
screen* lookup_screen(const char* name);
// Unlinks sp from the list; sp is never the current screen.
void unlist_screen(screen* sp);
// Frees a screen, its name and its windows (the windows' buffers lose a viewer each).
void free_screen(screen* sp);

// ---- switching and drawing
// Makes sp current: the screen left keeps the terminal geometry and its current window,
// sp's windows come back and are redrawn (all of the terminal when the size differs).
// With announce, "[Switched to screen NAME]". FALSE for none, TRUE otherwise.
int select_screen(screen* sp, int announce);
// Draws sp and every screen after it, the last first, and ends with the screen that was
// current selected and drawn; nothing while full redraws are suppressed.
void refresh_screen(screen* sp);
// After the terminal changed size (term holds the new one): every other screen takes the
// new size with its current window as its only one; the current screen is left to the
// caller.
void resize_screens();

// ---- the screen list
// Fills "[Screens]": each screen, the current first, with the buffers of its windows from
// top to bottom; FALSE when a line cannot be added, the clearing status when not TRUE.
int screenlist();

// ---- commands
int find_screen(int f, int n);    // "find-screen": select a screen by name, making it if new
int cycle_screens(int f, int n);  // "cycle-screens": select the last screen of the list
int delete_screen(int f, int n);  // "delete-screen": delete a screen other than the current
int list_screens(int f, int n);   // "list-screens": show "[Screens]"
int rename_screen(int f, int n);  // "rename-screen": rename the current screen

}  // namespace vexil
