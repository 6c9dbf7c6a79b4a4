// TMainForm: the provider page: the selected call's contact page, else the page the provider presets
// name for the profile's server. A motion-JPEG address plays on the page; any other address is shown
// in the web view (a module loaded at the first page) and offered to the desktop's browser as well.
#include "TMainForm.h"

#include "ConfigPages.h"
#include "MJPEG.h"
#include "Phone.h"
#include "ProfileFile.h"
#include "ProgramPath.h"
#include "ProviderPage.h"
#include "ui_TMainForm.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLibrary>
#include <QUrl>
#include <QVBoxLayout>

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
    // A web page is no reason to take the engine's sandbox away: as root the pages go to the desktop's
    // browser only. So they do when the start did not share the graphics contexts, which the engine
    // needs (no provider page was expected then).
    const char* without = !WebViewMayRun() ? "the web view does not run as root"
                          : !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)
                              ? "the web view is made ready at the start for a profile with a provider page"
                              : nullptr;
    if (without) {
        static bool told = false;
        if (!std::exchange(told, true))
            AddLogLine(QString("Web pages open in the desktop's browser only: ") + without);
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
    if (address.empty())
        if (auto preset = PresetOfSelectedProfile(startup)) {
            address = preset->URL;
            caption = QString::fromStdString(preset->Name);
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
    const bool stream = IsPictureStream(url);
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
