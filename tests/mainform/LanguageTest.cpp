// Languages at run time: the menu switches the window's and the configuration pages' texts at once,
// languages without a translation show English, and the choice is kept for the next start.
#include "MainFormFixture.h"

#include "ProgramPath.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <filesystem>

using namespace mainform;

namespace {

class LanguageTest : public MainFormTest {
protected:
    void SetUp() override {
        WriteProfileFile();
        // The translations the build compiled, in the window's resources folder.
        std::filesystem::create_symlink(platform::ProgramFolder() + "translations",
                                        folder("resources") + "translations");
    }
    static void Choose(TMainForm* form, const char* item) { form->findChild<QAction*>(item)->trigger(); }
    static QString Title(TMainForm* form, const char* menu) { return form->findChild<QMenu*>(menu)->title(); }
    static bool HasLabel(TMainForm* form, const QString& text) {
        for (const QLabel* label : form->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }
};

} // namespace

TEST_F(LanguageTest, MenuSwitchesTheTextsAtOnceAndTheChoiceIsKept) {
    struct Case {
        const char* Item;
        QString Options, Show, UserName;
    };
    const Case cases[] = {
        {"mnuGerman", "&Optionen", "&Anzeigen", "&Benutzername:"},
        {"mnuEnglish", "&Options", "&Show", "&User name:"},
        {"mnuSpanish", "&Options", "&Show", "&User name:"}, // no translation yet: English
        {"mnuGerman", "&Optionen", "&Anzeigen", "&Benutzername:"},
    };
    {
        auto form = Start();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Item);
            Choose(form.get(), c.Item);
            // The widgets hear of it through posted events.
            EXPECT_TRUE(QTest::qWaitFor([&] { return Title(form.get(), "mnuOptions") == c.Options; }, 5000))
                << Title(form.get(), "mnuOptions").toStdString();
            EXPECT_EQ(form->findChild<QAction*>("mnuTrayShow")->text(), c.Show);
            EXPECT_TRUE(HasLabel(form.get(), c.UserName)); // a configuration page
            EXPECT_EQ(form->windowTitle(), "Callwright");
        }
    } // the window saves its settings when it goes
    auto again = Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Title(again.get(), "mnuOptions") == "&Optionen"; }, 5000));
    EXPECT_TRUE(again->findChild<QAction*>("mnuGerman")->isChecked());
    EXPECT_EQ(again->StatusText(), "Fehler beim Öffnen des Geräts"); // no driver here
}
