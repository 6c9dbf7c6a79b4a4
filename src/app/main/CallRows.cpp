// TCallRows: caption, duration, display text, state picture and tool tip of each call row.
#include "CallRows.h"

#include <QIcon>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace mainform {

// Sets four columns whose order matches the Column enum that fill writes into.
TCallRows::TCallRows(QTreeWidget* view, TCaptionOf captionOf) : view(view), captionOf(std::move(captionOf)) {
    view->setColumnCount(4);
    view->setHeaderLabels({tr("Call"), tr("State"), tr("Duration"), tr("Display")});
}

QString TCallRows::Caption(const calls::TCall& call) const {
    return QString::fromStdString(captionOf(call));
}

// Adds 8 for a secure call and takes 8 back off above 14. For example, state 3 secure gives 11,
// and state 7 secure gives 15, so 7.
int TCallRows::StateImage(const calls::TCall& call) {
    int image = call.State() + (call.Secure() ? 8 : 0);
    return image > 14 ? image - 8 : image;
}

// Ended states take the default branch and return early: they never get the "encrypted" suffix,
// and they add the reason only when one is set.
QString TCallRows::StateText(const calls::TCall& call) {
    QString text;
    switch (call.State()) {
    case calls::Dialling:
        text = tr("calling");
        break;
    case calls::Alerting:
        text = tr("ringing");
        break;
    case calls::Offered:
        text = tr("incoming call");
        break;
    case calls::ConnectedOut:
    case calls::ConnectedIn:
        text = tr("connected");
        break;
    case calls::OnHold:
        text = tr("on hold");
        break;
    case calls::Forwarded:
        text = tr("forwarded");
        break;
    default:
        return call.Reason().empty() ? tr("ended")
                                     : tr("ended: %1").arg(QString::fromStdString(call.Reason()));
    }
    return call.Secure() ? tr("%1, encrypted").arg(text) : text;
}

// For a disconnected call the state before the disconnection decides, so an ended call that had
// been talking keeps its duration shown.
bool TCallRows::WasConnected(const calls::TCall& call) {
    const int state = call.State() == calls::Disconnected ? call.LastState() : call.State();
    return state == calls::ConnectedOut || state == calls::ConnectedIn || state == calls::OnHold;
}

namespace {
// The pictures of the call states, by state number.
const char* statePicture(const calls::TCall& call) {
    // Indexed by state number; any state past the table's end takes the last picture. A secure
    // call that has not ended always shows the encrypted picture.
    static const char* const pictures[] = {
        ":/icons/connect.svg", ":/icons/connect.svg", ":/icons/callwaiting.svg", ":/icons/connect.svg",
        ":/icons/connect.svg", ":/icons/hold.svg",    ":/icons/diversion.svg",   ":/icons/disconnect.svg"};
    if (call.Secure() && call.State() != calls::Disconnected)
        return ":/icons/encrypted.svg";
    return pictures[std::min<size_t>(call.State(), std::size(pictures) - 1)];
}
} // namespace

// The state number is kept in StateImageRole so the icon is only fetched when it changes, and that
// change is what Refresh returns. The tool tip adds "<number>" only when the caption differs from
// the number.
bool TCallRows::fill(QTreeWidgetItem* row, calls::TCall& call) const {
    const QString caption = Caption(call);
    const QString number = QString::fromStdString(call.Number());
    row->setText(ColumnCaption, caption);
    row->setText(ColumnState, StateText(call));
    // Ringing is no talking time: the duration counts from the connection.
    row->setText(ColumnDuration,
                 WasConnected(call) ? QString::fromStdString(call.DurationText()) : QString());
    row->setText(ColumnDisplay, QString::fromStdString(call.Display()));
    row->setToolTip(ColumnCaption, number != caption ? caption + " <" + number + ">" : caption);
    const int image = StateImage(call);
    // A new row has no value in this role yet, and an empty variant never equals an int, so the
    // first fill always sets the icon.
    const bool changed = row->data(ColumnCaption, StateImageRole) != image;
    row->setData(ColumnCaption, StateImageRole, image);
    if (changed)
        row->setIcon(ColumnCaption, icons.Get(statePicture(call)));
    return changed;
}

void TCallRows::AddRow(calls::TCall& call) {
    // The row keeps the full handle, but lookups compare only its low 16 bits.
    auto* row = new QTreeWidgetItem(view); // owned by the view
    row->setData(ColumnCaption, HandleRole, uint(call.Handle()));
    fill(row, call);
    if (OnRowAdded)
        OnRowAdded(call, row);
}

// Refreshes the row and drops Refresh's result, whether or not the picture changed.
void TCallRows::RefreshRow(calls::TCall& call) {
    Refresh(call);
}

bool TCallRows::Refresh(calls::TCall& call) {
    QTreeWidgetItem* row = RowOf(call.Handle());
    return row && fill(row, call);
}

// The row is found by the old handle's low 16 bits, then takes the full new handle.
void TCallRows::RekeyRow(uint32_t oldHandle, uint32_t newHandle) {
    if (QTreeWidgetItem* row = RowOf(oldHandle))
        row->setData(ColumnCaption, HandleRole, uint(newHandle));
}

void TCallRows::RemoveRow(calls::TCall& call) {
    QTreeWidgetItem* row = RowOf(call.Handle());
    if (!row)
        return;
    // The caption and the focus are read before the delete, because the row is gone afterwards.
    const QString caption = row->text(ColumnCaption);
    const bool wasCurrent = view->currentItem() == row;
    delete row; // takes itself out of the view
    if (OnRowRemoved)
        OnRowRemoved(call, caption, wasCurrent);
}

QTreeWidgetItem* TCallRows::RowOf(uint32_t handle) const {
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        // Only the low 16 bits take part, so handle 0x00020005 finds a row holding 0x00010005, and
        // the first such row wins.
        if ((row->data(ColumnCaption, HandleRole).toUInt() & 0xFFFF) == (handle & 0xFFFF))
            return row;
    }
    return nullptr;
}

int TCallRows::Count() const {
    return view->topLevelItemCount();
}

// Returns the full stored handle, not only its low bits.
uint32_t TCallRows::SelectedHandle() const {
    QTreeWidgetItem* row = view->currentItem();
    return row ? row->data(ColumnCaption, HandleRole).toUInt() : 0;
}

} // namespace mainform
