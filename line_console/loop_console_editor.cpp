/*
 * Turns key codes into edits of one line held in memory and reports each edit as a LineChange.
 * apply_key picks the operation. Insertions and erasures record the start and the old length
 * before they touch the text, because the caller's redraw is given the line only in its new state.
 * Cursor movements report an empty range at the end of the text instead. Every operation leaves
 * the cursor between 0 and text.size(), which the next one relies on.
 */
#include "line_console/loop_console_editor.h"

#include <algorithm>  // std::min

#include "terminal/keys.h"

namespace line_console {

LineChange no_change(const LoopConsoleEdit& edit) { return {edit.text.size(), edit.text.size()}; }

LineChange insert_at_cursor(LoopConsoleEdit& edit, std::string_view characters) {
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.insert(edit.cursor, characters);
  edit.cursor += characters.size();
  return change;
}

LineChange erase_before_cursor(LoopConsoleEdit& edit) {
  if (edit.cursor == 0) return no_change(edit);
  // Stepping back first makes the cursor the index of the removed character: with "abc" and cursor
  // 2, the change is {1, 3} and the text becomes "ac".
  --edit.cursor;
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.erase(edit.cursor, 1);
  return change;
}

LineChange erase_at_cursor(LoopConsoleEdit& edit) {
  if (edit.cursor == edit.text.size()) return no_change(edit);
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.erase(edit.cursor, 1);
  return change;
}

LineChange clear_line(LoopConsoleEdit& edit) {
  const LineChange change{0, edit.text.size()};
  edit.text.clear();
  edit.cursor = 0;
  return change;
}

// Gives 1 to 8, never 0: index 5 gives 3 blanks, index 8 a full 8.
std::size_t tab_blanks_at(std::size_t index) { return 8 - index % 8; }

LineChange insert_tab(LoopConsoleEdit& edit) {
  return insert_at_cursor(edit, std::string(tab_blanks_at(edit.cursor), ' '));
}

LineChange move_cursor(LoopConsoleEdit& edit, std::size_t index) {
  edit.cursor = std::min(index, edit.text.size());
  return no_change(edit);
}

LineChange move_row_back(LoopConsoleEdit& edit) {
  if (edit.cursor >= edit.row_width) edit.cursor -= edit.row_width;
  return no_change(edit);
}

LineChange move_row_forward(LoopConsoleEdit& edit) {
  // The subtraction cannot wrap, because the cursor never exceeds the size. With width 80 and 100
  // characters, cursor 20 moves to 100, while cursor 21 stays.
  if (edit.text.size() - edit.cursor >= edit.row_width) edit.cursor += edit.row_width;
  return no_change(edit);
}

LineChange finish_line(LoopConsoleEdit& edit) {
  edit.finished = true;
  return move_cursor(edit, edit.text.size());
}

bool is_line_character(int key) { return key >= 32 && key <= 255 && key != terminal::key::backspace_del; }

LineChange apply_key(LoopConsoleEdit& edit, int key) {
  if (is_line_character(key)) {
    // Inserted as a count of one character: a copy from a one-byte view makes
    // GCC 12 with link-time optimisation warn falsely about reading past it.
    const LineChange change{edit.cursor, edit.text.size()};
    edit.text.insert(edit.cursor, 1, static_cast<char>(static_cast<unsigned char>(key)));
    ++edit.cursor;
    return change;
  }
  switch (key) {
    case terminal::key::backspace:
    case terminal::key::backspace_del:
      return erase_before_cursor(edit);
    case terminal::key::delete_key:
      return erase_at_cursor(edit);
    case terminal::key::left:
      // The test for 0 keeps the unsigned subtraction from wrapping to a huge index, which
      // move_cursor would clamp to the end of the line.
      return move_cursor(edit, edit.cursor == 0 ? 0 : edit.cursor - 1);
    case terminal::key::right:
      return move_cursor(edit, edit.cursor + 1);
    case terminal::key::home:
      return move_cursor(edit, 0);
    case terminal::key::end:
      return move_cursor(edit, edit.text.size());
    case terminal::key::up:
      return move_row_back(edit);
    case terminal::key::down:
      return move_row_forward(edit);
    case terminal::key::tab:
      return insert_tab(edit);
    case terminal::key::escape:
      return clear_line(edit);
    case terminal::key::enter:
    case '\n':
      return finish_line(edit);
    default:
      return no_change(edit);
  }
}

}  // namespace line_console
