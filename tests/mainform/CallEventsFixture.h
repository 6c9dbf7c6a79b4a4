// A main window on the scripted driver with the helpers of the call tests: incoming calls, their
// connection and clearing as the driver indicates them, the requests the window put, its call rows,
// desktop alerts and debug page.
#pragma once

#include "MainFormFixture.h"

#include "CallRows.h"
#include "DesktopAlert.h"
#include "ScriptedIndications.h"

#include <QPlainTextEdit>
#include <QTreeWidget>

#include <filesystem>

using scripted::Dword;
using scripted::Join;
using scripted::Struct;

class CallEventsTest : public MainFormTest {
protected:
    using Bytes = scripted::Message;

    static constexpr int StateImageRole = mainform::TCallRows::StateImageRole;

    scripted::TScriptedDriver driver{scripted::DriverPath()};
    std::unique_ptr<mainform::TMainForm> form;
    QTreeWidget* lvCalls = nullptr;

    void SetUp() override { driver->SetResponder(scripted::ConfirmRequests()); }

    // Outgoing calls get PLCIs 0x101, 0x201, ... in their CONNECT_CONF.
    void NumberDialledCalls() {
        driver->SetResponder([this](const scripted::Message& put) {
            auto answers = scripted::ConfirmRequests()(put);
            if (scripted::CommandOf(put) == 0x02 && scripted::SubcommandOf(put) == 0x80) {
                const uint32_t plci = 0x01 | uint32_t(++dialled) << 8;
                for (int i = 0; i < 4; ++i)
                    answers[0][8 + i] = uint8_t(plci >> (8 * i));
            }
            return answers;
        });
    }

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

    void Indicate(uint8_t command, const Bytes& parameters) {
        driver->Inject({scripted::MakeMessage(1, command, 0x82, ++number, parameters)});
    }
    void Offer(uint32_t plci, const std::string& calling, const std::string& called = "100",
               const std::string& name = "") {
        driver->Inject({scripted::ConnectIndication(++number, plci, calling, called, name)});
    }
    void Active(uint32_t plci) { driver->Inject({scripted::ConnectActiveIndication(++number, plci)}); }
    void B3Active(uint32_t ncci) { driver->Inject({scripted::ConnectB3ActiveIndication(++number, ncci)}); }
    void Clear(uint32_t plci, uint16_t reason = 0x3490) {
        driver->Inject({scripted::DisconnectIndication(++number, plci, reason)});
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
    // Waits until the first call's row reads `state` (the driver's indications arrive on their own thread).
    bool WaitForState(const QString& state, int ms = 15000) {
        return QTest::qWaitFor(
            [&] {
                return lvCalls->topLevelItemCount() > 0 &&
                       lvCalls->topLevelItem(0)->text(mainform::TCallRows::ColumnState) == state;
            },
            ms);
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
    std::atomic<int> dialled{0};
};
