#include "uninstaller/un_install.h"

namespace uninstaller {
namespace fs = std::filesystem;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool enumsubkey(platform::registry::Registry& reg, platform::registry::Root root, std::string_view key,
                std::uint32_t index, std::string& name) {
  return reg.enum_subkey(root, key, index, name) == platform::registry::kSuccess;
}

std::optional<CommandLine> split_command_line(std::string_view text) {
  CommandLine line;
  std::size_t i = 0;
  if (!text.empty() && text.front() == '"') {
    const std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    line.program = text.substr(1, close - 1);
    i = close + 1;
  } else {
    while (i < text.size() && !is_blank(text[i])) ++i;
    line.program = text.substr(0, i);
  }
  if (line.program.empty()) return std::nullopt;
  for (;;) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == text.size()) break;
    std::string word;
    while (i < text.size() && !is_blank(text[i])) {
      if (text[i] == '"') {
        const std::size_t close = text.find('"', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        word.append(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        word += text[i++];
      }
    }
    line.args.push_back(std::move(word));
  }
  return line;
}

bool inside_install_folder(const fs::path& program, const fs::path& install_folder) {
  if (!program.is_absolute() || !install_folder.is_absolute()) return false;
  for (const fs::path& part : program) {
    if (part == "..") return false;
  }
  const fs::path file = program.lexically_normal();
  fs::path folder = install_folder.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // a closing "/"
  if (!file.has_filename()) return false;                      // names a folder
  const fs::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

platform::system::Status start_uninstall_command(platform::Services& s, std::string_view command,
                                                 const platform::system::StartOptions& options) {
  using platform::system::Status;
  const std::optional<CommandLine> line = split_command_line(command);
  if (!line) return Status::failure("no program, or a quote left open");
  const fs::path program(line->program);
  if (!inside_install_folder(program, s.install_folder())) return Status::failure("outside the install folder");
  // Where the name really leads counts: a link in the folder may point
  // anywhere. What starts is the file found, not the link, which could be
  // pointed elsewhere after the check.
  const std::optional<fs::path> real_program = s.files().resolve(program);
  if (!real_program) return Status::failure("the program is missing");
  const std::optional<fs::path> real_folder = s.files().resolve(s.install_folder());
  if (!real_folder || !inside_install_folder(*real_program, *real_folder)) {
    return Status::failure("it leads outside the install folder");
  }
  // Drosk starting Drosk would start it again, and so on: by its name, and
  // by the file itself under any name (a copy, a hard link).
  if (real_program->filename() == kProgramName || s.files().same_file(*real_program, s.processes().own_executable())) {
    return Status::failure("it is Drosk itself");
  }
  const platform::system::StartResult started = s.launcher().start_program(*real_program, line->args, options);
  if (started.ok) return Status::success();
  // The line that tells the failure names the command: the launcher's
  // reason need not name its program again, unless a link led elsewhere.
  std::string_view reason = started.message;
  const std::string named = ": " + real_program->string();
  if (*real_program == program.lexically_normal() && reason.ends_with(named)) reason.remove_suffix(named.size());
  return Status::failure(std::string(reason));
}

}  // namespace uninstaller
