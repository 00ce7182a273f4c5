// The terminal driver: raw mode, buffered output, the input queue, colours and the
// window-size signal, behind the operation slots of the terminal descriptor.
#pragma once

namespace vexil {

extern int gfcolor;     // global foreground colour, used when the screen is cleared
extern int gbcolor;     // global background colour
extern int winch_flag;  // the window size changed and has not been acted on

}  // namespace vexil
