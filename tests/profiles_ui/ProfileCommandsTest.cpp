// The commands of the profile bar: save re-applies the profile (close everything, then open the
// device with the file already naming the new selection), save as, rename and delete.
#include "ConfigPagesFixture.h"

#include "ProfileFile.h"
#include "ProfileNameDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace profiles;

namespace {

// Builds a profile with only a name and a display name set.
TProfile named(const std::string& name, const std::string& displayName) {
    TProfile profile;
    profile.Name = name;
    profile.DisplayName = displayName;
    return profile;
}

using Names = std::vector<std::string>;

// Answers the next modal name dialog with name, after reporting what it was preset to.
void answerNameDialog(const QString& name, QString& preset) {
    // A zero-delay timer fires once the event loop turns, which happens inside the modal dialog's
    // own loop started by the click; preset is captured by reference, so the caller's variable
    // must outlive that click.
    QTimer::singleShot(0, [name, &preset] {
        auto* dialog = qobject_cast<ui::TProfileNameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        preset = dialog->edtProfileName()->text();
        dialog->edtProfileName()->setText(name);
        dialog->accept();
    });
}

} // namespace

TEST_F(ConfigPagesTest, SaveClosesEverythingThenOpensTheDeviceWithTheNewSelection) {
    WriteProfiles({named("Alpha", "A"), named("Beta", "B")}, "Alpha");
    pages->Store().LoadProfileList();
    // Loading the list alone closes and opens nothing.
    EXPECT_TRUE(events.empty());

    Choose(SipProfileBox(), "Beta");
    EXPECT_EQ(Child<QLineEdit>("edtDisplay")->text(), "B");
    EXPECT_TRUE(events.empty()); // choosing only loads the page
    QLineEdit* display = Child<QLineEdit>("edtDisplay");
    display->clear();
    // The display name typed here is what Save must write to Beta's entry.
    QTest::keyClicks(display, "Bee");
    Child<QPushButton>("btSaveConfig")->click();

    EXPECT_EQ(events, (Names{"close-all Alpha", "open-device Beta"}));
    EXPECT_EQ(ReadBack("Beta").DisplayName, "Bee");
    // Alpha's entry is untouched, so the save writes only the profile on the page.
    EXPECT_EQ(ReadBack("Alpha").DisplayName, "A");
    EXPECT_EQ(ReadBack("Beta").ActivationCount, 0); // a save from the page is no switch
    // After the save, both boxes show Beta.
    EXPECT_EQ(SipProfileBox()->currentText(), "Beta");
    EXPECT_EQ(cbProfiles->currentText(), "Beta");
}

TEST_F(ConfigPagesTest, SaveAsRefusesTheReservedNameInAnyCase) {
    WriteProfiles({named("Alpha", "A")}, "Alpha");
    pages->Store().LoadProfileList();
    // The file's whole text is kept, so comparing it after each try proves that a refusal writes
    // nothing at all.
    const std::string before = ReadFileText();
    // The reserved name in mixed case and with blanks around it is refused, as are empty and
    // all-blank names.
    for (const char* name : {"profile", "PROFILE", "  Profile  ", "pRoFiLe", "", "   "}) {
        EXPECT_FALSE(pages->SaveConfigAs(name)) << '"' << name << '"';
        EXPECT_EQ(ReadFileText(), before) << '"' << name << '"';
    }
    // A refused save also closes and opens nothing.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(BoxNames(SipProfileBox()), (Names{"Alpha"}));
}

TEST_F(ConfigPagesTest, SaveAsFromItsDialogSavesThePageUnderTheNewName) {
    WriteProfiles({named("Alpha", "A")}, "Alpha");
    pages->Store().LoadProfileList();
    // The page holds an unsaved display name; the new copy must receive it, and Alpha must not.
    Child<QLineEdit>("edtDisplay")->setText("copy");

    QString preset;
    // The blanks around the typed name are dropped, so the profile is saved as "Gamma".
    answerNameDialog("  Gamma ", preset);
    Child<QPushButton>("btSaveConfigAs")->click();

    // The dialog opens preset to the current profile's name.
    EXPECT_EQ(preset, "Alpha");
    // Saving under a new name also re-applies: it closes under Alpha and opens under Gamma.
    EXPECT_EQ(events, (Names{"close-all Alpha", "open-device Gamma"}));
    EXPECT_EQ(ReadBack("Gamma").DisplayName, "copy");
    EXPECT_EQ(ReadBack("Alpha").DisplayName, "A");
    // The new profile is added after Alpha, and both boxes select it.
    EXPECT_EQ(BoxNames(cbProfiles), (Names{"Alpha", "Gamma"}));
    EXPECT_EQ(cbProfiles->currentText(), "Gamma");
}

TEST_F(ConfigPagesTest, RenameOntoAnExistingOrReservedNameIsRefused) {
    WriteProfiles({named("Alpha", "A"), named("Beta", "B")}, "Alpha");
    pages->Store().LoadProfileList();
    const std::string before = ReadFileText();

    // The refused names are a duplicate, the same duplicate in another case, and the reserved
    // name.
    for (const char* name : {"Beta", "beta", "PROFILE"}) {
        EXPECT_FALSE(pages->RenameProfile(name)) << name;
        // The failure is reported by a QMessageBox found by its object name under the window; it
        // must be shown, not only created.
        auto* message = window->findChild<QMessageBox*>("IDS_RENAME_FAILED");
        ASSERT_NE(message, nullptr) << name;
        EXPECT_TRUE(message->isVisible());
        message->close();
        // The check further down, that no such box exists, relies on the closed box being gone
        // once deferred deletions are delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ReadFileText(), before) << name;
    }
    // The current name, or none: nothing happens and nothing is reported.
    for (const char* name : {"Alpha", "  "}) {
        EXPECT_FALSE(pages->RenameProfile(name)) << name;
        EXPECT_EQ(window->findChild<QMessageBox*>("IDS_RENAME_FAILED"), nullptr) << name;
    }
    EXPECT_EQ(ReadFileText(), before);
}

TEST_F(ConfigPagesTest, RenameFromItsDialogRenamesTheCurrentProfileInPlace) {
    WriteProfiles({named("Alpha", "A"), named("Beta", "B")}, "Alpha");
    pages->Store().LoadProfileList();

    QString preset;
    answerNameDialog("Delta", preset);
    Child<QPushButton>("btRenameProfile")->click();

    EXPECT_EQ(preset, "Alpha");
    // Delta takes Alpha's place at the front of both boxes instead of being added at the end.
    EXPECT_EQ(BoxNames(SipProfileBox()), (Names{"Delta", "Beta"}));
    EXPECT_EQ(BoxNames(cbProfiles), (Names{"Delta", "Beta"}));
    EXPECT_EQ(SipProfileBox()->currentText(), "Delta");
    // The file's selection follows the new name.
    EXPECT_EQ(SelectedInFile(), "Delta");
    // The renamed entry keeps Alpha's data.
    EXPECT_EQ(ReadBack("Delta").DisplayName, "A");
    EXPECT_TRUE(events.empty()); // renaming does not re-apply
}

TEST_F(ConfigPagesTest, DeleteRemovesTheChosenProfileAndSelectsTheFirstLeft) {
    // The middle profile, Beta, is selected, so deleting it leaves profiles on both sides.
    WriteProfiles({named("Alpha", "A"), named("Beta", "B"), named("Gamma", "C")}, "Beta");
    pages->Store().LoadProfileList();
    Child<QPushButton>("btDelProfile")->click();

    EXPECT_EQ(BoxNames(SipProfileBox()), (Names{"Alpha", "Gamma"}));
    EXPECT_EQ(BoxNames(cbProfiles), (Names{"Alpha", "Gamma"}));
    // The first profile left is Alpha: the boxes select it, the page loads its display name "A",
    // and the file names it as the selection.
    EXPECT_EQ(SipProfileBox()->currentText(), "Alpha");
    EXPECT_EQ(Child<QLineEdit>("edtDisplay")->text(), "A");
    EXPECT_EQ(SelectedInFile(), "Alpha");
}
