#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A small Wayland compositor for tests, on libwayland-server, running in a thread of its own: it
// advertises wl_output globals and the wlroots gamma-control manager and keeps what clients ask of
// them. Nothing is drawn. Every call waits until the compositor's thread has done it.
class TestCompositor
{
public:
    struct OutputSpec
    {
        QString name;
        QString make = QStringLiteral("Tenebrix");
        QString model = QStringLiteral("Test Monitor");
        std::uint32_t gammaSize = 256;
        // The gamma control is refused at once, as when another client already holds it.
        bool refuseControl = false;
        std::uint32_t outputVersion = 4;
        std::int32_t x = 0;
    };
    // One set_gamma request as the compositor received it.
    struct Table
    {
        QString output;
        std::vector<std::uint16_t> ramps;  // red, green, blue
        bool sealed = false;              // shrink, grow and write sealed
    };

    TestCompositor();
    ~TestCompositor();
    // Opens a socket in $XDG_RUNTIME_DIR and starts the thread; false with a message otherwise.
    // Without gamma control it is a compositor like GNOME's or KDE's, as far as we are concerned.
    bool start(QString *error, bool offerGammaControl = true);
    QString socketName() const;

    void addOutput(const OutputSpec &setup);
    void removeOutput(const QString &name);
    // Sends "failed" to the output's control and gives the output its own table back.
    void failControl(const QString &name);
    // Moves the output and sends "done", as a layout change does.
    void moveOutput(const QString &name, std::int32_t x);

    std::vector<Table> tables() const;
    // What the output shows: none is its own table.
    std::optional<std::vector<std::uint16_t>> currentRamps(const QString &name) const;
    // How often the output got its own table back because a control ended.
    int restoreCount(const QString &name) const;
    // Controls alive for the output (at most one is granted).
    int controlCount(const QString &name) const;
    // Protocol errors the compositor sent, as text.
    std::vector<QString> protocolErrors() const;
    int connectedClients() const;

    struct State;

private:
    void call(const std::function<void()> &work) const;
    std::unique_ptr<State> m_state;
};
