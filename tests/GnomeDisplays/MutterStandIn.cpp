#include "MutterStandIn.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

namespace {
const QString kName = QStringLiteral("org.gnome.Mutter.DisplayConfig");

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
}

bool busNameOwned(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

MutterStandIn::~MutterStandIn()
{
    stop();
}

bool MutterStandIn::start(const QStringList &arguments, QString *error)
{
    // Merged so that readAll() below also brings what the program printed to stderr.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TENEBRIX_TEST_MUTTER_PATH), arguments);
    // The second condition ends the wait early when the program exits, as it does on a bad
    // argument, so ownership has to be asked again afterwards.
    const bool up = waitFor([&] {
        return busNameOwned(kName) || m_process.state() == QProcess::NotRunning;
    });
    if (up && busNameOwned(kName))
        return true;
    *error = QStringLiteral("the stand-in did not start: ") + QString::fromLocal8Bit(m_process.readAll());
    return false;
}

void MutterStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
    // The process ending and the bus releasing its name are separate events; without this wait a
    // following start() could still find the old owner.
    waitFor([] { return !busNameOwned(kName); });
}

bool MutterStandIn::control(const QString &method, const QVariantList &arguments, QVariantList *results)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kName, QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                                                       QStringLiteral("org.tenebrix.Test.MutterControl"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (results)
        *results = reply.arguments();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool MutterStandIn::addOutput(const QString &setup)
{
    return control(QStringLiteral("AddOutput"), {setup});
}

bool MutterStandIn::removeOutput(const QString &connector)
{
    return control(QStringLiteral("RemoveOutput"), {connector});
}

bool MutterStandIn::moveOutput(const QString &connector, int x, bool announce)
{
    return control(QStringLiteral("MoveOutput"), {connector, x, announce});
}

bool MutterStandIn::setNightLightActive(bool active)
{
    return control(QStringLiteral("SetNightLightActive"), {active});
}

bool MutterStandIn::setRamps(const QString &connector, const Ramps &ramps)
{
    QVariantList arguments{connector};
    // Three arrays after the connector give the signature saqaqaq, which the other side checks.
    for (const auto &channel : ramps.channel)
        arguments << QVariant::fromValue(QList<ushort>(channel.begin(), channel.end()));
    return control(QStringLiteral("SetRamps"), arguments);
}

MutterStandIn::Ramps MutterStandIn::ramps(const QString &connector)
{
    QVariantList results;
    Ramps ramps;
    // A good reply holds three channels and the count. Anything else yields empty channels and a
    // setCount of 0.
    if (!control(QStringLiteral("Ramps"), {connector}, &results) || results.size() != 4)
        return ramps;
    for (int c = 0; c < 3; ++c) {
        const QList<ushort> channel = rampFrom(results.at(c));
        ramps.channel[c].assign(channel.begin(), channel.end());
    }
    ramps.setCount = results.at(3).toInt();
    return ramps;
}
