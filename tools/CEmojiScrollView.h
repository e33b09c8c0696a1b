#pragma once
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QWidget>

// A sideways paging area: its pages sit on a content view that a drag
// moves. While dragging, the offset may run past either end (didScroll
// tells every change, so the owner can wrap around); on release it settles
// on the nearest page. A press that becomes a drag is taken from the button
// under it, so the button does not click. The wheel turns one page.
class CEmojiScrollView : public QWidget {
    Q_OBJECT
public:
    explicit CEmojiScrollView(QWidget* parent = nullptr);

    QWidget* contentView() const { return m_Content; }
    QSize contentSize() const { return m_ContentSize; }
    void setContentSize(const QSize& size);
    QPointF contentOffset() const { return m_Offset; }
    void setContentOffset(const QPointF& offset);
    // Off: a running drag ends where it is; no new drag starts.
    bool isScrollEnabled() const { return m_ScrollEnabled; }
    void setScrollEnabled(bool on);
    void setPagingEnabled(bool on) { m_Paging = on; }
    bool isDragging() const { return m_Dragging; }
    // Lets drags that start on this widget (a page or a key) page too.
    void watchDrags(QWidget* widget);

Q_SIGNALS:
    void didScroll();
    void dragStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool press(const QPointF& global);
    bool move(const QPointF& global, QObject* source);
    bool release();
    void settle();
    int pageCount() const;

    QWidget* m_Content;
    QSize m_ContentSize;
    QPointF m_Offset;
    bool m_ScrollEnabled = true;
    bool m_Paging = false;
    bool m_Pressed = false;
    bool m_Dragging = false;
    // A drag took this touch: the rest of it goes to no button.
    bool m_SwallowTouch = false;
    QPointF m_PressGlobal;
    QPointF m_PressOffset;
};
