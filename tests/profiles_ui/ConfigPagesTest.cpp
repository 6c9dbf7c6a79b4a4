// The pages and one profile: every key shown and written back through the real profile file, the
// codec list, the check boxes that enable other controls, the configuration rights, the password
// field and the certificate dialogs.
#include "ConfigPagesFixture.h"

#include "EveryKeyChanged.h"
#include "ProfileFile.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <fstream>

using namespace profiles;

namespace {

// A profile in which every key differs from its default, with values the pages can show exactly
// (plain server names, absolute certificate paths, codecs the list offers).
TProfile unusualProfile(const std::string& name) {
    // Starts from EveryKeyChanged and overrides the text keys with values the controls can show
    // exactly. In the codec string, a minus marks a codec that is switched off.
    TProfile p = EveryKeyChanged();
    p.Name = name;
    p.UserName = "user7";
    p.AuthName = "auth7";
    // Non-ASCII characters check the text round trip through the line edit, the scrambler and the
    // file.
    p.Password = "pässwörd 7";
    p.DisplayName = "Seven";
    p.Gateway = "sip.example.net:5080";
    p.STUN = "stun.example.net";
    p.Realm = "example.net";
    p.Mailbox = "321";
    p.RegisterPeriod = 600;
    p.UPnP = true;
    p.Codecs = ParseCodecs("9,-8,0,107,-110,111,112,113,114");
    p.EchoOffset = 40;
    p.SpeexBandwidth = 20;
    p.ServerCertificate = "/certs/server.pem";
    p.ServerKey = "/certs/server.key";
    p.ClientCertificate = "/certs/client.pem";
    p.NoiseSuppress_in = 20;
    p.NoiseSuppress_out = 25;
    return p;
}

// The control of every key that has one, with the value it holds for unusualProfile.
struct ControlValue {
    const char* control;
    QVariant value;
};
// The value types match what valueOf returns. Line edits and editable boxes give text, check boxes
// give bools, and spin boxes and sliders give ints. A non-editable box gives its index, and a
// radio group the position of its checked button, so rgConnectionType 2 is the third button.
const ControlValue unusualControls[] = {
    {"edtUsername", "user7"},
    {"edtAuthname", "auth7"},
    {"edtPassword", "pässwörd 7"},
    {"edtDisplay", "Seven"},
    {"edtPhoneNumber", "+4930123"},
    {"edtMailbox", "321"},
    {"edtGateway", "sip.example.net:5080"},
    {"edtRealm", "example.net"},
    {"edtSTUN", "stun.example.net"},
    {"cbLocalPort", "5070"},
    {"cbRegister", true},
    {"edtRegisterPeriod", 600},
    {"cbMWI", false},
    {"rgConnectionType", 2},
    {"cbMDNS", false},
    {"cbUPnP", true},
    {"cbIPv6", true},
    {"cbDualStackIPv6", true},
    {"cbQoS", false},
    {"cbAllowAutoAnswer", true},
    {"tbEchoTail", 250},
    {"cbSilenceSuppression", 2},
    {"tbNoiseSuppress_in", 20},
    {"tbNoiseSuppress_out", 25},
    {"cbAGC_in", true},
    {"cbAGC_out", true},
    {"cbDenoise_in", false},
    {"cbDenoise_out", false},
    {"cbMOH", false},
    {"cbAAL2", false},
    {"cbSRTP", true},
    {"cbSAVP", true},
    {"edtServerCertificate", "/certs/server.pem"},
    {"edtClientCertificate", "/certs/client.pem"},
};

// The choices the SIP driver fixes: shown as it acts, whatever the profile holds, and not to be
// changed; saving keeps the profile's keys.
const ControlValue driverFixedControls[] = {
    {"cbNoFallback", true},      {"cbCheckFirewall", false}, {"cbZRTP", false},
    {"cbZRTPMasquerade", false}, {"edtServerKey", ""},       {"cbCheckCertificate", true},
    {"cbLoadWindowsCA", true},
};

// QSpinBox is tested before QAbstractSlider, and any unmatched widget is read as a group of radio
// buttons in findChildren order. If none is checked, the result is an invalid QVariant, which
// matches no expected int.
QVariant valueOf(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return slider->value();
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->isEditable() ? QVariant(box->currentText()) : QVariant(box->currentIndex());
    const auto radios = control->findChildren<QRadioButton*>();
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i;
    return {};
}

// As the user would: typing, ticking, sliding, picking.
void setValue(QWidget* control, const QVariant& value) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->clear();
        edit->insert(value.toString()); // typed text, umlauts included
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // click toggles, so it runs only when the state differs, and it fires the same signals a
        // user's click would.
        if (check->isChecked() != value.toBool())
            check->click();
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(value.toInt());
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(value.toInt());
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (box->isEditable())
            box->setEditText(value.toString());
        else
            box->setCurrentIndex(value.toInt());
    } else {
        // The index counts radio buttons in the same findChildren order that valueOf uses.
        control->findChildren<QRadioButton*>().at(value.toInt())->click();
    }
}

// Each row becomes "+" or "-" followed by its text, so one comparison checks both the order and
// the ticks.
std::vector<std::string> codecLines(const QListWidget* list) {
    std::vector<std::string> lines;
    for (int row = 0; row < list->count(); ++row)
        lines.push_back((list->item(row)->checkState() == Qt::Checked ? "+" : "-") +
                        list->item(row)->text().toStdString());
    return lines;
}

} // namespace

TEST_F(ConfigPagesTest, PagesShowEveryKeyAndSaveWritesItBackUnchanged) {
    TProfile stored = unusualProfile("Alpha");
    // The profile is written first; ResolveDefaultGateway is then set to false directly in the
    // file, and stored is updated to match.
    WriteProfiles({stored}, "Alpha");
    {
        // Saving leaves it alone while UPnP is on.
        platform::IniFile ini(path);
        ini.WriteBool("Alpha", "ResolveDefaultGateway", false);
        ASSERT_TRUE(ini.Save());
        stored.ResolveDefaultGateway = false;
    }
    // The pages already exist from SetUp, so the list is reloaded to pick up the file as it stands
    // now.
    pages->Store().LoadProfileList();

    for (const auto& [control, value] : unusualControls)
        EXPECT_EQ(valueOf(Child<QWidget>(control)), value) << control;
    for (const auto& [control, value] : driverFixedControls) {
        EXPECT_EQ(valueOf(Child<QWidget>(control)), value) << control;
        // Controls for the choices the driver fixes must be shown but disabled.
        EXPECT_FALSE(Child<QWidget>(control)->isEnabled()) << control;
    }
    EXPECT_EQ(SipProfileBox()->currentText(), "Alpha");

    Child<QPushButton>("btSaveConfig")->click();
    // Saving with no edits must reproduce every key, ResolveDefaultGateway included.
    EXPECT_EQ(ReadBack("Alpha"), stored);
}

TEST_F(ConfigPagesTest, EditingEveryControlWritesEveryKey) {
    // The temporary folder holds no profile file yet, so the pages show a default TProfile named
    // DefaultProfileName.
    pages->Store().LoadProfileList(); // no file: the default profile
    TProfile defaults;
    defaults.Name = DefaultProfileName;
    EXPECT_EQ(pages->PageProfile(), defaults);
    for (const auto& [control, value] : unusualControls)
        setValue(Child<QWidget>(control), value);
    // The codec list: G.722 WB moved to the top (one click more stays there), Opus switched off, the
    // last line cannot move further down.
    auto* codecs = Child<QListWidget>("lbCodecs");
    // Row 8 needs eight Up clicks to reach row 0; the ninth click checks that the top row stays
    // there.
    codecs->setCurrentRow(8);
    for (int click = 0; click < 9; ++click)
        Child<QPushButton>("btUp")->click();
    EXPECT_EQ(codecs->currentRow(), 0);
    codecs->item(1)->setCheckState(Qt::Unchecked);
    codecs->setCurrentRow(codecs->count() - 1);
    Child<QPushButton>("btDown")->click();
    EXPECT_EQ(codecs->currentRow(), codecs->count() - 1);

    Child<QPushButton>("btSaveConfig")->click();

    // The expectation starts from every value the controls were given, then takes back the keys no
    // control can change.
    TProfile expected = unusualProfile(DefaultProfileName);
    // Keys without a control keep what the profile had: here the defaults.
    expected.MirrorRTP = defaults.MirrorRTP;
    expected.EchoOffset = defaults.EchoOffset;
    expected.SpeexBandwidth = defaults.SpeexBandwidth;
    expected.G722_16000 = defaults.G722_16000;
    expected.DeclineNotBusy = defaults.DeclineNotBusy;
    expected.RTPoverSIPFallback = defaults.RTPoverSIPFallback;
    expected.RTP_auto_STUN = defaults.RTP_auto_STUN;
    expected.STUNoverSIP = defaults.STUNoverSIP;
    // Choices the driver fixes cannot be edited: their keys keep what the profile had.
    expected.NoFallback = defaults.NoFallback;
    expected.CheckFirewall = defaults.CheckFirewall;
    expected.ZRTP = defaults.ZRTP;
    expected.ZRTP_MASQUERADE = defaults.ZRTP_MASQUERADE;
    expected.ServerKey = defaults.ServerKey;
    expected.CheckCertificate = defaults.CheckCertificate;
    expected.LoadWindowsCA = defaults.LoadWindowsCA;
    // The default list with its ninth line moved to the top and the new second line switched off.
    expected.Codecs = ParseCodecs("9,-107,8,0,2,3,97,110,111,-112,-113,-114");
    EXPECT_EQ(ReadBack(DefaultProfileName), expected);
    // Saving into a file that did not exist also selects the saved profile.
    EXPECT_EQ(SelectedInFile(), DefaultProfileName);
}

TEST_F(ConfigPagesTest, CodecListShowsKnownCodecsThenTheMissingOnesSwitchedOff) {
    TProfile stored;
    stored.Name = "Alpha";
    stored.SpeexBandwidth = 1; // read as 2
    WriteProfiles({stored}, "Alpha");
    {
        platform::IniFile ini(path);
        // The raw Codecs value mixes a ticked 8, an unticked 0, an unknown number and a
        // non-number.
        ini.WriteString("Alpha", "Codecs", "8,-0,999,x");
        ASSERT_TRUE(ini.Save());
    }
    // The rate is set before loading, so the Opus line shows the 8000 Hz figure of 10 kbps.
    pages->SetSampleRate(8000);
    pages->Store().LoadProfileList();

    auto* codecs = Child<QListWidget>("lbCodecs");
    // 8 comes first ticked and 0 second unticked; 999 and "x" are dropped, and every other known
    // codec follows unticked.
    EXPECT_EQ(codecLines(codecs), (std::vector<std::string>{
                                      "+G.711 A-Law, 64 kbps",
                                      "-G.711 u-Law, 64 kbps",
                                      "-Opus,        10 kbps",
                                      "-Speex,       02 kbps",
                                      "-G.722 WB,    64 kbps",
                                      "-Speex WB,    04 kbps",
                                      "-G.726-16,    16 kbps",
                                      "-G.726-24,    24 kbps",
                                      "-G.726-40,    40 kbps",
                                  }));
    // Loading selects the first row.
    EXPECT_EQ(codecs->currentRow(), 0);
    // The Opus rate follows the sample rate; order, ticks and selection stay.
    codecs->setCurrentRow(3);
    // At 48000 Hz the Opus line reads 50 kbps, and the list is not rebuilt.
    pages->SetSampleRate(48000);
    EXPECT_EQ(codecs->item(2)->text(), "Opus,        50 kbps");
    EXPECT_EQ(codecs->currentRow(), 3);

    Child<QPushButton>("btSaveConfig")->click();
    // The saved list follows the shown order and writes "-" for every unticked line; the unknown
    // entries are gone.
    EXPECT_EQ(platform::IniFile(path).ReadString("Alpha", "Codecs"), "8,-0,-107,-110,-9,-111,-112,-113,-114");
    // The SpeexBandwidth of 1 written earlier is saved back as 2.
    EXPECT_EQ(platform::IniFile(path).ReadInteger("Alpha", "SpeexBandwidth", 0), 2);
}

TEST_F(ConfigPagesTest, CheckBoxesEnableTheirDependentControls) {
    pages->Store().LoadProfileList();
    // Each rule pairs a check box with the controls it enables.
    const struct {
        const char* box;
        std::vector<const char*> dependents;
    } rules[] = {
        {"cbRegister", {"edtRegisterPeriod", "cbMWI"}},
        {"cbSRTP", {"cbSAVP"}},
    };
    for (const auto& rule : rules) {
        auto* box = Child<QCheckBox>(rule.box);
        // True, false, true checks both directions whatever the box's starting state.
        for (bool ticked : {true, false, true}) {
            if (box->isChecked() != ticked)
                box->click();
            for (const char* dependent : rule.dependents)
                EXPECT_EQ(Child<QWidget>(dependent)->isEnabled(), ticked) << rule.box << " -> " << dependent;
        }
    }
    // Loading a profile applies the rules to what it holds.
    TProfile plain;
    // A profile of defaults, which, as the expectation below shows, has both boxes off.
    plain.Name = "Plain";
    WriteProfiles({plain}, "Plain");
    pages->Store().LoadProfileList();
    for (const char* dependent : {"edtRegisterPeriod", "cbMWI", "cbSAVP"})
        EXPECT_FALSE(Child<QWidget>(dependent)->isEnabled()) << dependent;
}

TEST_F(ConfigPagesTest, EchoTailMovesInWholeStepsAndShowsItsValue) {
    pages->Store().LoadProfileList();
    auto* tail = Child<QSlider>("tbEchoTail");
    // 37 comes back as 30, and the label and tooltip show the snapped value.
    tail->setValue(37);
    EXPECT_EQ(tail->value(), 30);
    EXPECT_EQ(Child<QLabel>("lblEchoTailValue")->text(), "30 ms");
    EXPECT_EQ(tail->toolTip(), "30 ms");
}

TEST_F(ConfigPagesTest, RightsDisableProfileChoiceAndServerFieldsAndHidePages) {
    // These controls follow allowConfig only.
    const char* const guarded[] = {"cbSIPProfile", "btDelProfile", "edtGateway",
                                   "edtSTUN",      "edtRealm",     "cbRegister"};
    const struct {
        bool allowConfig, showConfig, hideAllConfig;
    } cases[] = {{true, true, false},
                 {false, true, false},
                 {true, false, false},
                 {true, true, true},
                 {false, false, true}};
    for (const auto& c : cases) {
        pages->SetConfigRights(ConfigRights(c.allowConfig, c.showConfig, c.hideAllConfig));
        const std::string label =
            std::to_string(c.allowConfig) + std::to_string(c.showConfig) + std::to_string(c.hideAllConfig);
        for (const char* control : guarded)
            EXPECT_EQ(Child<QWidget>(control)->isEnabled(), c.allowConfig) << control << " " << label;
        for (int tab = 0; tab < configPages->count(); ++tab) {
            const QString title = configPages->tabText(tab);
            // Only these three pages follow showConfig; the others stay visible in every case.
            const bool serverPage = title == "Server" || title == "Network" || title == "Certificates";
            EXPECT_EQ(configPages->isTabVisible(tab), !serverPage || c.showConfig)
                << title.toStdString() << " " << label;
        }
        // hideAllConfig hides the whole configuration tab, but the first main tab stays visible in
        // every case.
        EXPECT_EQ(mainPages->isTabVisible(mainPages->indexOf(configTab)), !c.hideAllConfig) << label;
        EXPECT_TRUE(mainPages->isTabVisible(0));
    }
}

TEST_F(ConfigPagesTest, PasswordIsHiddenUnlessTheUserAsks) {
    TProfile alpha = unusualProfile("Alpha");
    TProfile beta = unusualProfile("Beta");
    beta.Password = "zweites";
    // Two profiles let the test check that switching resets the show-password state.
    WriteProfiles({alpha, beta}, "Alpha");
    pages->Store().LoadProfileList();

    auto* password = Child<QLineEdit>("edtPassword");
    auto* show = Child<QCheckBox>("cbShowPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // In Password mode the display is masked, so the clear text must not show.
    EXPECT_FALSE(password->displayText().contains("pässwörd"));
    show->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->displayText(), "pässwörd 7");

    // Another profile comes up hidden again.
    Choose(SipProfileBox(), "Beta");
    EXPECT_EQ(password->text(), "zweites");
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    Child<QPushButton>("btSaveConfig")->click();
    // Saving writes log lines; neither profile's password may appear in any of them.
    ASSERT_FALSE(logLines.empty());
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains("zweites")) << line.toStdString();
        EXPECT_FALSE(line.contains("pässwörd")) << line.toStdString();
    }
    // Stored scrambled, never in clear.
    EXPECT_EQ(ReadFileText().find("zweites"), std::string::npos);
    // ReadBack unscrambles, so it still gives the clear password even though the file text does
    // not contain it.
    EXPECT_EQ(ReadBack("Beta").Password, "zweites");
}

TEST_F(ConfigPagesTest, CertificateDialogStartsInTheDataFolderAndFillsTheField) {
    // The file exists in the data folder, while the field holds only its relative name.
    std::ofstream(dataFolder + "client.pem") << "-----BEGIN CERTIFICATE-----\n";
    pages->Store().LoadProfileList();
    auto* field = Child<QLineEdit>("edtClientCertificate");
    field->setText("client.pem");

    QString startFolder;
    QString preset;
    // The click below opens the dialog modally and blocks; this zero-delay timer runs inside the
    // dialog's event loop. It inspects the dialog and accepts it, so it must be scheduled before
    // the click.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "OpenDialogCertificate");
        startFolder = dialog->directory().absolutePath();
        preset = dialog->selectedFiles().value(0);
        static_cast<QDialog*>(dialog)->accept(); // public as a dialog's slot
    });
    Child<QToolButton>("btClientCertificate")->click();

    // The relative name is resolved against the data folder, and the accepted file comes back as
    // an absolute path.
    const QString expected = folder.path() + "/client.pem";
    EXPECT_EQ(startFolder, folder.path());
    EXPECT_EQ(preset, expected);
    EXPECT_EQ(field->text(), expected);

    // Cancelling keeps the field.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Child<QToolButton>("btServerCertificate")->click();
    EXPECT_EQ(Child<QLineEdit>("edtServerCertificate")->text(), "");
}
