/*
 * Converts message box flags, message text and file filters into the forms the Qt dialogs take, in
 * functions that keep no state between calls.
 */
#include "platform/forms/dialogs.h"

#include <fstream>

#include <QStringList>

#include <algorithm>

namespace platform::forms {

std::vector<int> message_box_answers(int flags) {
  // The low four bits select the button set: kYesNo + kQuestion is 36, and 36 & 0x0F gives 4.
  switch (flags & 0x0F) {
    case kOkCancel: return {kAnswerOk, kAnswerCancel};
    case kAbortRetryIgnore: return {kAnswerAbort, kAnswerRetry, kAnswerIgnore};
    case kYesNoCancel: return {kAnswerYes, kAnswerNo, kAnswerCancel};
    case kYesNo: return {kAnswerYes, kAnswerNo};
    case kRetryCancel: return {kAnswerRetry, kAnswerCancel};
    // Unknown sets also get OK, so callers may use front() and back() unchecked.
    default: return {kAnswerOk};
  }
}

QString message_display_text(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Must precede the lone CR step, or CR LF would become two breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar(u'\r'), QChar(u'\n'));
  return s;
}

QString qt_file_filter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QChar(u'|'));
  QStringList out;
  // A trailing description without patterns is dropped; an empty filter yields an empty string.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QChar(u';'), QChar(u' '));
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    QString desc = parts[i].trimmed();
    // The description often repeats the patterns in brackets; Qt reads the
    // last bracketed list, so give it ours.
    const qsizetype open = desc.lastIndexOf(QChar(u'('));
    if (open > 0) desc = desc.left(open).trimmed();
    // "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
    out << QStringLiteral("%1 (%2)").arg(desc, patterns.simplified());
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace platform::forms
