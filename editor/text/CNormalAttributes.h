#pragma once
#include <QColor>
#include <QFont>

// The attributes of plain text in a code view: the text font, the text
// colour, the space in points added below every line and the background the
// view takes (none: the view keeps its own).
struct CNormalAttributes {
    QFont font;
    QColor color;
    int lineSpace = 0;
    QColor background;
};
