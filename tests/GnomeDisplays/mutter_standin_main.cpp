// A stand-in for GNOME's display service on the session bus: org.gnome.Mutter.DisplayConfig with
// Mutter's own signatures for GetResources, GetCrtcGamma, SetCrtcGamma and MonitorsChanged, and
// optionally org.gnome.SettingsDaemon.Color with NightLightActive. Tests drive it through the
// extra interface org.tenebrix.Test.MutterControl on the same object.
//
//   tenebrix-test-mutter [--output OUTPUT]... [--no-gamma-calls] [--night-light on|off]
//   OUTPUT: CONNECTOR[,vendor=V][,product=P][,serial=S][,gamma=N][,name=SHOWN][,off][,refuse]
//
// As Mutter 43 does, asking for the gamma of a CRTC with none (gamma=0) ends the service; a
// refusing output answers SetCrtcGamma with an error.
//
// Its marshalling is written here on its own, from Mutter's interface description, so that a
// mistake in the back end's reading cannot hide behind the same mistake in the stand-in.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The members in this order make up the D-Bus structure (uxiiiiiuaua{sv}). A currentMode of -1
// means no mode is set, which is how a disabled screen is sent.
struct WireCrtc
{
    uint id = 0;
    qlonglong winsysId = 0;
    int x = 0, y = 0, width = 0, height = 0, currentMode = -1;
    uint currentTransform = 0;
    QList<uint> transforms;
    QVariantMap properties;
};

// Sent as (uxiausauaua{sv}). A currentCrtc of -1 means that no CRTC drives the output.
struct WireOutput
{
    uint id = 0;
    qlonglong winsysId = 0;
    int currentCrtc = -1;
    QList<uint> possibleCrtcs;
    QString name;
    QList<uint> modes;
    QList<uint> clones;
    QVariantMap properties;
};

// Sent as (uxuudu).
struct WireMode
{
    uint id = 0;
    qlonglong winsysId = 0;
    uint width = 0, height = 0;
    double frequency = 60.0;
    uint flags = 0;
};

} // namespace

// These declarations have to stand at global scope, which is why the unnamed namespace is closed
// before them and opened again further down.
Q_DECLARE_METATYPE(WireCrtc)
Q_DECLARE_METATYPE(WireOutput)
Q_DECLARE_METATYPE(WireMode)

QDBusArgument &operator<<(QDBusArgument &a, const WireCrtc &c)
{
    a.beginStructure();
    // The order and the types streamed here decide the signature on the wire. introspect() spells
    // out the same signature by hand, so a changed member means a change in the struct, both
    // operators and that text.
    a << c.id << c.winsysId << c.x << c.y << c.width << c.height << c.currentMode << c.currentTransform << c.transforms
      << c.properties;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, WireCrtc &c)
{
    a.beginStructure();
    // Registering a type with QtDBus takes both operators, although this program only sends these
    // structures. The order must mirror the writing operator.
    a >> c.id >> c.winsysId >> c.x >> c.y >> c.width >> c.height >> c.currentMode >> c.currentTransform >> c.transforms
        >> c.properties;
    a.endStructure();
    return a;
}
QDBusArgument &operator<<(QDBusArgument &a, const WireOutput &o)
{
    a.beginStructure();
    a << o.id << o.winsysId << o.currentCrtc << o.possibleCrtcs << o.name << o.modes << o.clones << o.properties;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, WireOutput &o)
{
    a.beginStructure();
    a >> o.id >> o.winsysId >> o.currentCrtc >> o.possibleCrtcs >> o.name >> o.modes >> o.clones >> o.properties;
    a.endStructure();
    return a;
}
QDBusArgument &operator<<(QDBusArgument &a, const WireMode &m)
{
    a.beginStructure();
    a << m.id << m.winsysId << m.width << m.height << m.frequency << m.flags;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, WireMode &m)
{
    a.beginStructure();
    a >> m.id >> m.winsysId >> m.width >> m.height >> m.frequency >> m.flags;
    a.endStructure();
    return a;
}

namespace {

const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kDisplayConfigPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kControl = QStringLiteral("org.tenebrix.Test.MutterControl");
const QString kColor = QStringLiteral("org.gnome.SettingsDaemon.Color");
const QString kColorPath = QStringLiteral("/org/gnome/SettingsDaemon/Color");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// One output together with the one CRTC that can drive it. An x of 0 means that resources() picks
// the position. The ramps stay empty until the screen is put into the list, where each gets
// gammaSize entries.
struct Screen
{
    QString connector;
    QString vendor = QStringLiteral("Tenebrix");
    QString product = QStringLiteral("Test Monitor");
    QString serial;
    QString shownName;
    uint gammaSize = 256;
    bool enabled = true;
    bool refuses = false;
    uint outputId = 0;
    uint crtcId = 0;
    int x = 0;
    QList<ushort> ramps[3];
    int setCount = 0;
};

// Spreads 0 to 65535 evenly over the entries, rounding down: with 256 entries the step is 65535 /
// 255 = 257, so entry 1 is 257 and entry 255 is 65535. A size of 1 gives a single 0 instead of a
// division by zero, and a size of 0 gives an empty list.
QList<ushort> identityRamp(uint size)
{
    QList<ushort> ramp;
    for (uint i = 0; i < size; ++i)
        ramp << static_cast<ushort>(size > 1 ? (65535ull * i) / (size - 1) : 0);
    return ramp;
}

// Qt hands an array of uint16 over as a QDBusArgument, or as the list itself where it knows it.
QList<ushort> rampFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QList<ushort> ramp;
        value.value<QDBusArgument>() >> ramp;
        return ramp;
    }
    return value.value<QList<ushort>>();
}

// Splits at commas, so no value can contain one. "DP-1,gamma=1024,off" gives connector DP-1 with
// 1024 entries per ramp, disabled, and the defaults for the rest. An empty connector or an unknown
// key returns false, and by then *screen may be partly filled, so callers drop it.
bool parseOutputSetup(const QString &setup, Screen *screen)
{
    const QStringList parts = setup.split(QLatin1Char(','));
    screen->connector = parts.value(0);
    if (screen->connector.isEmpty())
        return false;
    for (const QString &part : parts.mid(1)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first equals sign, so a value may itself contain one:
        // "name=a=b" shows as "a=b".
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("vendor"))
            screen->vendor = value;
        else if (key == QLatin1String("product"))
            screen->product = value;
        else if (key == QLatin1String("serial"))
            screen->serial = value;
        else if (key == QLatin1String("name"))
            screen->shownName = value;
        else if (key == QLatin1String("gamma"))
            screen->gammaSize = value.toUInt();
        else if (key == QLatin1String("off"))
            screen->enabled = false;
        else if (key == QLatin1String("refuse"))
            screen->refuses = true;
        else
            return false;
    }
    return true;
}

// One object answers for both paths. Messages enter at handleMessage(), which holds m_mutex while
// answer() picks the handler, the handler changes the state and builds a reply, and the reply and
// any queued signals are sent. The private methods rely on that lock being held and must not take
// it again, as QMutex is not recursive.
class StandIn : public QDBusVirtualObject
{
public:
    StandIn(QDBusConnection bus, bool gammaCalls, bool nightLight)
        : m_bus(std::move(bus)), m_gammaCalls(gammaCalls), m_nightLight(nightLight)
    {
    }

    // For the screens given at startup: it neither raises the serial nor queues a signal. Ids come
    // in pairs from one counter, so the first screen gets output 1 and CRTC 2, the second output 3
    // and CRTC 4.
    void add(Screen screen)
    {
        QMutexLocker lock(&m_mutex);
        screen.outputId = m_nextId++;
        screen.crtcId = m_nextId++;
        for (auto &ramp : screen.ramps)
            ramp = identityRamp(screen.gammaSize);
        m_screens.push_back(std::move(screen));
    }

    // QtDBus asks for this text when a caller introspects one of the paths. Without gamma calls
    // the %1 below is filled with nothing, so a client that looks before calling finds neither
    // gamma method, in line with the error gammaCall() gives.
    QString introspect(const QString &path) const override
    {
        if (path == kColorPath)
            return QStringLiteral("<interface name=\"org.gnome.SettingsDaemon.Color\">"
                                  "<property name=\"DisabledUntilTomorrow\" type=\"b\" access=\"readwrite\"/>"
                                  "<property name=\"NightLightActive\" type=\"b\" access=\"read\"/></interface>");
        QString gamma;
        if (m_gammaCalls)
            gamma = QStringLiteral(
                "<method name=\"GetCrtcGamma\"><arg name=\"serial\" direction=\"in\" type=\"u\"/>"
                "<arg name=\"crtc\" direction=\"in\" type=\"u\"/><arg name=\"red\" direction=\"out\" type=\"aq\"/>"
                "<arg name=\"green\" direction=\"out\" type=\"aq\"/><arg name=\"blue\" direction=\"out\" type=\"aq\"/>"
                "</method>"
                "<method name=\"SetCrtcGamma\"><arg name=\"serial\" direction=\"in\" type=\"u\"/>"
                "<arg name=\"crtc\" direction=\"in\" type=\"u\"/><arg name=\"red\" direction=\"in\" type=\"aq\"/>"
                "<arg name=\"green\" direction=\"in\" type=\"aq\"/><arg name=\"blue\" direction=\"in\" type=\"aq\"/>"
                "</method>");
        return QStringLiteral(
                   "<interface name=\"org.gnome.Mutter.DisplayConfig\">"
                   "<method name=\"GetResources\"><arg name=\"serial\" direction=\"out\" type=\"u\"/>"
                   "<arg name=\"crtcs\" direction=\"out\" type=\"a(uxiiiiiuaua{sv})\"/>"
                   "<arg name=\"outputs\" direction=\"out\" type=\"a(uxiausauaua{sv})\"/>"
                   "<arg name=\"modes\" direction=\"out\" type=\"a(uxuudu)\"/>"
                   "<arg name=\"max_screen_width\" direction=\"out\" type=\"i\"/>"
                   "<arg name=\"max_screen_height\" direction=\"out\" type=\"i\"/></method>%1"
                   "<signal name=\"MonitorsChanged\"/>"
                   "<property name=\"NightLightSupported\" type=\"b\" access=\"read\"/></interface>")
            .arg(gamma);
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        QMutexLocker lock(&m_mutex);
        QDBusMessage reply = answer(message);
        // An invalid message is how answer() says that the call is not for it. Returning false
        // hands the call back to QtDBus, which then deals with standard requests such as
        // introspection itself.
        if (reply.type() == QDBusMessage::InvalidMessage)
            return false;
        // The reply goes first, so the caller has its answer ahead of the signals its call caused.
        // The exchange empties the queue while reading it, so no signal is sent twice.
        m_bus.send(reply);
        for (const QDBusMessage &signal : std::exchange(m_signals, {}))
            m_bus.send(signal);
        return true;
    }

private:
    QDBusMessage error(const QDBusMessage &message, const char *name, const QString &text)
    {
        return message.createErrorReply(QString::fromLatin1(name), text);
    }

    // Disabled screens are passed over, so a gamma call for one fails like a call for an unknown
    // CRTC. The pointer is good only until m_screens next gains or loses an element.
    Screen *screenByCrtc(uint crtc)
    {
        for (Screen &s : m_screens)
            if (s.enabled && s.crtcId == crtc)
                return &s;
        return nullptr;
    }

    // Finds disabled screens too, unlike screenByCrtc(), so tests can inspect and move them. If
    // two screens share a connector, the first one wins.
    Screen *screenByConnector(const QString &connector)
    {
        for (Screen &s : m_screens)
            if (s.connector == connector)
                return &s;
        return nullptr;
    }

    // A layout change as Mutter makes it: a new serial and MonitorsChanged.
    void changed(bool announce = true)
    {
        // The serial rises even without an announcement. A client that heard nothing then finds
        // its next gamma call refused as stale and has to fetch the resources again.
        ++m_serial;
        if (announce)
            m_signals << QDBusMessage::createSignal(kDisplayConfigPath, kDisplayConfig,
                                                    QStringLiteral("MonitorsChanged"));
    }

    QDBusMessage resources(const QDBusMessage &message)
    {
        QList<WireCrtc> crtcs;
        QList<WireOutput> outputs;
        QList<WireMode> modes;
        // The left edge for the next screen without a position of its own; it moves on by 1024 for
        // each enabled screen.
        int x = 0;
        for (const Screen &s : m_screens) {
            WireMode mode;
            // Each screen has a mode of its own, with an id derived from its CRTC: CRTC 2 goes
            // with mode 1002.
            mode.id = s.crtcId + 1000;
            mode.winsysId = mode.id;
            mode.width = 1024;
            mode.height = 768;
            modes << mode;

            WireCrtc crtc;
            crtc.id = s.crtcId;
            crtc.winsysId = 100 + s.crtcId;
            crtc.transforms = {0};
            if (s.enabled) {
                // A set position replaces the automatic one but still uses up a place in the row.
                // Three enabled screens with x of 0, 3000 and 0 are reported at 0, 3000 and 2048.
                crtc.x = s.x ? s.x : x;
                crtc.width = 1024;
                crtc.height = 768;
                crtc.currentMode = static_cast<int>(mode.id);
                x += 1024;
            }
            crtcs << crtc;

            WireOutput output;
            output.id = s.outputId;
            output.winsysId = 200 + s.outputId;
            // A disabled screen is still listed and still names its possible CRTC; only the
            // current one is missing, and the CRTC above keeps its zero size and mode -1.
            output.currentCrtc = s.enabled ? static_cast<int>(s.crtcId) : -1;
            output.possibleCrtcs = {s.crtcId};
            output.name = s.connector;
            output.modes = {mode.id};
            // Empty vendor, product and serial are sent as "unknown", while an empty display name
            // goes out as it is. The first screen in the list counts as primary, even if it is
            // disabled, and the next one takes over when it is removed.
            output.properties = {{QStringLiteral("vendor"), s.vendor.isEmpty() ? QStringLiteral("unknown") : s.vendor},
                                 {QStringLiteral("product"), s.product.isEmpty() ? QStringLiteral("unknown") : s.product},
                                 {QStringLiteral("serial"), s.serial.isEmpty() ? QStringLiteral("unknown") : s.serial},
                                 {QStringLiteral("display-name"), s.shownName},
                                 {QStringLiteral("backlight"), -1},
                                 {QStringLiteral("primary"), &s == &m_screens.front()},
                                 {QStringLiteral("presentation"), false}};
            outputs << output;
        }
        QDBusMessage reply = message.createReply();
        // The serial sent here is the one a gamma call has to bring back. The two plain ints at
        // the end match the type i of the maximum width and height.
        reply << m_serial << QVariant::fromValue(crtcs) << QVariant::fromValue(outputs) << QVariant::fromValue(modes)
              << 8192 << 8192;
        return reply;
    }

    // Serves both GetCrtcGamma and SetCrtcGamma, which share every check up to the refusal. The
    // order of the checks decides which error a client sees: a call with an old serial for a CRTC
    // that is gone is reported as stale, not as an invalid CRTC.
    QDBusMessage gammaCall(const QDBusMessage &message, bool set)
    {
        if (!m_gammaCalls)
            return error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                         QStringLiteral("No such method \"%1\"").arg(message.member()));
        // Has to come before the arguments are read: once the signature fits, the at() calls below
        // are in range and the types are known.
        if (message.signature() != (set ? QLatin1String("uuaqaqaq") : QLatin1String("uu")))
            return error(message, "org.freedesktop.DBus.Error.InvalidArgs",
                         QStringLiteral("Type of message, \"(%1)\", does not match expected type").arg(message.signature()));
        const QVariantList args = message.arguments();
        // Only the current serial will do. It starts at 1, so after one added output it is 2, and
        // a call still carrying 1 is turned away.
        if (args.at(0).toUInt() != m_serial)
            return error(message, "org.freedesktop.DBus.Error.AccessDenied",
                         QStringLiteral("The requested configuration is based on stale information"));
        Screen *screen = screenByCrtc(args.at(1).toUInt());
        if (!screen)
            return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("Invalid crtc id"));
        // Stands ahead of the split between reading and setting, so either call ends the process,
        // and with it the ownership of its bus names.
        if (screen->gammaSize == 0) {
            std::fprintf(stderr, "tenebrix-test-mutter: asked for the gamma of %s, which has none\n",
                         qPrintable(screen->connector));
            std::abort();
        }
        // Only setting is refused. The stored ramps and setCount stay as they were, and reading
        // still works.
        if (set && screen->refuses)
            return error(message, "org.freedesktop.DBus.Error.Failed", QStringLiteral("Failed to set gamma"));
        if (!set) {
            QDBusMessage reply = message.createReply();
            for (const auto &ramp : screen->ramps)
                reply << QVariant::fromValue(ramp);
            return reply;
        }
        QList<ushort> ramps[3];
        // All three channels are read and measured before the first is stored, so a wrong length
        // in blue alone leaves red and green untouched as well.
        for (int c = 0; c < 3; ++c)
            ramps[c] = rampFrom(args.at(2 + c));
        for (const auto &ramp : ramps)
            if (ramp.size() != static_cast<qsizetype>(screen->gammaSize))
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs",
                             QStringLiteral("Invalid gamma LUT size"));
        for (int c = 0; c < 3; ++c)
            screen->ramps[c] = ramps[c];
        // Counts accepted SetCrtcGamma calls only. Refused calls and ramps set through the control
        // interface leave it alone, so a test can tell whether a client really wrote.
        ++screen->setCount;
        return message.createReply();
    }

    // Most branches match the name together with the signature, which makes their args.at() calls
    // valid. A known name with the wrong argument types therefore ends in the "unknown control"
    // error at the bottom.
    QDBusMessage control(const QDBusMessage &message)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (member == QLatin1String("AddOutput") && message.signature() == QLatin1String("s")) {
            Screen screen;
            if (!parseOutputSetup(args.at(0).toString(), &screen))
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("bad output"));
            // These are the steps of add(), repeated because the lock is already held: calling
            // add() from here would deadlock. A change to how a screen is set up belongs in both
            // places.
            screen.outputId = m_nextId++;
            screen.crtcId = m_nextId++;
            for (auto &ramp : screen.ramps)
                ramp = identityRamp(screen.gammaSize);
            m_screens.push_back(std::move(screen));
            changed();
            return message.createReply();
        }
        if (member == QLatin1String("RemoveOutput") && message.signature() == QLatin1String("s")) {
            // The sizes are compared to learn whether anything matched. Every screen with that
            // connector goes, and its ids are not handed out again.
            const auto before = m_screens.size();
            std::erase_if(m_screens, [&](const Screen &s) { return s.connector == args.at(0).toString(); });
            if (before == m_screens.size())
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("no such output"));
            changed();
            return message.createReply();
        }
        if (member == QLatin1String("MoveOutput") && message.signature() == QLatin1String("sib")) {
            Screen *screen = screenByConnector(args.at(0).toString());
            if (!screen)
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("no such output"));
            // Seen by clients with their next GetResources. Moving to 0 returns the screen to
            // automatic placement.
            screen->x = args.at(1).toInt();
            changed(args.at(2).toBool());
            return message.createReply();
        }
        if (member == QLatin1String("EmitMonitorsChanged")) {
            changed();
            return message.createReply();
        }
        if (member == QLatin1String("Ramps") && message.signature() == QLatin1String("s")) {
            Screen *screen = screenByConnector(args.at(0).toString());
            if (!screen)
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("no such output"));
            QDBusMessage reply = message.createReply();
            for (const auto &ramp : screen->ramps)
                reply << QVariant::fromValue(ramp);
            // The count follows the three channels as the fourth value; the test side accepts
            // nothing but exactly four.
            reply << screen->setCount;
            return reply;
        }
        if (member == QLatin1String("SetRamps") && message.signature() == QLatin1String("saqaqaq")) {
            Screen *screen = screenByConnector(args.at(0).toString());
            if (!screen)
                return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("no such output"));
            // Changes the ramps behind the client's back: the serial stays valid, no signal is
            // queued and setCount does not move.
            for (int c = 0; c < 3; ++c)
                screen->ramps[c] = rampFrom(args.at(1 + c));
            return message.createReply();
        }
        if (member == QLatin1String("SetNightLightActive") && message.signature() == QLatin1String("b")) {
            m_nightLight = args.at(0).toBool();
            QDBusMessage signal = QDBusMessage::createSignal(kColorPath, kProperties, QStringLiteral("PropertiesChanged"));
            // PropertiesChanged carries the interface name, a map of the new values and a list of
            // properties that changed without a value, which is empty here.
            signal << kColor << QVariantMap{{QStringLiteral("NightLightActive"), m_nightLight}} << QStringList();
            m_signals << signal;
            return message.createReply();
        }
        return error(message, "org.freedesktop.DBus.Error.UnknownMethod", QStringLiteral("unknown control"));
    }

    QDBusMessage colorProperties(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        // value() gives an empty variant for a missing argument where at() would fail, so a call
        // with too few arguments falls through to the error. The result is wrapped in QDBusVariant
        // because Get returns type v; the bare bool would go out as b.
        if (message.member() == QLatin1String("Get") && args.value(0).toString() == kColor
            && args.value(1).toString() == QLatin1String("NightLightActive"))
            return message.createReply(QVariant::fromValue(QDBusVariant(m_nightLight)));
        if (message.member() == QLatin1String("GetAll") && args.value(0).toString() == kColor)
            return message.createReply(QVariant::fromValue(
                QVariantMap{{QStringLiteral("NightLightActive"), m_nightLight},
                            {QStringLiteral("DisabledUntilTomorrow"), false}}));
        return error(message, "org.freedesktop.DBus.Error.InvalidArgs", QStringLiteral("No such property"));
    }

    // Sorts calls by path, then interface, then member. The default message returned for anything
    // unmatched has the type InvalidMessage, which handleMessage() takes as "not handled".
    QDBusMessage answer(const QDBusMessage &message)
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return {};
        if (message.path() == kColorPath) {
            if (message.interface() == kProperties)
                return colorProperties(message);
            return {};
        }
        if (message.path() != kDisplayConfigPath)
            return {};
        if (message.interface() == kControl)
            return control(message);
        // D-Bus lets a caller leave the interface out, and such a call is taken as meant for
        // DisplayConfig. The control interface has to be named.
        if (message.interface() != kDisplayConfig && !message.interface().isEmpty())
            return {};
        if (message.member() == QLatin1String("GetResources"))
            return resources(message);
        if (message.member() == QLatin1String("GetCrtcGamma"))
            return gammaCall(message, false);
        if (message.member() == QLatin1String("SetCrtcGamma"))
            return gammaCall(message, true);
        return {};
    }

    QDBusConnection m_bus;
    bool m_gammaCalls;
    bool m_nightLight;
    QMutex m_mutex;
    // The order is the order of GetResources, and it decides which screen is primary.
    std::vector<Screen> m_screens;
    uint m_serial = 1;
    // Shared by outputs and CRTCs and never turned back, so a removed screen's ids do not come to
    // mean another screen.
    uint m_nextId = 1;
    // Filled by the handlers while they work and emptied by handleMessage() after the reply.
    QList<QDBusMessage> m_signals;
};

} // namespace

// Exits with 2 for bad arguments and 1 when the bus or a name cannot be had; otherwise it serves
// until it is ended from outside.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QtDBus can marshal a type of our own only once it is registered, and the lists count as
    // types apart from their elements, so all six are needed before the first GetResources.
    qDBusRegisterMetaType<WireCrtc>();
    qDBusRegisterMetaType<WireOutput>();
    qDBusRegisterMetaType<WireMode>();
    qDBusRegisterMetaType<QList<WireCrtc>>();
    qDBusRegisterMetaType<QList<WireOutput>>();
    qDBusRegisterMetaType<QList<WireMode>>();

    bool gammaCalls = true;
    bool nightLight = false;
    bool colorService = false;
    std::vector<Screen> screens;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An option that lacks its value fails the second test and ends up at the usage message.
        // The ++i further in steps over the value, so it is not read as an option.
        if (argument == QLatin1String("--output") && i + 1 < arguments.size()) {
            Screen screen;
            if (!parseOutputSetup(arguments.at(++i), &screen)) {
                std::fprintf(stderr, "tenebrix-test-mutter: bad output %s\n", qPrintable(arguments.at(i)));
                return 2;
            }
            screens.push_back(std::move(screen));
        } else if (argument == QLatin1String("--no-gamma-calls")) {
            gammaCalls = false;
        } else if (argument == QLatin1String("--night-light") && i + 1 < arguments.size()) {
            // Giving the option at all brings up the colour service, even with "off"; without it
            // that name is not claimed. Anything but "on" counts as off.
            colorService = true;
            nightLight = arguments.at(++i) == QLatin1String("on");
        } else {
            std::fprintf(stderr, "usage: tenebrix-test-mutter [--output OUTPUT]... [--no-gamma-calls] [--night-light on|off]\n");
            return 2;
        }
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "tenebrix-test-mutter: no session bus\n");
        return 1;
    }
    StandIn standIn(bus, gammaCalls, nightLight);
    // Added before the object is registered, so the first caller finds every screen in place and
    // the serial still at 1.
    for (Screen &screen : screens)
        standIn.add(std::move(screen));
    if (!bus.registerVirtualObject(kDisplayConfigPath, &standIn)
        || !bus.registerVirtualObject(kColorPath, &standIn)) {
        std::fprintf(stderr, "tenebrix-test-mutter: cannot register its objects\n");
        return 1;
    }
    // The names last: once they are owned, callers may rely on everything being in place.
    if (colorService && !bus.registerService(kColor)) {
        std::fprintf(stderr, "tenebrix-test-mutter: %s is taken\n", qPrintable(kColor));
        return 1;
    }
    if (!bus.registerService(kDisplayConfig)) {
        std::fprintf(stderr, "tenebrix-test-mutter: %s is taken\n", qPrintable(kDisplayConfig));
        return 1;
    }
    return app.exec();
}
