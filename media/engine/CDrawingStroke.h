#pragma once
#include <QColor>
#include <QList>
#include <QPointF>

// One finished stroke of the drawing canvas, in the pixels of the picture
// it was drawn on.
struct CDrawingStroke {
    // Tool codes.
    enum Tool { Pen = 0, Line = 1, RectOutline = 2, RectFilled = 3, EllipseOutline = 4, EllipseFilled = 5 };

    int tool = Pen;
    QColor color;
    qreal width = 2;
    qreal alpha = 1;
    // The pen's path; for the other tools its first and last points span
    // the shape.
    QList<QPointF> points;
};
