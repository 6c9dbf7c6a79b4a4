// Test fixture: the configuration pages hosted as the main window hosts them (a configuration tab
// holding the profile bar above a tab widget of pages, plus a status-bar profile box), over a profile
// file in a private temporary folder, with the signals recorded in order.
#pragma once

#include "ConfigPages.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace profiles {
// Failure messages show a profile as the keys it writes.
void PrintTo(const TProfile& profile, std::ostream* out);
} // namespace profiles

class ConfigPagesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the profiles into the file (in order) and selects the named one.
    void WriteProfiles(const std::vector<profiles::TProfile>& profiles, const std::string& selected);
    std::string ReadFileText() const;
    profiles::TProfile ReadBack(const std::string& name) const;
    // The profile the driver would take from the file now.
    std::string SelectedInFile() const;

    template <typename T> T* Child(const char* name) const {
        T* child = window->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QComboBox* SipProfileBox() const { return Child<QComboBox>("cbSIPProfile"); }
    // Picks a line of a box as the user does.
    static void Choose(QComboBox* box, const QString& name);
    std::vector<std::string> BoxNames(const QComboBox* box) const;

    QTemporaryDir folder;
    std::string dataFolder; // with a trailing "/"
    std::string path;
    std::unique_ptr<QWidget> window;
    QTabWidget* mainPages = nullptr;   // the window's page control
    QWidget* configTab = nullptr;      // its configuration tab
    QTabWidget* configPages = nullptr; // the configuration tab's pages
    QComboBox* cbProfiles = nullptr;   // the status-bar box
    profiles::ui::TConfigPages* pages = nullptr;
    std::vector<std::string> events; // "close-all <selected in file>", "open-device <selected in file>"
    std::vector<QString> logLines;
};
