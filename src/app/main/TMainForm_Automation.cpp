// TMainForm: the automation service's side of the window: publishing it, and the number box and call
// rows its methods reach. Main thread.
#include "TMainForm.h"

#include "ui_TMainForm.h"

#include <QComboBox>
#include <QTreeWidget>

namespace mainform {
namespace {

// A bus the start-up names gets a connection of its own, closed with the service.
QString connectionNameFor(const std::string& address) {
    return "automation " + QString::fromStdString(address);
}

} // namespace

void TMainForm::StartAutomation() {
    const std::string& address = startup.AutomationBusAddress;
    QDBusConnection bus = address.empty() ? QDBusConnection::sessionBus()
                                          : QDBusConnection::connectToBus(QString::fromStdString(address),
                                                                          connectionNameFor(address));
    automation::TCallwrightHost& host = *this; // a private base: only the service sees it
    automationServer = std::make_unique<automation::TCCallwright>(*Phone, host);
    // Without the service the window works as before; other programs just cannot drive it.
    if (QString error = automationServer->Publish(bus); !error.isEmpty())
        LogStamped("Automation service not available: " + error);
}

void TMainForm::StopAutomation() {
    automationServer.reset();
    if (!startup.AutomationBusAddress.empty())
        QDBusConnection::disconnectFromBus(connectionNameFor(startup.AutomationBusAddress));
}

void TMainForm::SetNumberText(const QString& number) {
    ui->cbNumber->setEditText(number);
}

int TMainForm::CallRowCount() const {
    return ui->lvCalls->topLevelItemCount();
}

} // namespace mainform
