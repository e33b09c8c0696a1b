#pragma once
#include "editor/text/KOSwipeButtonBase.h"

#include <QImage>
#include <functional>

class QLabel;

// The cursor key: a drag moves the caret with the finger; a drag that
// begins within 0.4 s of the previous touch on the key selects from where
// the caret was.
class KOSwipeButtonForCursor : public KOSwipeButtonBase {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds

    static KOSwipeButtonForCursor* createKOSwipeButtonForCursor(const QRect& frame,
                                                                KOSwipeButtonBaseDelegate* delegate);
    explicit KOSwipeButtonForCursor(QWidget* parent = nullptr);

    bool isSelecting() const { return m_Selecting; }
    QLabel* foregroundView() const { return m_ForegroundView; }
    bool isHighlighted() const { return m_Highlighted; }
    // The colour the cross is drawn in now.
    QColor glyphColor() const;
    void setClock(Clock clock);

    void touchesBegan(const QPointF& point) override;
    void touchesMoved(const QPointF& point) override;
    void touchesEnded(const QPointF& point) override;
    void touchesCancelled() override;
    void changeTextOrBackColor() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showImage();

    bool m_Selecting = false;
    qint64 m_FirstTapDate = 0;
    QLabel* m_ForegroundView = nullptr;
    QImage m_ForegroundImage;
    bool m_Highlighted = false;
    Clock m_Clock;
};
