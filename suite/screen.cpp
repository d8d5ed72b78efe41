/*
 * Turns the bytes a program writes into a grid of cells and produces the bytes to send back to it.
 * Screen::feed is a state machine over single bytes whose mode, parameters and UTF-8 lead are kept
 * between calls, so a sequence split over two reads still works. Plain bytes go through text_byte
 * to put, finished control sequences to apply_csi. ScreenPeer feeds the screen first and then
 * looks for the prompt on it.
 */
#include "suite/screen.h"

#include <algorithm>  // std::clamp, std::min
#include <cstdio>     // std::snprintf for the answers and \xNN

#include "terminal/cp866.h"  // code page 866 and UTF-8

namespace suite {

namespace {

constexpr unsigned char escape = 0x1B;

// The numbers of a CSI parameter string, empty ones as 0.
std::vector<int> csi_numbers(const std::string& params) {
  // Starts with one 0, so n[0] exists even for an empty string: \"\" gives {0} and \"12;40\" gives
  // {12, 40}. The cap of 100000 keeps the multiplication, and later sums with the cursor position,
  // from overflowing.
  std::vector<int> numbers{0};
  for (const char c : params) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    }
  }
  return numbers;
}

int number_or(const std::vector<int>& numbers, std::size_t index, int fallback) {
  // A missing number and a 0 both mean the fallback, so ESC [ H goes to row 1, column 1, which is
  // cell 0, 0.
  return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
}

}  // namespace

std::string visible_text(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      console::append_utf8(out, console::cp866_to_unicode(byte));
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

Screen::Screen(int rows, int cols)
    : rows_(rows), cols_(cols), grid_(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), ' ')) {}

void Screen::line_feed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the text scrolls: the top row is lost to lines() and row_ stays. The column
  // is left alone in both cases; only a carriage return or a wrap resets it.
  grid_.erase(grid_.begin());
  grid_.emplace_back(static_cast<std::size_t>(cols_), ' ');
}

void Screen::put(unsigned char byte) {
  // The wrap waits for the next byte. A row of exactly 80 characters followed by CR LF therefore
  // leaves no empty row, and filling the last cell of the screen does not scroll it.
  if (col_ >= cols_) {
    col_ = 0;
    line_feed();
  }
  grid_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(col_)] = static_cast<char>(byte);
  ++col_;
}

void Screen::erase(int row, int from_col, int to_col) {
  for (int c = std::max(from_col, 0); c < std::min(to_col, cols_); ++c) {
    grid_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = ' ';
  }
}

std::string Screen::apply_csi(char final_byte) {
  // A first character outside '0' to ';' marks a private sequence: \"?25\" is ignored, while
  // \";5\" is an ordinary one with its first number left out.
  const bool is_private = !params_.empty() && (params_.front() < '0' || params_.front() > ';');
  const std::vector<int> n = csi_numbers(params_);
  if (is_private) return {};
  // With a wrap pending col_ equals cols_, which is no cell; the cursor then counts as standing in
  // the last column. At 80 columns, col_ 80 becomes 79 and is reported as column 80.
  const int cursor_col = std::min(col_, cols_ - 1);
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(number_or(n, 0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(number_or(n, 1, 1) - 1, 0, cols_ - 1);
      break;
    case 'A': row_ = std::max(row_ - number_or(n, 0, 1), 0); break;
    case 'B': row_ = std::min(row_ + number_or(n, 0, 1), rows_ - 1); break;
    case 'C': col_ = std::min(cursor_col + number_or(n, 0, 1), cols_ - 1); break;
    case 'D': col_ = std::max(cursor_col - number_or(n, 0, 1), 0); break;
    case 'G': col_ = std::clamp(number_or(n, 0, 1) - 1, 0, cols_ - 1); break;
    case 'd': row_ = std::clamp(number_or(n, 0, 1) - 1, 0, rows_ - 1); break;
    case 'J':
      for (int r = 0; r < rows_; ++r) {
        const bool below = r > row_, above = r < row_;
        if (n[0] >= 2 || (n[0] == 0 && below) || (n[0] == 1 && above)) erase(r, 0, cols_);
      }
      if (n[0] == 0) erase(row_, cursor_col, cols_);
      // The end column is exclusive, so the 1 added takes in the cursor's own cell.
      if (n[0] == 1) erase(row_, 0, cursor_col + 1);
      break;
    case 'K':
      if (n[0] == 0) erase(row_, cursor_col, cols_);
      if (n[0] == 1) erase(row_, 0, cursor_col + 1);
      if (n[0] == 2) erase(row_, 0, cols_);
      break;
    case 'n': {
      char answer[32];
      if (n[0] == 6) {
        std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", row_ + 1, cursor_col + 1);
        return answer;
      }
      if (n[0] == 5) return "\x1b[0n";
      break;
    }
    default: break;
  }
  return {};
}

void Screen::text_byte(unsigned char byte) {
  switch (byte) {
    case '\r': col_ = 0; return;
    case '\n': line_feed(); return;
    case '\b': col_ = std::max(std::min(col_, cols_ - 1) - 1, 0); return;
    // Moves to the next multiple of 8 without writing cells: column 3 goes to 8, and column 75
    // stops at 79 instead of 80.
    case '\t': col_ = std::min((col_ / 8 + 1) * 8, cols_ - 1); return;
    case escape: mode_ = Mode::escape; return;
    default: break;
  }
  if (byte == 0xD0 || byte == 0xD1) {
    utf8_lead_ = byte;
    mode_ = Mode::utf8_second;
    return;
  }
  if (byte >= 0x20 && byte != 0x7F) put(byte);  // other control bytes show nothing
}

std::string Screen::feed(std::string_view bytes) {
  std::string answer;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (mode_) {
      case Mode::text: text_byte(byte); break;
      case Mode::escape:
        // Text is the default, so an escape followed by a byte not listed here is swallowed with
        // that byte.
        mode_ = Mode::text;
        if (byte == '[') {
          mode_ = Mode::csi;
          params_.clear();
        } else if (byte == ']') {
          mode_ = Mode::osc;
        } else if (byte == '(' || byte == ')') {
          mode_ = Mode::escape_charset;
        }
        break;
      case Mode::escape_charset: mode_ = Mode::text; break;
      case Mode::csi:
        if (byte >= 0x40 && byte <= 0x7E) {
          mode_ = Mode::text;
          answer += apply_csi(static_cast<char>(byte));
        } else if (params_.size() < 64) {
          params_ += static_cast<char>(byte);
        }
        break;
      case Mode::osc:
        if (byte == 0x07 || byte == escape) mode_ = Mode::text;
        break;
      case Mode::utf8_second:
        mode_ = Mode::text;
        if (byte >= 0x80 && byte <= 0xBF) {
          // The lead gives the upper five bits and this byte the lower six: 0xD0 0x9F becomes
          // 0x400 + 0x1F = U+041F, stored as 0x8F. A letter that code page 866 lacks is stored as
          // '?'.
          const char32_t code = (static_cast<char32_t>(utf8_lead_ & 0x1F) << 6) | (byte & 0x3F);
          const auto letter = console::unicode_to_cp866(code);
          put(letter && *letter >= 0x80 ? *letter : static_cast<unsigned char>('?'));
        } else {
          // The lead was a code page 866 character after all. The second byte is handled afresh,
          // with the mode already back to text, because it may itself begin an escape or another
          // pair.
          put(utf8_lead_);
          text_byte(byte);
        }
        break;
    }
  }
  return answer;
}

std::vector<std::string> Screen::lines() const {
  std::vector<std::string> out;
  for (const std::string& row : grid_) {
    const auto last = row.find_last_not_of(' ');
    out.push_back(last == std::string::npos ? std::string() : row.substr(0, last + 1));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::string Screen::text_before_cursor() const {
  return grid_[static_cast<std::size_t>(row_)].substr(0, static_cast<std::size_t>(std::min(col_, cols_)));
}

ScreenPeer::ScreenPeer(int rows, int cols, std::string prompt)
    : screen_(rows, cols), prompt_(std::move(prompt)) {}

std::string ScreenPeer::on_output(std::string_view bytes) {
  std::string reply = screen_.feed(bytes);
  const std::string before = screen_.text_before_cursor();
  // The size test comes first because the unsigned subtraction would wrap. Only the cursor's row
  // is compared, so a prompt that wraps onto a second row is not recognized.
  const bool at_prompt = before.size() >= prompt_.size() &&
                         before.compare(before.size() - prompt_.size(), prompt_.size(), prompt_) == 0;
  // Enter is typed once per ScreenPeer. An empty prompt would match any screen, so it is excluded
  // and nothing is typed for it.
  if (!answered_ && !prompt_.empty() && at_prompt) {
    answered_ = true;
    reply += '\r';
  }
  return reply;
}

}  // namespace suite
