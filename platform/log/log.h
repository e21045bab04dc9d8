#pragma once
// Lines about what went wrong without the user being told: a failed write
// that a procedure passes over, a record that could not be kept. They go to
// stderr and to a per-program file under
// ${XDG_STATE_HOME:-~/.local/state}/zorvia/, so a report such as "my record
// is missing" can be answered from the file.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::system {
class Environment;
}

namespace platform::log {

enum class Level { debug, info, warning, error };

std::string_view level_name(Level level);

class Log {
 public:
  virtual ~Log() = default;
  virtual void write(Level level, std::string_view text) = 0;

  void info(std::string_view text) { write(Level::info, text); }
  void warning(std::string_view text) { write(Level::warning, text); }
  void error(std::string_view text) { write(Level::error, text); }

  // A failure that may come again at every turn of a loop or tick of a
  // timer: the first time `place` fails with `cause` writes `text`; later
  // ones, with that cause or one that differs from it only in its numbers,
  // are only counted, and write_repeats tells each count in one line,
  // so a failure at any rate costs two lines, not the log's cap.
  // `lost` is what this failure lost (values that no store took): a
  // repeat's is kept and its count's line tells it, so no value disappears
  // without a line. Should what is kept grow near the length of a line,
  // that line is written at once and the count starts again.
  void once(Level level, std::string_view place, std::string_view cause, std::string_view text,
            std::string_view lost = {});
  // One line for each place and cause that failed again since its first
  // line (or since the last call), with how often; called when the program
  // ends.
  void write_repeats();
  // The same for `place` alone, at the end of what its failures belong to
  // (a run). With `cleared` (the place worked again) its next failure
  // writes a first line again.
  void write_repeats(std::string_view place, bool cleared);

 private:
  std::mutex repeats_mutex_;
  struct Repeats {
    Level level = Level::warning;
    std::string first_cause;  // as its first line told it
    std::uint64_t count = 0;  // repeats not yet told
    std::string lost;         // what those repeats lost, "; " between them
  };
  static std::string repeats_line(const std::string& place, Repeats& repeats);
  // (place, cause without its numbers) -> its repeats.
  std::map<std::pair<std::string, std::string>, Repeats> repeats_;
};

// Keeps the lines in memory: the log of the test bundle.
class MemoryLog final : public Log {
 public:
  struct Line {
    Level level;
    std::string text;
  };
  void write(Level level, std::string_view text) override;
  std::vector<Line> lines() const;
  // Whether a line of at least `level` holds `fragment`.
  bool contains(std::string_view fragment, Level level = Level::debug) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

struct FileLogOptions {
  std::filesystem::path folder;  // empty: no file, stderr only
  std::string program;           // the file is <folder>/<program>.log
  // When a line would take the file past this size, the file becomes
  // <program>.log.1 (replacing the older one) and a new file begins, so at
  // most about twice this much is kept.
  std::uintmax_t max_bytes = 1024 * 1024;
  bool to_stderr = true;
  Level min_level = Level::info;
};

// The longest line a file log writes, its line end included: a longer text
// keeps its start and tells its length in bytes.
inline constexpr std::size_t kMaxLineBytes = 4096;

// Lines "2026-12-15 04:39:54.123 tavrel[4242] warning: text". Writers in
// several processes may share a file: each line is appended whole under a
// lock on the file. A file that cannot be opened leaves stderr alone.
std::unique_ptr<Log> make_file_log(FileLogOptions options);

// ${XDG_STATE_HOME}/zorvia when that is an absolute path, otherwise
// ${HOME}/.local/state/zorvia; empty when neither is known.
std::filesystem::path default_log_folder(const system::Environment& env);

// The file a program's lines go to in `folder`.
std::filesystem::path log_file(const std::filesystem::path& folder, std::string_view program);

// The place of a statement in the source: the file and line where the call
// that names it stands.
struct SourcePlace {
  const char* file = "";
  unsigned line = 0;
};

// "folder/file.cpp:line": enough to tell common/x.cpp from addin/x.cpp.
std::string place_text(const SourcePlace& where);

// Tells `log` of an exception a guarded statement swallowed at `where`, once
// per place and cause (Log::once), so a statement that fails on every tick
// of a timer leaves one line and a count, not one a tick.

void report_swallowed(Log& log, const SourcePlace& where, std::string_view what);

// Runs one statement of a procedure whose statements are each guarded: a
// refusal of the host or a failed conversion skips the statement only, and
// leaves a line in the log naming the file and line of the statement.
template <class F>
void guarded(Log& log, F&& statement, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
  try {
    statement();
  } catch (const std::exception& e) {
    report_swallowed(log, SourcePlace{file, line}, e.what());
  }
}

}  // namespace platform::log
