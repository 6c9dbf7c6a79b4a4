// The number box rules: history update, drop-down lines and filter, dial-pad pop-up entries.
#include "NumberBox.h"

namespace mainform::numberbox {

QString TypedText(const QString& boxText) {
    // "0301234 | Smith" gives "0301234". A text without " | " is only trimmed.
    return boxText.section(QStringLiteral(" | "), 0, 0).trimmed();
}

void RememberDialled(QStringList& history, const QString& boxText, const QString& typed) {
    if (boxText.isEmpty())
        return;
    // An exact match of the whole box text is looked for first.
    qsizetype found = history.indexOf(boxText);
    // An empty typed text is in every entry: it must not pull an unrelated one up.
    for (qsizetype i = history.size() - 1; found < 0 && !typed.isEmpty() && i >= 0; --i)
        if (history[i].contains(typed))
            found = i;
    // An entry already at index 0 stays where it is.
    if (found < 0)
        history.prepend(boxText);
    else if (found > 0)
        history.move(found, 0);
}

QStringList DropDownLines(const QStringList& history, const QStringList& phoneBook,
                          const QStringList& webContacts, bool webContactsEnabled) {
    QStringList lines = history;
    lines << SeparatorLine << phoneBook << SeparatorLine;
    if (webContactsEnabled)
        lines << webContacts;
    return lines;
}

QStringList FilteredLines(const QStringList& lines, const QString& boxText, int caret) {
    // A caret at 0 or below filters by the whole box text.
    const QString wanted = (caret > 0 ? boxText.left(caret) : boxText).trimmed();
    QStringList kept;
    for (const QString& line : lines)
        if (IsSeparator(line) || line.contains(wanted, Qt::CaseInsensitive))
            kept << line;
    return kept;
}

QStringList DialPadEntries(int button) {
    static const QStringList entries[] = {
        {"1"},
        {"2", "A", "B", "C"},
        {"3", "D", "E", "F"},
        {"4", "G", "H", "I"},
        {"5", "J", "K", "L"},
        {"6", "M", "N", "O"},
        {"7", "P", "Q", "R", "S"},
        {"8", "T", "U", "V"},
        {"9", "W", "X", "Y", "Z"},
        {"*", "."},
        {"0", "+", "- "},
        {"#", "@"},
    };
    // Button numbers outside 1 to 12 give an empty list.
    return button >= 1 && button <= 12 ? entries[button - 1] : QStringList{};
}

QString EnteredText(const QString& entry) {
    QString text = entry;
    text.remove(QLatin1Char('&'));
    // Only the first blank is removed, so "- " enters "-".
    if (const qsizetype blank = text.indexOf(QLatin1Char(' ')); blank >= 0)
        text.remove(blank, 1);
    return text.toLower();
}

} // namespace mainform::numberbox
