/*
 * Turns Mutter's GetResources reply into a list of the outputs that are switched on, each with its
 * geometry and a stable identity. The reply is checked first, then its CRTCs are read into a map
 * by ID, so that each output can look up the one it names. Identities are made over the full list
 * before disabled outputs are dropped. Gamma size and refusal keep their defaults here.
 */
#include "Platform/Gnome/TXMutterResources.h"

#include "Platform/TXDisplayIdentity.h"

#include <QDBusArgument>

#include <algorithm>
#include <map>
#include <utility>

namespace {

const QString kResourcesSignature = QStringLiteral("ua(uxiiiiiuaua{sv})a(uxiausauaua{sv})a(uxuudu)ii");

// Mutter says "unknown" for what a monitor without EDID does not tell.
QString told(const QVariantMap &properties, const char *name)
{
    // A property that is absent gives an empty string, the same result as "unknown" in any case or
    // with spaces around it.
    const QString value = properties.value(QString::fromLatin1(name)).toString().trimmed();
    return value.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0 ? QString() : value;
}

} // namespace

bool TXMutterReadResources(const QDBusMessage &reply, std::vector<TXMutterOutput> *outputs, std::uint32_t *serial,
                           QString *error)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    // The reads below rely on this exact shape: at(0) to at(2) must exist and each >> must meet
    // the type it expects. Both failure returns come before anything is written to *outputs or
    // *serial.
    if (reply.signature() != kResourcesSignature) {
        *error = QStringLiteral("GetResources answered with the signature \"%1\"").arg(reply.signature());
        return false;
    }
    const QVariantList args = reply.arguments();
    *serial = args.at(0).toUInt();

    struct Crtc
    {
        std::int32_t x, y, width, height, mode;
        std::uint32_t transform;
    };
    std::map<std::uint32_t, Crtc> crtcs;
    // Const matters: it selects QDBusArgument's reading overloads, where a non-const object would
    // pick those that write.
    const QDBusArgument crtcArray = args.at(1).value<QDBusArgument>();
    crtcArray.beginArray();
    while (!crtcArray.atEnd()) {
        std::uint32_t id = 0, transform = 0;
        qlonglong winsys = 0;
        std::int32_t x = 0, y = 0, width = 0, height = 0, mode = -1;
        QList<uint> transforms;
        QVariantMap properties;
        crtcArray.beginStructure();
        // Extraction is sequential, so fields that are not used, such as winsys and transforms,
        // must still be read in signature order.
        crtcArray >> id >> winsys >> x >> y >> width >> height >> mode >> transform >> transforms >> properties;
        crtcArray.endStructure();
        crtcs[id] = Crtc{x, y, width, height, mode, transform};
    }
    crtcArray.endArray();

    outputs->clear();
    const QDBusArgument outputArray = args.at(2).value<QDBusArgument>();
    outputArray.beginArray();
    while (!outputArray.atEnd()) {
        std::uint32_t id = 0;
        qlonglong winsys = 0;
        std::int32_t currentCrtc = -1;
        QList<uint> possible, modes, clones;
        QString name;
        QVariantMap properties;
        outputArray.beginStructure();
        outputArray >> id >> winsys >> currentCrtc >> possible >> name >> modes >> clones >> properties;
        outputArray.endStructure();
        TXMutterOutput output;
        output.outputId = id;
        output.connector = name;
        output.vendor = told(properties, "vendor");
        output.product = told(properties, "product");
        output.serial = told(properties, "serial");
        output.shownName = properties.value(QStringLiteral("display-name")).toString().trimmed();
        // A disabled output drives no CRTC and shows nothing to change; it still counts for the
        // identity of its twin.
        const auto crtc = currentCrtc < 0 ? crtcs.end() : crtcs.find(static_cast<std::uint32_t>(currentCrtc));
        // A CRTC that is found but has no mode counts as off too: currentCrtc 63 with mode -1
        // gives driven false, and the geometry keeps its defaults.
        output.driven = crtc != crtcs.end() && crtc->second.mode >= 0;
        if (output.driven) {
            output.crtc = static_cast<std::uint32_t>(currentCrtc);
            output.x = crtc->second.x;
            output.y = crtc->second.y;
            output.width = crtc->second.width;
            output.height = crtc->second.height;
            output.mode = crtc->second.mode;
            output.transform = crtc->second.transform;
        }
        outputs->push_back(std::move(output));
    }
    outputArray.endArray();

    std::vector<TXConnectorKey> keys;
    for (const TXMutterOutput &output : *outputs)
        keys.push_back({TXDisplayIdentityKeyFromDescription(output.vendor, output.product, output.serial, output.connector),
                        output.connector});
    const std::vector<TXDisplayIdentity> identities = TXDisplayIdentitiesMake(keys);
    for (size_t i = 0; i < outputs->size(); ++i) {
        (*outputs)[i].key = identities[i].key;
        (*outputs)[i].id = identities[i].id;
        (*outputs)[i].uuid = identities[i].uuid;
    }
    // Erasing must wait until identities are assigned, since they match outputs by index. With
    // twins on DP-1 (off) and DP-2 (on), DP-2 has its connector added to its key; erasing first
    // would give it the plain key and another ID.
    outputs->erase(std::remove_if(outputs->begin(), outputs->end(),
                                  [](const TXMutterOutput &output) { return !output.driven; }),
                   outputs->end());
    return true;
}
