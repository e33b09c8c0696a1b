#pragma once
#include "readers/engine/ReaderDocument.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QRectF>
#include <QWidget>

class QTimer;

#include <optional>

// One page of the reader: the rendered page fitted into the view and
// centred, the hits of the searched keyword marked over it, and the strokes
// drawn on it during this visit. Zoomed in, the page grows around a point
// and can be moved within the view; a sharp drawing of the part in view
// (the zoom tile) is laid over the fitted picture.
class ReaderContentView : public QWidget {
    Q_OBJECT
    // The page's picture is at hand and no turning mark covers it (read by
    // the app's test remote, which does not link the readers).
    Q_PROPERTY(bool pageShown READ isPageShown)
public:
    explicit ReaderContentView(QWidget* parent = nullptr);

    int page() const { return m_Page; }
    // A new page: its size in points, and the picture when one is at hand.
    void showPage(int page, const QSizeF& pagePoints, const QImage& image);
    void setImage(const QImage& image);
    QImage image() const { return m_Image; }
    // Keyword hits in page coordinates from 0 to 1.
    void setSearchKey(const QList<QRectF>& hits);
    QList<QRectF> searchHits() const { return m_Hits; }
    void changeAnnotationsAndRefresh(const ReaderPageStrokes& strokes);
    // Where the page lies in the view.
    QRectF pageRect() const;
    // The bands at the edges that bars cover: the page is fitted into the
    // rest, and a zoomed page moves within it, so that no part of the page
    // stays under a bar.
    void setContentInsets(const QMargins& insets);
    QMargins contentInsets() const { return m_Insets; }
    // The part of the view that no bar covers.
    QRectF contentArea() const;

    // Zoom: 1 fits the page; each step multiplies or divides by kZoomStep
    // within 1 and kMaxZoom, keeping the anchor (a view point, else the
    // centre) over the same place of the page.
    static constexpr double kZoomStep = 1.5;
    static constexpr double kMaxZoom = 4.0;
    double zoomScale() const { return m_Zoom; }
    bool isZoomed() const { return m_Zoom > 1.0; }
    void zoomIncrement(std::optional<QPointF> anchor = std::nullopt);
    void zoomDecrement(std::optional<QPointF> anchor = std::nullopt);
    void zoomReset();
    // Moves the zoomed page with a finger (as far as the page reaches).
    void panBy(const QPointF& delta);
    // The part of the page in view, in page coordinates from 0 to 1.
    QRectF visiblePageRect() const;
    // A drawing of a part of the page (page coordinates from 0 to 1) at the
    // zoomed scale; dropped when the zoom ends or another page shows.
    void setZoomTile(const QImage& image, const QRectF& part);
    QImage zoomTile() const { return m_Tile; }
    QRectF zoomTilePart() const { return m_TilePart; }
    // The page is being drawn: a turning mark over its middle says so.
    void setBusy(bool busy);
    bool isBusy() const { return m_Busy; }
    bool isPageShown() const { return !m_Image.isNull() && !m_Busy; }

    // A view point in page coordinates from 0 to 1 (outside: null).
    std::optional<QPointF> pagePoint(const QPointF& viewPoint) const;

Q_SIGNALS:
    // The zoom or the part in view changed.
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF fittedSize() const;
    void setZoom(double zoom, std::optional<QPointF> anchor);
    void clampOffset();

    int m_Page = 0;
    QSizeF m_Points;
    QImage m_Image;
    QList<QRectF> m_Hits;
    ReaderPageStrokes m_Strokes;
    double m_Zoom = 1.0;
    // The top left of the content area in the zoomed page, in view points.
    QPointF m_Offset;
    QMargins m_Insets;
    QImage m_Tile;
    QRectF m_TilePart;
    bool m_Busy = false;
    int m_BusyTurn = 0;
    QTimer* m_BusyTimer = nullptr;
};
