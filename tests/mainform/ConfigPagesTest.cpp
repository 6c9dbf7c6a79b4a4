// The configuration pages inside the main window: saving re-applies the profile through the window's
// own close-all and device opening (scripted driver), and the sort menu orders both profile boxes.
#include "MainFormFixture.h"

#include "ProfileFile.h"
#include "ScriptedCapiDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace mainform;

namespace {

class EmbeddedConfigPagesTest : public MainFormTest {
protected:
    scripted::TScriptedDriver driver{scripted::DriverPath()};

    void SetUp() override {
        std::filesystem::create_symlink(scripted::DriverPath(), folder("resources") + "libkorvex.so");
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Work");
        profiles.WriteString("Work", "UserName", "bob");
        profiles.WriteString("Home", "UserName", "alice");
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
    }

    // Picks a named entry the way a user would: setCurrentIndex alone does not emit activated, so
    // the signal is emitted by hand to run the page's handler. A missing name fails fatally but
    // only leaves this helper, not the calling test.
    static void Choose(QComboBox* box, const QString& name) {
        int index = box->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // The box's item texts in display order, so the tests can compare ordering.
    static QStringList Names(const QComboBox* box) {
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    }
};

} // namespace

// Register starts at 1 from the window's own device opening; saving must release once and register
// a second time.
TEST_F(EmbeddedConfigPagesTest, SaveClosesTheDeviceAndOpensItAgainWithTheNewProfile) {
    auto form = Start();
    auto* statusBox = Child<QComboBox>(form.get(), "cbProfiles");
    ASSERT_EQ(statusBox->currentText(), "Work");
    ASSERT_EQ(driver->Calls(scripted::Call::Register), 1);

    // Moves the configuration page to Home and edits its display name before saving, so both
    // changes must reach the profile file.
    Choose(Child<QComboBox>(form.get(), "cbSIPProfile"), "Home");
    Child<QLineEdit>(form.get(), "edtDisplay")->setText("Alice at home");
    Child<QPushButton>(form.get(), "btSaveConfig")->click();

    EXPECT_EQ(driver->Calls(scripted::Call::Release), 1);
    EXPECT_EQ(driver->Calls(scripted::Call::Register), 2);
    EXPECT_EQ(form->StatusText(), "SIP mode active");
    EXPECT_EQ(statusBox->currentText(), "Home");
    // Reads the stored selection back from the profile file, not from the window, to prove the
    // save was written.
    auto selected = profiles::ReadSelectedProfile(form->Startup().ProfileFilePath());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Name, "Home");
    EXPECT_EQ(selected->DisplayName, "Alice at home");
}

TEST_F(EmbeddedConfigPagesTest, SortMenuOrdersTheProfileBoxesAndIsKept) {
    // A stored sort of 0 keeps the file's order, which lists Work before Home; the alphanumeric
    // item must reorder both boxes.
    WriteSetting("Main", "ProfilesSort", "0");
    auto form = Start();
    auto* statusBox = Child<QComboBox>(form.get(), "cbProfiles");
    EXPECT_EQ(Names(statusBox), (QStringList{"Work", "Home"}));

    Child<QAction>(form.get(), "mnuAlphanumeric")->trigger();
    EXPECT_EQ(Names(statusBox), (QStringList{"Home", "Work"}));
    EXPECT_EQ(Names(Child<QComboBox>(form.get(), "cbSIPProfile")), (QStringList{"Home", "Work"}));
    EXPECT_EQ(statusBox->currentText(), "Work"); // the selection stays
    // Destroying the window writes its settings, so the chosen sort can then be read back as 1.
    form.reset();
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "ProfilesSort", ""), "1");
}
