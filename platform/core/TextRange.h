#pragma once
#include <QRegularExpression>
#include <QString>

namespace platform {

// A range of a text in UTF-16 units, with its text form "{location, length}".
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;

    QString toString() const { return QStringLiteral("{%1, %2}").arg(location).arg(length); }

    // Parses "{a, b}"; {0, 0} when the text does not hold a range.
    static TextRange fromString(const QString& text)
    {
        static const QRegularExpression re(QStringLiteral("^\\s*\\{\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\}\\s*$"));
        const auto m = re.match(text);
        if (!m.hasMatch())
            return {};
        return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
    }
};

} // namespace platform
