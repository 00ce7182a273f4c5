// The process entry: everything else lives in the editor's library.
#include "dispatch/main.hh"

int main(int argc, char** argv) { return vexil::vexil_main(argc, argv); }
