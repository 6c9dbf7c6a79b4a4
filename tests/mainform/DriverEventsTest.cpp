// Driver events shown by the main window without a call: the registration report in the status text
// and the LED, and short messages on the messages page. The scripted driver delivers the indications.
#include "MainFormFixture.h"

#include "ScriptedIndications.h"

#include <QLabel>
#include <QTabWidget>
#include <QTextEdit>

#include <filesystem>

using namespace mainform;

namespace {

class DriverEventsTest : public MainFormTest {
protected:
    scripted::TScriptedDriver driver{scripted::DriverPath()};

    std::unique_ptr<TMainForm> StartOpened() {
        WriteProfileFile();
        std::filesystem::create_symlink(scripted::DriverPath(), folder("resources") + "libkorvex.so");
        auto form = Start();
        EXPECT_EQ(form->StatusText(), "SIP mode active");
        return form;
    }

    // A "KORV" indication of the given function with its data, as the SIP driver sends it.
    void Indicate(uint8_t function, const std::vector<uint8_t>& data) {
        driver->Inject({scripted::KorvIndication(++number, function, data)});
    }
    static void AppendStruct(std::vector<uint8_t>& data, const std::string& text) {
        data.push_back(uint8_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
    }

    uint16_t number = 0;
};

} // namespace

TEST_F(DriverEventsTest, RegistrationReportSetsTheStatusTextAndTheLed) {
    struct Case {
        uint8_t State;
        std::string Account, Reason, Shown;
        int Status;
        QString Hint, OffColour;
    };
    const Case cases[] = {
        {1, "<100@example.org>", "", "100@example.org registering", 0, "registering", "red"},
        {2, "100@example.org", "", "100@example.org registered", 1, "registered", "red"},
        {0, "<100@x>", "403 Forbidden", "100@x not registered <403 Forbidden>", 0, "not registered", "red"},
        {0, "<100@x>", "IP address changed", "100@x", 0, "not registered", "green"},
    };
    auto form = StartOpened();
    auto* led = Child<QLabel>(form.get(), "LED");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shown);
        std::vector<uint8_t> data{c.State};
        AppendStruct(data, c.Account);
        AppendStruct(data, c.Reason);
        data.insert(data.end(), {0, 0}); // notify, TLS
        Indicate(2, data);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return form->StatusText() == QString::fromStdString(c.Shown); }, 5000))
            << form->StatusText().toStdString();
        EXPECT_EQ(led->property("Status").toInt(), c.Status);
        EXPECT_EQ(led->toolTip(), c.Hint);
        EXPECT_EQ(led->property("OffColour").toString(), c.OffColour);
    }
}

TEST_F(DriverEventsTest, ShortMessageShowsOnTheMessagesPage) {
    WriteSetting("Main", "ShowDebug", "0"); // the messages page starts hidden
    auto form = StartOpened();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    auto* tab = Child<QWidget>(form.get(), "TabMessage");
    ASSERT_FALSE(pages->isTabVisible(pages->indexOf(tab)));

    // Name, number and text, each a struct; the text as single bytes or as UTF-8.
    auto* page = Child<QTextEdit>(form.get(), "RichMessages");
    for (const char* wire : {"Gr\xFC\xDF"
                             "e",
                             "Gr\xC3\xBC\xC3\x9F"
                             "e"}) {
        SCOPED_TRACE(wire);
        page->clear();
        std::vector<uint8_t> data;
        AppendStruct(data, "Bob");
        AppendStruct(data, "+49301234");
        AppendStruct(data, wire);
        Indicate(9, data);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->toPlainText().isEmpty(); }, 5000));
        EXPECT_TRUE(
            page->toPlainText().contains(": +49301234 (Bob)\n" + QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                                   "e")))
            << page->toPlainText().toStdString();
    }
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(tab)));
}
