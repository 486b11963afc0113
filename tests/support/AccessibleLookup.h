/*
 * Asks the session bus for the accessibility bus's address, connects there, and walks the tree of
 * accessible objects breadth first from the registry root's children. Each object is a bus name
 * and path pair: its name is read first, and only if that differs are its children queued. The
 * first match is asked for its extents and ends the search, even if that call fails. Calls block
 * with a timeout, so a silent program slows the walk but cannot stall it for good.
 */
#pragma once

// Finding a program's widgets as a screen reader does: over the accessibility bus (AT-SPI), by
// accessible name. Shared by the end-to-end tests and the application probe.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// Screen rectangle (x, y, width, height) of the first accessible object with this name among the
// programs registered on the session's accessibility bus; none without one.
inline std::optional<std::array<int, 4>> tenebrixAccessibleExtents(const QString &name)
{
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return std::nullopt;
    // Qt keeps connections by name, so a later lookup in the same process gets this one back
    // instead of opening another.
    QDBusConnection bus =
        QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("tenebrix-e2e-a11y"));
    if (!bus.isConnected())
        return std::nullopt;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    using Node = std::pair<QString, QString>;  // bus name, object path
    auto children = [&](const Node &node) {
        std::vector<Node> found;
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall(node.first, node.second, accessible, QStringLiteral("GetChildren")),
            QDBus::Block, 3000);
        // A failed call counts as no children, so an object that vanishes mid-walk costs only its
        // own branch.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        // The reply is an array of (bus name, object path) structures, which Qt leaves undecoded;
        // begin and end calls must mirror that nesting.
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            found.emplace_back(service, path.path());
        }
        list.endArray();
        return found;
    };
    auto nameOf = [&](const Node &node) {
        QDBusMessage get = QDBusMessage::createMethodCall(node.first, node.second,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << accessible << QStringLiteral("Name");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        // Properties.Get wraps its result in a D-Bus variant, hence the two steps to reach the
        // string.
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    };
    std::vector<Node> queue = children({QStringLiteral("org.a11y.atspi.Registry"),
                                        QStringLiteral("/org/a11y/atspi/accessible/root")});
    // Indexing stays valid while the loop body appends to the vector. No visited set is kept, so
    // the limit of 5000 objects also ends a walk through a cycle.
    for (size_t i = 0; i < queue.size() && i < 5000; ++i) {
        const Node node = queue[i];
        if (nameOf(node) == name) {
            QDBusMessage extents = QDBusMessage::createMethodCall(
                node.first, node.second, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
            // Must be unsigned: Qt derives the D-Bus signature from the argument's type.
            extents << 0u;  // screen coordinates
            const QDBusMessage reply = bus.call(extents, QDBus::Block, 3000);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
            std::array<int, 4> rect{};
            box.beginStructure();
            box >> rect[0] >> rect[1] >> rect[2] >> rect[3];
            box.endStructure();
            return rect;
        }
        for (const Node &child : children(node))
            queue.push_back(child);
    }
    return std::nullopt;
}

