// The pointers of the upward calls; edinit fills them.
#include "text/hooks.hh"

namespace vexil {

int (*run_binding)(const keybinding* kp, int f, int n) = nullptr;
int (*read_buffer_file)(const char* fname, int lock) = nullptr;
void (*drop_bindings)(buffer* bp) = nullptr;
int (*abort_asked)() = nullptr;
void (*show_message)(const char* fmt, ...) = nullptr;
void (*show_failure)(const char* fmt) = nullptr;
int (*ask_yes_no)(const char* question) = nullptr;

}  // namespace vexil
