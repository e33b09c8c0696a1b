#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

namespace platform {
class ImageView;
}

// A row of page dots; with pictures set, the current page's dot shows the
// highlighted picture and the others the normal one. A tap on either side
// of the current dot goes one page that way.
class CMyPageControl : public QWidget {
    Q_OBJECT
public:
    explicit CMyPageControl(QWidget* parent = nullptr);
    // A plain dot of the colour, as the control shows until pictures are set.
    static QImage plainDot(const QColor& colour);

    int numberOfPages() const { return m_Pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_Current; }
    void setCurrentPage(int page);
    QImage imagePageStateNormal() const { return m_Normal; }
    void setImagePageStateNormal(const QImage& image);
    QImage imagePageStateHightlighted() const { return m_Highlighted; }
    void setImagePageStateHightlighted(const QImage& image);
    void updateDots();
    QList<platform::ImageView*> dots() const { return m_Dots; }

Q_SIGNALS:
    void valueChanged(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void endTrackingWithTouch(const QPointF& at);

private:
    void layoutDots();

    int m_Pages = 0;
    int m_Current = 0;
    QImage m_Normal;
    QImage m_Highlighted;
    QList<platform::ImageView*> m_Dots;
};
