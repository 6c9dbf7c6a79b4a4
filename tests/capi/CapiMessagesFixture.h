// A TCapi20 opened on the scripted driver whose queued messages the test dispatches itself (as the
// controller does on its main thread), with builders for message parameters and finders for the puts.
#pragma once

#include "CapiFixture.h"
#include "CapiServices.h"
#include "TFCapiThread.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Parameter bytes of a message, built in order.
class Params {
public:
    Params& b(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Params& w(uint16_t v) { return b(static_cast<uint8_t>(v)).b(static_cast<uint8_t>(v >> 8)); }
    Params& dw(uint32_t v) { return w(static_cast<uint16_t>(v)).w(static_cast<uint16_t>(v >> 16)); }
    Params& qw(uint64_t v) { return dw(static_cast<uint32_t>(v)).dw(static_cast<uint32_t>(v >> 32)); }
    Params& raw(const Bytes& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    Params& raw(const std::string& v) { return raw(Bytes(v.begin(), v.end())); }
    Params& st(const Bytes& body) { return b(static_cast<uint8_t>(body.size())).raw(body); }
    Params& st(const std::string& text) { return st(Bytes(text.begin(), text.end())); }
    Params& korv(uint8_t function) { return raw(std::string("KORV")).b(function); }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
};

inline Bytes Prefixed(uint8_t first, const std::string& text) {
    Bytes b{first};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

class CapiMessages : public CapiFixture {
protected:
    void SetUp() override {
        CapiFixture::SetUp();
        driver->SetManufacturer("KORVEX SIP");
        capi.OnMsgHandler = [this](TCapiThread* sender) { thread = sender; };
    }

    bool OpenWith(scripted::IScriptedCapi::Responder responder = scripted::ConfirmRequests()) {
        driver->SetResponder(std::move(responder));
        if (!Open())
            return false;
        Settle();
        ClearLines();
        seenPuts = driver->Puts().size();
        return true;
    }

    // Hands messages to the application and dispatches everything that comes of them, answers of the
    // driver to the application's own requests included.
    void Deliver(const std::vector<scripted::Message>& messages) {
        driver->Inject(messages);
        Settle();
    }
    void Deliver(uint8_t command, uint8_t subcommand, uint16_t number, const Bytes& parameters) {
        Deliver({scripted::MakeMessage(1, command, subcommand, number, parameters)});
    }
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            driver->WaitUntilFetched(std::chrono::seconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            capi.ProcessMessages();
        }
    }

    // Puts since the last call, optionally only those of one command and subcommand.
    std::vector<scripted::Message> NewPuts() {
        const auto all = driver->Puts();
        std::vector<scripted::Message> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(seenPuts, all.size())), all.end());
        seenPuts = all.size();
        return fresh;
    }
    static std::vector<scripted::Message> Of(const std::vector<scripted::Message>& puts, uint8_t command,
                                             uint8_t subcommand) {
        std::vector<scripted::Message> out;
        for (const auto& p : puts)
            if (scripted::CommandOf(p) == command && scripted::SubcommandOf(p) == subcommand)
                out.push_back(p);
        return out;
    }
    static uint16_t WordAt(const scripted::Message& m, size_t offset) {
        return m.size() >= offset + 2 ? static_cast<uint16_t>(m[offset] | (m[offset + 1] << 8)) : 0;
    }

    std::atomic<TCapiThread*> thread{nullptr};
    size_t seenPuts = 0;
};
