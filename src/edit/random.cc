// Everyday editing commands and the column helpers.
#include "edit/random.hh"

namespace vexil {

int tabsize = 8;

}  // namespace vexil
