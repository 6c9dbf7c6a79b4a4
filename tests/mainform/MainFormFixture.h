// A main window on the offscreen platform with every folder in a temporary directory.
#pragma once

#include "IniFile.h"
#include "ProgramPath.h"
#include "TMainForm.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Closes every configuration wizard as soon as it shows, for the tests that are not about it.
class WizardDismisser : public QObject {
public:
    WizardDismisser();
    bool Enabled = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class MainFormTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    WizardDismisser wizardDismisser;
    std::string automationBus; // where windows publish the automation service; empty: the session bus
    std::string hidLibrary;    // the HID library windows use in place of hidapi; empty: hidapi
    std::string desktopBus;    // where windows look for the desktop portal; empty: the session bus

    std::string folder(const char* name) const {
        QDir().mkpath(root.filePath(name));
        return root.filePath(name).toStdString() + "/";
    }

    mainform::TStartup StartupWith(QStringList params = {}) const {
        mainform::TStartup startup;
        startup.Params = std::move(params);
        startup.ProgramPath = folder("bin") + "callwright";
        startup.BaseName = "callwright";
        startup.ResourcesFolder = folder("resources");
        startup.DataFolder = folder("data");
        startup.RuntimeFolder = folder("run");
        startup.XdgHomes = {folder("xdg-data"), folder("xdg-config")};
        startup.AutomationBusAddress = automationBus;
        startup.HidLibrary = hidLibrary;
        startup.DesktopBusAddress = desktopBus;
        return startup;
    }

    std::string SettingsPath() const { return folder("data") + "callwright.ini"; }

    // A profile file with a complete profile, so the wizard is not wanted.
    void WriteProfileFile(const std::string& userName = "alice") const {
        platform::IniFile profiles;
        profiles.WriteString("Profile", "Profile", "Home");
        profiles.WriteString("Home", "UserName", userName);
        ASSERT_TRUE(profiles.SaveAs(folder("data") + "korvex.ini"));
    }

    // The real program copied into bin/ with a complete profile beside it (a copy reads its files from
    // its own folder); its path.
    std::string CopyProgram() const {
        const std::string program = folder("bin") + "callwright";
        EXPECT_TRUE(QFile::copy(QString::fromStdString(platform::ProgramFolder() + "callwright"),
                                QString::fromStdString(program)));
        WriteProfileFile();
        EXPECT_TRUE(QFile::copy(QString::fromStdString(folder("data") + "korvex.ini"),
                                QString::fromStdString(folder("bin") + "korvex.ini")));
        return program;
    }

    // The environment of such a copy on the X server at `display`, its folders in this test's.
    QProcessEnvironment ProgramEnvironmentOn(const std::string& display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder("run")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder("xdg-config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(folder("xdg-data")));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(display));
        return environment;
    }

    void WriteSetting(const char* section, const char* key, const std::string& value) const {
        platform::IniFile settings(SettingsPath());
        settings.WriteString(section, key, value);
        ASSERT_TRUE(settings.SaveAs(SettingsPath()));
    }

    // Creates and shows the window and waits for its first activation to finish.
    std::unique_ptr<mainform::TMainForm> Start(QStringList params = {}, bool minimised = false) {
        auto form = std::make_unique<mainform::TMainForm>(StartupWith(std::move(params)));
        if (minimised)
            form->SetStartMinimised();
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->FirstActivationPending(); }, 5000));
        return form;
    }

    template <class T> static T* Child(QObject* form, const char* name) {
        auto* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Answers the next modal question boxes in turn: ticks or clears the check box, then presses Yes or No.
    struct TAnswer {
        bool DontAskAgain;
        bool Yes;
    };
    static void AnswerQuestions(std::vector<TAnswer> answers);
    static void AnswerNextQuestion(bool dontAskAgain, bool yes) { AnswerQuestions({{dontAskAgain, yes}}); }
};
