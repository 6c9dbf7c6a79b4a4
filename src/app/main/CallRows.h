// TCallRows: the rows of the call list view lvCalls, one per call, each holding its call's handle as
// its data. Main thread only (the call list reports from driver events and user commands).
#pragma once

#include "CallList.h"

#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace mainform {

class TCallRows : public calls::ICallRows {
public:
    explicit TCallRows(QTreeWidget* view) : view(view) {}

    void AddRow(calls::TCall& call) override;
    void RefreshRow(calls::TCall& call) override;
    void RekeyRow(uint32_t oldHandle, uint32_t newHandle) override;
    void RemoveRow(calls::TCall& call) override;

    // The row whose data is the handle (low 16 bits compared, as the call list finds calls).
    QTreeWidgetItem* RowOf(uint32_t handle) const;
    int Count() const;
    uint32_t HandleAt(int index) const;
    // The handle of the selected row; 0 without one.
    uint32_t SelectedHandle() const;

    // Raised after a row was added or removed, for the window's log and buttons.
    std::function<void(calls::TCall&, QTreeWidgetItem*)> OnRowAdded;
    std::function<void(calls::TCall&, const QString& caption)> OnRowRemoved;

    static constexpr int HandleRole = 0x0100; // Qt::UserRole

private:
    void fill(QTreeWidgetItem* row, calls::TCall& call) const;

    QTreeWidget* view;
};

} // namespace mainform
