// TMainForm: the provider page: the selected call's contact page, else the page the provider presets
// name for the profile's server. A motion-JPEG address plays on the page; any other address is shown
// in the web view (a module loaded at the first page) and offered to the desktop's browser as well.
#include "TMainForm.h"

#include "ConfigPages.h"
#include "MJPEG.h"
#include "Phone.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "ProviderPresets.h"
#include "ui_TMainForm.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLibrary>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <unistd.h>
#include <utility>

namespace mainform {

void TMainForm::BuildProviderPage() {
    myProvider = new QWidget; // owned by Pages
    myProvider->setObjectName("myProvider");
    ui->Pages->addTab(myProvider, QString());
    ui->Pages->setTabVisible(ui->Pages->indexOf(myProvider), false);
    auto* layout = new QVBoxLayout(myProvider);
    providerLink = new QLabel(myProvider);
    providerLink->setObjectName("lblProviderPage");
    providerLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(providerLink, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    providerPicture = new profiles::ui::TMJPEG(myProvider);
    layout->addWidget(providerLink);
    layout->addWidget(providerPicture, 1);
    // A stream that could not be opened takes its page away again.
    connect(providerPicture, &profiles::ui::TMJPEG::Ended, this, [this] {
        if (providerPicture->FramesShown() == 0 && providerPicture->isVisibleTo(myProvider))
            ui->Pages->setTabVisible(ui->Pages->indexOf(myProvider), false);
    });
    connect(ConfigPages, &profiles::ui::TConfigPages::ProfileListLoaded, this,
            &TMainForm::RefreshProviderPage);
}

QWidget* TMainForm::ProviderWebView() {
    if (providerWeb)
        return providerWeb;
    // The engine ends the whole process when it is started as root with its sandbox, and a web page is no
    // reason to take the sandbox away: as root the pages go to the desktop's browser only.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        static bool told = false;
        if (!std::exchange(told, true))
            AddLogLine("Web pages open in the desktop's browser only: the web view does not run as root");
        return nullptr;
    }
    QLibrary module(QString::fromStdString(platform::ProgramFolder() + "libcallwright_webview.so"));
    using TCreate = QWidget* (*)(QWidget*);
    const auto create = reinterpret_cast<TCreate>(module.resolve("callwright_CreateWebView"));
    if (!create) {
        AddLogLine("Web pages open in the desktop's browser only: " + module.errorString());
        return nullptr;
    }
    providerWeb = create(myProvider);
    providerWeb->setObjectName("ProviderWeb");
    static_cast<QVBoxLayout*>(myProvider->layout())->addWidget(providerWeb, 1);
    return providerWeb;
}

void TMainForm::RefreshProviderPage() {
    QString caption = tr("Provider");
    std::string address;
    if (calls::TCallRef call = Phone->CurrentCall())
        address = call->PageAddress();
    auto profile = profiles::ReadSelectedProfile(startup.ProfileFilePath());
    if (address.empty() && profile) {
        // The user's copy of the presets in the data folder, else the shipped one.
        std::string presetFile = startup.DataFolder + "provider.ini";
        if (!std::filesystem::exists(presetFile))
            presetFile = startup.ResourcesFolder + "provider.ini";
        if (auto preset = profiles::PresetOfProfile(profiles::ReadProviderPresets(presetFile),
                                                    profile->Gateway, profile->Realm)) {
            address = preset->URL;
            caption = QString::fromStdString(preset->Name);
        }
    }
    const int tab = ui->Pages->indexOf(myProvider);
    if (address.empty()) {
        providerPicture->Stop();
        ui->Pages->setTabVisible(tab, false);
        return;
    }
    if (profile)
        address = profiles::FillPagePlaceholders(
            address, {profile->UserName, profile->Password, profile->DisplayName, profile->PhoneNumber});
    const QString url = QString::fromStdString(address);
    ui->Pages->setTabText(tab, caption);
    // By the path, so that a query after the file name does not hide the stream.
    const QString path = QUrl(url).path();
    const bool stream =
        path.endsWith(".mjpg", Qt::CaseInsensitive) || path.endsWith(".mjpeg", Qt::CaseInsensitive);
    providerPicture->setVisible(stream);
    providerLink->setVisible(!stream);
    if (providerWeb)
        providerWeb->setVisible(!stream);
    if (stream) {
        providerPicture->SetURL(url);
        ui->Pages->setTabVisible(tab, providerPicture->Start());
        return;
    }
    providerPicture->Stop();
    if (QWidget* web = ProviderWebView())
        web->setProperty("url", QUrl(url));
    providerLink->setText(
        QString("<a href=\"%1\">%2</a>")
            .arg(url.toHtmlEscaped(), tr("Open %1 in your web browser").arg(caption.toHtmlEscaped())));
    ui->Pages->setTabVisible(tab, true);
}

} // namespace mainform
