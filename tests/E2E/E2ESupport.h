#pragma once

#include "Effects/QVGammaTable.h"
#include "Foundation/QVPlistValue.h"
#include "WaitFor.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TXEffectGroup;

namespace e2e {

struct Result
{
    int exitCode = -1;  // -1: did not start, crashed or timed out
    QByteArray out;
    QByteArray err;
    std::string text() const { return (out + err).toStdString(); }
};

QString binary(const char *name);
// The test session's Xorg and bus; or, with TENEBRIX_E2E_DISPLAY_SERVER=simulated, a bus and
// simulated displays (for machines without Xorg).
bool haveTestSession();
bool simulatedDisplays();
// With TENEBRIX_E2E_DISPLAY_SERVER=gnome: a bus, and displays of a stand-in for GNOME's display
// service that each DisplayTest starts.
bool gnomeDisplays();

// A fresh home for the programs of one test: HOME, XDG config, cache and data folders.
class Home
{
public:
    Home();
    QProcessEnvironment environment() const;
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString cacheHome() const { return m_dir.path() + QStringLiteral("/cache"); }
    QString settingsPath() const;
    QString profilesFolder() const;
    // The application's settings as stored now; empty when the file is missing or unreadable.
    QVPlistDictionary readSettings() const;
    void writeSettings(const QVPlistDictionary &settings) const;

private:
    QTemporaryDir m_dir;
};

Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           int timeoutMs = 60000);
Result ctl(const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs = 60000);

// Now, in seconds from 2001-01-01 as stored dates are.
double now();
// A named effect with short fades, set up by `setup`.
std::shared_ptr<TXEffectGroup> makeEffect(const QString &name, const std::function<void(TXEffectGroup &)> &setup);
// Settings as the application stores them: the effects, which one is remembered as on for every
// display, and the global switch on. Profiles stay out unless a test wants them.
QVPlistDictionary settings(const std::vector<std::shared_ptr<TXEffectGroup>> &effects,
                           const std::shared_ptr<TXEffectGroup> &active = nullptr);

// The online displays of the test X server, in order.
std::vector<std::uint32_t> displays(const QProcessEnvironment &environment);
// What a display shows now, through `tenebrixctl gamma`; sampleCount 0 when it cannot be read.
QVGammaTable shownTable(std::uint32_t display, const QProcessEnvironment &environment);
// The table `tenebrixctl table` computes for an effect (from the identity table, clamped).
QVGammaTable effectTable(const QStringList &effectOptions, const QProcessEnvironment &environment);
// Largest difference of two tables of the same length; infinity when the lengths differ.
double tableDistance(const QVGammaTable &a, const QVGammaTable &b);
// Close enough for tables that went through the X server's 16-bit ramps and back.
constexpr double kTableTolerance = 0.01;

bool busNameOwned(const QString &name);
// The X root window has the property (e.g. "_ICC_PROFILE", "_ICC_PROFILE_1") set.
bool rootPropertySet(const QString &property, const QProcessEnvironment &environment);

// The RandR output (e.g. "DUMMY0") has the property (e.g. "_ICC_PROFILE") set.
bool outputPropertySet(const QString &output, const QString &property, const QProcessEnvironment &environment);
// The process that owns a name on the session bus; 0 when none does.
qint64 busNameOwnerPid(const QString &name);
// Rectangles (x, y, width, height) of the visible windows `xdotool search` finds with these
// criteria, e.g. {"--name", "^Title$"} or {"--classname", "^tenebrix-pro$"}.
std::vector<std::array<int, 4>> visibleWindows(const QStringList &criteria, const QProcessEnvironment &environment);
// xdotool with these arguments succeeded.
bool xdotool(const QStringList &arguments, const QProcessEnvironment &environment);
// Screen rectangle (x, y, width, height) of the first accessible object of a running program
// with this accessible name, found over the accessibility bus (AT-SPI); none when there is no
// accessibility bus or no such object. Programs are found only when they run with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (see accessibleEnvironment).
std::optional<std::array<int, 4>> accessibleExtents(const QString &name);
// The environment with Qt's accessibility bridge switched on.
QProcessEnvironment accessibleEnvironment(QProcessEnvironment environment);
// Rectangles of the X server's active monitors.
std::vector<std::array<int, 4>> monitorRects(const QProcessEnvironment &environment);

// The application, started in a home and always stopped at the end.
class Application
{
public:
    explicit Application(const QProcessEnvironment &environment);
    ~Application();
    // Starts it and waits until it owns its bus name; false (with the output in *log) otherwise.
    bool start(std::string *log, const QStringList &arguments = {});
    // SIGTERM and wait; true when it ended by itself with status 0.
    bool terminate();
    QByteArray output();
    qint64 pid() const { return m_process.processId(); }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// Every test starts and ends with the displays showing their own tables and profiles.
class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    QProcessEnvironment env() const { return m_home->environment(); }

    std::unique_ptr<Home> m_home;
    std::unique_ptr<QProcess> m_mutter;
    std::vector<std::uint32_t> m_displays;
    QVGammaTable m_identity;
};

} // namespace e2e
