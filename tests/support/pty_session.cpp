/*
 * Drives a program on a pseudo-terminal and compares terminal settings. The constructor starts the
 * child held back, records the settings it will meet, and only then lets it run. From there all
 * output comes in through read_until, which appends each chunk to the raw output and feeds it to
 * the screen model; the waiting methods are loops around it. Cursor queries found by the model are
 * queued during the feed and typed back after it. The exit status is kept once the child is
 * reaped, and from then on its process id is not used again.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>      // open, fcntl
#include <poll.h>       // poll
#include <stdlib.h>     // ptsname_r
#include <sys/ioctl.h>  // TIOCSWINSZ
#include <unistd.h>     // read, write

#include <algorithm>     // std::min
#include <array>         // read buffer, flag tables
#include <cerrno>        // errno
#include <csignal>       // kill, SIGKILL
#include <cstdio>        // std::snprintf
#include <stdexcept>     // std::runtime_error
#include <system_error>  // std::system_error
#include <utility>       // std::exchange

#include "process/process.h"      // the harness that starts the program
#include "process/wait_status.h"  // how it ended
#include "process/wait_status.h"  // the one decoding of a wait status
#include "tests/support/process.h"

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno first of all, so nothing that may change it can stand between the failed call and
// this one.
[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::vector<std::string> child_environment(const PtyOptions& options) {
  // LC_ALL goes in before the caller's entries, so that options.env can still override it. The
  // bare name, without '=', removes the variable.
  std::vector<std::string> extra{options.lc_all ? "LC_ALL=" + *options.lc_all : "LC_ALL"};
  extra.insert(extra.end(), options.env.begin(), options.env.end());
  return merged_environment(extra);
}

// A bit and its name for flags_diff. A flag absent from the tables below is still noticed, but
// only as "other bits changed".
struct FlagName {
  tcflag_t bit;
  const char* name;
};

constexpr std::array kInputFlags{
    FlagName{IGNBRK, "IGNBRK"},   FlagName{BRKINT, "BRKINT"}, FlagName{IGNPAR, "IGNPAR"},
    FlagName{PARMRK, "PARMRK"},   FlagName{INPCK, "INPCK"},   FlagName{ISTRIP, "ISTRIP"},
    FlagName{INLCR, "INLCR"},     FlagName{IGNCR, "IGNCR"},   FlagName{ICRNL, "ICRNL"},
    FlagName{IXON, "IXON"},       FlagName{IXANY, "IXANY"},   FlagName{IXOFF, "IXOFF"},
    FlagName{IMAXBEL, "IMAXBEL"}, FlagName{IUTF8, "IUTF8"}};
constexpr std::array kOutputFlags{FlagName{OPOST, "OPOST"}, FlagName{ONLCR, "ONLCR"},
                                  FlagName{OCRNL, "OCRNL"}, FlagName{ONOCR, "ONOCR"},
                                  FlagName{ONLRET, "ONLRET"}};
constexpr std::array kControlFlags{FlagName{CSTOPB, "CSTOPB"}, FlagName{CREAD, "CREAD"},
                                   FlagName{PARENB, "PARENB"}, FlagName{PARODD, "PARODD"},
                                   FlagName{HUPCL, "HUPCL"},   FlagName{CLOCAL, "CLOCAL"}};
constexpr std::array kLocalFlags{
    FlagName{ISIG, "ISIG"},       FlagName{ICANON, "ICANON"}, FlagName{ECHO, "ECHO"},
    FlagName{ECHOE, "ECHOE"},     FlagName{ECHOK, "ECHOK"},   FlagName{ECHONL, "ECHONL"},
    FlagName{NOFLSH, "NOFLSH"},   FlagName{TOSTOP, "TOSTOP"}, FlagName{ECHOCTL, "ECHOCTL"},
    FlagName{ECHOPRT, "ECHOPRT"}, FlagName{ECHOKE, "ECHOKE"}, FlagName{IEXTEN, "IEXTEN"}};

struct CcName {
  int index;
  const char* name;
};
constexpr std::array kControlChars{
    CcName{VINTR, "VINTR"},   CcName{VQUIT, "VQUIT"}, CcName{VERASE, "VERASE"}, CcName{VKILL, "VKILL"},
    CcName{VEOF, "VEOF"},     CcName{VTIME, "VTIME"}, CcName{VMIN, "VMIN"},     CcName{VSTART, "VSTART"},
    CcName{VSTOP, "VSTOP"},   CcName{VSUSP, "VSUSP"}, CcName{VEOL, "VEOL"},     CcName{VWERASE, "VWERASE"},
    CcName{VLNEXT, "VLNEXT"}, CcName{VEOL2, "VEOL2"}};

// Gives one line for a changed flag word and nothing for an equal one. On x86 Linux, turning ECHO
// off while ICANON stays takes c_lflag from 012 to 02, which reads "c_lflag: 012 -> 02; cleared
// ECHO".
template <std::size_t N>
std::string flags_diff(const char* field, tcflag_t before, tcflag_t after,
                       const std::array<FlagName, N>& names) {
  if (before == after) return {};
  char head[96];
  std::snprintf(head, sizeof head, "%s: %#o -> %#o", field, before, after);
  std::string set, cleared;
  tcflag_t named = 0;
  for (const FlagName& flag : names) {
    named |= flag.bit;
    if ((after & flag.bit) && !(before & flag.bit)) set += std::string{" "} + flag.name;
    if ((before & flag.bit) && !(after & flag.bit)) cleared += std::string{" "} + flag.name;
  }
  std::string line = head;
  if (!set.empty()) line += "; set" + set;
  if (!cleared.empty()) line += "; cleared" + cleared;
  // Removing the named bits from the changed ones leaves those that the table does not cover, such
  // as the character size in c_cflag.
  if (((before ^ after) & ~named) != 0) line += "; other bits changed";
  return line + "\n";
}

std::string control_chars_diff(const termios& before, const termios& after) {
  std::string lines;
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] == after.c_cc[i]) continue;
    // The slot's number serves as its label unless the table has a name for it.
    std::string name = "c_cc[" + std::to_string(i) + "]";
    for (const CcName& cc : kControlChars) {
      if (cc.index == i) name = std::string{"c_cc["} + cc.name + "]";
    }
    lines += name + ": " + std::to_string(before.c_cc[i]) + " -> " + std::to_string(after.c_cc[i]) + "\n";
  }
  return lines;
}

}  // namespace

PtySession::PtySession(const std::string& path, const std::vector<std::string>& args, PtyOptions options)
    : screen_(options.rows, options.cols) {
  process::ignore_sigpipe();
  const process::ExecImage image(path, args, child_environment(options));
  process::TerminalOptions terminal;
  terminal.rows = options.rows;
  terminal.cols = options.cols;
  terminal.stdout_path = options.stdout_path;
  terminal.stdin_from_dev_null = options.stdin_from_dev_null;
  // The child exists from here on but does not run the program before release() below, so the
  // settings read in between are those from before the program.
  process::TerminalChild child = process::start_in_terminal(image, terminal);
  pid_ = child.pid;
  master_ = std::move(child.master);
  const int master = master_.get();
  try {
    // type() depends on this: a full terminal input must give EAGAIN, where a blocking write would
    // hang the test.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::array<char, 128> name{};
    if (ptsname_r(master, name.data(), name.size()) != 0) throw_errno("ptsname_r");
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and O_CLOEXEC
    // keeps this descriptor out of programs started later. Holding the slave open also keeps the
    // settings readable and the master free of a hangup when the child ends.
    slave_.reset(open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_.is_open()) throw_errno("open pty slave");
    if (tcgetattr(slave_.get(), &termios_at_start_) != 0) throw_errno("tcgetattr");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended here.
    process::kill_and_reap(pid_);
    throw;
  }
  if (options.answer_cursor_query) {
    // The handler keeps a pointer to this session, which stays valid because a session can be
    // neither copied nor moved.
    screen_.set_cursor_query_handler([this](int row, int col) { answer_cursor_query(row, col); });
  }
  // Only now may the program run and change the settings.
  child.release();
}

PtySession::~PtySession() {
  // Once the child is reaped, the system may give its process id to a stranger, which must not be
  // killed.
  if (exit_status_ || pid_ <= 0) return;
  process::kill_and_reap(pid_);
}

void PtySession::type(std::string_view bytes) {
  // A program that does not read its terminal must not hang the test.
  const auto deadline = Clock::now() + std::chrono::seconds{30};
  while (!bytes.empty()) {
    // The terminal may take only part of the bytes; the rest stays in the view for the next turn.
    const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN) {
      // The terminal's input is full: keep reading its output meanwhile, so
      // that a program blocked on writing can go on and read.
      if (Clock::now() >= deadline) throw std::runtime_error("the program does not read its terminal");
      pollfd fd{master_.get(), POLLOUT, 0};
      // Waits at most 10 ms for room; the read that follows has a deadline of now, so it takes
      // only what is already there.
      poll(&fd, 1, 10);
      read_until(Clock::now());
    } else if (errno != EINTR) {
      throw_errno("write to terminal");
    }
  }
}

bool PtySession::wait_for(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The whole output is searched each time, so a needle split between two chunks is found, and one
  // that came before this call counts at once, even with a timeout of zero.
  while (output_.find(needle) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    read_until(deadline);
  }
  return true;
}

bool PtySession::wait_for_screen(std::string_view utf8_text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The screen is looked at only between chunks, so a text drawn and wiped within one chunk is
  // missed here, though wait_for would find it in the raw output.
  while (screen_.text().find(utf8_text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    read_until(deadline);
  }
  return true;
}

void PtySession::pump(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) read_until(deadline);
}

std::optional<int> PtySession::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reap_if_ended()) {
    if (Clock::now() >= deadline) return std::nullopt;
    // The slave held open here means that no hangup wakes the poll when the child ends, so the
    // child is checked on every 10 ms or so. Reading meanwhile keeps it from blocking on a full
    // terminal.
    read_until(std::min(deadline, Clock::now() + std::chrono::milliseconds{10}));
  }
  // Even a child found ended at once costs this call about 50 ms of silence, which may go past the
  // timeout.
  drain();
  return exit_status_;
}

void PtySession::signal(int sig) {
  // An ended child that is not yet reaped still holds its id, so only a reaped one must be left
  // out. The signal goes to this one process, not to its group.
  if (!exit_status_) kill(pid_, sig);
}

void PtySession::resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The terminal comes first, so that a failure throws with the model still at its old size.
  // Output not read by now is fed to the model at the new size.
  if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) throw_errno("TIOCSWINSZ");
  screen_.resize(rows, cols);
}

termios PtySession::slave_termios() const {
  termios now{};
  if (tcgetattr(slave_.get(), &now) != 0) throw_errno("tcgetattr");
  return now;
}

// False does not prove that the deadline has passed: a signal may have interrupted the poll, or
// the read may have failed. Callers that wait therefore look at the clock themselves.
bool PtySession::read_until(Clock::time_point deadline) {
  pollfd fd{master_.get(), POLLIN, 0};
  const int ready = poll(&fd, 1, process::poll_ms_until(deadline));
  if (ready <= 0 || (fd.revents & POLLIN) == 0) return false;
  std::array<char, 65536> buffer;
  const ssize_t n = read(master_.get(), buffer.data(), buffer.size());
  if (n <= 0) return false;
  const std::string_view chunk{buffer.data(), static_cast<std::size_t>(n)};
  output_ += chunk;
  screen_.feed(chunk);
  // Answers are sent after the chunk is fed, so that typing them (which may
  // read more output) never runs inside the screen's parser.
  if (!unsent_answers_.empty()) type(std::exchange(unsent_answers_, std::string{}));
  return true;
}

void PtySession::drain() {
  // Output written just before the end may still be on its way through the
  // terminal; it is all here once nothing has come for a while.
  while (read_until(Clock::now() + std::chrono::milliseconds{50})) {
  }
}

// Called by the model while a chunk is being fed, so it only queues the report. Row 3 and column
// 10 give ESC [ 3 ; 10 R, and several queries in one chunk are answered in their order.
void PtySession::answer_cursor_query(int row, int col) {
  unsent_answers_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R";
}

bool PtySession::reap_if_ended() {
  // A child can be reaped only once, so the kept status answers all later calls.
  if (exit_status_) return true;
  const std::optional<int> status = process::reap_if_ended(pid_);
  if (!status) return false;
  exit_status_ = process::decode_wait_status(*status).shell_status();
  return true;
}

// Compares field by field, since padding between the fields could make a comparison of raw memory
// fail for equal settings.
bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string termios_diff(const termios& before, const termios& after) {
  std::string diff = flags_diff("c_iflag", before.c_iflag, after.c_iflag, kInputFlags) +
                     flags_diff("c_oflag", before.c_oflag, after.c_oflag, kOutputFlags) +
                     flags_diff("c_cflag", before.c_cflag, after.c_cflag, kControlFlags) +
                     flags_diff("c_lflag", before.c_lflag, after.c_lflag, kLocalFlags) +
                     control_chars_diff(before, after);
  // Speeds are read through their functions because systems store them differently; where they are
  // bits of c_cflag, a change may also show up in that field's line.
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    diff += "speed changed\n";
  }
  return diff;
}

}  // namespace test_support
