// TMainForm: drag and drop: a call row onto another transfers, a row of another list is dialled, a
// call row onto the number box is deflected to its number, text dropped on the window is dialled,
// and a wave file dropped on the call list is played. Main thread.
#include "TMainForm.h"

#include "CallRows.h"
#include "EventHook.h"
#include "NumberBox.h"
#include "Phone.h"
#include "ui_TMainForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

namespace mainform {
namespace {

// The local files among dropped URLs; none when anything else was dropped.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

// The caption of the row being dragged, cut before " | ".
QString draggedCaption(QObject* source) {
    auto* view = qobject_cast<QAbstractItemView*>(source);
    if (!view || !view->currentIndex().isValid())
        return {};
    return numberbox::TypedText(view->currentIndex().siblingAtColumn(0).data().toString());
}

// Runs `over` for drag moves and `drop` for drops; true for the events it took. Every drop is a copy:
// a move would make the source list remove the dragged row.
bool routeDrag(QEvent* event, const std::function<bool(QDropEvent*)>& over,
               const std::function<void(QDropEvent*)>& drop) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    if (type == QEvent::Drop) {
        drop(drag);
    } else if (!over(drag)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    return true;
}

} // namespace

void TMainForm::ConnectDropTargets() {
    QTreeWidget* calls = ui->lvCalls;
    calls->setDragEnabled(true);
    calls->setAcceptDrops(true);
    calls->setDragDropMode(QAbstractItemView::DragDrop);
    calls->setDefaultDropAction(Qt::CopyAction);
    TEventHook::Install(calls->viewport(), [this](QEvent* event) {
        return routeDrag(
            event,
            [this](QDropEvent* drag) {
                return !droppedFiles(drag->mimeData()).isEmpty() || lvCallsDragOver(drag->source());
            },
            [this](QDropEvent* drop) {
                if (const QStringList files = droppedFiles(drop->mimeData()); !files.isEmpty())
                    DropFileTargetDrop(files.first());
                else
                    lvCallsDragDrop(drop->source(), drop->position().toPoint());
            });
    });
    // Rows go to the number box's handlers; text from elsewhere is dialled as on the window.
    TEventHook::Install(ui->cbNumber->lineEdit(), [this](QEvent* event) {
        return routeDrag(
            event,
            [this](QDropEvent* drag) {
                return drag->source() ? cbNumberDragOver(drag->source()) : drag->mimeData()->hasText();
            },
            [this](QDropEvent* drop) {
                if (drop->source())
                    cbNumberDragDrop(drop->source());
                else
                    DropTextTargetDrop(drop->mimeData()->text());
            });
    });
    setAcceptDrops(true);
    TEventHook::Install(this, [this](QEvent* event) {
        return routeDrag(
            event,
            [](QDropEvent* drag) {
                return drag->mimeData()->hasText() && droppedFiles(drag->mimeData()).isEmpty();
            },
            [this](QDropEvent* drop) { DropTextTargetDrop(drop->mimeData()->text()); });
    });
}

bool TMainForm::lvCallsDragOver(QObject* source) const {
    // Rows of the window's lists: the call list itself, the neighbours, and the stores' lists.
    auto* view = qobject_cast<QAbstractItemView*>(source);
    return view && isAncestorOf(view);
}

void TMainForm::lvCallsDragDrop(QObject* source, const QPoint& at) {
    if (source != ui->lvCalls) {
        if (const QString caption = draggedCaption(source); !caption.isEmpty()) {
            ui->cbNumber->setEditText(caption);
            btConnectClick();
        }
        return;
    }
    if (QTreeWidgetItem* target = ui->lvCalls->itemAt(at))
        Phone->Transfer(target->data(0, TCallRows::HandleRole).toUInt());
}

bool TMainForm::cbNumberDragOver(QObject* source) const {
    if (source == ui->lvCalls)
        return !ui->cbNumber->currentText().trimmed().isEmpty();
    return qobject_cast<QAbstractItemView*>(source) != nullptr;
}

void TMainForm::cbNumberDragDrop(QObject* source) {
    if (source != ui->lvCalls) {
        ui->cbNumber->setEditText(draggedCaption(source));
        return;
    }
    const std::string number = numberbox::TypedText(ui->cbNumber->currentText()).toStdString();
    if (QTreeWidgetItem* row = ui->lvCalls->currentItem())
        Phone->Deflect(row->data(0, TCallRows::HandleRole).toUInt(), number);
}

void TMainForm::DropTextTargetDrop(const QString& text) {
    const QString number = text.trimmed();
    if (number.isEmpty())
        return;
    ui->cbNumber->setEditText(number);
    btConnectClick();
}

void TMainForm::DropFileTargetDrop(const QString& file) {
    Phone->PlayFile(file.toStdString());
}

} // namespace mainform
