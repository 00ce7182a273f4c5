// The mouse commands: what clicks, drags and the wheel do to the windows of the screen.
// A mouse event arrives as a key with the MOUS bit, its screen column and row in $xpos and
// $ypos (from 0); the default bindings give the left button and the wheel to these commands.
#pragma once

namespace vexil {

// "mouse-press": on a window's text, makes that window current and moves the point to the
// character under the pointer; on a mode line, makes its window current so that a drag
// moves the border below it. FALSE, changing nothing, outside every window.
int mouse_press(int f, int n);
// "mouse-drag": after a press on text, sets mark 0 where the press was (once the point
// leaves it) and moves the point under the pointer, kept in the window; after a press on a
// mode line, moves that border to the pointer's row, each window keeping a text row.
int mouse_drag(int f, int n);
// "mouse-release": the drag's last step; a drag that follows needs a press again.
int mouse_release(int f, int n);
// "mouse-wheel-up", "mouse-wheel-down": scroll the window under the pointer by three lines
// (times n; screen rows in a wrapped window) towards the start or the end of its buffer;
// its point stays on the screen.
int mouse_wheel_up(int f, int n);
int mouse_wheel_down(int f, int n);

}  // namespace vexil
