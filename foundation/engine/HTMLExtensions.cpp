/*
 * Escapes and unescapes HTML text with two ordered tables. One helper runs each row over the whole
 * text in turn, so a later row also sees what earlier rows produced.
 */
#include "foundation/engine/HTMLExtensions.h"

const HTMLExtensions::Table& HTMLExtensions::htmlEscapes()
{
    // With "&" after "<", a "<" would become "&lt;" and then "&amp;lt;".
    static const Table table = {{QStringLiteral("&"), QStringLiteral("&amp;")},
                                {QStringLiteral("<"), QStringLiteral("&lt;")},
                                {QStringLiteral(">"), QStringLiteral("&gt;")}};
    return table;
}

const HTMLExtensions::Table& HTMLExtensions::htmlUnescapes()
{
    // "&amp;lt;" correctly ends as "&lt;"; with "&amp;" first it would go on to "<".
    static const Table table = {{QStringLiteral("&lt;"), QStringLiteral("<")},
                                {QStringLiteral("&gt;"), QStringLiteral(">")},
                                {QStringLiteral("&amp;"), QStringLiteral("&")}};
    return table;
}

namespace {
QString replaced(QString text, const HTMLExtensions::Table& table)
{
    for (const auto& [from, to] : table)
        text.replace(from, to);
    return text;
}
} // namespace

QString HTMLExtensions::htmlEscapedString(const QString& text)
{
    return replaced(text, htmlEscapes());
}

QString HTMLExtensions::htmlUnescapedString(const QString& text)
{
    return replaced(text, htmlUnescapes());
}
