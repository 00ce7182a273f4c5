// The terminal driver for Unix terminals.
#include "host/unix.hh"

namespace vexil {

int gfcolor = 7;
int gbcolor = 0;
int winch_flag = 0;

}  // namespace vexil
