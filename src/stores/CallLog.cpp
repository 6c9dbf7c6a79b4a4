// TCallLog: adding ended calls, the coalesced writes and deleting rows with their recordings.
#include "CallLog.h"

#include "TextUtil.h"

#include <chrono>
#include <filesystem>

namespace stores {
namespace {
constexpr uint32_t burstMs = 250;   // an add this soon after the last write waits for the timer
constexpr uint32_t settleMs = 1000; // the timer writes this long after the last add
constexpr const char* nameSeparator = " | ";
} // namespace

TCallLog::TCallLog(TStoreFolders storeFolders, TClock tickClock)
    : folders(std::move(storeFolders)), clock(std::move(tickClock)) {
    LoadStoreFile(items, folders, "logbook", true);
}

TCallLog::~TCallLog() {
    if (dirty)
        Save();
}

uint32_t TCallLog::now() const {
    if (clock)
        return clock();
    using namespace std::chrono;
    // The steady clock in milliseconds, cut to 32 bits; the unsigned differences in AddCall and
    // PollSave stay correct across the wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string TCallLog::CaptionOf(const std::string& number, const std::string& name) {
    const std::string n = platform::Trim(number), m = platform::Trim(name);
    // Number " 123 " with name "123" gives "123"; with name "x" it gives "123 | x".
    return m.empty() || m == n ? n : n + nameSeparator + m;
}

std::string TCallLog::NumberOf(const std::string& caption) {
    return caption.substr(0, caption.find(nameSeparator));
}

std::string TCallLog::NameOf(const std::string& caption) {
    const auto at = caption.find(nameSeparator);
    // Adding 3 skips the separator's length.
    return at == std::string::npos ? std::string() : caption.substr(at + 3);
}

void TCallLog::AddCall(const TLoggedCall& call) {
    const int row = items.AddEmptyItem();
    items.SetCaption(row, CaptionOf(call.Number, call.Name));
    items.SetImage(row, call.LastState & 0x7F);
    items.SetColumn(row, StartTime, call.StartTimeText);
    items.SetColumn(row, Duration, call.DurationText);
    items.SetColumn(row, Reason, call.Reason);
    items.SetColumn(row, RecordFile, call.RecordFile);
    const uint32_t tick = now();
    // A write is skipped only while adds keep coming within 250 ms of each other, since each add
    // moves lastWrite, and zero means nothing written yet; with adds at 1000, 1100 and 1200 ms,
    // the first writes, the other two only set dirty, and PollSave turns true after 2200 ms.
    if (lastWrite != 0 && tick - lastWrite < burstMs)
        dirty = true;
    else
        Save();
    lastWrite = tick;
    // Arms PollSave for a single true result.
    settled = false;
}

bool TCallLog::PollSave() {
    if (settled || now() - lastWrite <= settleMs)
        return false;
    settled = true;
    return true;
}

bool TCallLog::Save() {
    // Restarts the burst window, so an add within 250 ms of any write waits for the timer.
    dirty = false;
    lastWrite = now();
    return items.SaveItems(folders.Data + "logbook.csv", true);
}

void TCallLog::DeleteRows(const std::vector<int>& rows) {
    for (const int row : rows)
        if (const std::string file = items.GetColumn(row, RecordFile); !file.empty()) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    items.DeleteItems(rows);
    // Written at once, not coalesced.
    Save();
}

} // namespace stores
