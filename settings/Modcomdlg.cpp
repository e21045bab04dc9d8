/*
 * Packs the caller's texts into one request, hands it to the toolkit's open or save dialog, and
 * returns either dialog's answer as a list of paths.
 */
#include "settings/Modcomdlg.h"

#include "common/fun_ml.h"
#include "platform/forms/dialogs.h"

namespace settings {

std::vector<std::string> file_dialog(platform::Services& s, bool save, std::string_view title, std::string_view filter,
                        std::string_view name, std::string_view extension, std::string_view folder) {
  (void)extension;  // the platform's dialog adds no extension of its own
  // A name of exactly 260 characters still passes; 261 brings the message and an empty list, which
  // a caller can't tell from a cancel.
  if (common::text_length(name) > 260) {
    s.toolkit().message_boxes().show("Filename Length Overflow", platform::forms::kExclamation,
                                     "Zorvia - FileDialog Function");
    return {};
  }
  platform::forms::FileRequest request;
  request.title = std::string(title);
  request.filter = std::string(filter);
  request.initial_dir = std::string(folder);
  request.file_name = std::string(name);
  auto& dialogs = s.toolkit().dialogs();
  if (!save) return dialogs.open_files(request);
  const auto chosen = dialogs.save_file(request);
  if (!chosen || chosen->empty()) return {};
  return {*chosen};
}

}  // namespace settings
