#pragma once
#include "media/engine/CDrawingStroke.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

class CDrawingCanvas;

// Told when a stroke has ended.
class CDrawingCanvasDelegate {
public:
    virtual ~CDrawingCanvasDelegate() = default;
    virtual void drawingView(CDrawingCanvas* view, int didEndDrawUsingTool) {}
};

// A canvas over a picture: the mouse draws strokes with the chosen tool,
// each finished stroke and each clearing is one step of an undo and redo
// history, and the composed picture is the background with every stroke.
// The background is never part of the history: no undo, redo or clearing
// touches it. Strokes are kept in the background's own pixels, so the
// composed picture has the background's size whatever size the canvas is
// shown at (the canvas's own size when it has no background).
class CDrawingCanvas : public QWidget {
    Q_OBJECT
public:
    // Tool codes, those of the strokes.
    enum Tool {
        Pen = CDrawingStroke::Pen,
        Line = CDrawingStroke::Line,
        RectOutline = CDrawingStroke::RectOutline,
        RectFilled = CDrawingStroke::RectFilled,
        EllipseOutline = CDrawingStroke::EllipseOutline,
        EllipseFilled = CDrawingStroke::EllipseFilled
    };

    explicit CDrawingCanvas(QWidget* parent = nullptr);

    int drawTool() const { return m_Tool; }
    void setDrawTool(int tool);
    QColor lineColor() const { return m_Color; }
    void setLineColor(const QColor& color) { m_Color = color; }
    // In points of the canvas as shown.
    qreal lineWidth() const { return m_Width; }
    void setLineWidth(qreal width) { m_Width = qBound<qreal>(0.5, width, 200); }
    qreal lineAlpha() const { return m_Alpha; }
    void setLineAlpha(qreal alpha) { m_Alpha = qBound<qreal>(0, alpha, 1); }

    void undoLatestStep();
    void redoLatestStep();
    // Takes every stroke away as one step that undo brings back; nothing
    // on an empty canvas.
    void clear();
    bool canUndo() const { return m_Step > 0; }
    bool canRedo() const { return m_Step < m_History.size() - 1; }

    void setBackgroundImage(const QImage& image);
    QImage backgroundImage() const { return m_Background; }
    // The background with every stroke over it.
    QImage image() const;
    QList<CDrawingStroke> strokes() const { return m_History.value(m_Step); }

    // Whether the mouse draws; when off, presses pass to the view below
    // (a scroll view that scrolls then).
    bool isDrawingEnabled() const { return m_DrawingEnabled; }
    void setDrawingEnabled(bool on);

    CDrawingCanvasDelegate* delegate() const { return m_Delegate; }
    void setDelegate(CDrawingCanvasDelegate* delegate) { m_Delegate = delegate; }

    // Draws one stroke onto a painter whose coordinates are the picture's.
    static void paintStroke(QPainter& painter, const CDrawingStroke& stroke);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The picture's size in pixels: the background's, else the canvas's.
    QSizeF pictureSize() const;
    QPointF toPicture(const QPointF& local) const;
    // Canvas points to picture pixels.
    qreal pictureScale() const;
    void pushStep(const QList<CDrawingStroke>& strokes);

    int m_Tool = Pen;
    QColor m_Color = Qt::green;
    qreal m_Width = 2;
    qreal m_Alpha = 1;
    QImage m_Background;
    // The background scaled to the canvas, made again when either changes.
    QPixmap m_Shown;
    // Every state of the strokes; m_Step is the one shown.
    QList<QList<CDrawingStroke>> m_History{QList<CDrawingStroke>()};
    qsizetype m_Step = 0;
    bool m_Drawing = false;
    CDrawingStroke m_Current;
    bool m_DrawingEnabled = true;
    CDrawingCanvasDelegate* m_Delegate = nullptr;
};
