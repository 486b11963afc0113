/*
 * Draws the red, green and blue curves of one gamma table over a framed grid. Showing an effect
 * group starts from a display's own curve, lets the group change that table, clamps it and stores
 * it through setTable, which schedules the repaint. Painting reads only the stored table, so a
 * later change to the group or a display appears only after another call. Without a group the
 * preview shows the identity.
 */
#include "Preferences/TXCurvePreview.h"

#include "Effects/TXEffectGroup.h"
#include "Screens/TXScreenController.h"
#include "Screens/TXScreenManager.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

TXCurvePreview::TXCurvePreview(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TXCurvePreview::setTable(const QVGammaTable &table)
{
    _table = table;
    update();
}

// Takes the screens in order and returns the first curve that has samples, passing over screens
// with no controller or an empty curve. A group that names no screens is looked up across the
// online displays instead. If nothing matches, the result is a 256-sample identity, so the caller
// gets a drawable table either way.
QVGammaTable TXCurvePreview::baseTableForGroup(const TXEffectGroup &group)
{
    std::vector<std::uint32_t> screens = group.affectedScreenIDs();
    if (screens.empty())
        screens = TXOnlineDisplayList();
    const auto &controllers = TXScreenManager::sharedScreenManager().screenControllers();
    if (controllers) {
        for (std::uint32_t screen : screens) {
            for (const auto &controller : *controllers) {
                if (controller->screenID() == screen && controller->gammaCurve().sampleCount > 0)
                    return controller->gammaCurve();
            }
        }
    }
    return QVGammaTable::identity(256);
}

void TXCurvePreview::showEffectGroup(const TXEffectGroup *group)
{
    if (!group) {
        setTable(QVGammaTable::identity(256));
        return;
    }
    QVGammaTable table = baseTableForGroup(*group);
    group->applyEffectOnGammaCurve(&table);
    QVGammaTableClamp(&table);
    setTable(table);
}

void TXCurvePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
    painter.fillRect(area, palette().base());
    painter.setPen(QPen(palette().mid().color(), 1));
    painter.drawRect(area);
    // Quarter lines, so that a level can be read off.
    QPen grid(palette().mid().color(), 1, Qt::DotLine);
    painter.setPen(grid);
    for (int i = 1; i < 4; ++i) {
        const double x = area.left() + area.width() * i / 4.0;
        const double y = area.top() + area.height() * i / 4.0;
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    const std::uint32_t count = _table.sampleCount;
    // The x position divides by count - 1, so a single sample has no place on the axis; the frame
    // and grid are already drawn by then.
    if (count < 2)
        return;
    const float *channels[3] = {_table.redTable, _table.greenTable, _table.blueTable};
    const QColor colors[3] = {QColor(230, 40, 40), QColor(30, 170, 60), QColor(40, 90, 240)};
    for (int c = 0; c < 3; ++c) {
        QPainterPath path;
        for (std::uint32_t i = 0; i < count; ++i) {
            float value = channels[c][i];
            // A NaN would pass through std::clamp unchanged and spoil the path, so it is replaced
            // first. Infinities become 0 here too, not 1.
            if (!std::isfinite(value))
                value = 0;
            value = std::clamp(value, 0.0f, 1.0f);
            // Widget y grows downwards, hence the subtraction from the bottom. With 256 samples,
            // index 0 lies on the left edge and 255 on the right; a value of 0.25 sits a quarter
            // of the height above the bottom.
            const QPointF point(area.left() + area.width() * i / (count - 1),
                                area.bottom() - area.height() * static_cast<double>(value));
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.setPen(QPen(colors[c], 1.6));
        painter.drawPath(path);
    }
}
