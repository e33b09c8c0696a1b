#pragma once
#include <QColor>
#include <QFont>

// The attributes of plain text in a code view: the text font, the text
// colour and the space in points added below every line.
struct CNormalAttributes {
    QFont font;
    QColor color;
    int lineSpace = 0;
};
