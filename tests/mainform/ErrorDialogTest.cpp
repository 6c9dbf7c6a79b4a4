// The error report in the window: the test exception of the debug page, an exception on a worker
// thread (without the profile's password), the report a fatal error left at the last start, and the
// dialog's details, copy and mail.
#include "MainFormFixture.h"

#include "AtomicFile.h"
#include "EscapedException.h"
#include "ExceptionDlg.h"
#include "ProfileFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace mainform;

namespace {

// Adds two helpers to the shared main-window fixture: one waits for the exception dialog, the
// other reads one of its text fields.
class ErrorDialogTest : public MainFormTest {
protected:
    // Polls for up to 10 s. The pointer comes from the last poll, so after a timeout it can be
    // null or a hidden dialog; callers therefore ASSERT_TRUE on it before use.
    TExceptionDialog* WaitForDialog(QWidget* form) {
        TExceptionDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                dialog = form->findChild<TExceptionDialog*>();
                return dialog && dialog->isVisible();
            },
            10000));
        return dialog;
    }
    // Both the short message ("TextLabel") and the full report ("DetailsMemo") are read as the
    // plain text of a named QPlainTextEdit inside the dialog.
    static QString Text(QWidget* dialog, const char* name) {
        return Child<QPlainTextEdit>(dialog, name)->toPlainText();
    }
};

// noinline keeps this function as its own frame, so its name can show in the stack trace that the
// details are checked for further down.
[[gnu::noinline]] void failOnTheReceiveThread() {
    // The message carries the profile's user name and password. The dialog must show the password
    // masked and keep the user name.
    throw std::runtime_error("register as alice with s3cret refused");
}

} // namespace

// Shift+E on the debug page raises the test exception. Its details must name the exception class,
// the handler, the place, the focused control and the program.
TEST_F(ErrorDialogTest, TestExceptionOfTheDebugPageWithDetailsCopyAndLog) {
    WriteProfileFile();
    auto form = Start();
    auto* page = Child<QPlainTextEdit>(form.get(), "MemoSIP");
    page->setFocus();
    // The event is sent straight to the memo. Focus is set first because the details must list
    // this memo among the active controls.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::ShiftModifier, "E");
    QCoreApplication::sendEvent(page, &key);

    TExceptionDialog* dialog = WaitForDialog(form.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Text(dialog, "TextLabel"), "Test.");
    const QString details = Text(dialog, "DetailsMemo");
    for (const char* part :
         {"Exception class: std::runtime_error", "MemoSIPKeyPress", "Stopped in: the debug page",
          "Active controls", "QPlainTextEdit \"MemoSIP\"", "Program: "})
        EXPECT_TRUE(details.contains(part)) << part << "\n" << details.toStdString();

    // The details memo starts hidden. Clicking the button shows it and flips the label from
    // "Details >>" to "<< Details".
    auto* detailsButton = Child<QPushButton>(dialog, "DetailsBtn");
    auto* memo = Child<QPlainTextEdit>(dialog, "DetailsMemo");
    EXPECT_EQ(detailsButton->text(), "Details >>");
    EXPECT_FALSE(memo->isVisible());
    detailsButton->click();
    EXPECT_EQ(detailsButton->text(), "<< Details");
    EXPECT_TRUE(memo->isVisible());

    // Ctrl+C on the dialog puts the whole report on the clipboard: the label text, a blank line,
    // then the details.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(dialog, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->ReportText());
    EXPECT_TRUE(dialog->ReportText().startsWith("Test.\n\nException class"));

    // Running the form's timer by hand lets the debug page take in pending lines; the report must
    // have been logged there as well.
    form->TimerTimer();
    EXPECT_TRUE(page->toPlainText().contains("Exception class: std::runtime_error"));
    Child<QPushButton>(dialog, "OkBtn")->click();
    // OK must destroy the dialog, not just hide it: findChild has to come back empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->findChild<TExceptionDialog*>(); }));
}

// A profile with a password is saved and selected first, so the program knows which text to mask
// in the report.
TEST_F(ErrorDialogTest, WorkerThreadExceptionShowsWhereItWasThrownWithoutThePassword) {
    profiles::TProfile profile;
    profile.Name = "Home";
    profile.UserName = "alice";
    profile.Password = "s3cret";
    profiles::TProfileFile file(folder("data") + "korvex.ini");
    profiles::WriteProfile(file.Ini(), profile.Name, profile);
    file.Ini().WriteString(profiles::SelectionSection, "Profile", profile.Name);
    ASSERT_TRUE(file.Save());
    auto form = Start();

    // The thread is given the name "CAPI", and the details must quote that name. The catch hands
    // the exception in flight to ReportEscapedException, and the dialog then appears on the GUI
    // side.
    std::thread worker([] {
        pthread_setname_np(pthread_self(), "CAPI");
        try {
            failOnTheReceiveThread();
        } catch (...) {
            platform::ReportEscapedException("CAPI");
        }
    });
    // Joining first ensures the report has been made before the wait for the dialog starts.
    worker.join();

    TExceptionDialog* dialog = WaitForDialog(form.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Text(dialog, "TextLabel"), "register as alice with *** refused.");
    EXPECT_FALSE(dialog->ReportText().contains("s3cret"));
    const QString details = Text(dialog, "DetailsMemo");
    EXPECT_TRUE(details.contains("of thread \"CAPI\"")) << details.toStdString();
    EXPECT_TRUE(details.contains("failOnTheReceiveThread")) << details.toStdString();
}

// A crash file left in the data folder is shown at start. Its first paragraph becomes the label
// and the rest the details. The file is deleted, so the next start does not offer it again.
TEST_F(ErrorDialogTest, FatalErrorOfTheLastRunIsOfferedOnce) {
    WriteProfileFile();
    const std::string crashFile = folder("data") + "callwright.crash";
    ASSERT_TRUE(platform::ReplaceFileContents(
        crashFile,
        "The program ended with the fatal signal SIGSEGV.\n\nFatal signal SIGSEGV (Segmentation fault)\n"));
    auto form = Start();
    TExceptionDialog* dialog = WaitForDialog(form.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Text(dialog, "TextLabel"), "The program ended with the fatal signal SIGSEGV.");
    EXPECT_TRUE(Text(dialog, "DetailsMemo").startsWith("Fatal signal SIGSEGV"));
    EXPECT_FALSE(std::filesystem::exists(crashFile));
}

// The mailto URL carries the address as its path and a fixed subject. The body is percent-encoded
// so that "&", "=", "?" and the newlines survive; decoding the raw encoded value must give back
// the exact report.
TEST(BugReportMail, CarriesTheWholeReportAsItsBody) {
    const QString report = "Test.\n\nMessage: a & b = c?\n#0 f at x.cpp:1";
    const QUrl mail = BugReportMail("bugs@example.org", report);
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "bugs@example.org");
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Callwright bugreport");
    EXPECT_EQ(QUrl::fromPercentEncoding(query.queryItemValue("body", QUrl::FullyEncoded).toLatin1()), report);
}
