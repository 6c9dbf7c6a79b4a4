// TMainForm: the call log page: the ended calls (a view over the phone's call log), its pop-up menu,
// calling back, deleting with the recordings, saving a caller to the phone book, showing a recording
// and sorting by a column. Main thread.
#include "TMainForm.h"

#include "CallLog.h"
#include "EventHook.h"
#include "ListGridModel.h"
#include "PhoneBook.h"
#include "ui_TMainForm.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <QUrl>

namespace mainform {
namespace {
using stores::TCallLog;
} // namespace

// The model is a view over the call log's items, and its five headers follow the log's columns.
void TMainForm::BuildCallLogPage() {
    TCallLog& log = *Phone->CallLog();
    logModel = std::make_unique<stores::ui::TListGridModel>(
        log.Items(), QStringList{tr("Number"), tr("Time"), tr("Duration"), tr("Reason"), tr("Recording")});
    // The tip of a row names the caller from the contacts, else shows the whole caption.
    logModel->RowRole = [this, &log](int row, int, int role) -> QVariant {
        // Every role except the tooltip gets an empty QVariant, so the model's own data is used
        // for it.
        if (role != Qt::ToolTipRole)
            return {};
        const std::string caption = log.Items().GetCaption(row);
        // The caption holds more than the number. NumberOf takes the number out of it so that it
        // can be looked up among the contacts.
        const std::string name = Phone->NameFor(TCallLog::NumberOf(caption));
        return QString::fromStdString(name.empty() ? caption : name);
    };
    lvLog = buildListView("lvLog", logModel.get(), ui->layoutTabLogShow);
    // The call log cannot be edited in place; a double-click calls the number back instead.
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lvLog, &QTreeView::doubleClicked, this, &TMainForm::LogConnectClick);
    connect(lvLog->header(), &QHeaderView::sectionClicked, this, &TMainForm::lvLogColumnClick);
    // Only Delete without modifiers is consumed; every other event goes on to the view.
    TEventHook::Install(lvLog, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier)
            return false;
        LogDeleteClick();
        return true;
    });

    PopupLog = buildListMenu(
        lvLog, "PopupLog",
        {{"LogConnect", tr("Call back"), &TMainForm::LogConnectClick},
         {"LogDelete", tr("Delete"), &TMainForm::LogDeleteClick},
         {"LogSave", tr("Save to phone book"), &TMainForm::LogSaveClick},
         {"SendeNachricht2", tr("Send message"), &TMainForm::SendeNachricht2Click},
         {"mnuLogShowFile", tr("Show recording"), &TMainForm::mnuLogShowFileClick},
         {"Allesmarkieren1", tr("Select all"), &TMainForm::Allesmarkieren1Click, false}},
        // Only a call that was recorded has a recording to show.
        [this](QMenu* menu, int row) {
            // The action is found by the object name that buildListMenu gave it.
            menu->findChild<QAction*>("mnuLogShowFile")
                ->setEnabled(!Phone->CallLog()->Items().GetColumn(row, TCallLog::RecordFile).empty());
        });
}

void TMainForm::LogConnectClick() {
    if (const int row = firstSelectedRow(lvLog); row >= 0) {
        const std::string caption = Phone->CallLog()->Items().GetCaption(row);
        // Only the number part of the caption is dialled, not the whole caption text.
        ui->cbNumber->setEditText(QString::fromStdString(TCallLog::NumberOf(caption)));
        btConnectClick();
    }
}

void TMainForm::LogDeleteClick() {
    if (const std::vector<int> rows = selectedRows(lvLog); !rows.empty())
        Phone->CallLog()->DeleteRows(rows);
}

void TMainForm::LogSaveClick() {
    const int row = firstSelectedRow(lvLog);
    if (row < 0)
        return;
    const std::string caption = Phone->CallLog()->Items().GetCaption(row);
    // A caller with no name gets "Name", the same placeholder a new book entry gets.
    const std::string name = TCallLog::NameOf(caption);
    const int entry =
        Phone->PhoneBook()->AddIfMissing(TCallLog::NumberOf(caption), name.empty() ? "Name" : name);
    // The book page is shown first. EditBookCell queues the edit, so the editor opens on the
    // returned row after the page switch and starts in the Name cell.
    ShowPage(ui->TabBookShow, true, true);
    EditBookCell(entry, stores::TPhoneBook::Name);
}

void TMainForm::mnuLogShowFileClick() {
    const std::string file =
        Phone->CallLog()->Items().GetColumn(firstSelectedRow(lvLog), TCallLog::RecordFile);
    // The desktop's file manager shows the folder that holds the recording.
    if (!file.empty())
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QFileInfo(QString::fromStdString(file)).absolutePath()));
}

void TMainForm::SendeNachricht2Click() {
    if (const int row = firstSelectedRow(lvLog); row >= 0)
        StartMessageTo(QString::fromStdString(TCallLog::NumberOf(Phone->CallLog()->Items().GetCaption(row))));
}

void TMainForm::Allesmarkieren1Click() {
    lvLog->selectAll();
}

// The time column sorts by date and time, and every other column sorts as text. Each click flips
// the direction. The log is saved after sorting, so the new order is kept.
void TMainForm::lvLogColumnClick(int column) {
    Settings.LogSortCol = column;
    Settings.LogSortKey =
        int(column == TCallLog::StartTime ? stores::TSortKey::DateTime : stores::TSortKey::Text);
    Settings.LogSortUp = !Settings.LogSortUp;
    Phone->SortCallLog();
    Phone->CallLog()->Save();
}

} // namespace mainform
