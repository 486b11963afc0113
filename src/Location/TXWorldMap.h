#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

// The shipped world map (world-map.bin, written by scripts/update-geodata): land outlines at
// two scales and the borders between countries, as rings and lines of (longitude, latitude).
class TXWorldMap
{
public:
    enum class Kind { Land = 1, Borders = 2 };
    struct Shape
    {
        QPolygonF points;  // x = longitude, y = latitude, degrees
        QRectF bounds;
    };
    struct Layer
    {
        Kind kind = Kind::Land;
        int scale = 0;  // 110 for 1:110 million, 50 for 1:50 million
        std::vector<Shape> shapes;
    };

    // The shipped map, read on first use; without layers (the error logged) when unreadable.
    static const TXWorldMap &shared();

    bool load(const QString &path, QString *error = nullptr);
    bool loadData(const QByteArray &data, QString *error = nullptr);

    const std::vector<Layer> &layers() const { return m_layers; }
    // The layer of that kind whose scale suits: the coarsest one no coarser than `maxScale`.
    const Layer *layer(Kind kind, int maxScale) const;

private:
    std::vector<Layer> m_layers;
};
