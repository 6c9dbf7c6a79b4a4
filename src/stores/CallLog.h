// TCallLog: every ended call, one row each, in "logbook.csv": the call's last state as the row's image,
// number (and name), start time, duration, reason and recording file. A burst of ended calls is written
// once at its start and once a second after its end. Qt-free; main thread only.
#pragma once

#include "ItemStore.h"
#include "StoreFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace stores {

// What the log keeps of a call.
struct TLoggedCall {
    uint8_t LastState = 0;
    std::string Number;
    std::string Name;
    std::string StartTimeText;
    std::string DurationText;
    std::string Reason;
    std::string RecordFile;
};

class TCallLog {
public:
    enum Column { Caption = 0, StartTime = 1, Duration = 2, Reason = 3, RecordFile = 4, ColumnCount = 5 };
    using TClock = std::function<uint32_t()>; // milliseconds, like the system's tick count

    // Loads the file (an older ".cvs" is moved first). clock: empty for the steady clock.
    explicit TCallLog(TStoreFolders folders, TClock clock = {});
    // Writes what is not written yet.
    ~TCallLog();

    TItemStore& Items() { return items; }
    const TItemStore& Items() const { return items; }

    // The number, then " | " and the name when that is set and differs (both trimmed).
    static std::string CaptionOf(const std::string& number, const std::string& name);
    // The number of a caption: the text before the first " | ".
    static std::string NumberOf(const std::string& caption);
    // The name of a caption: the text after the first " | ", else empty.
    static std::string NameOf(const std::string& caption);

    void AddCall(const TLoggedCall& call);
    // True once, a second after the last add when no timed write came since: sort, then Save.
    bool PollSave();
    bool Save();
    bool HasUnwritten() const { return dirty; }
    // Removes the rows and, where a row names one, its recording (a file already gone is fine).
    void DeleteRows(const std::vector<int>& rows);

private:
    uint32_t now() const;

    TStoreFolders folders;
    TClock clock;
    TItemStore items{ColumnCount};
    bool dirty = false;
    bool settled = true;
    uint32_t lastWrite = 0;
};

} // namespace stores
