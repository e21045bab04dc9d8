#include "platform/log/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/system/system.h"
#include "platform/system/write_all.h"

namespace platform::log {

namespace fs = std::filesystem;

std::string_view level_name(Level level) {
  switch (level) {
    case Level::debug: return "debug";
    case Level::info: return "info";
    case Level::warning: return "warning";
    case Level::error: return "error";
  }
  return "?";
}

void MemoryLog::write(Level level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

std::vector<MemoryLog::Line> MemoryLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool MemoryLog::contains(std::string_view fragment, Level level) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_) {
    if (line.level >= level && line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void MemoryLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

fs::path log_file(const fs::path& folder, std::string_view program) {
  return folder / (std::string(program) + ".log");
}

fs::path default_log_folder(const system::Environment& env) {
  if (auto state = env.get("XDG_STATE_HOME"); state && !state->empty() && (*state)[0] == '/') {
    return fs::path(*state) / "zorvia";
  }
  if (auto home = env.get("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".local" / "state" / "zorvia";
  }
  return {};
}

namespace {

std::string stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
  return buf;
}

// A line longer than kMaxLineBytes keeps its start, cut at a character
// boundary, and says how long the text was, so one long value cannot push
// the file past its cap.
void cut_to_line_size(std::string& line, std::size_t text_start, std::size_t text_bytes) {
  if (line.size() + 1 <= kMaxLineBytes) return;
  const std::string note = " ... [cut: " + std::to_string(text_bytes) + " bytes in all]";
  std::size_t keep = kMaxLineBytes - 1 - note.size();
  if (keep < text_start) keep = text_start;
  // Back to the first byte of a UTF-8 sequence.
  while (keep > text_start && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
  line.resize(keep);
  line += note;
}

class FileLog final : public Log {
 public:
  explicit FileLog(FileLogOptions options) : options_(std::move(options)) {
    if (!options_.folder.empty()) path_ = log_file(options_.folder, options_.program);
  }
  ~FileLog() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(Level level, std::string_view text) override {
    if (level < options_.min_level) return;
    std::string line = stamp();
    line += ' ';
    line += options_.program;
    line += '[' + std::to_string(::getpid()) + "] ";
    line += level_name(level);
    line += ": ";
    // One event, one line: a message that carries line breaks keeps them
    // visible without splitting the entry.
    const std::size_t text_start = line.size();
    for (char c : text) {
      if (c == '\n') line += "\\n";
      else if (c != '\r') line += c;
    }
    cut_to_line_size(line, text_start, text.size());
    line += '\n';

    std::lock_guard lock(mutex_);
    // The file first: standard error may be a pipe whose reader has gone,
    // or a terminal that blocks, and the line must reach the file anyway.
    append(line);
    // A failed write (no reader left) is dropped: the file has the line.
    if (options_.to_stderr) (void)system::write_all(STDERR_FILENO, line);
  }

 private:
  bool open() {
    if (fd_ >= 0) return true;
    if (path_.empty()) return false;
    // The lines may name the user's files: readable by the user alone, and
    // so are the folders made for them.
    const system::Status folder = system::make_private_folders(path_.parent_path());
    // Root follows no link planted in a user's folder.
    const int no_link = ::geteuid() == 0 ? O_NOFOLLOW : 0;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | no_link, 0600);
    if (fd_ < 0) {
      tell_unwritable(folder.ok ? std::error_code(errno, std::generic_category()).message() : folder.message);
      return false;
    }
    // Run as root, in the user's folder: the user's.
    system::give_to_folder_owner(fd_, path_.parent_path());
    return true;
  }

  // A log that cannot be kept says so where it still can, once: the lines
  // go on to standard error alone.
  void tell_unwritable(const std::string& why) {
    if (told_unwritable_) return;
    told_unwritable_ = true;
    (void)system::write_all(STDERR_FILENO, options_.program + ": the log file " + path_.string() +
                                               " cannot be written (" + why + "); lines go to standard error only\n");
  }

  void append(const std::string& line) {
    if (!open()) return;
    // The lock spans processes, so a line is never split by another
    // writer's rotation or line.
    if (::flock(fd_, LOCK_EX) != 0) return;
    struct stat by_fd {};
    struct stat by_name {};
    // Another process may have rotated the file since it was opened.
    if (::fstat(fd_, &by_fd) == 0 &&
        (::stat(path_.c_str(), &by_name) != 0 || by_name.st_ino != by_fd.st_ino || by_name.st_dev != by_fd.st_dev)) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
      fd_ = -1;
      if (!open() || ::flock(fd_, LOCK_EX) != 0) return;
      ::fstat(fd_, &by_fd);
    }
    if (by_fd.st_size > 0 && static_cast<std::uintmax_t>(by_fd.st_size) + line.size() > options_.max_bytes) {
      fs::path older = path_;
      older += ".1";
      if (::rename(path_.c_str(), older.c_str()) == 0) {
        const int old_fd = fd_;
        fd_ = -1;
        if (open()) ::flock(fd_, LOCK_EX);
        ::flock(old_fd, LOCK_UN);
        ::close(old_fd);
        if (fd_ < 0) return;
      }
    }
    system::write_all(fd_, line);
    ::flock(fd_, LOCK_UN);
  }

  FileLogOptions options_;
  fs::path path_;
  std::mutex mutex_;
  int fd_ = -1;
  bool told_unwritable_ = false;
};

}  // namespace

std::unique_ptr<Log> make_file_log(FileLogOptions options) { return std::make_unique<FileLog>(std::move(options)); }

namespace {

// A cause with its numbers left out: a statement that fails at every turn of
// a loop ("index 7 is beyond the 3 items", "index 8 ...") fails for one cause.
std::string cause_kind(std::string_view cause) {
  std::string kind;
  kind.reserve(cause.size());
  for (std::size_t i = 0; i < cause.size(); ++i) {
    const bool digit = cause[i] >= '0' && cause[i] <= '9';
    if (!digit) {
      kind += cause[i];
    } else if (i == 0 || cause[i - 1] < '0' || cause[i - 1] > '9') {
      kind += '#';
    }
  }
  return kind;
}

}  // namespace

std::string Log::repeats_line(const std::string& place, Repeats& repeats) {
  std::string line = place + " failed " + std::to_string(repeats.count) + " more time" +
                     (repeats.count == 1 ? "" : "s") + " after its first line: " + repeats.first_cause;
  if (!repeats.lost.empty()) line += "; they lost: " + repeats.lost;
  repeats.count = 0;
  repeats.lost.clear();
  return line;
}

void Log::once(Level level, std::string_view place, std::string_view cause, std::string_view text,
               std::string_view lost) {
  // What the repeats lost fits one line with room for its start.
  constexpr std::size_t kLostRoom = kMaxLineBytes - 1024;
  std::string due;
  Level due_level = level;
  {
    const std::lock_guard lock(repeats_mutex_);
    auto [it, first] =
        repeats_.try_emplace({std::string(place), cause_kind(cause)}, Repeats{level, std::string(cause), 0, {}});
    if (!first) {
      Repeats& repeats = it->second;
      ++repeats.count;
      if (!lost.empty()) repeats.lost += (repeats.lost.empty() ? "" : "; ") + std::string(lost);
      if (repeats.lost.size() >= kLostRoom) {
        due = repeats_line(it->first.first, repeats);
        due_level = repeats.level;
      }
    }
    if (!first && due.empty()) return;
  }
  write(due_level, due.empty() ? text : due);
}

void Log::write_repeats() {
  std::vector<std::pair<Level, std::string>> due;
  {
    const std::lock_guard lock(repeats_mutex_);
    for (auto& [key, repeats] : repeats_) {
      if (repeats.count > 0) due.emplace_back(repeats.level, repeats_line(key.first, repeats));
    }
  }
  for (const auto& [level, text] : due) write(level, text);
}

void Log::write_repeats(std::string_view place, bool cleared) {
  std::vector<std::pair<Level, std::string>> due;
  {
    const std::lock_guard lock(repeats_mutex_);
    for (auto it = repeats_.lower_bound({std::string(place), std::string()});
         it != repeats_.end() && it->first.first == place;) {
      if (it->second.count > 0) due.emplace_back(it->second.level, repeats_line(it->first.first, it->second));
      it = cleared ? repeats_.erase(it) : std::next(it);
    }
  }
  for (const auto& [level, text] : due) write(level, text);
}

std::string place_text(const SourcePlace& where) {
  const fs::path file(where.file);
  std::string text = file.filename().string();
  if (file.has_parent_path() && file.parent_path().has_filename()) {
    text = file.parent_path().filename().string() + "/" + text;
  }
  return text + ":" + std::to_string(where.line);
}

void report_swallowed(Log& log, const SourcePlace& where, std::string_view what) {
  const std::string place = "a statement at " + place_text(where);
  log.once(Level::warning, place, what, place + " failed and was skipped: " + std::string(what));
}

}  // namespace platform::log
