// TCallRows: caption, duration, display text and state of each call row.
#include "CallRows.h"

#include <QTreeWidget>

namespace mainform {

namespace {
enum Column { ColumnCaption, ColumnDuration, ColumnDisplay, ColumnState };
}

void TCallRows::fill(QTreeWidgetItem* row, calls::TCall& call) const {
    const QString caption = QString::fromStdString(call.Name().empty() ? call.Number() : call.Name());
    row->setText(ColumnCaption, caption);
    row->setText(ColumnDuration, QString::fromStdString(call.DurationText()));
    row->setText(ColumnDisplay, QString::fromStdString(call.Display()));
    row->setData(ColumnState, Qt::DisplayRole, int(call.State()));
}

void TCallRows::AddRow(calls::TCall& call) {
    auto* row = new QTreeWidgetItem(view); // owned by the view
    row->setData(ColumnCaption, HandleRole, uint(call.Handle()));
    fill(row, call);
    if (OnRowAdded)
        OnRowAdded(call, row);
}

void TCallRows::RefreshRow(calls::TCall& call) {
    if (QTreeWidgetItem* row = RowOf(call.Handle()))
        fill(row, call);
}

void TCallRows::RekeyRow(uint32_t oldHandle, uint32_t newHandle) {
    if (QTreeWidgetItem* row = RowOf(oldHandle))
        row->setData(ColumnCaption, HandleRole, uint(newHandle));
}

void TCallRows::RemoveRow(calls::TCall& call) {
    QTreeWidgetItem* row = RowOf(call.Handle());
    if (!row)
        return;
    const QString caption = row->text(ColumnCaption);
    delete row; // takes itself out of the view
    if (OnRowRemoved)
        OnRowRemoved(call, caption);
}

QTreeWidgetItem* TCallRows::RowOf(uint32_t handle) const {
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        if ((row->data(ColumnCaption, HandleRole).toUInt() & 0xFFFF) == (handle & 0xFFFF))
            return row;
    }
    return nullptr;
}

int TCallRows::Count() const { return view->topLevelItemCount(); }

uint32_t TCallRows::HandleAt(int index) const {
    return view->topLevelItem(index)->data(ColumnCaption, HandleRole).toUInt();
}

uint32_t TCallRows::SelectedHandle() const {
    QTreeWidgetItem* row = view->currentItem();
    return row ? row->data(ColumnCaption, HandleRole).toUInt() : 0;
}

} // namespace mainform
