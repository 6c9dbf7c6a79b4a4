// TMainForm: the forwarding page (one row per profile: its target and its name, the target edited in
// place) and the diversion button that shows the page and switches diversion on and off.
#include "TMainForm.h"

#include "ItemStore.h"
#include "ListGridModel.h"
#include "Phone.h"
#include "ui_TMainForm.h"

#include <QTreeView>

namespace mainform {
namespace {
constexpr int diversionOnImage = 12;
constexpr int diversionOffImage = 16;
} // namespace

void TMainForm::BuildForwardingPage() {
    // The model shows forwardRows under two headers. The rows are filled later by FillForwardList,
    // so the view can be built over an empty store.
    forwardModel = std::make_unique<stores::ui::TListGridModel>(forwardRows,
                                                                QStringList{tr("Forward to"), tr("Profile")});
    // Only the first column, the target, can be edited. The edit hook receives the row and the new
    // text and ignores the column index.
    forwardModel->SetEditableColumns({0});
    forwardModel->OnEdited = [this](int row, int, const QString& text) { lvForwardEdited(row, text); };
    lvForward = buildListView("lvForward", forwardModel.get(), ui->layoutTabForwarding);
    lvForward->setSelectionMode(QAbstractItemView::SingleSelection);
    lvForward->setDragEnabled(false);
    lvForward->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::DoubleClicked);
    FillForwardList();
}

void TMainForm::FillForwardList() {
    forwardRows.ClearItems();
    const std::string current = Phone->SelectedProfileName();
    // Stays -1 when no row belongs to the selected profile, and then no row is made current. With
    // several matching rows, the last one wins.
    int currentRow = -1;
    for (const auto& [target, profile] : Phone->ForwardingRows()) {
        const int row = forwardRows.AddEmptyItem();
        forwardRows.SetCaption(row, target);
        forwardRows.SetCell(profile, row, 0);
        if (profile == current)
            currentRow = row;
    }
    // The rows are refilled even before the view exists; only the selection and the scrolling need
    // the view.
    if (currentRow >= 0 && lvForward) {
        const QModelIndex index = forwardModel->index(currentRow, 0);
        lvForward->setCurrentIndex(index);
        lvForward->scrollTo(index);
    }
}

void TMainForm::lvForwardEdited(int row, const QString& text) {
    const std::string target = text.trimmed().toStdString();
    forwardRows.SetCaption(row, target);
    // Cell 0 holds the profile name stored by FillForwardList and tells the phone whose target
    // changes. The caption keeps the new target even when saving fails.
    if (!Phone->SetForwardTarget(forwardRows.GetCell(row, 0), target))
        SetStatusText(tr("Cannot save the forwarding target"));
}

void TMainForm::btDiversionClick() {
    // The new state is the opposite of the phone's. Turning it on shows, fills and focuses the
    // page; turning it off hides the page. The phone is switched last.
    const bool on = !Phone->DiversionOn();
    ShowPage(ui->TabForwarding, on, true);
    ui->btDiversion->setProperty("Tag", on ? 1 : 0);
    ui->btDiversion->setProperty("ImageIndex", on ? diversionOnImage : diversionOffImage);
    ui->btDiversion->setChecked(on);
    ui->mnuDiversion->setChecked(on);
    if (on) {
        FillForwardList();
        lvForward->setFocus();
    }
    Phone->SetDiversion(on);
}

} // namespace mainform
