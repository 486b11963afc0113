/*
 * Reads the binary world map into layers of outlines and picks the layer that suits a wanted
 * scale. Reader walks the bytes and gives an empty optional when they run out, which loadData
 * turns into an error text. Layers are built aside and take the place of the old ones only when
 * the whole file was good.
 */
#include "Location/TXWorldMap.h"

#include "Location/TXGeoData.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

class Reader
{
public:
    // Keeps a reference, not a copy: the byte array must outlive the reader.
    explicit Reader(const QByteArray &data)
        : m_data(data)
    {
    }
    bool atEnd() const { return m_at >= m_data.size(); }
    std::optional<quint8> byte()
    {
        if (m_at >= m_data.size())
            return std::nullopt;
        return static_cast<quint8>(m_data[m_at++]);
    }
    std::optional<quint16> u16()
    {
        if (m_at + 2 > m_data.size())
            return std::nullopt;
        const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_at);
        m_at += 2;
        return v;
    }
    // Seven bits per byte, lowest group first; a set top bit means that more follow. The bytes AC
    // 02 give 44 + (2 << 7) = 300. A number that has not ended after ten bytes is refused.
    std::optional<quint64> varint()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::optional<quint8> b = byte();
            if (!b)
                return std::nullopt;
            value |= quint64(*b & 0x7f) << shift;
            if (!(*b & 0x80))
                return value;
        }
        return std::nullopt;
    }
    std::optional<qint64> zigzag()
    {
        const std::optional<quint64> v = varint();
        if (!v)
            return std::nullopt;
        // The lowest bit holds the sign, which keeps small negative steps short: 0, 1, 2, 3 stand
        // for 0, -1, 1, -2. For 5 this is 2 ^ -1 = -3.
        return static_cast<qint64>(*v >> 1) ^ -static_cast<qint64>(*v & 1);
    }
    qsizetype remaining() const { return m_data.size() - m_at; }

private:
    const QByteArray &m_data;
    qsizetype m_at = 0;
};

} // namespace

const TXWorldMap &TXWorldMap::shared()
{
    // Loaded once, on first use. A failure is logged and leaves a map without layers for the rest
    // of the run; it is not tried again.
    static const TXWorldMap map = [] {
        TXWorldMap m;
        QString error;
        const QString path = TXGeoDataPath(QStringLiteral("world-map.bin"));
        // When no folder has the file the path is empty, so the bare name is passed to give the
        // warning something to name.
        if (!m.load(path.isEmpty() ? QStringLiteral("world-map.bin") : path, &error))
            qWarning("%s", qPrintable(error));
        return m;
    }();
    return map;
}

bool TXWorldMap::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read the world map %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!loadData(file.readAll(), error)) {
        // Wraps the reason that loadData has just stored, adding the path.
        if (error)
            *error = QStringLiteral("Cannot read the world map %1: %2").arg(path, *error);
        return false;
    }
    return true;
}

bool TXWorldMap::loadData(const QByteArray &data, QString *error)
{
    auto failed = [&](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    Reader reader(data);
    if (!data.startsWith("TXWM"))
        return failed("not a world map file");
    for (int i = 0; i < 4; ++i)
        reader.byte();
    const std::optional<quint16> version = reader.u16();
    const std::optional<quint16> count = reader.u16();
    if (!version || *version != 1 || !count)
        return failed("a version of the file that this program does not know");
    std::vector<Layer> layers;
    for (int l = 0; l < *count; ++l) {
        const std::optional<quint8> kind = reader.byte();
        reader.byte();
        const std::optional<quint16> scale = reader.u16();
        const std::optional<quint64> shapes = reader.varint();
        // A shape takes at least one byte, so a count above the bytes left is damage. Checking it
        // here keeps a false count from reaching reserve(). The kind is checked before it is cast
        // to the enum.
        if (!kind || !scale || !shapes || (*kind != 1 && *kind != 2) || *shapes > quint64(reader.remaining()))
            return failed("a damaged layer");
        Layer layer;
        layer.kind = static_cast<Kind>(*kind);
        layer.scale = *scale;
        layer.shapes.reserve(*shapes);
        for (quint64 s = 0; s < *shapes; ++s) {
            const std::optional<quint64> points = reader.varint();
            // Every point takes at least two bytes.
            if (!points || *points < 2 || *points > quint64(reader.remaining()) / 2)
                return failed("a damaged outline");
            Shape shape;
            shape.points.reserve(*points);
            // Each outline starts again from 0, 0, so its first pair is a position and the later
            // ones are steps from the point before.
            qint64 x = 0, y = 0;
            for (quint64 p = 0; p < *points; ++p) {
                const std::optional<qint64> dx = reader.zigzag();
                const std::optional<qint64> dy = reader.zigzag();
                if (!dx || !dy)
                    return failed("a damaged outline");
                x += *dx;
                y += *dy;
                if (std::abs(x) > 180000 || std::abs(y) > 90000)
                    return failed("a point off the Earth");
                // The file counts in thousandths of a degree: 13405 becomes 13.405.
                shape.points.append(QPointF(x / 1000.0, y / 1000.0));
            }
            shape.bounds = shape.points.boundingRect();
            layer.shapes.push_back(std::move(shape));
        }
        layers.push_back(std::move(layer));
    }
    if (!reader.atEnd())
        return failed("data after the last layer");
    // Reached only after every check, so a failed load keeps the layers there were.
    m_layers = std::move(layers);
    return true;
}

// With scales 10, 50 and 110, a maxScale of 60 gives 50 and a maxScale of 5 gives 10, whatever
// their order in the file. Null means that there is no layer of this kind. The pointer is into
// m_layers and does not survive another successful load.
const TXWorldMap::Layer *TXWorldMap::layer(Kind kind, int maxScale) const
{
    const Layer *best = nullptr;
    for (const Layer &layer : m_layers) {
        if (layer.kind != kind)
            continue;
        const bool fits = layer.scale <= maxScale;
        if (!best) {
            best = &layer;
            continue;
        }
        const bool bestFits = best->scale <= maxScale;
        // Prefer a layer that fits, and among those the coarsest; otherwise the finest there is.
        if ((fits && !bestFits) || (fits && layer.scale > best->scale) || (!fits && !bestFits && layer.scale < best->scale))
            best = &layer;
    }
    return best;
}
