// The phone core on the scripted CAPI driver as a test sees it: a front end that records the phone's
// notices, the phone with its folders and its main-thread hand-over, and incoming calls offered to it.
#pragma once

#include "Phone.h"
#include "ScriptedIndications.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace phonetest {

// Records what the phone tells a front end.
class TRecorder : public phone::TPhoneEvents {
public:
    void StatusChanged(const std::string& text) override { Statuses.push_back(text); }
    void CallAdded(calls::TCall& call) override { Added.push_back(call.Handle()); }
    void CallDropped(uint32_t handle) override { Dropped.push_back(handle); }
    void CallRemoved(calls::TCall& call) override { Removed.emplace_back(call.Handle(), call.Reason()); }
    void CallRinging(uint32_t handle, const std::string&, int) override { Ringing.push_back(handle); }
    void DriverError(int count) override { Errors.push_back(count); }
    // The notices of the driver's info indications, each as "name: arguments".
    void RegistrationChanged(const std::string& text) override { Infos.push_back("registration: " + text); }
    void MessageStatusChanged(const std::string& text) override {
        Infos.push_back("message status: " + text);
    }
    void PasswordPrompted(const std::string& prompt) override { Infos.push_back("prompt: " + prompt); }
    void PasswordAccepted() override { Infos.push_back("accepted"); }
    void SampleRateChanged(int rate) override { Infos.push_back("rate: " + std::to_string(rate)); }
    void TlsStatusChanged(const std::string& text) override { Infos.push_back("tls: " + text); }
    void VolumeChanged(int direction, uint16_t volume) override {
        if (Volumes)
            Volumes->emplace_back(direction, volume);
    }
    void MessageReceived(const std::string& name, const std::string& number,
                         const std::string& text) override {
        Infos.push_back("message: " + name + "/" + number + "/" + text);
    }
    std::vector<std::string> Statuses, Infos;
    std::vector<uint32_t> Added, Dropped, Ringing;
    std::vector<std::pair<uint32_t, std::string>> Removed;
    std::vector<int> Errors;
    std::vector<std::pair<int, uint16_t>>* Volumes = nullptr; // kept when set
};

class PhoneTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cw-phone-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        resources = std::string(pattern) + "/";
        driver->SetResponder(scripted::ConfirmRequests());
    }
    void TearDown() override {
        if (phone)
            phone->Unsubscribe(&recorder);
        phone.reset();
        std::filesystem::remove_all(resources);
    }

    void PlaceDriverAs(const char* fileName) {
        std::filesystem::create_symlink(scripted::DriverPath(), resources + fileName);
    }
    phone::TPhone& Phone(std::string driverOverride = {}) {
        phone::TPhoneSetup setup{resources,
                                 resources,
                                 std::move(driverOverride),
                                 resources + "korvex.ini",
                                 "callwright",
                                 [this](phone::TMainNotice notice, intptr_t parameter) {
                                     std::lock_guard lock(postLock);
                                     posted.emplace_back(notice, parameter);
                                 },
                                 [this](const std::string& line) {
                                     std::lock_guard lock(postLock);
                                     logged.push_back(line);
                                 }};
        phone = std::make_unique<phone::TPhone>(std::move(setup), settings);
        phone->Subscribe(&recorder);
        return *phone;
    }
    // The main thread's part: hands the posted notices to the phone until `done` holds. The limit only
    // keeps a broken run from hanging; a loaded machine may take seconds.
    template <typename Predicate> bool HandNoticesUntil(Predicate done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            driver->WaitUntilFetched(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::deque<std::pair<phone::TMainNotice, intptr_t>> now;
            {
                std::lock_guard lock(postLock);
                now.swap(posted);
            }
            for (auto [notice, parameter] : now) {
                handed.push_back(notice);
                phone->HandleNotice(notice, parameter);
            }
        }
        return done();
    }

    scripted::TScriptedDriver driver{scripted::DriverPath()};
    app::TMainSettings settings;
    TRecorder recorder;
    std::string resources;
    std::unique_ptr<phone::TPhone> phone;
    std::mutex postLock;
    std::deque<std::pair<phone::TMainNotice, intptr_t>> posted;
    std::vector<std::string> logged;
    std::vector<phone::TMainNotice> handed;
};

// A phone with its calls, on an opened scripted driver.
class PhoneCallsTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        PlaceDriverAs("libkorvex.so");
        Phone().CreateCalls();
        ASSERT_TRUE(phone->OpenDevice());
    }
    void Indicate(const scripted::Message& message) {
        const size_t before = driver->Puts().size();
        driver->Inject({message});
        // Dispatched once the phone has answered it (an alert, a response) or the queue is empty.
        HandNoticesUntil([&] { return driver->Puts().size() > before && driver->Pending() == 0; });
    }
    void Offer(uint32_t plci, const std::string& calling, uint16_t number = 0) {
        Indicate(scripted::ConnectIndication(number ? number : ++lastNumber, plci, calling));
    }
    // The reject word of each CONNECT_RESP for a PLCI: 0 accepts.
    std::vector<int> Responses(uint32_t plci) const {
        std::vector<int> rejects;
        for (const auto& m : driver->Puts())
            if (scripted::CommandOf(m) == 0x02 && scripted::SubcommandOf(m) == 0x83 &&
                scripted::DwordAt(m, 8) == plci)
                rejects.push_back(m[12] | m[13] << 8);
        return rejects;
    }
    size_t Alerted(uint32_t plci) const {
        size_t n = 0;
        for (const auto& m : driver->Puts())
            n += scripted::CommandOf(m) == 0x01 && scripted::SubcommandOf(m) == 0x80 &&
                 scripted::DwordAt(m, 8) == plci;
        return n;
    }
    uint16_t lastNumber = 0;
};

} // namespace phonetest
