/*
 * Turns a message into a modal error box that stays readable whatever values the message holds.
 * The text is shortened first and punctuated after, and the unshortened message moves into the
 * details when anything was cut. Exceptions raised on the way are swallowed, since callers use
 * this as their last resort.
 */
#include "toolkit/ui/ErrorDisplay.h"

#include <QApplication>

#include "toolkit/ui/Dialogs.h"

namespace {

constexpr qsizetype kLongestRun = 100;
constexpr qsizetype kRunEndsKept = 45;
constexpr qsizetype kLongestText = 1500;
constexpr qsizetype kTextEndsKept = 700;

// The text's first and last kept characters around "…", cut between whole characters (never
// inside a surrogate pair).
QString KeepEnds(QStringView text, qsizetype kept) {
  // Needs a text longer than kept, or the index falls outside it.
  qsizetype head = kept;
  if (text[head].isLowSurrogate()) ++head;
  qsizetype tail = text.size() - kept;
  if (text[tail].isLowSurrogate()) --tail;
  return text.first(head).toString() + QChar(0x2026) + text.sliced(tail).toString();
}

}  // namespace

QString ShortenLongValues(const QString& text) {
  QString result;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    const bool blank = text[start].isSpace();
    while (end < text.size() && text[end].isSpace() == blank) ++end;
    const QStringView run = QStringView(text).sliced(start, end - start);
    // A run of 101 characters becomes 45 + 1 + 45 = 91, while one of 100 stays whole; runs of
    // blanks are copied as they are.
    result += (!blank && run.size() > kLongestRun) ? KeepEnds(run, kRunEndsKept) : run.toString();
    start = end;
  }
  if (result.size() > kLongestText) result = KeepEnds(result, kTextEndsKept);
  return result;
}

QString ErrorBoxText(const QString& message) {
  const QString shown = ShortenLongValues(message);
  if (!shown.isEmpty() && shown.back() > QLatin1Char('.')) return shown + QLatin1Char('.');
  return shown;
}

void ShowErrorMessage(const QString& message, const QString& details) {
  try {
    MessageRequest request;
    request.caption = QGuiApplication::applicationDisplayName();
    request.text = ErrorBoxText(message);
    request.details = details;
    // Compares before the final "." is added, which would otherwise make an uncut message look
    // shortened.
    if (ShortenLongValues(message) != message)
      request.details =
          message + (details.isEmpty() ? QString() : QStringLiteral("\n\n") + details);
    request.icon = DialogIcon::Error;
    request.buttons = {OkButton()};
    request.parent = QApplication::activeWindow();
    CurrentDialogs().Message(request);
  } catch (...) {
    // Nothing may escape the error display itself.
  }
}
