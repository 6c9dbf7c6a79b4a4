// A main window on the scripted driver with the helpers of the call tests: incoming calls, their
// connection and clearing as the driver indicates them, the requests the window put, its call rows,
// desktop alerts and debug page.
#pragma once

#include "MainFormFixture.h"

#include "CallRows.h"
#include "DesktopAlert.h"
#include "ScriptedCapiDriver.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <filesystem>

class CallEventsTest : public MainFormTest {
protected:
    using Bytes = std::vector<uint8_t>;

    static constexpr int StateImageRole = mainform::TCallRows::StateImageRole;

    scripted::TScriptedDriver driver{scripted::DriverPath()};
    std::unique_ptr<mainform::TMainForm> form;
    QTreeWidget* lvCalls = nullptr;

    void SetUp() override { driver->SetResponder(scripted::ConfirmRequests()); }

    // Opens the window on the scripted driver; the profile's realm makes "user@example.org" a number.
    void StartOpened() {
        WriteProfileFile();
        platform::IniFile profiles(folder("data") + "korvex.ini");
        profiles.WriteString("Home", "Realm", "example.org");
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
        std::filesystem::create_symlink(scripted::DriverPath(), folder("resources") + "libkorvex.so");
        form = Start();
        lvCalls = Child<QTreeWidget>(form.get(), "lvCalls");
    }

    static Bytes Dword(uint32_t v) {
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    static Bytes Struct(const std::string& text, Bytes head = {}) {
        Bytes s(1 + head.size() + text.size());
        s[0] = uint8_t(head.size() + text.size());
        std::copy(text.begin(), text.end(), std::copy(head.begin(), head.end(), s.begin() + 1));
        return s;
    }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    void Indicate(uint8_t command, const Bytes& parameters) {
        driver->Inject({scripted::MakeMessage(1, command, 0x82, ++number, parameters)});
    }

    // CONNECT_IND: voice, the called number, the caller's number and optional name (calling subaddress).
    void Offer(uint32_t plci, const std::string& calling, const std::string& called = "100",
               const std::string& name = "") {
        Indicate(0x02, Join({Dword(plci),
                             {16, 0},
                             Struct(called, {0x80}),
                             Struct(calling, {0x00, 0x80}),
                             {0},
                             name.empty() ? Bytes{0} : Struct(name, {0x80}),
                             {0},
                             {0},
                             {0},
                             {0}}));
    }
    void Active(uint32_t plci) { Indicate(0x03, Join({Dword(plci), {0, 0, 0}})); }
    void B3Active(uint32_t ncci) { Indicate(0x83, Join({Dword(ncci), {0}})); }
    void Clear(uint32_t plci, uint16_t reason = 0x3490) {
        Indicate(0x04, Join({Dword(plci), {uint8_t(reason), uint8_t(reason >> 8)}}));
    }

    // The put messages of one command and subcommand.
    std::vector<scripted::Message> Puts(uint8_t command, uint8_t sub) const {
        std::vector<scripted::Message> found;
        for (const auto& m : driver->Puts())
            if (scripted::CommandOf(m) == command && scripted::SubcommandOf(m) == sub)
                found.push_back(m);
        return found;
    }
    // The reject word of each CONNECT_RESP for a PLCI: 0 accepts.
    std::vector<int> Responses(uint32_t plci) const {
        std::vector<int> rejects;
        for (const auto& m : Puts(0x02, 0x83))
            if (scripted::DwordAt(m, 8) == plci)
                rejects.push_back(m[12] | m[13] << 8);
        return rejects;
    }
    size_t Alerted(uint32_t plci) const {
        size_t n = 0;
        for (const auto& m : Puts(0x01, 0x80))
            n += scripted::DwordAt(m, 8) == plci;
        return n;
    }

    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < lvCalls->topLevelItemCount(); ++i)
            captions << lvCalls->topLevelItem(i)->text(0);
        return captions;
    }
    bool WaitForRows(const QStringList& captions, int ms = 5000) {
        return QTest::qWaitFor([&] { return Captions() == captions; }, ms);
    }
    // The alert showing for a call, if any.
    mainform::TDesktopAlert* ShownAlert() const {
        for (auto* alert : form->findChildren<mainform::TDesktopAlert*>())
            if (alert->isVisible())
                return alert;
        return nullptr;
    }
    // Waits for a line on the debug page (the timer moves lines there every second).
    bool WaitForLog(const QString& text, int ms = 5000) {
        auto* memo = Child<QPlainTextEdit>(form.get(), "MemoSIP");
        return QTest::qWaitFor([&] { return memo->toPlainText().contains(text); }, ms);
    }

    uint16_t number = 0;
};
