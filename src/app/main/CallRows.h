// TCallRows: the rows of the call list view lvCalls, one per call, each holding its call's handle as
// its data: caption, duration, display text, state picture and tool tip. Main thread only (the call
// list reports from driver events and user commands).
#pragma once

#include "CallList.h"
#include "SharedIcons.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace mainform {

class TCallRows : public calls::ICallRows {
    Q_DECLARE_TR_FUNCTIONS(TCallRows)

public:
    // captionOf: what a call is shown as (its contact's name, its own name or its number).
    using TCaptionOf = std::function<std::string(const calls::TCall&)>;
    TCallRows(QTreeWidget* view, TCaptionOf captionOf);

    void AddRow(calls::TCall& call) override;
    void RefreshRow(calls::TCall& call) override;
    void RekeyRow(uint32_t oldHandle, uint32_t newHandle) override;
    void RemoveRow(calls::TCall& call) override;

    // The row whose data is the handle (low 16 bits compared, as the call list finds calls).
    QTreeWidgetItem* RowOf(uint32_t handle) const;
    int Count() const;
    // The handle of the selected row; 0 without one.
    uint32_t SelectedHandle() const;
    // Refreshes a row; true when its state picture changed.
    bool Refresh(calls::TCall& call);

    QString Caption(const calls::TCall& call) const;
    // The state picture: the call state, 8 more while the call is encrypted or uses TLS, at most 14.
    static int StateImage(const calls::TCall& call);
    // The state in words: calling, ringing, connected, on hold, ... and why an ended call ended.
    static QString StateText(const calls::TCall& call);
    // The call was connected at some time (its duration counts from then).
    static bool WasConnected(const calls::TCall& call);

    // Raised after a row was added or removed, for the window's log and buttons. wasCurrent: the
    // removed row was the focused one.
    std::function<void(calls::TCall&, QTreeWidgetItem*)> OnRowAdded;
    std::function<void(calls::TCall&, const QString& caption, bool wasCurrent)> OnRowRemoved;

    static constexpr int HandleRole = 0x0100;     // Qt::UserRole
    static constexpr int StateImageRole = 0x0101; // Qt::UserRole + 1
    enum Column { ColumnCaption, ColumnState, ColumnDuration, ColumnDisplay };

private:
    bool fill(QTreeWidgetItem* row, calls::TCall& call) const;

    QTreeWidget* view;
    TCaptionOf captionOf;
    mutable TSharedIcons icons; // filled as the rows first show each state
};

} // namespace mainform
