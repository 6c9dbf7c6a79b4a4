// The phone book and call log pages of the window on the scripted driver: a caller named from the
// phone book, every ended call in the log (and after a restart), dialling from either list, a new
// entry left empty, saving a caller to the phone book, and sorting by a column.
#include "CallEventsFixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include <fstream>

namespace {

class ContactsTest : public CallEventsTest {
protected:
    QStringList Rows(const char* view, int column = 0) const {
        QAbstractItemModel* model = Child<QTreeView>(form.get(), view)->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, column).data().toString();
        return rows;
    }
    void Trigger(const char* menu, const char* item) {
        Child<QMenu>(form.get(), menu)->findChild<QAction*>(item)->trigger();
    }
    void Select(const char* view, int row) {
        auto* list = Child<QTreeView>(form.get(), view);
        list->selectionModel()->clearSelection();
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    std::string DialledNumbers() const {
        std::string all;
        for (const auto& m : Puts(0x02, 0x80))
            all += std::string(m.begin(), m.end()) + "\n";
        return all;
    }
};

} // namespace

TEST_F(ContactsTest, CallerIsNamedEndedCallsAreLoggedAndEitherListDials) {
    std::ofstream(folder("data") + "phonebook.csv") << "200;Alice\r\n300;Bob\r\n";
    StartOpened();
    EXPECT_EQ(Rows("lvBook", 1), (QStringList{"Alice", "Bob"})) << "sorted by name";

    // A caller from the phone book rings under the contact's name and is logged with it.
    Offer(0x101, "200");
    ASSERT_TRUE(WaitForRows({"Alice"}));
    Clear(0x101);
    ASSERT_TRUE(WaitForRows({}));
    // An unknown caller refused by do-not-disturb is logged with its number.
    Child<QToolButton>(form.get(), "btDND")->click();
    Offer(0x201, "555");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows("lvLog").size() == 2; }));
    Child<QToolButton>(form.get(), "btDND")->click();
    QStringList logged = Rows("lvLog");
    logged.sort();
    EXPECT_EQ(logged, (QStringList{"200 | Alice", "555"}));

    // Call back from the log and dial from the phone book.
    Select("lvLog", int(Rows("lvLog").indexOf("555")));
    Trigger("PopupLog", "LogConnect");
    EXPECT_NE(DialledNumbers().find("555"), std::string::npos);
    Select("lvBook", 1);
    Trigger("PopupBook", "BookConnect");
    EXPECT_NE(DialledNumbers().find("300"), std::string::npos);
    // The pop-up menu offers what needs an entry only while one is selected.
    auto* book = Child<QTreeView>(form.get(), "lvBook");
    auto* popup = Child<QMenu>(form.get(), "PopupBook");
    for (const bool selected : {false, true}) {
        if (selected)
            Select("lvBook", 1);
        else
            book->selectionModel()->clearSelection();
        emit book->customContextMenuRequested({1, 1});
        EXPECT_EQ(popup->findChild<QAction*>("BookConnect")->isEnabled(), selected);
        EXPECT_TRUE(popup->findChild<QAction*>("BookNew")->isEnabled());
        popup->close();
    }
    // A message to an entry starts on the messages page with its number.
    Trigger("PopupBook", "SendeNachricht1");
    EXPECT_EQ(Child<QLineEdit>(form.get(), "edtSMSNumber")->text(), "300");

    // The log is kept across a restart.
    form.reset();
    form = Start();
    logged = Rows("lvLog");
    logged.sort();
    EXPECT_EQ(logged, (QStringList{"200 | Alice", "555"}));
}

TEST_F(ContactsTest, NewEntriesEditsSavingACallerAndSorting) {
    StartOpened();
    auto* book = Child<QTreeView>(form.get(), "lvBook");
    // A new entry whose number is left empty while it is still called "Name" goes again.
    Trigger("PopupBook", "BookNew");
    ASSERT_EQ(Rows("lvBook", 1), QStringList{"Name"});
    book->model()->setData(book->model()->index(0, 0), "");
    EXPECT_TRUE(Rows("lvBook").isEmpty());

    // A caller saved from the log becomes an entry whose name is edited in place.
    Offer(0x101, "700");
    ASSERT_TRUE(WaitForRows({"700"}));
    Clear(0x101);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows("lvLog").size() == 1; }));
    Select("lvLog", 0);
    Trigger("PopupLog", "LogSave");
    EXPECT_EQ(Rows("lvBook"), QStringList{"700"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return book->findChild<QLineEdit*>() != nullptr; }))
        << "the editor opens";
    book->model()->setData(book->model()->index(0, 1), "Carol");
    EXPECT_EQ(Rows("lvBook", 1), QStringList{"Carol"});
    // Clearing the name keeps an entry that still has its number.
    book->model()->setData(book->model()->index(0, 1), "");
    EXPECT_EQ(Rows("lvBook"), QStringList{"700"});
    std::ifstream saved(folder("data") + "phonebook.csv");
    std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("700;"), std::string::npos);

    // A column click sorts by it and flips the direction each time.
    Offer(0x201, "100");
    ASSERT_TRUE(WaitForRows({"100"}));
    Clear(0x201);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows("lvLog").size() == 2; }));
    auto* log = Child<QTreeView>(form.get(), "lvLog");
    emit log->header()->sectionClicked(0);
    const QStringList first = Rows("lvLog");
    emit log->header()->sectionClicked(0);
    QStringList reversed = Rows("lvLog");
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(first, reversed);
    EXPECT_EQ(form->MainSettings().LogSortCol, 0);
}

TEST_F(ContactsTest, DiversionShowsTheForwardingPageWhoseEditedTargetIsKeptAndUsed) {
    StartOpened();
    auto* pages = Child<QTabWidget>(form.get(), "Pages");
    QWidget* page = Child<QWidget>(form.get(), "TabForwarding");
    auto* diversion = Child<QToolButton>(form.get(), "btDiversion");
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(page)));

    diversion->click();
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(page)));
    EXPECT_EQ(pages->currentWidget(), page);
    EXPECT_EQ(Rows("lvForward", 1), QStringList{"Home"});
    EXPECT_EQ(Rows("lvForward"), QStringList{""});

    // An edited target is kept in the settings file and ringing calls go there.
    QAbstractItemModel* model = Child<QTreeView>(form.get(), "lvForward")->model();
    ASSERT_TRUE(model->setData(model->index(0, 0), " 4711 ", Qt::EditRole));
    EXPECT_EQ(platform::IniFile(SettingsPath()).ReadString("Forwards", "Home"), "4711");
    EXPECT_EQ(Rows("lvForward"), QStringList{"4711"});
    Offer(0x101, "555");
    ASSERT_TRUE(WaitForRows({"555"}));
    const std::string target = "4711";
    const auto deflections = Puts(0x80, 0x80);
    EXPECT_TRUE(std::any_of(deflections.begin(), deflections.end(), [&](const auto& m) {
        return std::search(m.begin(), m.end(), target.begin(), target.end()) != m.end() && m[12] == 3 &&
               m[15] == 13;
    })) << "the ringing call is deflected to the target";

    diversion->click();
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(page)));
    EXPECT_FALSE(diversion->isChecked());
}
