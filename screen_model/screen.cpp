/*
 * Turns a byte stream into a grid of characters in three stages: a decoder assembles bytes into
 * code points, take() runs these through the escape sequence parser, and print() or a control,
 * escape or CSI handler changes the grid and the cursor. Decoder and parser state live in members,
 * so a sequence may be split between calls of feed(). The cursor stays inside the grid throughout,
 * which lets cell() index without a check. The read methods build their text from the grid anew on
 * each call.
 */
#include "screen_model/screen.h"

#include <algorithm>  // std::clamp, std::copy, std::fill
#include <cstddef>    // std::size_t
#include <utility>    // std::move

#include "cp866/cp866.h"  // append_utf8, the code page 866 table

namespace screen_model {
namespace {

constexpr char32_t kBlank = U' ';
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEsc = 0x1B;

// `smallest` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte sequence
// must reach. The other tests reject surrogates and values past the end of Unicode.
bool is_valid_scalar(char32_t c, char32_t smallest) {
  return c >= smallest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

// Sizes below 1 become 1, so the cursor has a cell to stand on. The grid's size is computed from
// the clamped members, which must therefore stay declared before cells_.
TerminalModel::TerminalModel(int rows, int cols, Bytes bytes)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      bytes_(bytes),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), kBlank) {}

void TerminalModel::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (bytes_ == Bytes::code_page_866) {
      decode_cp866_byte(static_cast<unsigned char>(byte));
    } else {
      decode_byte(static_cast<unsigned char>(byte));
    }
  }
}

void TerminalModel::set_cursor_query_handler(std::function<void(int row, int col)> handler) {
  on_cursor_query_ = std::move(handler);
}

void TerminalModel::set_status_query_handler(std::function<void()> handler) {
  on_status_query_ = std::move(handler);
}

// Copies the overlapping top left part into a temporary model and takes over only its size and
// grid, so handlers, counters and a half-read sequence survive.
void TerminalModel::resize(int rows, int cols) {
  TerminalModel resized(rows, cols, bytes_);
  for (int r = 0; r < std::min(rows_, resized.rows_); ++r) {
    for (int c = 0; c < std::min(cols_, resized.cols_); ++c) resized.cell(r, c) = cell(r, c);
  }
  rows_ = resized.rows_;
  cols_ = resized.cols_;
  cells_ = std::move(resized.cells_);
  // Clamps the cursor to the new size and drops a pending wrap, which belonged to the old right
  // edge.
  move_to(row_, col_);
  saved_row_ = std::min(saved_row_, rows_ - 1);
  saved_col_ = std::min(saved_col_, cols_ - 1);
}

std::string TerminalModel::line(int row) const {
  if (row < 0 || row >= rows_) return {};
  int end = cols_;
  while (end > 0 && cell(row, end - 1) == kBlank) --end;
  std::string out;
  for (int c = 0; c < end; ++c) cp866::append_utf8(out, cell(row, c));
  return out;
}

std::vector<std::string> TerminalModel::lines() const {
  std::vector<std::string> all;
  for (int r = 0; r < rows_; ++r) all.push_back(line(r));
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

std::string TerminalModel::text() const {
  std::string joined;
  const std::vector<std::string> all = lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += all[i];
  }
  return joined;
}

std::string TerminalModel::cp866_cells(int row, int end_col) const {
  std::string out;
  for (int c = 0; c < end_col; ++c) {
    const char32_t code = cell(row, c);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      const auto byte = cp866::unicode_to_cp866(code);
      // A mapped byte below 0x80 would pass for an ASCII character, so it shows as '?' just like a
      // missing mapping.
      out += byte && *byte >= 0x80 ? static_cast<char>(*byte) : '?';
    }
  }
  return out;
}

std::vector<std::string> TerminalModel::lines_cp866() const {
  std::vector<std::string> all;
  for (int r = 0; r < rows_; ++r) {
    int end = cols_;
    while (end > 0 && cell(r, end - 1) == kBlank) --end;
    all.push_back(cp866_cells(r, end));
  }
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

std::string TerminalModel::text_before_cursor_cp866() const {
  // With a wrap pending the cursor stands past the last column.
  return cp866_cells(row_, pending_wrap_ ? cols_ : col_);
}

// Holds a D0 or D1 back until the next byte decides its meaning. D0 9F keeps 0x10 from the lead,
// and (0x10 << 6) | 0x1F gives U+041F. If no continuation byte follows, 0xC0 | 0x10 restores D0 as
// a character, and the new byte is then read on its own.
void TerminalModel::decode_cp866_byte(unsigned char byte) {
  if (utf8_pending_ > 0) {
    utf8_pending_ = 0;
    if ((byte & 0xC0) == 0x80) {
      take((utf8_value_ << 6) | (byte & 0x3Fu));
      return;
    }
    // No UTF-8 letter after all: the lead byte is a character of its own.
    take(cp866::cp866_to_unicode(static_cast<unsigned char>(0xC0 | utf8_value_)));
  }
  if (byte == 0xD0 || byte == 0xD1) {
    utf8_value_ = byte & 0x1Fu, utf8_pending_ = 1;
  } else if (byte < 0x80) {
    take(byte);
  } else {
    take(cp866::cp866_to_unicode(byte));
  }
}

// Collects six bits from each continuation byte: E2 82 AC goes from 0x2 through 0x82 to U+20AC.
// Validity is tested only on the finished value, so a complete but invalid sequence shows as one
// replacement, not one for each byte.
void TerminalModel::decode_byte(unsigned char byte) {
  if (utf8_pending_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_value_ = (utf8_value_ << 6) | (byte & 0x3Fu);
      if (--utf8_pending_ == 0) {
        take(is_valid_scalar(utf8_value_, utf8_min_) ? utf8_value_ : kReplacement);
      }
      return;
    }
    // The sequence broke off: it shows as one replacement, and this byte
    // starts afresh.
    utf8_pending_ = 0;
    take(kReplacement);
  }
  if (byte < 0x80) {
    take(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    utf8_value_ = byte & 0x1Fu, utf8_pending_ = 1, utf8_min_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    utf8_value_ = byte & 0x0Fu, utf8_pending_ = 2, utf8_min_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    utf8_value_ = byte & 0x07u, utf8_pending_ = 3, utf8_min_ = 0x10000;
  } else {
    take(kReplacement);
  }
}

// Controls such as CR act even inside an unfinished escape or CSI sequence and do not end it: ESC
// [ 5, CR, C moves to column 0 and then right by 5. Inside a string they are swallowed.
void TerminalModel::take(char32_t c) {
  const bool is_control = c < 0x20 || c == 0x7F;
  switch (parse_) {
    case Parse::ground:
      if (c == kEsc) {
        parse_ = Parse::escape;
      } else if (is_control) {
        control(c);
      } else if (c < 0x80 || c >= 0xA0) {  // C1 controls show nothing
        print(c);
      }
      return;
    case Parse::escape:
      if (c == '[') {
        parse_ = Parse::csi;
        csi_params_.clear();
        csi_private_ = false;
      } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        // OSC, DCS, SOS, PM and APC: their text is dropped up to BEL, CAN, SUB or ESC \, so a
        // window title never reaches the grid.
        parse_ = Parse::string;
      } else if (c >= 0x20 && c <= 0x2F) {
        parse_ = Parse::escape_intermediate;
      } else if (c == kEsc) {
        // a new sequence starts
      } else if (is_control) {
        control(c);
      } else {
        parse_ = Parse::ground;
        escape_final(c);
      }
      return;
    case Parse::escape_intermediate:
      if (is_control && c != kEsc) {
        control(c);
      } else if (c == kEsc) {
        parse_ = Parse::escape;
      } else if (c < 0x20 || c > 0x2F) {
        // The final byte, such as the B of ESC ( B, is consumed here without effect.
        parse_ = Parse::ground;
      }
      return;
    case Parse::csi:
      if (c >= 0x30 && c <= 0x3F) {
        if (c >= 0x3C) csi_private_ = true;  // < = > ? markers
        csi_params_ += static_cast<char>(c);
      } else if (c >= 0x20 && c <= 0x2F) {
        csi_private_ = true;  // intermediates: none of ours
      } else if (c >= 0x40 && c <= 0x7E) {
        parse_ = Parse::ground;
        if (!csi_private_) csi_final(c);
      } else if (c == kEsc) {
        parse_ = Parse::escape;
      } else if (c == 0x18 || c == 0x1A) {  // CAN, SUB cancel the sequence
        parse_ = Parse::ground;
      } else if (is_control) {
        control(c);
      } else {
        parse_ = Parse::ground;
      }
      return;
    case Parse::string:
      if (c == 0x07 || c == 0x18 || c == 0x1A) {
        parse_ = Parse::ground;
      } else if (c == kEsc) {
        parse_ = Parse::string_escape;
      }
      return;
    case Parse::string_escape:
      if (c == '\\') {
        parse_ = Parse::ground;
      } else {
        // The ESC ended the string and began a new sequence, so this character is parsed again as
        // the one after ESC. The state is now escape, so the recursion goes one level deep.
        parse_ = Parse::escape;
        take(c);
      }
      return;
  }
}

void TerminalModel::control(char32_t c) {
  switch (c) {
    case '\r':
      move_to(row_, 0);
      break;
    case '\n':
    case '\v':
    case '\f':
      line_feed();
      break;
    case '\b':
      move_to(row_, col_ - 1);
      break;
    case '\t':
      // Next multiple of 8: column 3 goes to 8 and 8 to 16. In 80 columns, 75 gives 80, which
      // move_to() clamps to 79.
      move_to(row_, (col_ / 8 + 1) * 8);
      break;
    case '\a':
      ++bells_;
      break;
    default:
      break;
  }
}

void TerminalModel::escape_final(char32_t c) {
  switch (c) {
    case '7':
      saved_row_ = row_, saved_col_ = col_;
      break;
    case '8':
      move_to(saved_row_, saved_col_);
      break;
    case 'D':  // index
      line_feed();
      break;
    case 'E':  // next line
      move_to(row_, 0);
      line_feed();
      break;
    case 'M':  // reverse index: up, scrolling down at the top
      if (row_ == 0) {
        // The rows move towards the end of the grid and the ranges overlap, so the copy must run
        // backward. The move to row -1 below is then clamped to row 0.
        std::copy_backward(cells_.begin(), cells_.end() - cols_, cells_.end());
        erase(0, 0, cols_);
      }
      move_to(row_ - 1, col_);
      break;
    case 'c':  // full reset
      std::fill(cells_.begin(), cells_.end(), kBlank);
      move_to(0, 0);
      break;
    default:
      break;
  }
}

// Skips `index` semicolons and reads the digits there. In "12;5" index 1 gives 5; in ";5" index 0
// has no digit and gives the fallback, as does an index past the last parameter.
int TerminalModel::csi_param(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = csi_params_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any_digit = false;
  for (std::size_t i = start; i < csi_params_.size() && csi_params_[i] >= '0' && csi_params_[i] <= '9'; ++i) {
    value = std::min(value * 10 + (csi_params_[i] - '0'), 100'000);  // no overflow on junk
    any_digit = true;
  }
  return any_digit ? value : fallback;
}

// `n` serves the commands that take a count or a 1-based position. J, K and n read the parameter
// again, because 0 is a mode of its own for the erasing commands.
void TerminalModel::csi_final(char32_t c) {
  const int n = std::max(csi_param(0, 1), 1);  // a count of 0 means 1
  switch (c) {
    case 'A':
      move_to(row_ - n, col_);
      break;
    case 'B':
      move_to(row_ + n, col_);
      break;
    case 'C':
      move_to(row_, col_ + n);
      break;
    case 'D':
      move_to(row_, col_ - n);
      break;
    case 'E':
      move_to(row_ + n, 0);
      break;
    case 'F':
      move_to(row_ - n, 0);
      break;
    case 'G':
      move_to(row_, n - 1);
      break;
    case 'd':
      move_to(n - 1, col_);
      break;
    case 'H':
    case 'f':
      move_to(n - 1, std::max(csi_param(1, 1), 1) - 1);
      break;
    case 'J': {
      const int mode = csi_param(0, 0);
      if (mode == 0) {
        erase(row_, col_, cols_);
        for (int r = row_ + 1; r < rows_; ++r) erase(r, 0, cols_);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, cols_);
        erase(row_, 0, col_ + 1);
      } else if (mode == 2 || mode == 3) {
        for (int r = 0; r < rows_; ++r) erase(r, 0, cols_);
      }
      pending_wrap_ = false;
      break;
    }
    case 'K': {
      const int mode = csi_param(0, 0);
      if (mode == 0) erase(row_, col_, cols_);
      if (mode == 1) erase(row_, 0, col_ + 1);
      if (mode == 2) erase(row_, 0, cols_);
      pending_wrap_ = false;
      break;
    }
    case '@': {
      // Capped at the cells from the cursor to the edge, which keeps the iterators inside the row.
      // At column 78 of 80 with n = 5 the shift is 2: nothing is copied and both cells are
      // blanked.
      const int shift = std::min(n, cols_ - col_);
      auto begin = cells_.begin() + row_ * cols_;
      std::copy_backward(begin + col_, begin + cols_ - shift, begin + cols_);
      erase(row_, col_, col_ + shift);
      pending_wrap_ = false;
      break;
    }
    case 'P': {
      const int shift = std::min(n, cols_ - col_);
      auto begin = cells_.begin() + row_ * cols_;
      // Cells move left here, so a forward copy reads each one before it is overwritten.
      std::copy(begin + col_ + shift, begin + cols_, begin + col_);
      erase(row_, cols_ - shift, cols_);
      pending_wrap_ = false;
      break;
    }
    case 'X':
      erase(row_, col_, std::min(col_ + n, cols_));
      pending_wrap_ = false;
      break;
    case 'n':
      if (csi_param(0, 0) == 6) {
        ++cursor_queries_;
        // Runs inside feed(), before the bytes after the query are read. With a wrap pending it
        // reports the last column.
        if (on_cursor_query_) on_cursor_query_(row_ + 1, col_ + 1);
      } else if (csi_param(0, 0) == 5 && on_status_query_) {
        on_status_query_();
      }
      break;
    case 's':
      saved_row_ = row_, saved_col_ = col_;
      break;
    case 'u':
      move_to(saved_row_, saved_col_);
      break;
    default:  // 'm' and everything else: no effect on the text
      break;
  }
}

// Filling the last column leaves the cursor there and only notes the wrap. A full line followed by
// CR LF therefore takes one row, since CR cancels the wrap before LF moves down.
void TerminalModel::print(char32_t c) {
  if (pending_wrap_) {
    move_to(row_, 0);
    line_feed();
  }
  cell(row_, col_) = c;
  if (col_ == cols_ - 1) {
    pending_wrap_ = true;
  } else {
    ++col_;
  }
}

// At the bottom the grid moves up instead of the cursor moving down: the top row is lost and the
// last is blanked.
void TerminalModel::line_feed() {
  if (row_ == rows_ - 1) {
    std::copy(cells_.begin() + cols_, cells_.end(), cells_.begin());
    erase(rows_ - 1, 0, cols_);
  } else {
    ++row_;
  }
  pending_wrap_ = false;
}

// Callers pass targets outside the grid, such as col_ - 1 at column 0, and rely on this clamp.
void TerminalModel::move_to(int row, int col) {
  row_ = std::clamp(row, 0, rows_ - 1);
  col_ = std::clamp(col, 0, cols_ - 1);
  pending_wrap_ = false;
}

// Only the columns are clamped; the row must already be inside the grid.
void TerminalModel::erase(int row, int from_col, int to_col) {
  for (int c = std::max(from_col, 0); c < std::min(to_col, cols_); ++c) cell(row, c) = kBlank;
}

char32_t& TerminalModel::cell(int row, int col) {
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                static_cast<std::size_t>(col)];
}

char32_t TerminalModel::cell(int row, int col) const {
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
                static_cast<std::size_t>(col)];
}

}  // namespace screen_model
