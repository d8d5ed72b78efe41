/*
 * Edits one line of text held in memory, one key at a time, without drawing anything. apply_key
 * inserts a character or picks the edit for a control key, and each edit returns a LineChange: the
 * first index whose text may differ, and the length before the edit. Both are needed to redraw a
 * line that became shorter. The cursor stays between 0 and the text's length, which insertion and
 * erasing rely on.
 */
#include "console/line_edit.h"

#include <algorithm>  // std::min

#include "console/keys.h"

namespace console {

// An empty range at the end of the text: nothing differs, though the cursor may have moved.
LineChange no_change(const LineEdit& edit) { return {edit.text.size(), edit.text.size()}; }

LineChange insert_at_cursor(LineEdit& edit, std::string_view characters) {
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.insert(edit.cursor, characters);
  edit.cursor += characters.size();
  return change;
}

LineChange erase_before_cursor(LineEdit& edit) {
  if (edit.cursor == 0) return no_change(edit);
  // Steps back first, so the change starts at the erased character.
  --edit.cursor;
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.erase(edit.cursor, 1);
  return change;
}

LineChange erase_at_cursor(LineEdit& edit) {
  if (edit.cursor == edit.text.size()) return no_change(edit);
  const LineChange change{edit.cursor, edit.text.size()};
  edit.text.erase(edit.cursor, 1);
  return change;
}

LineChange clear_line(LineEdit& edit) {
  const LineChange change{0, edit.text.size()};
  edit.text.clear();
  edit.cursor = 0;
  return change;
}

// Index 0 gives 8, 7 gives 1 and 8 gives 8 again, never 0. Stops count from the start of the text.
std::size_t tab_blanks_at(std::size_t index) { return 8 - index % 8; }

LineChange insert_tab(LineEdit& edit) {
  return insert_at_cursor(edit, std::string(tab_blanks_at(edit.cursor), ' '));
}

LineChange move_cursor(LineEdit& edit, std::size_t index) {
  edit.cursor = std::min(index, edit.text.size());
  return no_change(edit);
}

LineChange move_row_back(LineEdit& edit) {
  if (edit.cursor >= edit.row_width) edit.cursor -= edit.row_width;
  return no_change(edit);
}

LineChange move_row_forward(LineEdit& edit) {
  // With 100 characters and a width of 80, cursor 20 moves to 100 but cursor 21 stays.
  if (edit.text.size() - edit.cursor >= edit.row_width) edit.cursor += edit.row_width;
  return no_change(edit);
}

LineChange finish_line(LineEdit& edit) {
  edit.finished = true;
  return move_cursor(edit, edit.text.size());
}

// Leaves out del_char, which lies in this range, so that apply_key's switch can erase with it.
bool is_line_character(int key) { return key >= 32 && key <= 255 && key != key::del_char; }

LineChange apply_key(LineEdit& edit, int key) {
  if (is_line_character(key)) {
    // Inserted as a count of one character: a copy from a one-byte view makes
    // GCC 12 with link-time optimisation warn falsely about reading past it.
    const LineChange change{edit.cursor, edit.text.size()};
    edit.text.insert(edit.cursor, 1, static_cast<char>(static_cast<unsigned char>(key)));
    ++edit.cursor;
    return change;
  }
  switch (key) {
    case key::backspace:
    case key::del_char:
      return erase_before_cursor(edit);
    case key::del:
      return erase_at_cursor(edit);
    case key::left:
      // At 0 the unsigned subtraction would wrap, and move_cursor would clamp the result to the
      // end of the line.
      return move_cursor(edit, edit.cursor == 0 ? 0 : edit.cursor - 1);
    case key::right:
      return move_cursor(edit, edit.cursor + 1);
    case key::home:
      return move_cursor(edit, 0);
    case key::end:
      return move_cursor(edit, edit.text.size());
    case key::up:
      return move_row_back(edit);
    case key::down:
      return move_row_forward(edit);
    case key::tab:
      return insert_tab(edit);
    case key::escape:
      return clear_line(edit);
    case key::enter:
    case '\n':
      return finish_line(edit);
    default:
      return no_change(edit);
  }
}

}  // namespace console
