#pragma once

#include "WaitFor.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The stand-in for GNOME's display service (tenebrix-test-mutter), run as a program of its own on
// the session bus and driven through its control interface.
class MutterStandIn
{
public:
    struct Ramps
    {
        std::vector<std::uint16_t> channel[3];
        int setCount = 0;
    };

    ~MutterStandIn();
    // Starts it and waits until it owns org.gnome.Mutter.DisplayConfig; false with its output in
    // *error otherwise.
    bool start(const QStringList &arguments, QString *error);
    // Ends it and waits until the name is free again.
    void stop();

    bool addOutput(const QString &setup);
    bool removeOutput(const QString &connector);
    bool moveOutput(const QString &connector, int x, bool announce = true);
    bool setNightLightActive(bool active);
    bool setRamps(const QString &connector, const Ramps &ramps);
    Ramps ramps(const QString &connector);

private:
    bool control(const QString &method, const QVariantList &arguments, QVariantList *results = nullptr);
    QProcess m_process;
};

bool busNameOwned(const QString &name);
