#pragma once
#include <QList>
#include <QString>
#include <utility>

// The three HTML special characters. Escaping replaces "&" first and
// unescaping restores it last, so text that already holds an entity
// survives a round trip.
class HTMLExtensions {
public:
    using Table = QList<std::pair<QString, QString>>;
    static const Table& htmlEscapes();   // "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"
    static const Table& htmlUnescapes(); // the reverse, "&amp;" last
    static QString htmlEscapedString(const QString& text);
    static QString htmlUnescapedString(const QString& text);
};
