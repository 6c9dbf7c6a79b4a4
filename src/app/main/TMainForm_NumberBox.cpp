// TMainForm: the number box cbNumber: its history (kept in the main settings), the refill and filter
// of its drop-down list on every change, the Delete key on a history line, Enter, and pasting into
// it from anywhere in the window. Main thread.
#include "TMainForm.h"

#include "EventHook.h"
#include "NumberBox.h"
#include "PhoneBook.h"
#include "WebContacts.h"
#include "ui_TMainForm.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>

namespace mainform {
namespace {

// Replaces the lines of the box, keeping its text and caret, without raising its change events.
void setLines(QComboBox* box, const QStringList& lines) {
    // Text and caret are saved first because clear() and addItems() replace the edit text.
    QLineEdit* edit = box->lineEdit();
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    // Without the blocker, clearing the box would emit editTextChanged and run cbNumberChange,
    // which calls this function again.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(lines);
    // No line stays selected, so the restored text is what the user typed rather than a list line.
    box->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(caret);
}

QStringList linesOf(const QComboBox* box) {
    QStringList lines;
    for (int i = 0; i < box->count(); ++i)
        lines << box->itemText(i);
    return lines;
}

// A null focus widget fails every cast, so with nothing focused the paste goes into the number
// box.
bool isEditField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

void TMainForm::ConnectNumberBox() {
    QComboBox* box = ui->cbNumber;
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setCompleter(nullptr); // the filtered list is the completion
    connect(box, &QComboBox::editTextChanged, this, &TMainForm::cbNumberChange);
    connect(box, &QComboBox::textActivated, this, &TMainForm::cbNumberSelect);
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, &TMainForm::btConnectClick);
    // The hook sits on the drop-down view, so Delete is seen only while the list is open. A true
    // return swallows the key.
    TEventHook::Install(box->view(), [this](QEvent* event) {
        return event->type() == QEvent::KeyPress && cbNumberKeyDown(static_cast<QKeyEvent*>(event));
    });
    // The shortcut belongs to the whole window; PasteIntoNumberBox steps aside when an edit field
    // has the focus.
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    connect(paste, &QShortcut::activated, this, &TMainForm::PasteIntoNumberBox);
    FillNumberBox();
}

void TMainForm::LoadNumberHistory(const std::vector<std::string>& numbers) {
    numberHistory.clear();
    for (const auto& number : numbers)
        numberHistory << QString::fromStdString(number);
    ui->cbNumber->setEditText({});
    // Clearing text that is already empty emits no change, so the list is refilled here rather
    // than through cbNumberChange.
    FillNumberBox();
}

std::vector<std::string> TMainForm::SavedNumberHistory() const {
    std::vector<std::string> numbers;
    for (const auto& number : numberHistory)
        numbers.push_back(number.toStdString());
    return numbers;
}

void TMainForm::FillNumberBox() {
    QComboBox* box = ui->cbNumber;
    auto lines = [](const std::vector<std::string>& texts) {
        QStringList list;
        for (const std::string& text : texts)
            list << QString::fromStdString(text);
        return list;
    };
    // A missing phone book or web contact source adds no lines.
    const QStringList contacts =
        Phone->PhoneBook() ? lines(Phone->PhoneBook()->DropDownLines()) : QStringList();
    const QStringList web =
        Phone->WebContacts() ? lines(Phone->WebContacts()->DropDownLines()) : QStringList();
    setLines(box, numberbox::DropDownLines(numberHistory, contacts, web, Phone->WebContactsOn()));
    const QFontMetrics metrics(box->view()->font());
    int width = 0;
    for (const QString& line : linesOf(box))
        width = std::max(width, metrics.horizontalAdvance(line));
    // Eight pixels of padding go on the widest line. The scroll bar's width is added only when
    // there are more lines than fit, for example 12 lines with maxVisibleItems at 10.
    width += 8;
    if (box->count() > box->maxVisibleItems())
        width += box->view()->verticalScrollBar()->sizeHint().width();
    box->view()->setMinimumWidth(width);
}

void TMainForm::cbNumberChange() {
    QComboBox* box = ui->cbNumber;
    box->setToolTip(box->currentText()); // the hint mirrors the text
    // The full list is rebuilt before filtering, so deleting characters brings back lines that a
    // longer text had filtered out.
    FillNumberBox();
    if (const QString text = box->currentText(); !text.isEmpty())
        setLines(box, numberbox::FilteredLines(linesOf(box), text, box->lineEdit()->cursorPosition()));
}

bool TMainForm::cbNumberKeyDown(QKeyEvent* event) {
    QComboBox* box = ui->cbNumber;
    if (event->key() != Qt::Key_Delete || !box->view()->isVisible())
        return false;
    // Only a line above the first separator is a history entry.
    const int row = box->view()->currentIndex().row();
    const QStringList lines = linesOf(box);
    // indexOf gives -1 when there is no separator, so then no row qualifies and nothing is
    // removed. removeOne drops only the first equal entry.
    if (row >= 0 && row < lines.indexOf(numberbox::SeparatorLine))
        numberHistory.removeOne(lines[row]);
    // The text is cleared and the list refilled whether or not an entry was removed, and the key
    // is consumed either way.
    box->setEditText({});
    FillNumberBox();
    return true;
}

void TMainForm::cbNumberSelect(const QString& line) {
    // Choosing a separator line would otherwise leave the separator as the box's text.
    if (numberbox::IsSeparator(line))
        ui->cbNumber->setEditText({});
}

void TMainForm::PasteIntoNumberBox() {
    if (isEditField(QApplication::focusWidget()))
        return;
    ui->cbNumber->setEditText(QApplication::clipboard()->text());
}

} // namespace mainform
