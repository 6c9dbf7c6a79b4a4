// The hosting of the configuration pages for the tests.
#include "ConfigPagesFixture.h"

#include "ProfileFile.h"

#include <QVBoxLayout>

#include <fstream>
#include <iterator>

using namespace profiles;

// gtest finds this overload for TProfile in failure messages. The profile goes into an in-memory
// ini, with "?" as the section name when the profile has none. Two fields are then appended by
// hand.
void profiles::PrintTo(const TProfile& profile, std::ostream* out) {
    platform::IniFile ini;
    WriteProfile(ini, profile.Name.empty() ? "?" : profile.Name, profile);
    *out << "\n"
         << ini.Text() << "ResolveDefaultGateway=" << profile.ResolveDefaultGateway
         << "\nActivationCount=" << profile.ActivationCount << "\n";
}

// The folder must be valid, and path set, before TConfigPages is built, because its constructor
// takes the path. The lambdas record SelectedInFile at the moment of each signal, so tests see
// which profile the file held when the signal fired.
void ConfigPagesTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    dataFolder = folder.path().toStdString() + "/";
    path = dataFolder + ProfileFileName;

    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    mainPages = new QTabWidget(window.get());
    layout->addWidget(mainPages);
    mainPages->addTab(new QWidget, "Calls");
    configTab = new QWidget;
    mainPages->addTab(configTab, "Configuration");
    auto* configLayout = new QVBoxLayout(configTab);
    configPages = new QTabWidget(configTab);
    configLayout->addWidget(configPages);
    // Five host widgets, one per page; the rights test looks for the tab titles "Server",
    // "Network" and "Certificates".
    ui::TConfigPageHosts hosts{new QWidget, new QWidget, new QWidget, new QWidget, new QWidget};
    configPages->addTab(hosts.Account, "Account");
    configPages->addTab(hosts.Server, "Server");
    configPages->addTab(hosts.Network, "Network");
    configPages->addTab(hosts.Codecs, "Codecs");
    configPages->addTab(hosts.Certificate, "Certificates");
    cbProfiles = new QComboBox(window.get());
    cbProfiles->setObjectName("cbProfiles");
    layout->addWidget(cbProfiles);

    pages = new ui::TConfigPages(path, dataFolder, hosts, configTab);
    // Index 0 puts the profile bar above the page tabs in the configuration tab.
    configLayout->insertWidget(0, pages);
    pages->AttachProfileBox(cbProfiles);
    QObject::connect(pages, &ui::TConfigPages::CloseAllRequested,
                     [this] { events.push_back("close-all " + SelectedInFile()); });
    QObject::connect(pages, &ui::TConfigPages::OpenDeviceRequested,
                     [this] { events.push_back("open-device " + SelectedInFile()); });
    QObject::connect(pages, &ui::TConfigPages::Log,
                     [this](const QString& line) { logLines.push_back(line); });
    window->show();
}

void ConfigPagesTest::TearDown() {
    // The window owns every widget, the pages included, so this deletes them while the fixture and
    // its folder still exist.
    window.reset();
}

void ConfigPagesTest::WriteProfiles(const std::vector<TProfile>& profiles, const std::string& selected) {
    platform::IniFile ini;
    // The selection is stored under a key with the same name as its section.
    ini.WriteString(SelectionSection, SelectionSection, selected);
    for (const TProfile& profile : profiles)
        WriteProfile(ini, profile.Name, profile);
    ASSERT_TRUE(ini.SaveAs(path));
}

std::string ConfigPagesTest::ReadFileText() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TProfile ConfigPagesTest::ReadBack(const std::string& name) const {
    return ReadProfile(platform::IniFile(path), name);
}

std::string ConfigPagesTest::SelectedInFile() const {
    // With nothing selected, the default TProfile gives an empty name.
    return ReadSelectedProfile(path).value_or(TProfile{}).Name;
}

// setCurrentIndex alone does not emit activated, which Qt emits only for user interaction, so the
// signal is emitted by hand to act as the user would.
void ConfigPagesTest::Choose(QComboBox* box, const QString& name) {
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

std::vector<std::string> ConfigPagesTest::BoxNames(const QComboBox* box) const {
    std::vector<std::string> names;
    for (int i = 0; i < box->count(); ++i)
        names.push_back(box->itemText(i).toStdString());
    return names;
}
