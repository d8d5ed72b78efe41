#include "text_screen/moldrak_editor.h"

#include <algorithm>  // std::min

#include "terminal/keys.h"  // key codes

namespace text_screen {

namespace {

// Cells are counted along the screen from the top-left corner, so that a
// line running over the right edge is one run of cells.
long cell_number(const TextScreen& screen, CursorPosition p) {
  return static_cast<long>(p.row) * screen.columns() + p.column;
}

long cell_of_index(const MoldrakEdit& line, const TextScreen& screen, std::size_t index) {
  return cell_number(screen, line.origin) + static_cast<long>(index);
}

CursorPosition position_of_cell(const TextScreen& screen, long cell) {
  const long columns = screen.columns();
  long row = cell / columns;
  long column = cell % columns;
  if (column < 0) {  // a cell above the top, scrolled away
    column += columns;
    --row;
  }
  return {static_cast<int>(row), static_cast<int>(column)};
}

void place_cursor(const MoldrakEdit& line, TextScreen& screen, std::size_t index) {
  const CursorPosition wanted = position_of_cell(screen, cell_of_index(line, screen, index));
  if (screen.cursor() != wanted) screen.move_cursor(wanted);
}

// Writes text[from..] and `blanks` blanks over what was there, follows any
// scrolling that caused, and puts the cursor back at line.at. Characters
// whose cells have scrolled away above the top row are not written: written
// at the top instead, they would stand over the wrong cells.
void redraw_from(MoldrakEdit& line, TextScreen& screen, std::size_t from, std::size_t blanks) {
  std::string tail = line.text.substr(from) + std::string(blanks, ' ');
  long first = cell_of_index(line, screen, from);
  if (first < 0) {
    const auto hidden = std::min(tail.size(), static_cast<std::size_t>(-first));
    tail.erase(0, hidden);
    first += static_cast<long>(hidden);
  }
  if (!tail.empty()) {
    const CursorPosition start = position_of_cell(screen, first);
    if (screen.cursor() != start) screen.move_cursor(start);
    const long expected_end = first + static_cast<long>(tail.size());
    screen.write(tail);
    const long scrolled_rows = (expected_end - cell_number(screen, screen.cursor())) / screen.columns();
    line.origin.row -= static_cast<int>(scrolled_rows);
  }
  place_cursor(line, screen, line.at);
}

bool is_character(int k) { return k >= 0x20 && k < 0x100 && k != terminal::key::backspace_del; }

}  // namespace

void put_character(MoldrakEdit& line, TextScreen& screen, char c) {
  const bool overwriting = !line.inserting && line.at < line.text.size();
  if (!overwriting && line.text.size() >= line.longest) {
    screen.write("\a");
    return;
  }
  if (overwriting) {
    line.text[line.at] = c;
  } else {
    line.text.insert(line.at, 1, c);
  }
  const std::size_t from = line.at++;
  redraw_from(line, screen, from, 0);
}

void erase_before(MoldrakEdit& line, TextScreen& screen) {
  if (line.at == 0) return;
  line.text.erase(--line.at, 1);
  redraw_from(line, screen, line.at, 1);
}

void erase_at(MoldrakEdit& line, TextScreen& screen) {
  if (line.at >= line.text.size()) return;
  line.text.erase(line.at, 1);
  redraw_from(line, screen, line.at, 1);
}

void move_to(MoldrakEdit& line, TextScreen& screen, std::size_t index) {
  line.at = index > line.text.size() ? line.text.size() : index;
  place_cursor(line, screen, line.at);
}

LineRead read_moldrak_line(TextScreen& screen, std::size_t longest) {
  MoldrakEdit line;
  line.origin = screen.cursor();
  line.longest = longest;
  for (;;) {
    const int k = screen.read_key();
    switch (k) {
      case terminal::key::end_of_input:
        return {line.text, LineEnd::end_of_input};
      case terminal::key::enter:
        return {line.text, LineEnd::enter};
      case terminal::key::backspace:
      case terminal::key::backspace_del:
        erase_before(line, screen);
        break;
      case terminal::key::delete_key:
        erase_at(line, screen);
        break;
      case terminal::key::left:
        if (line.at > 0) move_to(line, screen, line.at - 1);
        break;
      case terminal::key::right:
        move_to(line, screen, line.at + 1);
        break;
      case terminal::key::home:
        move_to(line, screen, 0);
        break;
      case terminal::key::end:
        move_to(line, screen, line.text.size());
        break;
      case terminal::key::insert:
        line.inserting = !line.inserting;
        break;
      default:
        if (is_character(k)) put_character(line, screen, static_cast<char>(k));
        break;  // other control bytes and keys do nothing
    }
  }
}

}  // namespace text_screen
