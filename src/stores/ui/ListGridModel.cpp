// TListGridModel: the store's cells as display and edit roles, its changes as the model's signals.
#include "ListGridModel.h"

#include <algorithm>

namespace stores::ui {

// Registering as the store's listener makes the store's reset, insert, remove and row-change calls
// arrive here, where the private overrides turn them into the model's begin/end signals and
// dataChanged.
TListGridModel::TListGridModel(TItemStore& itemStore, QStringList columnHeaders, QObject* parent)
    : QAbstractTableModel(parent), store(itemStore), headers(std::move(columnHeaders)) {
    store.SetListener(this);
}

TListGridModel::~TListGridModel() {
    // Clears the registration so the store no longer calls into a destroyed model.
    store.SetListener(nullptr);
}

int TListGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent would be a child level, which has no rows.
    return parent.isValid() ? 0 : store.ItemCount();
}

int TListGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(headers.size());
}

QVariant TListGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(store.GetColumn(index.row(), index.column()));
    // Any other role goes to RowRole when it is set; without it the cell has nothing for that
    // role.
    return RowRole ? RowRole(index.row(), index.column(), role) : QVariant();
}

QVariant TListGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers[section];
    return {};
}

Qt::ItemFlags TListGridModel::flags(const QModelIndex& index) const {
    // Every cell can be dragged; it is editable only when its column is listed in editableColumns.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    if (std::find(editableColumns.begin(), editableColumns.end(), index.column()) != editableColumns.end())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TListGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // With OnEdited set, the owner decides what the edit does, and the store is not written here;
    // without it, the text goes straight into the cell. Both paths report success.
    if (OnEdited)
        OnEdited(index.row(), index.column(), text);
    else
        store.SetColumn(index.row(), index.column(), text.toStdString());
    return true;
}

void TListGridModel::RowChanged(int row) {
    // Covers every column of the row, from 0 to the last header column.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace stores::ui
