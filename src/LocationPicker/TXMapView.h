#pragma once

#include "Location/TXCoordinateRegion.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;
struct TXPlace;

// The one pin a map shows; its owner keeps it, the map only points at it.
struct TXPointAnnotation
{
    TXCoordinate coordinate;
};

// A world map from the shipped outlines (Web Mercator, so that places look as on other maps):
// land, country borders, a graticule, place labels as the zoom allows, and one pin. Drag to pan,
// wheel, pinch, +/- or a double click to zoom, arrow keys to move. A press that does not move
// reports pressedOnMap; dragging the pin reports its drag states.
class TXMapView : public QWidget
{
    Q_OBJECT
public:
    enum DragState { DragNone = 0, DragStarting = 1, DragDragging = 2, DragCanceling = 3, DragEnding = 4 };

    explicit TXMapView(QWidget *parent = nullptr);
    ~TXMapView() override;

    TXCoordinateRegion region() const;
    // The map shows at least the region, centred on its centre.
    void setRegion(const TXCoordinateRegion &region, bool animated);
    TXCoordinate centerCoordinate() const { return m_center; }
    void setCenterCoordinate(const TXCoordinate &center, bool animated);

    TXCoordinate convertPointToCoordinate(const QPointF &point) const;
    QPointF convertCoordinateToPoint(const TXCoordinate &coordinate) const;

    // The pin: a new annotation drops in when the map animates drops.
    void addAnnotation(TXPointAnnotation *annotation);
    void removeAnnotation(TXPointAnnotation *annotation);
    TXPointAnnotation *annotation() const { return m_annotation; }
    // Redraws after the owner moved the annotation.
    void annotationCoordinateChanged();

    void setPinTintColor(const QColor &color);
    void setAnimatesDrop(bool animates) { m_animatesDrop = animates; }
    void setPinDraggable(bool draggable) { m_pinDraggable = draggable; }
    static QColor purplePinColor();

    // Places that may be labelled, most populous first; not owned.
    void setPlaces(const std::vector<TXPlace> *places);

    // For tests: the drops played so far, and whether one is playing; where the pin's head is.
    int dropCount() const { return m_dropCount; }
    bool isDropping() const;
    QPointF pinHeadPoint() const;
    double pixelsPerDegree() const { return m_scale; }

    QSize sizeHint() const override { return {560, 360}; }

signals:
    void pressedOnMap(QPointF point);
    void annotationDragStateChanged(int newState, int oldState);
    void regionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setView(double centerX, double centerY, double scale);
    void animateTo(double centerX, double centerY, double scale);
    void zoomAround(const QPointF &point, double factor, bool animated);
    void setDragState(DragState state);
    bool hitsPin(const QPointF &point) const;
    void paintLayers(QPainter &painter, const QRectF &world);
    void paintGraticule(QPainter &painter);
    void paintLabels(QPainter &painter);
    void paintPin(QPainter &painter);
    double minimumScale() const;

    // View: centre in projected degrees (x = longitude, y = Mercator latitude) and pixels per degree.
    double m_x = 0.0;
    double m_y = 0.0;
    double m_scale = 1.0;
    TXCoordinate m_center;
    bool m_sized = false;
    std::optional<TXCoordinateRegion> m_pendingRegion;  // set before the widget had its size

    TXPointAnnotation *m_annotation = nullptr;
    QColor m_pinColor;
    bool m_animatesDrop = false;
    bool m_pinDraggable = false;
    QVariantAnimation *m_drop = nullptr;
    double m_dropOffset = 0.0;  // pixels above its place while dropping
    int m_dropCount = 0;

    const std::vector<TXPlace> *m_places = nullptr;

    enum class Press { None, Pan, Pin };
    Press m_press = Press::None;
    QPointF m_pressPoint;
    QPointF m_lastPoint;
    QPointF m_pinGrabOffset;
    bool m_pressMoved = false;
    DragState m_dragState = DragNone;
    QVariantAnimation *m_move = nullptr;
};
