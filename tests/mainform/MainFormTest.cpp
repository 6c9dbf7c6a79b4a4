// The main window's start-up, hand-over, close question, call links and settings effects, offscreen.
#include "MainFormFixture.h"

#include "HandOver.h"
#include "MainEvents.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace mainform;

namespace {

// A second start runs its blocking hand-over on its own thread while this one serves the window.
bool SecondStart(const TStartup& startup) {
    // -1 means "not finished"; the thread stores 1 or 0. The value is atomic because the main
    // thread polls it while the thread writes it.
    std::atomic<int> result{-1};
    std::thread second([&] { result = HandOverToRunningCopy(startup) ? 1 : 0; });
    // qWaitFor keeps processing events on this thread, which is what lets the running window
    // answer the blocking hand-over; joining at once would leave both sides waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
    second.join();
    return result == 1;
}

} // namespace

TEST_F(MainFormTest, FirstActivationWithoutDriverLeavesAUsableWindow) {
    WriteProfileFile();
    auto form = Start();
    EXPECT_EQ(form->windowTitle(), "Callwright"); // the application's name, not the file's
    // No telephony driver is present in the test environment, so opening the device fails, yet the
    // window must still take input.
    EXPECT_EQ(form->StatusText(), "error opening device");
    auto* number = Child<QComboBox>(form.get(), "cbNumber");
    QTest::keyClicks(number, "0301234");
    EXPECT_EQ(number->currentText(), "0301234");
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    EXPECT_TRUE(pages->isVisible());
    EXPECT_TRUE(pages->isEnabled());
}

TEST_F(MainFormTest, WizardIsAskedForBeforeTheDeviceOpens) {
    struct Case {
        bool profileFile;
        const char* userName;
        QStringList params;
        bool wanted;
    };
    // No profile file, the /wizard parameter and an empty user name each want the wizard; only a
    // complete profile without parameters does not.
    const Case cases[] = {
        {false, "", {}, true},
        {true, "alice", {"/wizard"}, true},
        {true, "", {}, true},
        {true, "alice", {}, false},
    };
    for (const auto& each : cases) {
        // Removing the data folder drops the previous case's profile and settings, so each case
        // starts from only what it writes.
        QDir(root.filePath("data")).removeRecursively();
        if (each.profileFile)
            WriteProfileFile(each.userName);
        auto form = std::make_unique<TMainForm>(StartupWith(each.params));
        QString statusAtWizard = "not asked";
        // The status is recorded at the moment the wizard is requested; an empty text there shows
        // the device had not been opened yet, since opening it sets "error opening device". The
        // fixture's dismisser closes the wizard once it shows.
        QObject::connect(form.get(), &TMainForm::WizardRequested,
                         [&] { statusAtWizard = form->StatusText(); });
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->FirstActivationPending(); }));
        EXPECT_EQ(statusAtWizard, each.wanted ? "" : "not asked") << each.params.join(" ").toStdString();
    }
}

TEST_F(MainFormTest, FirstParameterDialsOnlyACallLink) {
    WriteProfileFile();
    const std::pair<QString, QString> cases[] = {{"callto://123/", "123"},
                                                 {"tel:0301234", "0301234"},
                                                 {"sip:bob@127.0.0.1", "bob@127.0.0.1"},
                                                 {"123", ""},
                                                 {"/MINIMIZE", ""},
                                                 {"/WIZARD", ""}};
    for (const auto& [param, dialled] : cases) {
        auto form = std::make_unique<TMainForm>(StartupWith({param}));
        QSignalSpy connects(form.get(), &TMainForm::ConnectCommand);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->FirstActivationPending(); }));
        if (dialled.isEmpty()) {
            EXPECT_EQ(connects.count(), 0) << param.toStdString();
        } else {
            ASSERT_EQ(connects.count(), 1) << param.toStdString();
            EXPECT_EQ(connects.at(0).at(0).toString(), dialled);
        }
    }
}

TEST_F(MainFormTest, SecondStartWithCallLinkDialsInTheRunningCopy) {
    WriteProfileFile();
    // Beep is written only to check afterwards that the hand-over leaves the other keys of the
    // settings file in place.
    WriteSetting("Main", "Beep", "1");
    auto form = Start();
    QSignalSpy connects(form.get(), &TMainForm::ConnectCommand);
    // The second start uses the same base name and folders as the running window, so it finds it
    // and hands the call link over; the running window dials it once.
    ASSERT_TRUE(SecondStart(StartupWith({"callto://123/"})));
    ASSERT_EQ(connects.count(), 1);
    EXPECT_EQ(connects.at(0).at(0).toString(), "123");
    platform::IniFile settings(SettingsPath());
    // After the hand-over, the settings file holds no InterProcess key.
    EXPECT_FALSE(settings.ValueExists("Main", "InterProcess"));
    EXPECT_EQ(settings.ReadString("Main", "Beep"), "1"); // the rest of the file stays

    ASSERT_TRUE(SecondStart(StartupWith({"123"}))); // no ":": handed over, never dialled
    EXPECT_EQ(connects.count(), 1);
}

TEST_F(MainFormTest, SecondStartWithoutParametersRaisesOnlyWithAutoRestore) {
    WriteProfileFile();
    for (bool autoRestore : {true, false}) {
        // Written before Start, so each new window reads it; the previous iteration's window is
        // destroyed at the end of its iteration.
        WriteSetting("Main", "AutoRestore", autoRestore ? "1" : "0");
        auto form = Start();
        form->showMinimized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }));
        QSignalSpy connects(form.get(), &TMainForm::ConnectCommand);
        ASSERT_TRUE(SecondStart(StartupWith()));
        // With AutoRestore 1 the running window comes back from minimised; with 0 it stays
        // minimised. A start without parameters never dials.
        EXPECT_EQ(form->isMinimized(), !autoRestore) << "AutoRestore " << autoRestore;
        EXPECT_EQ(connects.count(), 0);
    }
}

TEST_F(MainFormTest, AnotherBaseNameFindsNoWindow) {
    WriteProfileFile();
    auto form = Start();
    TStartup other = StartupWith({"callto://123/"});
    other.BaseName = "othername";
    // With another base name, the second start finds no running copy, so the hand-over returns
    // false and leaves no InterProcess key in that name's settings file.
    EXPECT_FALSE(SecondStart(other));
    EXPECT_FALSE(platform::IniFile(folder("data") + "othername.ini").ValueExists("Main", "InterProcess"));
}

TEST_F(MainFormTest, StartMinimisedInAnyLetterCase) {
    // The switch counts only as the first parameter and only with its slash, in any letter case;
    // "minimize" alone and "/MINIMIZE" after a call link do not count.
    for (const char* param : {"/MINIMIZE", "/minimize", "/Minimize"})
        EXPECT_TRUE(WantsStartMinimised({param})) << param;
    for (QStringList params : {QStringList{}, QStringList{"minimize"}, QStringList{"callto:1", "/MINIMIZE"}})
        EXPECT_FALSE(WantsStartMinimised(params));

    WriteProfileFile();
    // The second argument makes Start call SetStartMinimised before showing the window.
    auto form = Start({"/minimize"}, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }));
}

TEST_F(MainFormTest, NoToTheCloseQuestionKeepsRunningAndStoresTheCheckBox) {
    WriteProfileFile();
    auto form = Start();
    QSignalSpy closed(form.get(), &TMainForm::Closed);
    // Arms the timer that answers the box close() opens: tick "don't ask again", press No. close()
    // then returns false because the close was refused.
    AnswerNextQuestion(true, false);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(form->MainSettings().CloseDontAskAgain);

    EXPECT_TRUE(form->close()); // not asked again
    EXPECT_EQ(closed.count(), 1);
    // Destroying the window writes its settings, so the stored flag can be read only after the
    // reset.
    form.reset();
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "CloseDontAskAgain"), "1");
}

TEST_F(MainFormTest, YesWithoutTheCheckBoxClosesAndKeepsAsking) {
    WriteProfileFile();
    auto form = Start();
    AnswerNextQuestion(false, true);
    EXPECT_TRUE(form->close());
    form.reset();
    // Yes with the box cleared closes the window and stores CloseDontAskAgain as 0, so the
    // question comes again next time.
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "CloseDontAskAgain"), "0");
}

TEST_F(MainFormTest, AutoAnswerQuestionAtCloseDecidesWhatIsStored) {
    WriteProfileFile();
    WriteSetting("Main", "AutoAnswer", "1");
    {
        auto form = Start();
        AnswerQuestions({{false, true}, {true, false}}); // close: yes; keep auto answer: no, don't ask
        EXPECT_TRUE(form->close());
    }
    platform::IniFile settings(SettingsPath());
    // Answering No to keeping auto answer stores it as 0, and the ticked box stores
    // SaveAutoAnswerDontAskAgain as 1.
    EXPECT_EQ(settings.ReadString("Main", "AutoAnswer"), "0");
    EXPECT_EQ(settings.ReadString("Main", "SaveAutoAnswerDontAskAgain"), "1");

    WriteSetting("Main", "AutoAnswer", "1");
    auto form = Start();
    // With that question suppressed, auto answer is stored as it was set, 1.
    AnswerNextQuestion(false, true); // only the close question comes now
    EXPECT_TRUE(form->close());
    form.reset();
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Main", "AutoAnswer"), "1");
}

// The window is never shown, so the shutdown comes before its first activation: the settings file
// keeps AutoRestore 0 and gains no CloseDontAskAgain key.
TEST_F(MainFormTest, EndBeforeTheFirstActivationKeepsTheSettingsFile) {
    WriteProfileFile();
    WriteSetting("Main", "AutoRestore", "0");
    {
        TMainForm form(StartupWith());
        form.SystemShutdown();
    }
    platform::IniFile settings(SettingsPath());
    EXPECT_EQ(settings.ReadString("Main", "AutoRestore"), "0");
    EXPECT_FALSE(settings.ValueExists("Main", "CloseDontAskAgain"));
}

TEST_F(MainFormTest, SessionEndClosesWithoutTheQuestion) {
    WriteProfileFile();
    // AutoAnswer 1 would otherwise add the second question at close, in addition to the close
    // question.
    WriteSetting("Main", "AutoAnswer", "1");
    auto form = Start();
    QSignalSpy closed(form.get(), &TMainForm::Closed);
    form->SystemShutdown(); // a question box here would block the test
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(form->IsClosed());
}

TEST_F(MainFormTest, CallLinkMenuRegistersAndUnregisters) {
    WriteProfileFile();
    auto form = Start();
    auto* item = Child<QAction>(form.get(), "mnuCallToURL");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    // A checker built on the window's own XDG homes, program path and name sees each scheme as
    // registered.
    TCallLinks links(form->Startup().XdgHomes, form->Startup().ProgramPath, "callwright");
    for (const auto& scheme : CallLinkSchemes())
        EXPECT_TRUE(links.IsRegistered(scheme)) << scheme;

    // The second window reads the registration from the files. Triggering the first window's item
    // again removes the registration for each scheme.
    auto again = Start(); // a new start sees the registration
    EXPECT_TRUE(Child<QAction>(again.get(), "mnuCallToURL")->isChecked());
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    for (const auto& scheme : CallLinkSchemes())
        EXPECT_FALSE(links.IsRegistered(scheme)) << scheme;
}

TEST_F(MainFormTest, PortableLayoutOffersNoCallLinks) {
    WriteProfileFile();
    TStartup startup = StartupWith();
    // In a portable layout the call-link item is disabled.
    startup.Portable = true;
    TMainForm form(startup);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.FirstActivationPending(); }));
    EXPECT_FALSE(Child<QAction>(&form, "mnuCallToURL")->isEnabled());
}

TEST_F(MainFormTest, MessagesArePostedAsEvents) {
    WriteProfileFile();
    auto form = Start();
    // Posts each message type from 0x401 to 0x40A once, with the argument 1.
    for (int message = 0x401; message <= 0x40A; ++message)
        PostMainMessage(form.get(), MessageType(message), 1);
    QTest::qWait(50); // every message is taken without harm, WM_INTERPROCESS included
    EXPECT_TRUE(form->isVisible());
}

// At its smallest the window still gives every page's controls the room they need: none is squeezed
// below its minimum or pushed out of its page or of the scrolled area that holds it (the server page's
// transport buttons, the codec boxes).
TEST_F(MainFormTest, EveryPageFitsItsControlsAtTheMinimumSize) {
    WriteProfileFile();
    auto form = Start();
    // The window clamps the requested size to its minimum size.
    form->resize(1, 1); // clamped to the minimum
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    auto* config = Child<QTabWidget>(form.get(), "PageConfig");
    std::vector<std::pair<QTabWidget*, int>> tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs.push_back({pages, i});
    for (int i = 0; i < config->count(); ++i)
        tabs.push_back({config, i});
    for (auto [tabWidget, index] : tabs) {
        // A configuration tab is shown only while the outer "TabConfig" page is current, so that
        // page is selected first.
        if (tabWidget == config)
            pages->setCurrentWidget(Child<QWidget>(form.get(), "TabConfig"));
        tabWidget->setCurrentIndex(index);
        QWidget* page = tabWidget->widget(index);
        // Processing events applies the layout for the newly shown page before any geometry is
        // read.
        QApplication::processEvents();

        for (QWidget* control : page->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) ||
                                   qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                                   qobject_cast<QAbstractSpinBox*>(control) ||
                                   qobject_cast<QProgressBar*>(control);
            // Controls of list views and of other controls are their owners' business.
            if (!isControl || !control->isVisible() || !control->parentWidget()->layout())
                continue;
            const QString where = tabWidget->tabText(index) + " / " + control->objectName() + " (" +
                                  control->metaObject()->className() + ")";
            // For each dimension, the larger of the size hint and the explicit minimum; only the
            // height is checked against it.
            const QSize need = control->minimumSizeHint().expandedTo(control->minimumSize());
            EXPECT_GE(control->height(), need.height()) << where.toStdString();
            // Within its page, or within the scrolled content that holds it.
            QWidget* room = page;
            // Walks up from the control towards the page. A widget whose grandparent is a scroll
            // area holding it is scrolled content, its parent being the viewport. Each match
            // overwrites room, so the outermost such content below the page is used.
            for (QWidget* up = control->parentWidget(); up && up != page; up = up->parentWidget())
                if (auto* scroller = qobject_cast<QScrollArea*>(
                        up->parentWidget() ? up->parentWidget()->parentWidget() : nullptr);
                    scroller && scroller->widget() == up)
                    room = up;
            // The control's rectangle in the room's coordinates must lie wholly inside the room.
            const QRect inRoom(control->mapTo(room, QPoint(0, 0)), control->size());
            EXPECT_TRUE(room->rect().contains(inRoom)) << where.toStdString();
        }
    }
}

// From the menu the wizard creates a profile; with the server page hidden it only completes the
// account of the selected one.
TEST_F(MainFormTest, MenuWizardCompletesOnlyTheAccountWhenTheServerPageIsHidden) {
    WriteProfileFile();
    for (const bool serverPageShown : {true, false}) {
        WriteSetting("Main", "ShowConfig", serverPageShown ? "1" : "0");
        auto form = Start();
        // The dismisser is switched off so that the wizard stays open to be inspected, and it is
        // switched back on after each case.
        wizardDismisser.Enabled = false;
        QString firstPage;
        // trigger() below runs the wizard modally, so this zero-delay timer fires inside the
        // wizard's event loop, where the wizard is the active modal widget. A failed ASSERT leaves
        // only the lambda, and the wizard is then not rejected.
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            firstPage = Child<QStackedWidget>(wizard, "PageControl")->currentWidget()->objectName();
            wizard->reject();
        });
        form->findChild<QAction*>("mnuWizard")->trigger();
        // With the server page shown the wizard starts at the provider page; without it, at the
        // user data page.
        EXPECT_EQ(firstPage, serverPageShown ? "TabProvider" : "TabUserData");
        wizardDismisser.Enabled = true;
    }
}
