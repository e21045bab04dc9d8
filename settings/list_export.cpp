/*
 * Writes a table to a new file in the install folder and then has the desktop open it.
 * export_to_excel chooses between workbook and CSV by whether a spreadsheet program is registered
 * and whether the rows fit a worksheet. Both ways write under a busy cursor, report a failed write
 * in a message box and hand only a written file to show_exported_file.
 */
#include "settings/list_export.h"

#include <string>

#include "platform/forms/busy_cursor.h"

#include "settings/fun_ml.h"
#include "settings/talk_ml.h"

namespace settings {

namespace sheet = platform::spreadsheet;

namespace {

constexpr const char* kTitle = "Zorvia";

void report_write_failure(platform::Services& s, const sheet::WriteResult& w) {
  s.toolkit().message_boxes().show("Error: " + std::to_string(w.code) + "\r\n\r\n" + w.description,
                                   platform::forms::kInformation, kTitle);
}

}  // namespace

void show_exported_file(platform::Services& s, const std::filesystem::path& path, std::string_view mime) {
  if (s.desktop().available()) {
    // Started is not shown: a desktop without an application for the file,
    // or an opener that ends with an error, leaves the file to be named.
    // The opener may take its time: meanwhile the windows paint and answer.
    const auto shown = s.launcher().show_with_desktop(path.string(), mime, [&s] { s.toolkit().do_events(); });
    if (shown) return;
    // A failed opener is only logged; control then falls through to the message that names the
    // file.
    s.log().warning("exported file " + path.string() + " not shown by the desktop: " + shown.message);
  }
  s.toolkit().message_boxes().timed_message("已导出：" + path.string(), kTitle, 3000);
}

bool ListviewToCSV(platform::Services& s, const ExportSheet& table, const std::filesystem::path& path) {
  sheet::WriteResult w;
  {
    // The window paints while the file is written.
    platform::forms::BusyCursor busy;
    w = busy.paint_while([&] { return sheet::write_new_csv(path, table); });
  }
  if (!w) s.toolkit().message_boxes().show(w.description, platform::forms::kOkOnly, kTitle);
  return w.ok;
}

void export_to_excel(platform::Services& s, std::string_view name, const ExportSheet& table) {
  // Row 0 holds the headers, so a count of 1 means there is no data.
  if (table.rows() <= 1) {
    s.toolkit().message_boxes().show("没有要导出的数据", platform::forms::kOkOnly, kTitle);
    return;
  }
  const std::filesystem::path folder = s.install_folder();
  // Taken before any message box, so the file name carries the time of the request and not of the
  // box being closed.
  const auto now = s.clock().local_now();
  const bool workbook = progid_exists(s, "Excel.Sheet\\CurVer", "");
  // The row count includes the header. A table that is too long goes to CSV without a message; the
  // boxes below appear only when no workbook program is registered.
  if (!workbook || table.rows() > sheet::kWorksheetMaxRows) {
    if (!workbook) {
      if (wps_version(s)) {
        s.toolkit().message_boxes().show(
            "1)WPS是早期版本，只能导出为csv文件，请升级到最新版本\r\r2)配置工具【兼容设置】要选中WPS Office兼容第三方系统和软件"
            "\r\r本次导出为csv文件，请升级WPS程序或更新设置",
            platform::forms::kExclamation, "WPS程序提示");
      } else {
        s.toolkit().message_boxes().show("没有安装WPS或Excel程序，导出为.csv文件", platform::forms::kOkOnly, kTitle);
      }
    }
    const std::filesystem::path path = sheet::new_export_path(folder, name, now, ".csv");
    // ListviewToCSV has already reported a failure, so nothing more is said here.
    if (ListviewToCSV(s, table, path)) show_exported_file(s, path, kCsvMime);
    return;
  }
  const std::filesystem::path path = sheet::new_export_path(folder, name, now, ".xlsx");
  sheet::WriteResult w;
  {
    platform::forms::BusyCursor busy;
    w = busy.paint_while([&] { return sheet::write_xlsx(path, name, table); });
  }
  if (!w) {
    report_write_failure(s, w);
    return;
  }
  show_exported_file(s, path, kWorkbookMime);
}

}  // namespace settings
