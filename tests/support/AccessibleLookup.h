/*
 * Walks the AT-SPI object tree from the registry's root with blocking D-Bus calls, one object at a
 * time, asking each for its children and queueing them. One walk copies what it reads into plain
 * nodes, which stay as they were when the program changes. An action is then run from such a node,
 * using its address and the position of the action in its list, so the walk has to come first. The
 * search for a rectangle walks on its own and reads only names until one matches. Calls that fail
 * leave empty values or end that branch; nothing is thrown.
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

#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// One accessible object as a screen reader gets it over AT-SPI.
struct TXAccessibleNode
{
    // Service and path together address the object; later calls on a node send to this pair.
    QString service;
    QString path;
    QString name;
    QString role;  // AT-SPI's role name: "list item", "combo box", "slider", "dialog"...
    QString description;
    // Two 32-bit words, low word first; zero when the object did not answer, so no state then
    // counts as set.
    std::array<uint, 2> states{};  // AtspiStateType bits
    // In the order the object gave them: an action's position here is the index sent to run it.
    QStringList actions;
    // Set together, and only when the object answers for its current value. A minimum or maximum
    // that cannot be read is then 0, not empty.
    std::optional<double> value, minimum, maximum;

    // The quotient picks the word, the remainder the bit: Checked (4) is bit 4 of word 0, and 40
    // would be bit 8 of word 1. The state must be from 0 to 63, as there are only two words.
    bool hasState(int state) const { return (states[static_cast<size_t>(state / 32)] >> (state % 32)) & 1u; }
    static constexpr int Checked = 4;
};

// The session's accessibility bus; not connected when there is none.
inline QDBusConnection tenebrixAccessibilityBus()
{
    // The accessibility bus is separate from the session bus, which only tells its address.
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    // No connection was ever opened under this name, so Qt returns a disconnected object and
    // isConnected() is false for the caller.
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty())
        return QDBusConnection(QStringLiteral("tenebrix-no-a11y"));
    // Qt keeps connections by name: later calls get the one already open instead of a new one.
    return QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("tenebrix-e2e-a11y"));
}

// The children of one accessible object, as (bus name, object path); none when it does not answer.
inline std::vector<std::pair<QString, QString>> tenebrixAccessibleChildren(QDBusConnection &bus, const QString &service,
                                                                           const QString &path)
{
    std::vector<std::pair<QString, QString>> found;
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                                       QStringLiteral("GetChildren")),
                                        QDBus::Block, 3000);
    // The type is tested first because an error message can carry arguments too, its text among
    // them.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    // The reply is an array of (string, object path) structures; the reads must follow that
    // nesting and order.
    list.beginArray();
    while (!list.atEnd()) {
        QString child;
        QDBusObjectPath childPath;
        list.beginStructure();
        list >> child >> childPath;
        list.endStructure();
        found.emplace_back(child, childPath.path());
    }
    list.endArray();
    return found;
}

// Every accessible object of the programs on the accessibility bus (breadth first, at most
// `limit`), with what a screen reader reads of each.
inline std::vector<TXAccessibleNode> tenebrixAccessibleNodes(size_t limit = 4000)
{
    // Costs seven calls in turn for an object without a value and nine for one with, each waiting
    // up to 3 seconds, so a large tree takes time.
    std::vector<TXAccessibleNode> nodes;
    QDBusConnection bus = tenebrixAccessibilityBus();
    if (!bus.isConnected())
        return nodes;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    auto call = [&](const QString &service, const QString &path, const QString &interface, const QString &method,
                    const QVariantList &arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 3000);
    };
    // Get wraps its result in a D-Bus variant, removed here. An invalid QVariant means the call
    // failed, which also shows that the object lacks the interface.
    auto property = [&](const TXAccessibleNode &node, const QString &interface, const QString &name) -> QVariant {
        const QDBusMessage reply = call(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    };
    std::vector<std::pair<QString, QString>> queue{
        {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")}};
    // Indexed, with the size read again each time, because the loop appends to the queue. There is
    // no record of visited objects: one reported by two parents is listed twice, and a cycle ends
    // only at the limit.
    for (size_t i = 0; i < queue.size() && nodes.size() < limit; ++i) {
        TXAccessibleNode node;
        node.service = queue[i].first;
        node.path = queue[i].second;
        // Entry 0 is the registry's root, which serves only to reach the programs and is not
        // listed.
        if (i > 0) {
            node.name = property(node, accessible, QStringLiteral("Name")).toString();
            node.description = property(node, accessible, QStringLiteral("Description")).toString();
            const QDBusMessage role = call(node.service, node.path, accessible, QStringLiteral("GetRoleName"));
            if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty())
                node.role = role.arguments().first().toString();
            const QDBusMessage state = call(node.service, node.path, accessible, QStringLiteral("GetState"));
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                const QDBusArgument words = state.arguments().first().value<QDBusArgument>();
                words.beginArray();
                for (size_t w = 0; w < 2 && !words.atEnd(); ++w)
                    words >> node.states[w];
                // Any further words are read and dropped, so that the array is at its end before
                // it is closed.
                while (!words.atEnd()) {
                    uint rest = 0;
                    words >> rest;
                }
                words.endArray();
            }
            const QDBusMessage actions =
                call(node.service, node.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
            if (actions.type() == QDBusMessage::ReplyMessage && !actions.arguments().isEmpty()) {
                const QDBusArgument list = actions.arguments().first().value<QDBusArgument>();
                list.beginArray();
                while (!list.atEnd()) {
                    QString name, description, keys;
                    list.beginStructure();
                    list >> name >> description >> keys;
                    list.endStructure();
                    node.actions << name;
                }
                list.endArray();
            }
            const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
            if (const QVariant value = property(node, valueInterface, QStringLiteral("CurrentValue")); value.isValid()) {
                node.value = value.toDouble();
                node.minimum = property(node, valueInterface, QStringLiteral("MinimumValue")).toDouble();
                node.maximum = property(node, valueInterface, QStringLiteral("MaximumValue")).toDouble();
            }
            nodes.push_back(node);
        }
        for (auto &child : tenebrixAccessibleChildren(bus, queue[i].first, queue[i].second))
            queue.push_back(std::move(child));
    }
    return nodes;
}

// Runs the node's action of that name, as a screen reader's command does; false when it has none.
inline bool tenebrixAccessibleDoAction(const TXAccessibleNode &node, const QString &action)
{
    // The first match counts when names repeat. With actions "Press" and "SetFocus", "SetFocus"
    // sends 1.
    const int index = static_cast<int>(node.actions.indexOf(action));
    if (index < 0)
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Action"),
                                                          QStringLiteral("DoAction"));
    message << index;
    const QDBusMessage reply = tenebrixAccessibilityBus().call(message, QDBus::Block, 3000);
    // True means the call was answered without an error; the content of the answer is not read.
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Screen rectangle (x, y, width, height) of the first accessible object with this name among the
// programs registered on the session's accessibility bus; none without one.
inline std::optional<std::array<int, 4>> tenebrixAccessibleExtents(const QString &name)
{
    QDBusConnection bus = tenebrixAccessibilityBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    using Node = std::pair<QString, QString>;  // bus name, object path
    // Gives an empty string on failure, so a search for an empty name would match an object that
    // does not answer.
    auto nameOf = [&](const Node &node) {
        QDBusMessage get = QDBusMessage::createMethodCall(node.first, node.second,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << accessible << QStringLiteral("Name");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    };
    // Starts with the root's children, so the root itself is never compared.
    std::vector<Node> queue = tenebrixAccessibleChildren(bus, QStringLiteral("org.a11y.atspi.Registry"),
                                                         QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (size_t i = 0; i < queue.size() && i < 5000; ++i) {
        const Node node = queue[i];
        if (nameOf(node) == name) {
            QDBusMessage extents = QDBusMessage::createMethodCall(
                node.first, node.second, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
            // Unsigned on purpose: the C++ type decides the D-Bus signature, and the method takes
            // a "u" here, not an "i".
            extents << 0u;  // screen coordinates
            const QDBusMessage reply = bus.call(extents, QDBus::Block, 3000);
            // The first match decides: if it has no rectangle to give, the search does not go on
            // to another object of the same name.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return std::nullopt;
            const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
            std::array<int, 4> rect{};
            box.beginStructure();
            box >> rect[0] >> rect[1] >> rect[2] >> rect[3];
            box.endStructure();
            return rect;
        }
        for (auto &child : tenebrixAccessibleChildren(bus, node.first, node.second))
            queue.push_back(std::move(child));
    }
    return std::nullopt;
}

