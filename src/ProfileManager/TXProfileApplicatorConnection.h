#pragma once

#include "Displays/TXDisplayServer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Where the applicator service lives on the session bus. The bus starts it on the first call.
namespace TXProfileApplicatorProtocol {
inline constexpr const char *ServiceName = "org.tenebrix.Tenebrix.ProfileApplicator.bypass";
inline constexpr const char *ObjectPath = "/org/tenebrix/Tenebrix/ProfileApplicator";
inline constexpr const char *InterfaceName = "org.tenebrix.Tenebrix.ProfileApplicatorProtocol";
} // namespace TXProfileApplicatorProtocol

// The profile manager's line to the applicator service. A send never waits: exactly one of its two
// handlers runs later, on the connection's own thread (or, for stand-ins, on any thread).
class TXProfileApplicatorConnection
{
public:
    using ReplyHandler = std::function<void(bool ok)>;
    using ErrorHandler = std::function<void(const QString &error)>;

    virtual ~TXProfileApplicatorConnection();

    // Bracket a series of sends.
    virtual void resume() = 0;
    virtual void suspend() = 0;

    // Makes the file the display's custom profile; none removes the custom profile. `error` runs
    // when the service cannot be reached or fails before answering.
    virtual void applyProfileAtURL(const std::optional<QUrl> &url, TXDisplayID display, ReplyHandler reply,
                                   ErrorHandler error) = 0;

    // Before the program's Qt application goes: no handler runs after this returns, and a later
    // send runs its error handler at once.
    virtual void close() {}
};
