#pragma once
#include <QColor>
#include <QString>
#include <QVariant>

// Colours as stored in settings: lists of three components from 0 to 1, or
// "r,g,b" strings from 0 to 255.
class CColorValues {
public:
    static QVariantList getRGBFromUIColor(const QColor& color);
    static QColor getUIColorFromRGB(const QVariantList& rgb);
    static QString getRGBStrFromUIColor(const QColor& color);
    static QColor getUIColorFromRGBStr(const QString& text);
    static QColor getBarColorFrom(int r, int g, int b);
};
