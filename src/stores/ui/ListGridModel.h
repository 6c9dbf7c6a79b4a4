// TListGridModel: a stored list as a Qt table model, so any item view shows it: one row a record,
// the caption in column 0. It follows the store's changes; an edit in the view is handed to the owner,
// who applies its rules (and may remove the row) instead of the model writing the cell. Main thread.
#pragma once

#include "ItemStore.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace stores::ui {

class TListGridModel : public QAbstractTableModel, private TStoreListener {
    Q_OBJECT
public:
    TListGridModel(TItemStore& store, QStringList headers, QObject* parent = nullptr);
    ~TListGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Cells can be edited in place (the caption and the cells of `editableColumns`).
    void SetEditableColumns(std::vector<int> columns) { editableColumns = std::move(columns); }
    // Further roles of a row (a picture, a tool tip); an invalid QVariant for the rest.
    std::function<QVariant(int row, int column, int role)> RowRole;
    // An in-place edit was committed with this text.
    std::function<void(int row, int column, const QString& text)> OnEdited;

private:
    void BeforeReset() override { beginResetModel(); }
    void AfterReset() override { endResetModel(); }
    void BeforeInsert(int row) override { beginInsertRows({}, row, row); }
    void AfterInsert() override { endInsertRows(); }
    void BeforeRemove(int row) override { beginRemoveRows({}, row, row); }
    void AfterRemove() override { endRemoveRows(); }
    void RowChanged(int row) override;

    TItemStore& store;
    QStringList headers;
    std::vector<int> editableColumns;
};

} // namespace stores::ui
