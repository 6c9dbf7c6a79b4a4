// TCallRows: caption, duration, display text, state picture and tool tip of each call row.
#include "CallRows.h"

#include <QTreeWidget>

namespace mainform {

TCallRows::TCallRows(QTreeWidget* view, TCaptionOf captionOf) : view(view), captionOf(std::move(captionOf)) {
    view->setColumnCount(3);
    view->setHeaderLabels({QObject::tr("Call"), QObject::tr("Duration"), QObject::tr("Display")});
}

QString TCallRows::Caption(const calls::TCall& call) const {
    return QString::fromStdString(captionOf(call));
}

int TCallRows::StateImage(const calls::TCall& call) {
    int image = call.State() + (call.Secure() ? 8 : 0);
    return image > 14 ? image - 8 : image;
}

bool TCallRows::fill(QTreeWidgetItem* row, calls::TCall& call) const {
    const QString caption = Caption(call);
    const QString number = QString::fromStdString(call.Number());
    row->setText(ColumnCaption, caption);
    row->setText(ColumnDuration, QString::fromStdString(call.DurationText()));
    row->setText(ColumnDisplay, QString::fromStdString(call.Display()));
    row->setToolTip(ColumnCaption, number != caption ? caption + " <" + number + ">" : caption);
    const int image = StateImage(call);
    const bool changed = row->data(ColumnCaption, StateImageRole) != image;
    row->setData(ColumnCaption, StateImageRole, image);
    return changed;
}

void TCallRows::AddRow(calls::TCall& call) {
    auto* row = new QTreeWidgetItem(view); // owned by the view
    row->setData(ColumnCaption, HandleRole, uint(call.Handle()));
    fill(row, call);
    if (OnRowAdded)
        OnRowAdded(call, row);
}

void TCallRows::RefreshRow(calls::TCall& call) {
    Refresh(call);
}

bool TCallRows::Refresh(calls::TCall& call) {
    QTreeWidgetItem* row = RowOf(call.Handle());
    return row && fill(row, call);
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
    const bool wasCurrent = view->currentItem() == row;
    delete row; // takes itself out of the view
    if (OnRowRemoved)
        OnRowRemoved(call, caption, wasCurrent);
}

QTreeWidgetItem* TCallRows::RowOf(uint32_t handle) const {
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        if ((row->data(ColumnCaption, HandleRole).toUInt() & 0xFFFF) == (handle & 0xFFFF))
            return row;
    }
    return nullptr;
}

int TCallRows::Count() const {
    return view->topLevelItemCount();
}

uint32_t TCallRows::SelectedHandle() const {
    QTreeWidgetItem* row = view->currentItem();
    return row ? row->data(ColumnCaption, HandleRole).toUInt() : 0;
}

} // namespace mainform
