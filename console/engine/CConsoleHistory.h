#pragma once
#include <QString>
#include <QStringList>

// The lines typed into the console's interactive interpreter, newest last,
// with the place a recall has reached. Not locked: its owner guards it.
class CConsoleHistory {
public:
    static constexpr int kHistoryMax = 50;

    // A line entered (without its line end). An empty line is not kept; a
    // line just recalled and entered again moves to the end; the oldest
    // lines make way past kHistoryMax. The recall starts again after it.
    void add(const QString& line);
    // The line before the one recalled last (null past the oldest).
    QString getLastValue();
    // The line after the one recalled last (null past the newest).
    QString getNextValue();

    const QStringList& lines() const { return m_History; }
    // The recalled line's place: -1 before the oldest, size() after the newest.
    qint64 index() const { return m_HistoryIndex; }

private:
    QStringList m_History;
    qint64 m_HistoryIndex = 0;
};
