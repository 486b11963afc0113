/*
 * Draws a world map in Web Mercator with a single pin, and lets mouse, wheel, pinch and keys move
 * it. The view is the centre m_x, m_y in projected degrees and m_scale in pixels per degree;
 * m_center is the same centre as latitude and longitude. Navigation goes through setView, directly
 * or step by step from animateTo, and painting and hit tests convert with the same numbers. Until
 * the first real size, a requested region waits in m_pendingRegion. The annotation and the place
 * list belong to the caller and must outlive their use here.
 */
#include "LocationPicker/TXMapView.h"

#include "Foundation/QVLocalization.h"
#include "Location/TXGazetteer.h"
#include "Location/TXWorldMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <map>

namespace {

constexpr double kMaxLatitude = 85.05112878;  // where Web Mercator reaches 180 projected degrees
constexpr double kMaxY = 180.0;
constexpr double kMaxScale = 4000.0;  // pixels per degree: about 28 m a pixel
constexpr double kPi = 3.14159265358979323846;

// The result is in degrees, so one unit is as long as a degree of longitude: 60 gives ln(tan 75°)
// = 1.317 radians, or 75.5. The clamp keeps out the poles, where the projection runs to infinity.
double mercatorY(double latitude)
{
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180.0;
    return std::log(std::tan(kPi / 4.0 + lat / 2.0)) * 180.0 / kPi;
}

double latitudeOf(double y)
{
    const double clamped = std::clamp(y, -kMaxY, kMaxY) * kPi / 180.0;
    return (2.0 * std::atan(std::exp(clamped)) - kPi / 2.0) * 180.0 / kPi;
}

// Brings a longitude into -180 up to but not including 180: 190 becomes -170 and 180 becomes -180.
// fmod keeps the sign of its argument, so -190 first gives -10 and needs the added turn to end at
// 170.
double wrapLongitude(double x)
{
    double wrapped = std::fmod(x + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

// Projected paths of a layer, made once.
const QPainterPath &projectedPath(const TXWorldMap::Layer &layer)
{
    // Keyed by the layer's address, so a layer must neither move nor change once drawn. The
    // returned reference stays valid while others are added, as a std::map leaves its entries in
    // place.
    static std::map<const TXWorldMap::Layer *, QPainterPath> cache;
    auto found = cache.find(&layer);
    if (found != cache.end())
        return found->second;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const TXWorldMap::Shape &shape : layer.shapes) {
        QPolygonF projected;
        projected.reserve(shape.points.size());
        for (const QPointF &p : shape.points)
            projected.append(QPointF(p.x(), mercatorY(p.y())));
        if (layer.kind == TXWorldMap::Kind::Land) {
            path.addPolygon(projected);
            path.closeSubpath();
        } else {
            path.moveTo(projected.first());
            for (qsizetype i = 1; i < projected.size(); ++i)
                path.lineTo(projected[i]);
        }
    }
    return cache.emplace(&layer, std::move(path)).first->second;
}

// "positive" and "negative" word the number's place with its compass letter ("%1°N", "%1°S").
QString degreesText(double value, const QString &positive, const QString &negative)
{
    // The letter carries the sign, so the magnitude is printed: -2.5 gives 2.5 with the negative
    // wording, 30 prints without decimals, and 0 has no letter.
    const double magnitude = std::fabs(value);
    const QLocale locale;
    const QString number = magnitude == std::floor(magnitude) ? locale.toString(magnitude, 'f', 0)
                                                              : locale.toString(magnitude, 'g', 4);
    if (value == 0.0)
        return number + QStringLiteral("°");
    return QString(value > 0 ? positive : negative).arg(number);
}

} // namespace

TXMapView::TXMapView(QWidget *parent)
    : QWidget(parent)
    , m_pinColor(purplePinColor())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAccessibleName(QVLocalizedString("Map"));
    setMinimumSize(200, 140);
    m_drop = new QVariantAnimation(this);
    m_drop->setDuration(350);
    m_drop->setStartValue(1.0);
    m_drop->setEndValue(0.0);
    m_drop->setEasingCurve(QEasingCurve::OutBounce);
    connect(m_drop, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The pin starts above the widget's top edge: at y = 200 the offset begins at 240 pixels
        // and shrinks to 0 as it lands. The minimum of 60 serves a pin close to or above the edge.
        m_dropOffset = value.toDouble() * std::max(60.0, convertCoordinateToPoint(m_annotation ? m_annotation->coordinate
                                                                                              : m_center).y() + 40.0);
        update();
    });
    m_move = new QVariantAnimation(this);
    m_move->setDuration(250);
    m_move->setEasingCurve(QEasingCurve::OutCubic);
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
}

TXMapView::~TXMapView() = default;

QColor TXMapView::purplePinColor()
{
    return QColor(0x9b, 0x4d, 0xca);
}

// The scale at which 360 degrees fill the width, 2 pixels a degree on 720 pixels. The floor keeps
// the divisions by the scale finite while the width is 0.
double TXMapView::minimumScale() const
{
    return std::max(1e-3, width() / 360.0);
}

void TXMapView::setView(double centerX, double centerY, double scale)
{
    m_scale = std::clamp(scale, minimumScale(), kMaxScale);
    const double halfHeight = height() / 2.0 / m_scale;
    m_x = wrapLongitude(centerX);
    // The view may not pass the projected edges: 400 pixels high at scale 2 shows 100 degrees
    // either side, leaving the centre -80 to 80. A view taller than the world is centred on the
    // equator.
    m_y = halfHeight >= kMaxY ? 0.0 : std::clamp(centerY, -kMaxY + halfHeight, kMaxY - halfHeight);
    m_center = {latitudeOf(m_y), m_x};
    update();
    emit regionChanged();
}

void TXMapView::animateTo(double centerX, double centerY, double scale)
{
    m_move->stop();
    // The step of an earlier move must go, or it would keep pulling towards its old target as the
    // animation runs again.
    m_move->disconnect(this);
    const double fromX = m_x, fromY = m_y, fromLog = std::log(m_scale);
    // The short way round the globe.
    const double dx = wrapLongitude(centerX - m_x);
    // Interpolating the logarithm makes the zoom even: from 2 to 8 the half-way scale is 4, not 5.
    const double toLog = std::log(std::clamp(scale, minimumScale(), kMaxScale));
    connect(m_move, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        setView(fromX + dx * t, fromY + (centerY - fromY) * t, std::exp(fromLog + (toLog - fromLog) * t));
    });
    m_move->start();
}

TXCoordinateRegion TXMapView::region() const
{
    const double halfHeight = height() / 2.0 / m_scale;
    return {m_center, latitudeOf(m_y + halfHeight) - latitudeOf(m_y - halfHeight), std::min(360.0, width() / m_scale)};
}

void TXMapView::setRegion(const TXCoordinateRegion &region, bool animated)
{
    if (!m_sized) {
        m_pendingRegion = region;
        m_x = wrapLongitude(region.center.longitude);
        m_y = mercatorY(region.center.latitude);
        m_center = {std::clamp(region.center.latitude, -kMaxLatitude, kMaxLatitude), m_x};
        return;
    }
    const double lat = region.center.latitude;
    const double top = mercatorY(std::min(lat + region.latitudeDelta / 2.0, kMaxLatitude));
    const double bottom = mercatorY(std::max(lat - region.latitudeDelta / 2.0, -kMaxLatitude));
    const double byWidth = width() / std::max(region.longitudeDelta, 1e-6);
    const double byHeight = height() / std::max(top - bottom, 1e-6);
    // The smaller scale wins, so neither span comes out larger than the widget. The 1e-6 above
    // keeps an empty span from dividing by zero.
    const double scale = std::min(byWidth, byHeight);
    if (animated)
        animateTo(region.center.longitude, mercatorY(lat), scale);
    else {
        m_move->stop();
        setView(region.center.longitude, mercatorY(lat), scale);
    }
}

void TXMapView::setCenterCoordinate(const TXCoordinate &center, bool animated)
{
    if (!m_sized) {
        // A region already waiting keeps its span and changes only its centre; without one, nearly
        // the whole world is asked for.
        TXCoordinateRegion pending = m_pendingRegion.value_or(TXCoordinateRegion{center, 170.0, 360.0});
        pending.center = center;
        setRegion(pending, false);
        return;
    }
    if (animated)
        animateTo(center.longitude, mercatorY(center.latitude), m_scale);
    else {
        m_move->stop();
        setView(center.longitude, mercatorY(center.latitude), m_scale);
    }
}

// Screen y grows downwards and projected y northwards, hence the minus. Points beyond the map's
// upper or lower edge give the limit latitude.
TXCoordinate TXMapView::convertPointToCoordinate(const QPointF &point) const
{
    const double x = m_x + (point.x() - width() / 2.0) / m_scale;
    const double y = m_y - (point.y() - height() / 2.0) / m_scale;
    return {latitudeOf(y), wrapLongitude(x)};
}

QPointF TXMapView::convertCoordinateToPoint(const TXCoordinate &coordinate) const
{
    // The copy of the point nearest the centre, as the map repeats sideways.
    const double x = m_x + wrapLongitude(coordinate.longitude - m_x);
    return {width() / 2.0 + (x - m_x) * m_scale, height() / 2.0 - (mercatorY(coordinate.latitude) - m_y) * m_scale};
}

// Holds the caller's pointer, one pin at a time: another call replaces it. The caller must keep
// the annotation alive until it is removed or the map is gone.
void TXMapView::addAnnotation(TXPointAnnotation *annotation)
{
    m_annotation = annotation;
    if (m_animatesDrop && annotation) {
        ++m_dropCount;
        m_drop->stop();
        m_drop->start();
    }
    update();
}

void TXMapView::removeAnnotation(TXPointAnnotation *annotation)
{
    if (m_annotation != annotation)
        return;
    m_drop->stop();
    // stop() sends no final value, so the last height would stay and lift the next pin added
    // without a drop.
    m_dropOffset = 0.0;
    m_annotation = nullptr;
    if (m_press == Press::Pin)
        m_press = Press::None;
    update();
}

void TXMapView::annotationCoordinateChanged()
{
    update();
}

void TXMapView::setPinTintColor(const QColor &color)
{
    m_pinColor = color;
    update();
}

// The list is not copied. paintLabels stops at the first place below its threshold, so it must run
// from the largest population down.
void TXMapView::setPlaces(const std::vector<TXPlace> *places)
{
    m_places = places;
    update();
}

bool TXMapView::isDropping() const
{
    return m_drop->state() == QAbstractAnimation::Running;
}

QPointF TXMapView::pinHeadPoint() const
{
    if (!m_annotation)
        return {};
    return convertCoordinateToPoint(m_annotation->coordinate) - QPointF(0, 30 + m_dropOffset);
}

// The head counts within 12 pixels although it is drawn with radius 9, which makes it easier to
// grab; below it a strip 4 pixels to each side reaches the tip.
bool TXMapView::hitsPin(const QPointF &point) const
{
    if (!m_annotation)
        return false;
    const QPointF head = pinHeadPoint();
    const QPointF d = point - head;
    if (d.x() * d.x() + d.y() * d.y() <= 12.0 * 12.0)
        return true;
    // The needle below the head.
    return std::fabs(d.x()) <= 4.0 && d.y() >= 0.0 && d.y() <= 30.0;
}

// The first real size turns the waiting region into a view. Later sizes keep centre and scale, but
// go through setView because the limits of both depend on the size.
void TXMapView::resizeEvent(QResizeEvent *)
{
    const bool first = !m_sized;
    m_sized = width() > 0 && height() > 0;
    if (first && m_sized) {
        if (m_pendingRegion) {
            const TXCoordinateRegion pending = *m_pendingRegion;
            m_pendingRegion.reset();
            setRegion(pending, false);
        } else {
            setView(m_x, m_y, minimumScale());
        }
        return;
    }
    setView(m_x, m_y, m_scale);
}

void TXMapView::setDragState(DragState state)
{
    const DragState old = m_dragState;
    if (old == state)
        return;
    m_dragState = state;
    emit annotationDragStateChanged(state, old);
}

void TXMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taking the focus comes before the hit test: a degree field that loses it may commit its text
    // and move both pin and view.
    setFocus(Qt::MouseFocusReason);
    m_move->stop();
    m_pressPoint = m_lastPoint = event->position();
    m_pressMoved = false;
    if (m_pinDraggable && hitsPin(event->position())) {
        m_press = Press::Pin;
        m_drop->stop();
        m_dropOffset = 0.0;
        // Distance from the cursor to the tip, kept through the drag so the pin does not jump:
        // grabbed at the head, the tip stays 30 pixels below the cursor.
        m_pinGrabOffset = convertCoordinateToPoint(m_annotation->coordinate) - event->position();
        setDragState(DragStarting);
    } else {
        m_press = Press::Pan;
        setCursor(Qt::ClosedHandCursor);
    }
}

void TXMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_press == Press::None) {
        setCursor(m_pinDraggable && hitsPin(event->position()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
        return;
    }
    const QPointF point = event->position();
    if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        m_pressMoved = true;
    if (m_press == Press::Pin) {
        if (!m_pressMoved)
            return;
        setDragState(DragDragging);
        TXCoordinate c = convertPointToCoordinate(point + m_pinGrabOffset);
        c.latitude = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude);
        m_annotation->coordinate = c;
        update();
    } else if (m_pressMoved) {
        const QPointF delta = point - m_lastPoint;
        setView(m_x - delta.x() / m_scale, m_y + delta.y() / m_scale, m_scale);
    }
    // Updated below the threshold too, so the pan begins without a jump.
    m_lastPoint = point;
}

void TXMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_press == Press::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Press press = m_press;
    m_press = Press::None;
    unsetCursor();
    if (press == Press::Pin) {
        // A mere click on the pin goes from DragStarting straight to DragNone; DragEnding is sent
        // after a real drag, and the picker reads the coordinate then.
        if (m_dragState == DragDragging)
            setDragState(DragEnding);
        setDragState(DragNone);
    } else if (!m_pressMoved) {
        emit pressedOnMap(event->position());
    }
}

// The second press of a double click does not come through mousePressEvent, so m_press stays None
// and its release sends no pressedOnMap.
void TXMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !hitsPin(event->position()))
        zoomAround(event->position(), 2.0, true);
}

void TXMapView::zoomAround(const QPointF &point, double factor, bool animated)
{
    // Clamped before the centre is worked out, or at the zoom limits the map would slide without
    // zooming. With centre 0, scale 2 and the cursor 100 pixels right of the middle, px is 50; at
    // scale 4 the centre becomes 50 - 25 = 25, which leaves 50 under the cursor.
    const double scale = std::clamp(m_scale * factor, minimumScale(), kMaxScale);
    // Keep the point under the cursor where it is.
    const double px = m_x + (point.x() - width() / 2.0) / m_scale;
    const double py = m_y - (point.y() - height() / 2.0) / m_scale;
    const double x = px - (point.x() - width() / 2.0) / scale;
    const double y = py + (point.y() - height() / 2.0) / scale;
    if (animated)
        animateTo(x, y, scale);
    else
        setView(x, y, scale);
}

void TXMapView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120 units and zooms by the square root of 2, so two notches double
    // the scale.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0)
        zoomAround(event->position(), std::pow(2.0, steps / 2.0), false);
    event->accept();
}

bool TXMapView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAround(gesture->position(), 1.0 + gesture->value(), false);
            return true;
        }
    }
    return QWidget::event(event);
}

void TXMapView::keyPressEvent(QKeyEvent *event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double stepX = width() / 4.0 / m_scale;
    const double stepY = height() / 4.0 / m_scale;
    // Arrows move a quarter of the view. On many keyboards = and _ share their keys with + and -,
    // so there Shift does not matter.
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAround(middle, 2.0, true);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        zoomAround(middle, 0.5, true);
        break;
    case Qt::Key_Left: animateTo(m_x - stepX, m_y, m_scale); break;
    case Qt::Key_Right: animateTo(m_x + stepX, m_y, m_scale); break;
    case Qt::Key_Up: animateTo(m_x, m_y + stepY, m_scale); break;
    case Qt::Key_Down: animateTo(m_x, m_y - stepY, m_scale); break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TXMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xb9, 0xd3, 0xe6));
    const QRectF world(m_x - width() / 2.0 / m_scale, m_y - height() / 2.0 / m_scale, width() / m_scale,
                       height() / m_scale);
    paintLayers(painter, world);
    paintGraticule(painter);
    paintLabels(painter);
    paintPin(painter);
    painter.setPen(QColor(0, 0, 0, 110));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    painter.setFont(small);
    painter.drawText(rect().adjusted(0, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Natural Earth"));
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TXMapView::paintLayers(QPainter &painter, const QRectF &world)
{
    const TXWorldMap &map = TXWorldMap::shared();
    // The coarse outlines while the whole world or a continent shows.
    const int detail = m_scale < 5.0 ? 110 : 50;
    const TXWorldMap::Layer *land = map.layer(TXWorldMap::Kind::Land, detail);
    const TXWorldMap::Layer *borders = m_scale >= 3.0 ? map.layer(TXWorldMap::Kind::Borders, 110) : nullptr;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen borderPen(QColor(0x9a, 0x93, 0x86), 0);
    // Without this the width would count in degrees, as the painter is scaled.
    borderPen.setCosmetic(true);
    borderPen.setWidthF(m_scale >= 20 ? 1.2 : 0.8);
    // Numbers the copies of the world in sight. With the centre at 170, 720 pixels at scale 2 show
    // -10 to 350, which gives 0 to 1: the map is drawn twice, the second time 360 degrees further
    // east.
    const int first = static_cast<int>(std::floor((world.left() + 180.0) / 360.0));
    const int last = static_cast<int>(std::floor((world.right() + 180.0) / 360.0));
    for (int k = first; k <= last; ++k) {
        // Points pass through these calls from last to first: centre to the origin, scaled with y
        // turned upwards, then moved to the widget's middle.
        QTransform transform;
        transform.translate(width() / 2.0, height() / 2.0);
        transform.scale(m_scale, -m_scale);
        transform.translate(-m_x + k * 360.0, -m_y);
        painter.setTransform(transform);
        if (land)
            painter.fillPath(projectedPath(*land), QColor(0xf3, 0xef, 0xe4));
        if (borders)
            painter.strokePath(projectedPath(*borders), borderPen);
    }
    painter.restore();
}

void TXMapView::paintGraticule(QPainter &painter)
{
    static const double steps[] = {30, 15, 10, 5, 2, 1, 0.5, 0.25, 0.1, 0.05, 0.02, 0.01};
    double step = steps[0];
    // Takes the finest step whose meridians stay at least 90 pixels apart: at scale 10, 10 degrees
    // gives 100 pixels and 5 only 50, so 10 is used. At scale 2 even 30 gives 60, and the widest
    // step stays.
    for (double s : steps) {
        if (s * m_scale < 90.0)
            break;
        step = s;
    }
    painter.save();
    QPen pen(QColor(60, 90, 120, 60), 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    painter.setFont(small);
    const double left = m_x - width() / 2.0 / m_scale;
    const double right = m_x + width() / 2.0 / m_scale;
    const QColor textColor(40, 70, 100, 170);
    const QString east = QVLocalizedString("%1°E"), west = QVLocalizedString("%1°W");
    const QString north = QVLocalizedString("%1°N"), south = QVLocalizedString("%1°S");
    // `lon` is not wrapped while it runs, so the lines go on across the date line; the label is
    // wrapped, and rounded to a multiple of the step because repeated adding gathers errors.
    for (double lon = std::ceil(left / step) * step; lon <= right; lon += step) {
        const double x = width() / 2.0 + (lon - m_x) * m_scale;
        painter.setPen(pen);
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setPen(textColor);
        painter.drawText(QPointF(x + 3, height() - 4),
                         degreesText(wrapLongitude(std::round(lon / step) * step), east, west));
    }
    const double top = latitudeOf(m_y + height() / 2.0 / m_scale);
    const double bottom = latitudeOf(m_y - height() / 2.0 / m_scale);
    for (double lat = std::ceil(bottom / step) * step; lat <= top && lat <= 80.0; lat += step) {
        if (lat < -80.0)
            continue;
        const double y = height() / 2.0 - (mercatorY(lat) - m_y) * m_scale;
        painter.setPen(pen);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.setPen(textColor);
        painter.drawText(QPointF(4, y - 3), degreesText(std::round(lat / step) * step, north, south));
    }
    painter.restore();
}

void TXMapView::paintLabels(QPainter &painter)
{
    if (!m_places)
        return;
    // The fewer pixels a degree, the larger a place must be to be named.
    std::int64_t threshold;
    if (m_scale < 3.0)
        threshold = 8'000'000;
    else if (m_scale < 6.0)
        threshold = 3'000'000;
    else if (m_scale < 15.0)
        threshold = 1'000'000;
    else if (m_scale < 40.0)
        threshold = 250'000;
    else if (m_scale < 100.0)
        threshold = 50'000;
    else
        threshold = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetricsF metrics(painter.font());
    std::vector<QRectF> taken;
    const QRectF bounds = QRectF(rect()).adjusted(-20, -10, 20, 10);
    for (const TXPlace &place : *m_places) {
        // Larger places come first and so win the room; 80 names are the limit however many would
        // fit.
        if (place.population < threshold || taken.size() >= 80)
            break;
        const QPointF p = convertCoordinateToPoint({place.latitude, place.longitude});
        if (!bounds.contains(p))
            continue;
        const QRectF text = metrics.boundingRect(place.name).translated(p + QPointF(5, 4));
        const QRectF box = text.united(QRectF(p - QPointF(3, 3), QSizeF(6, 6))).adjusted(-2, -1, 2, 1);
        bool free = true;
        for (const QRectF &other : taken) {
            if (other.intersects(box)) {
                free = false;
                break;
            }
        }
        if (!free)
            continue;
        taken.push_back(box);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
        painter.setBrush(QColor(60, 60, 60));
        painter.drawEllipse(p, 2.5, 2.5);
        QPainterPath path;
        path.addText(p + QPointF(5, 4), painter.font(), place.name);
        // The light outline goes under the dark fill, which keeps names readable on land and sea.
        painter.strokePath(path, QPen(QColor(255, 255, 255, 210), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, QColor(40, 40, 40));
    }
    painter.restore();
}

void TXMapView::paintPin(QPainter &painter)
{
    if (!m_annotation)
        return;
    const QPointF tip = convertCoordinateToPoint(m_annotation->coordinate);
    // Head and needle rise with the drop while `tip` stays at the coordinate; this matches
    // pinHeadPoint, which the hit test uses.
    const QPointF head = tip - QPointF(0, 30 + m_dropOffset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shadow stays on the ground and grows as the pin lands.
    const double land = 1.0 - std::min(1.0, m_dropOffset / 120.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(70 * land)));
    painter.drawEllipse(tip, 6.0 * land + 1.0, 2.5 * land + 0.5);
    painter.setPen(QPen(QColor(90, 90, 90), 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(head, tip - QPointF(0, m_dropOffset));
    QRadialGradient gradient(head - QPointF(3, 3), 11);
    gradient.setColorAt(0, m_pinColor.lighter(160));
    gradient.setColorAt(1, m_pinColor);
    painter.setBrush(gradient);
    painter.setPen(QPen(m_pinColor.darker(150), 1));
    painter.drawEllipse(head, 9, 9);
    painter.restore();
}
