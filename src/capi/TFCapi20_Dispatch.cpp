// TCapi20: the dispatch table that sends every received (command, subcommand) to its handling, and
// the traces of messages the table does not know.
#include "TFCapi20.h"
#include "ThreadRole.h"

#include "TFCapiThread.h"

#include <algorithm>
#include <string>

namespace {
// Pairs a command with the trace prefix used when that command arrives with a subcommand that has
// no row.
struct TUnknownText {
    uint8_t Command;
    const char* Prefix;
};

// Only commands listed here get the prefix trace; any other unmatched command is traced as
// "Unknown" with its number.
constexpr TUnknownText unknownTexts[] = {
    {CapiCmd::Alert, "Unknown Alert message: "},
    {CapiCmd::Connect, "Unknown Connect Message: "},
    {CapiCmd::ConnectActive, "Unknown Connect Active message: "},
    {CapiCmd::Disconnect, "Unknown Disconnect message: "},
    {CapiCmd::Listen, "Unknown Listen message: "},
    {CapiCmd::Info, "Unknown Info message: "},
    {CapiCmd::SelectBProtocol, "Unknown Select B Protocol message: "},
    {CapiCmd::Facility, "Unknown Facility message: "},
    {CapiCmd::ConnectB3, "Unknown Connect B3 message: "},
    {CapiCmd::ConnectB3Active, "Unknown Connect B3 Active message: "},
    {CapiCmd::DisconnectB3, "Unknown Disconnect B3 message: "},
    {CapiCmd::ConnectB3T90Active, "Unknown Connect B3 T90 message: "},
    {CapiCmd::Manufacturer, "Unknown Manufacturer message: "},
};
} // namespace

// Each row gives the command, the subcommand, the trace title, whether the title also goes to the
// app trace, the handler, and a receive-side preparation step. Data B3 has no title, so data
// traffic is never traced. The table is static constexpr, so it is built once and returned as a
// span into it.
std::span<const TCapi20::TDispatchRow> TCapi20::DispatchTable() {
    using namespace CapiCmd;
    using CapiSub::Conf;
    using CapiSub::Ind;
    // A row without a handler writes its traces only.
    static constexpr TDispatchRow rows[] = {
        {Alert, Conf, "Alert Confirm", false, &TCapi20::HandleAlertConf, nullptr},
        {Connect, Conf, "Connect Confirm", false, &TCapi20::HandleConnectConf, nullptr},
        {Connect, Ind, "Connect Indication", false, &TCapi20::HandleConnectInd, nullptr},
        {ConnectActive, Ind, "Connect Active Indication", false, &TCapi20::HandleConnectActiveInd,
         &TCapi20::PrepareConnectActiveInd},
        {Disconnect, Conf, "Disconnect Confirm", true, nullptr, nullptr},
        {Disconnect, Ind, "Disconnect Indication", false, &TCapi20::HandleDisconnectInd, nullptr},
        {Listen, Conf, "Listen Confirm", true, &TCapi20::HandleListenConf, nullptr},
        {Info, Conf, "Info Confirm", false, &TCapi20::HandleInfoConf, nullptr},
        {Info, Ind, "Info Indication", false, &TCapi20::HandleInfoInd, nullptr},
        {SelectBProtocol, Conf, "Select B Protocol Confirm", true, &TCapi20::HandleSelectBProtocolConf,
         nullptr},
        {Facility, Conf, "Facility Confirm", false, &TCapi20::HandleFacilityConf, nullptr},
        {Facility, Ind, "Facility Indication", false, &TCapi20::HandleFacilityInd, nullptr},
        {ConnectB3, Conf, "Connect B3 Confirm", false, &TCapi20::HandleConnectB3Conf, nullptr},
        {ConnectB3, Ind, "Connect B3 Indication", true, &TCapi20::HandleConnectB3Ind, nullptr},
        {ConnectB3Active, Ind, "Connect B3 Active Indication", true, &TCapi20::HandleConnectB3ActiveInd,
         nullptr},
        {DisconnectB3, Conf, "Disconnect B3 Confirm", true, nullptr, nullptr},
        {DisconnectB3, Ind, "Disconnect B3 Indication", true, &TCapi20::HandleDisconnectB3Ind, nullptr},
        {DataB3, AnySubcommand, nullptr, false, &TCapi20::HandleDataB3, nullptr},
        {ConnectB3T90Active, Ind, "Connect B3 T90 Active Indication", true,
         &TCapi20::HandleConnectB3T90ActiveInd, nullptr},
        {Manufacturer, Conf, nullptr, false, &TCapi20::HandleManufacturerConf, nullptr},
        {Manufacturer, Ind, nullptr, false, &TCapi20::HandleManufacturerInd, nullptr},
    };
    return rows;
}

// Rows are searched in order and the first match wins. AnySubcommand matches every subcommand of
// its command. Returns nullptr when no row matches.
const TCapi20::TDispatchRow* TCapi20::FindRow(uint8_t command, uint8_t subcommand) {
    const auto table = DispatchTable();
    const auto row = std::find_if(table.begin(), table.end(), [&](const TDispatchRow& r) {
        return r.Command == command && (r.Subcommand == subcommand || r.Subcommand == AnySubcommand);
    });
    return row == table.end() ? nullptr : &*row;
}

void TCapi20::DispatchMessage(TCapiMessage& message) {
    const uint8_t command = message.Command();
    const uint8_t subcommand = message.Subcommand();
    if (const TDispatchRow* row = FindRow(command, subcommand)) {
        if (row->Title) {
            CapiTrace(row->Title, message);
            if (row->AlsoAppTrace)
                AppTrace(row->Title);
        }
        if (row->Handler) {
            // A throwing handler is caught and traced with the row title, so one bad message does
            // not end message processing.
            try {
                (this->*row->Handler)(message);
            } catch (...) {
                AppTrace(std::string("Exception while handling ") + (row->Title ? row->Title : "a message"));
            }
        }
        return;
    }
    // No row matched. A known command gets its prefix and the subcommand number; otherwise the
    // whole message is traced as unknown.
    const auto known = std::find_if(std::begin(unknownTexts), std::end(unknownTexts),
                                    [&](const TUnknownText& u) { return u.Command == command; });
    if (known != std::end(unknownTexts)) {
        AppTrace(known->Prefix + std::to_string(subcommand));
        return;
    }
    CapiTrace("Unknown", message);
    AppTrace("unknown message: " + std::to_string(command));
}

// Runs a row's preparation step, if it has one; only the Connect Active Indication row does.
// Exceptions are swallowed without any trace, and the main handler still runs later through
// DispatchMessage.
void TCapi20::PrepareOnReceiveThread(TCapiMessage& message) {
    const TDispatchRow* row = FindRow(message.Command(), message.Subcommand());
    if (!row || !row->OnReceiveThread)
        return;
    try {
        (this->*row->OnReceiveThread)(message);
    } catch (...) {
    }
}

void TCapi20::ProcessMessages() {
    // Must run on the main thread. It does nothing until a device is open, an application id is
    // registered and the thread object exists.
    CW_ASSERT_THREAD(platform::MainThread);
    if (!deviceOpened_ || applId_ == 0 || !thread_)
        return;
    thread_->Dispatch();
}
