// TMainForm: the phone book page: the list of contacts (a view over the phone's phone book), its
// pop-up menu, dialling an entry, new, in-place edit, delete, presence and sorting by a column.
// Main thread.
#include "TMainForm.h"

#include "EventHook.h"
#include "ListGridModel.h"
#include "MainEvents.h"
#include "PhoneBook.h"
#include "ui_TMainForm.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTreeView>

namespace mainform {
namespace {

using stores::TPhoneBook;

// The name a new entry starts with; an entry still called so and given no number goes again.
constexpr const char* newEntryName = "Name";

// A dot in the colour of a presence column value (the driver's state + 2): none unsubscribed, light
// grey while unknown, green online, red busy, amber away, dark grey offline.
QIcon presenceIcon(int state) {
    // Seven colours, indexed directly by the presence column value; a cell that does not read as a
    // number gives 0 from toInt and so shows no dot.
    static const QColor colours[] = {Qt::transparent,   Qt::lightGray,     Qt::lightGray,
                                     QColor(0, 170, 0), QColor(200, 0, 0), QColor(230, 160, 0),
                                     QColor(90, 90, 90)};
    // The pixmap's content starts undefined, so it is cleared first; otherwise the corners around
    // the circle would show stray pixels.
    QPixmap dot(12, 12);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    // A value outside the table falls back to light grey: a state of 3 gives green, while 9 or -1
    // gives light grey.
    painter.setBrush(state >= 0 && state < int(std::size(colours)) ? colours[state] : Qt::lightGray);
    painter.setPen(Qt::NoPen);
    // The 10-pixel circle sits one pixel in from each edge so the antialiased rim is not clipped.
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(dot);
}

} // namespace

// Both list pages use this builder. It makes a flat list with no expand markers and lets the user
// select several rows and drag them. Header clicks are enabled so each page can connect its own
// sorting. The custom context-menu policy routes right clicks to the handler that buildListMenu
// connects.
QTreeView* TMainForm::buildListView(const char* name, QAbstractItemModel* model, QLayout* layout) {
    auto* view = new QTreeView(this); // owned by the window
    view->setObjectName(name);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setDragEnabled(true);
    view->setModel(model);
    view->header()->setSectionsClickable(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(view);
    return view;
}

// Qt returns the selected rows in the order they were selected, so they are sorted ascending here.
// An empty selection gives an empty vector.
std::vector<int> TMainForm::selectedRows(const QTreeView* view) {
    std::vector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The result is the lowest selected row, which need not be the current row, or -1 when nothing is
// selected.
int TMainForm::firstSelectedRow(const QTreeView* view) {
    const std::vector<int> rows = selectedRows(view);
    return rows.empty() ? -1 : rows.front();
}

// Items marked as needing a row are disabled while nothing is selected. beforePopup is still
// called with -1 in that case, so it must accept a missing row.
QMenu* TMainForm::buildListMenu(QTreeView* view, const char* name, std::initializer_list<TMenuItem> items,
                                std::function<void(QMenu*, int row)> beforePopup) {
    auto* menu = new QMenu(this); // owned by the window
    menu->setObjectName(name);
    std::vector<QAction*> rowActions;
    for (const TMenuItem& item : items) {
        QAction* action = menu->addAction(item.text, this, item.handler);
        action->setObjectName(item.name);
        if (item.needsRow)
            rowActions.push_back(action);
    }
    connect(view, &QWidget::customContextMenuRequested, this,
            [view, menu, rowActions, beforePopup = std::move(beforePopup)](const QPoint& at) {
                // The selection is read again on every request, so the enabled states match the
                // selection at the moment the menu opens.
                const int row = firstSelectedRow(view);
                for (QAction* action : rowActions)
                    action->setEnabled(row >= 0);
                if (beforePopup)
                    beforePopup(menu, row);
                // The request point is in viewport coordinates, so it is mapped through the
                // viewport, not the view.
                menu->popup(view->viewport()->mapToGlobal(at));
            });
    return menu;
}

// The model shows the phone book's items directly, without a copy. Presence is left out of the
// editable columns because it is only displayed.
void TMainForm::BuildPhoneBookPage() {
    TPhoneBook& book = *Phone->PhoneBook();
    bookModel = std::make_unique<stores::ui::TListGridModel>(
        book.Items(), QStringList{tr("Number"), tr("Name"), tr("Presence"), tr("Web page")});
    bookModel->SetEditableColumns({TPhoneBook::Number, TPhoneBook::Name, TPhoneBook::PageAddress});
    // Only the Number cell gets a decoration: the presence dot for that row. Every other cell and
    // role gets an empty QVariant, so the model's own data is used.
    bookModel->RowRole = [&book](int row, int column, int role) -> QVariant {
        if (column != TPhoneBook::Number || role != Qt::DecorationRole)
            return {};
        return presenceIcon(
            QString::fromStdString(book.Items().GetColumn(row, TPhoneBook::Presence)).toInt());
    };
    // Every finished edit goes through lvBookEdited, which stores the value, sorts the book and
    // saves it.
    bookModel->OnEdited = [this](int row, int column, const QString& text) {
        lvBookEdited(row, column, text);
    };
    lvBook = buildListView("lvBook", bookModel.get(), ui->layoutTabBookShow);
    // Double-click is left out of the edit triggers because a double-click dials the entry.
    lvBook->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(lvBook, &QTreeView::doubleClicked, this, &TMainForm::BookConnectClick);
    connect(lvBook->header(), &QHeaderView::sectionClicked, this, &TMainForm::lvBookColumnClick);
    // The hook returns true only for keys that lvBookKeyDown handles; other events carry on to the
    // view.
    TEventHook::Install(lvBook, [this](QEvent* event) {
        return event->type() == QEvent::KeyPress && lvBookKeyDown(static_cast<QKeyEvent*>(event));
    });

    // Entries marked false work without a selected row, so they stay enabled.
    PopupBook =
        buildListMenu(lvBook, "PopupBook",
                      {{"BookConnect", tr("Call"), &TMainForm::BookConnectClick},
                       {"BookNew", tr("New entry"), &TMainForm::BookNewClick, false},
                       {"BookEdit", tr("Edit"), &TMainForm::BookEditClick},
                       {"BookDelete", tr("Delete"), &TMainForm::BookDeleteClick},
                       {"mnuSubscribe", tr("Presence on/off"), &TMainForm::mnuSubscribeClick},
                       {"SendeNachricht1", tr("Send message"), &TMainForm::SendeNachricht1Click},
                       {"Allesmarkieren2", tr("Select all"), &TMainForm::Allesmarkieren2Click, false}});
}

void TMainForm::BookConnectClick() {
    if (const int row = firstSelectedRow(lvBook); row >= 0) {
        // The caption of a book row is its number, and it goes into the number box before
        // dialling.
        ui->cbNumber->setEditText(QString::fromStdString(Phone->PhoneBook()->Items().GetCaption(row)));
        btConnectClick();
    }
}

void TMainForm::BookNewClick() {
    auto& items = Phone->PhoneBook()->Items();
    // The new row is named "Name" and its Number cell is opened for editing. If the user leaves
    // the number empty, lvBookEdited deletes the row, because its name is still the placeholder.
    const int row = items.AddEmptyItem();
    items.SetColumn(row, TPhoneBook::Name, newEntryName);
    const QModelIndex number = bookModel->index(row, TPhoneBook::Number);
    lvBook->setCurrentIndex(number);
    lvBook->edit(number);
}

void TMainForm::BookEditClick() {
    const QModelIndex current = lvBook->currentIndex();
    if (current.isValid())
        EditBookCell(current.row(), current.column());
}

// Row and column travel in one integer: the row is shifted left 8 bits and the column fills the
// low 8 bits. For example, row 5 and column 1 give 1281. Columns must therefore stay below 256.
void TMainForm::EditBookCell(int row, int column) {
    // Queued: the editor opens once the menu or page switch that asked for it is done.
    PostMainMessage(this, WM_EDIT_CELL, qintptr(row) << 8 | column);
}

void TMainForm::WMEditCell(qintptr parameter) {
    // The cell is unpacked from the shifted value. If the row has gone away before the message
    // arrives, the index is invalid and nothing opens.
    const QModelIndex cell = bookModel->index(int(parameter >> 8), int(parameter & 0xFF));
    if (!cell.isValid())
        return;
    lvBook->scrollTo(cell);
    lvBook->setCurrentIndex(cell);
    lvBook->edit(cell);
}

// All selected rows go in one call, and the book is saved at once.
void TMainForm::BookDeleteClick() {
    if (const std::vector<int> rows = selectedRows(lvBook); !rows.empty()) {
        Phone->PhoneBook()->Items().DeleteItems(rows);
        Phone->PhoneBook()->MarkChanged();
        Phone->PhoneBook()->Save();
    }
}

void TMainForm::lvBookEdited(int row, int column, const QString& text) {
    TPhoneBook& book = *Phone->PhoneBook();
    const std::string value = text.trimmed().toStdString();
    // The name and number are read before anything changes, because deleting or sorting moves the
    // rows.
    const std::string name = book.Items().GetColumn(row, TPhoneBook::Name);
    const std::string number = book.Items().GetCaption(row);
    // An entry left without a number and a name of its own goes; clearing one cell never loses the other.
    const bool nothingLeft = column == TPhoneBook::Number ? name.empty() || name == newEntryName
                             : column == TPhoneBook::Name ? number.empty()
                                                          : false;
    // Example: a new entry still named "Name" has its number cleared, so nothingLeft is true and
    // the row is deleted. Clearing the Name of an entry that has a number just stores an empty
    // name.
    if (value.empty() && nothingLeft) {
        book.Items().DeleteItem(row);
    } else {
        book.Items().SetColumn(row, column, value);
        // Sorting after each change can move the edited row, which is why the row is looked up
        // again below.
        Phone->SortPhoneBook();
    }
    book.MarkChanged();
    book.Save();
    // The row is found again by the new value, or by the old number when the value was cleared.
    // The list scrolls there only after an edit of column 0. A deleted entry is usually not found,
    // so the result is -1 and nothing scrolls.
    if (const int at = book.Items().FindCaption(value.empty() ? number : value); at >= 0 && column == 0)
        lvBook->scrollTo(bookModel->index(at, 0));
}

// A return of true consumes the key. Any pressed modifier lets the key through unhandled.
bool TMainForm::lvBookKeyDown(QKeyEvent* event) {
    // Keys typed into an open editor go to the editor, not here.
    if (event->modifiers() != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_Delete) {
        BookDeleteClick();
        return true;
    }
    if (event->key() == Qt::Key_F2) {
        BookEditClick();
        return true;
    }
    return false;
}

// Each header click flips the direction, even when the click moves sorting to another column. Both
// values are kept in Settings.
void TMainForm::lvBookColumnClick(int column) {
    Settings.BookSortCol = column;
    Settings.BookSortUp = !Settings.BookSortUp;
    Phone->SortPhoneBook();
}

// Only the first selected row is toggled, even when several are selected.
void TMainForm::mnuSubscribeClick() {
    if (const int row = firstSelectedRow(lvBook); row >= 0)
        Phone->ToggleSubscription(row);
}

void TMainForm::SendeNachricht1Click() {
    if (const int row = firstSelectedRow(lvBook); row >= 0)
        StartMessageTo(QString::fromStdString(Phone->PhoneBook()->Items().GetCaption(row)));
}

void TMainForm::Allesmarkieren2Click() {
    lvBook->selectAll();
}

} // namespace mainform
