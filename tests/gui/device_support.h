// Shared pieces of the device-command tests: the offscreen application, a
// scripted message service, settings in a temporary file and a simulated
// device on a pseudo-terminal mapped to a COM port number.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "docio/docio.h"
#include "gui_support.h"
#include "link/port_map.h"
#include "session/open_document.h"
#include "prompts.h"
#include "sim/device_simulator.h"

namespace nlt::devtest {

using namespace nlt::guitest;

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "nlt_device_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A test with the application up and no COM port mapped, before and after.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        SetPortMapEntries({});
    }
    void TearDown() override { SetPortMapEntries({}); }
};

// Scripted prompts, in force while it lives: every box the device commands
// and their jobs show is recorded in `messages`.
class ScriptedMessages : public ScriptedPrompts {
public:
    ScriptedMessages() : scope_(this) {}

private:
    ScopedPrompts scope_;
};

// Settings in an ini file of a temporary folder.
struct TempSettings {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    TempSettings() : settings(std::make_unique<QSettings>(dir.filePath("nltconfig.ini"), QSettings::IniFormat)) {}
    QSettings& operator*() { return *settings; }
    QSettings* operator->() { return settings.get(); }
};

inline void LoadSample(nltConfigDoc& doc) {
    ASSERT_TRUE(LoadDocument(NLT_SAMPLES_DIR "/sample.nlt", doc));
}

// The sample document served by a simulator on a pty that COM<port> maps to.
struct SimulatedDevice {
    static constexpr unsigned kPort = 200;
    nltConfigDoc served;
    std::unique_ptr<sim::DeviceSimulator> sim;
    std::string path;

    explicit SimulatedDevice(sim::SimulatorOptions options = {}) {
        LoadSample(served);
        sim = std::make_unique<sim::DeviceSimulator>(served, options);
        path = sim->StartPty();
    }
    ~SimulatedDevice() { sim->Stop(); }

    // Maps the port in the settings (as the sheet's mapping entry does) and in the core map.
    void MapInto(QSettings& settings) const {
        settings.setValue(QStringLiteral("Ports/COM%1").arg(kPort), QString::fromStdString(path));
        SetPortMapEntry(kPort, path);
    }
};

}  // namespace nlt::devtest
