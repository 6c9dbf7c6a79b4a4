// TConfigPages: one profile on the pages and back, the codec list with its moves, the check boxes
// that enable other controls, and the password field.
#include "ConfigPages.h"

#include "ui_AccountPage.h"
#include "ui_CertificatePage.h"
#include "ui_CodecPage.h"
#include "ui_NetworkPage.h"
#include "ui_ServerPage.h"

#include <QListWidgetItem>

namespace profiles::ui {
namespace {

// The two overloads carry text between profile strings and fields; fromStdString and toStdString
// use UTF-8 both ways, so non-ASCII text survives a round trip through the pages.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}
std::string text(const QLineEdit* field) {
    return field->text().toStdString();
}

Qt::CheckState checkState(bool checked) {
    return checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// Fills every page from profile and keeps a copy in shown. PageProfile starts from that copy, and
// the codec texts read it, so the pages should show a profile before either is used.
void TConfigPages::ShowProfile(const TProfile& profile) {
    // Stored first, because showCodecs below reads shown.SpeexBandwidth for each codec's text.
    shown = profile;
    // Every profile appears with its password hidden, whatever the previous one showed.
    account->cbShowPassword->setChecked(false);
    account->edtUsername->setText(text(profile.UserName));
    account->edtAuthname->setText(text(profile.AuthName));
    account->edtPassword->setText(text(profile.Password));
    account->edtDisplay->setText(text(profile.DisplayName));
    account->edtPhoneNumber->setText(text(profile.PhoneNumber));
    account->edtMailbox->setText(text(profile.Mailbox));

    server->edtGateway->setText(text(profile.Gateway));
    server->edtRealm->setText(text(profile.Realm));
    server->edtSTUN->setText(text(profile.STUN));
    server->cbLocalPort->setEditText(QString::number(profile.LocalPort));
    server->cbRegister->setChecked(profile.Register);
    server->edtRegisterPeriod->setValue(profile.RegisterPeriod);
    server->cbMWI->setChecked(profile.MWI);
    // The buttons are picked by the enum's numeric value, so this array must follow the order of
    // TConnectionType.
    QRadioButton* transports[] = {server->rbUDP, server->rbTCP, server->rbTLS};
    const int transport = static_cast<int>(profile.ConnectionType);
    // A value outside 0..ConnectionTypeCount-1 falls back to the first button, UDP, so exactly one
    // button ends up ticked. For example, 7 with a count of 3 gives index 0.
    transports[transport >= 0 && transport < ConnectionTypeCount ? transport : 0]->setChecked(true);

    network->cbMDNS->setChecked(profile.MDNS);
    network->cbUPnP->setChecked(profile.UPnP);
    network->cbDualStackIPv6->setChecked(profile.DualStackIPv6);
    network->cbIPv6->setChecked(profile.IPv6);
    network->cbQoS->setChecked(profile.QoS);
    network->cbAllowAutoAnswer->setChecked(profile.AllowAutoAnswer);

    // This is the profile's own list, not the page's, with the first row current.
    showCodecs(profile.Codecs, 0);
    codec->tbEchoTail->setValue(profile.EchoTail);
    // The value is read back from the slider rather than from the profile, so the label shows the
    // value after the slider has clamped it to its range.
    codec->lblEchoTailValue->setText(tr("%1 ms").arg(codec->tbEchoTail->value()));
    // The box's item order must follow TSilence's values; PageProfile maps an index outside the
    // known choices back to Off.
    codec->cbSilenceSuppression->setCurrentIndex(static_cast<int>(profile.Silence));
    codec->tbNoiseSuppress_in->setValue(profile.NoiseSuppress_in);
    codec->tbNoiseSuppress_out->setValue(profile.NoiseSuppress_out);
    codec->cbAGC_in->setChecked(profile.AGC_in);
    codec->cbAGC_out->setChecked(profile.AGC_out);
    codec->cbDenoise_in->setChecked(profile.Denoise_in);
    codec->cbDenoise_out->setChecked(profile.Denoise_out);
    codec->cbMOH->setChecked(profile.MOH);
    codec->cbAAL2->setChecked(profile.G726_AAL2);
    codec->cbSRTP->setChecked(profile.SRTP);
    codec->cbSAVP->setChecked(profile.SAVP);

    certificate->edtServerCertificate->setText(text(profile.ServerCertificate));
    // Ticks and unticks the fixed driver choices and empties the server key field, whatever the
    // profile holds for them.
    showDriverChoices();
    certificate->edtClientCertificate->setText(text(profile.ClientCertificate));

    // Runs last, because it rebuilds a profile from the fully filled pages.
    updateDependentControls();
}

// Starts from shown, so any field that no control here writes (SpeexBandwidth, and the driver
// choices' fields) keeps the shown profile's value; then every field that a control edits is
// overwritten.
TProfile TConfigPages::PageProfile() const {
    TProfile profile = shown;
    profile.UserName = text(account->edtUsername);
    profile.AuthName = text(account->edtAuthname);
    profile.Password = text(account->edtPassword);
    profile.DisplayName = text(account->edtDisplay);
    profile.PhoneNumber = text(account->edtPhoneNumber);
    profile.Mailbox = text(account->edtMailbox);

    profile.Gateway = text(server->edtGateway);
    profile.Realm = text(server->edtRealm);
    profile.STUN = text(server->edtSTUN);
    // The text is trimmed first, so " 5061 " gives 5061, while "" or "abc" fails toInt.
    bool isNumber = false;
    // A port box that holds no number keeps the profile's port.
    if (const int port = server->cbLocalPort->currentText().trimmed().toInt(&isNumber); isNumber)
        profile.LocalPort = port;
    profile.Register = server->cbRegister->isChecked();
    profile.RegisterPeriod = server->edtRegisterPeriod->value();
    profile.MWI = server->cbMWI->isChecked();
    // TLS wins over TCP, and with neither ticked the result is UDP, so the result is always one of
    // the three.
    profile.ConnectionType = server->rbTLS->isChecked()   ? TConnectionType::TLS
                             : server->rbTCP->isChecked() ? TConnectionType::TCP
                                                          : TConnectionType::UDP;

    profile.MDNS = network->cbMDNS->isChecked();
    profile.UPnP = network->cbUPnP->isChecked();
    profile.DualStackIPv6 = network->cbDualStackIPv6->isChecked();
    profile.IPv6 = network->cbIPv6->isChecked();
    profile.QoS = network->cbQoS->isChecked();
    profile.AllowAutoAnswer = network->cbAllowAutoAnswer->isChecked();

    // Codecs come back in the list's row order, with their ticks, including any unsaved moves.
    profile.Codecs = pageCodecs();
    profile.EchoTail = codec->tbEchoTail->value();
    // With no current item the index is -1, which falls outside the range and gives Off.
    const int silence = codec->cbSilenceSuppression->currentIndex();
    profile.Silence =
        silence >= 0 && silence < SilenceChoiceCount ? static_cast<TSilence>(silence) : TSilence::Off;
    profile.NoiseSuppress_in = codec->tbNoiseSuppress_in->value();
    profile.NoiseSuppress_out = codec->tbNoiseSuppress_out->value();
    profile.AGC_in = codec->cbAGC_in->isChecked();
    profile.AGC_out = codec->cbAGC_out->isChecked();
    profile.Denoise_in = codec->cbDenoise_in->isChecked();
    profile.Denoise_out = codec->cbDenoise_out->isChecked();
    profile.MOH = codec->cbMOH->isChecked();
    profile.G726_AAL2 = codec->cbAAL2->isChecked();
    profile.SRTP = codec->cbSRTP->isChecked();
    profile.SAVP = codec->cbSAVP->isChecked();

    profile.ServerCertificate = text(certificate->edtServerCertificate);
    profile.ClientCertificate = text(certificate->edtClientCertificate);
    return profile;
}

// The enabled states are derived from the pages' current, unsaved values rather than from shown,
// so a just-ticked box counts. Only these three controls are touched.
void TConfigPages::updateDependentControls() {
    const TDependentControls enabled = DependentControls(PageProfile());
    server->edtRegisterPeriod->setEnabled(enabled.RegisterPeriod);
    server->cbMWI->setEnabled(enabled.MWI);
    codec->cbSAVP->setEnabled(enabled.SAVP);
}

void TConfigPages::showDriverChoices() {
    // What the SIP driver always does is ticked, what it does not do is not; neither can be changed
    // (their texts say why), and saving keeps what the profile holds for them.
    for (QCheckBox* always :
         {network->cbNoFallback, certificate->cbCheckCertificate, certificate->cbLoadWindowsCA})
        always->setChecked(true);
    for (QCheckBox* never : {network->cbCheckFirewall, codec->cbZRTP, codec->cbZRTPMasquerade})
        never->setChecked(false);
    // PageProfile never reads this field, so emptying it does not change a saved profile.
    certificate->edtServerKey->clear();
}

void TConfigPages::showPasswordInClear(bool clear) {
    // Normal echo shows the characters; Password echo masks them.
    account->edtPassword->setEchoMode(clear ? QLineEdit::Normal : QLineEdit::Password);
}

// The list is rebuilt from the page rather than from shown, so unsaved ticks and order survive
// while the texts change with the rate. The current row stays selected.
void TConfigPages::SetSampleRate(int rate) {
    sampleRate = rate;
    showCodecs(pageCodecs(), codec->lbCodecs->currentRow());
}

// Each line keeps the codec number in Qt::UserRole, and that number, not the text, is what
// pageCodecs reads back. Items created with the list as parent belong to it, and clear() deletes
// them.
void TConfigPages::showCodecs(const std::vector<TCodecEntry>& codecs, int selected) {
    QListWidget* list = codec->lbCodecs;
    list->clear();
    for (const TCodecEntry& entry : codecs) {
        auto* line =
            new QListWidgetItem(text(CodecText(entry.Number, shown.SpeexBandwidth, sampleRate)), list);
        line->setData(Qt::UserRole, entry.Number);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(checkState(entry.Enabled));
    }
    list->setCurrentRow(selected);
}

// Reads each row's stored number and tick state, top to bottom; the displayed text is ignored.
std::vector<TCodecEntry> TConfigPages::pageCodecs() const {
    std::vector<TCodecEntry> codecs;
    for (int row = 0; row < codec->lbCodecs->count(); ++row) {
        const QListWidgetItem* line = codec->lbCodecs->item(row);
        codecs.push_back({line->data(Qt::UserRole).toInt(), line->checkState() == Qt::Checked});
    }
    return codecs;
}

void TConfigPages::moveCodec(int delta) {
    const int row = codec->lbCodecs->currentRow();
    // With no current row there is nothing to move, and the list is left as it is.
    if (row < 0)
        return;
    std::vector<TCodecEntry> codecs = pageCodecs();
    const int moved = MoveCodec(codecs, row, delta);
    // The row returned by MoveCodec becomes current, so the moved codec stays selected for a
    // further move.
    showCodecs(codecs, moved);
}

} // namespace profiles::ui
