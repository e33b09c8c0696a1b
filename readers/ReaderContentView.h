#pragma once
#include "readers/ReaderDocument.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

// One page of the reader: the rendered page fitted into the view and
// centred, the hits of the searched keyword marked over it, and the strokes
// drawn on it during this visit.
class ReaderContentView : public QWidget {
    Q_OBJECT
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
    // A view point in page coordinates from 0 to 1 (outside: null).
    std::optional<QPointF> pagePoint(const QPointF& viewPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_Page = 0;
    QSizeF m_Points;
    QImage m_Image;
    QList<QRectF> m_Hits;
    ReaderPageStrokes m_Strokes;
};
