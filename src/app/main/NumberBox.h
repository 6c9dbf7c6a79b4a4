// The rules of the number box that need no widget: the typed text of a box line, the history update,
// the lines of the drop-down list and their filter, and the entries of the dial-pad pop-ups.
#pragma once

#include <QString>
#include <QStringList>

namespace mainform::numberbox {

// The line between the history and the phone book, and after the phone book.
inline const QString SeparatorLine = QStringLiteral("----------------");
inline bool IsSeparator(const QString& line) {
    return line == SeparatorLine;
}

// The text before the first " | " of a box line (a picked list line keeps its number part), trimmed.
QString TypedText(const QString& boxText);

// After a dial: the box text when it is already in the history, else the last entry that contains the
// typed text, goes to the top; neither found: the box text is inserted at the top. An empty box
// changes nothing.
void RememberDialled(QStringList& history, const QString& boxText, const QString& typed);

// The drop-down list: the history, a separator, the phone-book lines, a separator, then the web
// contact lines when those are enabled.
QStringList DropDownLines(const QStringList& history, const QStringList& phoneBook,
                          const QStringList& webContacts, bool webContactsEnabled);

// The lines that contain the box text before the caret (all of it with the caret at the start),
// trimmed, ignoring case; separators always stay.
QStringList FilteredLines(const QStringList& lines, const QString& boxText, int caret);

// The characters a dial-pad button (1 to 12: 10 star, 11 zero, 12 hash) offers on a right click.
QStringList DialPadEntries(int button);
// What picking a pop-up entry enters: lower-cased, without "&" and without its first blank.
QString EnteredText(const QString& entry);

} // namespace mainform::numberbox
