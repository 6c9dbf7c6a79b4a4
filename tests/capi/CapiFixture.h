// A TCapi20 bound to the scripted driver, with its application and message traces collected (the
// stamp is fixed to "T" so the lines can be compared whole).
#pragma once

#include "ScriptedCapiDriver.h"
#include "TFCapi20.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class CapiFixture : public testing::Test {
protected:
    // The traces are installed before any test body runs, so lines from OpenDevice itself are
    // collected.
    void SetUp() override { InstallTraces(); }
    // A test whose handlers capture its locals closes the device itself before they go.
    void TearDown() override { capi.CloseDevice(); }
    void InstallTraces() {
        capi.OnGetTimeStamp = [] { return std::string("T"); };
        // The callbacks capture this, so they write into this fixture's vectors for as long as
        // capi can call them.
        capi.OnAppTrace = [this](uint32_t, const std::string& line) { add(appLines, line); };
        capi.OnCapiTrace = [this](uint32_t, const std::string& line) { add(capiLines, line); };
    }

    std::vector<std::string> AppLines() const { return copy(appLines); }
    std::vector<std::string> CapiLines() const { return copy(capiLines); }
    // Only an exact whole-line match counts, with the fixed "T: " stamp put in front.
    bool Logged(const std::string& text) const { return contains(appLines, "T: " + text); }
    // Matches lines that start with "T: title: ": rfind at offset 0 is a prefix test, so other
    // lines that merely contain the title are not counted.
    bool Dumped(const std::string& title) const {
        std::lock_guard lock(linesLock);
        return std::any_of(capiLines.begin(), capiLines.end(),
                           [&](const std::string& l) { return l.rfind("T: " + title + ": ", 0) == 0; });
    }
    size_t DumpCount(const std::string& title) const {
        std::lock_guard lock(linesLock);
        return std::count_if(capiLines.begin(), capiLines.end(),
                             [&](const std::string& l) { return l.rfind("T: " + title + ": ", 0) == 0; });
    }
    // Tests call this after opening, so later checks see only the lines their own steps produce.
    void ClearLines() {
        std::lock_guard lock(linesLock);
        appLines.clear();
        capiLines.clear();
    }
    bool Open() { return capi.OpenDevice(scripted::DriverPath()); }

    // Declared before capi, so the scripted driver is built first and destroyed after it.
    scripted::TScriptedDriver driver{scripted::DriverPath()};
    TCapi20 capi;

private:
    // Every access to either vector takes linesLock, so trace callbacks may arrive on another
    // thread while the test reads.
    void add(std::vector<std::string>& lines, const std::string& line) {
        std::lock_guard lock(linesLock);
        lines.push_back(line);
    }
    // Returns a copy taken under the lock, so callers can go through it without holding linesLock.
    std::vector<std::string> copy(const std::vector<std::string>& lines) const {
        std::lock_guard lock(linesLock);
        return lines;
    }
    bool contains(const std::vector<std::string>& lines, const std::string& line) const {
        std::lock_guard lock(linesLock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex linesLock;
    std::vector<std::string> appLines;
    std::vector<std::string> capiLines;
};
