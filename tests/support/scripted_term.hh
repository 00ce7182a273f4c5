// A scripted terminal for in-process tests and benchmarks: keys come from a queue, output
// lands in a grid of rows with a reverse-video map, and every byte written is counted.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace vexil::testing {

struct scripted_term {
    int rows = 24, cols = 80;
    std::deque<int> keys;  // characters handed out by get_char
    // What the screen shows, rows x cols cells, each the text of its character: one byte,
    // or in a UTF-8 locale a whole character with its marks ("" right of a wide one).
    std::vector<std::vector<std::string>> grid;
    std::string pending;           // the bytes of a UTF-8 sequence not yet complete
    std::vector<std::string> rev;  // 'R' where the cell was written in reverse video
    int row = 0, col = 0;          // the cursor
    bool reverse_on = false;
    int bells = 0;
    long bytes = 0;  // bytes put through put_char (moves count 6)
    int fg = -1, bg = -1;
    bool opened = false;
    std::vector<std::string> messages;  // each new text the message line showed at a flush
};

// The one scripted terminal the descriptor points to while installed.
extern scripted_term script;

// Fills the terminal descriptor's slots with the scripted terminal, sized rows x cols.
void install_scripted_term(int rows = 24, int cols = 80);
// Queues keys: each byte of s becomes one character for get_char.
void type(const std::string& s);
// Queues one raw character (may be above 255: a key code from the sequence table).
void type_code(int c);
// One row of the grid, trailing spaces removed.
std::string screen_row(int r);
// The message line (the last row), trailing spaces removed.
std::string message_line();
// The last non-empty text the message line showed, even if erased since.
std::string last_message();

// A bound on each step of a long run of random input, so that a fault that hangs fails its
// test instead of stopping the suite. While one is alive, a step starts at each step() and
// at each key the editor reads from the script; a step that runs past the limit ends the
// process with a message naming it (what step() was last told and the keys read since).
class step_limit {
   public:
    explicit step_limit(int seconds);
    ~step_limit();
    step_limit(const step_limit&) = delete;
    step_limit& operator=(const step_limit&) = delete;
    // A new step, named what (a seed, a phase): the count of keys read starts again.
    void step(const std::string& what);
};

}  // namespace vexil::testing
