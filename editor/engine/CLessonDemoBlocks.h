#pragma once
#include <QString>

#include <utility>
#include <vector>

// The code blocks of a lesson text: each stands between "[demo]" and
// "[/demo]" (or the end of the text), gets a row of buttons at its start and
// is coloured as code; the marks themselves are hidden.
class CLessonDemoBlocks {
public:
    using Range = std::pair<qint64, qint64>; // location, length

    struct Block {
        // Where the block starts (just after its "[demo]") and its text as
        // written.
        qint64 position = 0;
        QString text;
        // The text a button hands on: without the line ends it starts with.
        QString code;
        // The range coloured as code.
        Range coloured;
    };

    // Finds the blocks of the text; a text without "[demo]" has none.
    static CLessonDemoBlocks find(const QString& text);

    const std::vector<Block>& blocks() const { return m_Blocks; }
    // The lesson's code as one program: the blocks where they stand and
    // every other line left empty, so that its line numbers are those of
    // the lesson. Empty when the text has no mark.
    QString program(const QString& text) const;
    // The "[demo]" and "[/demo]" marks, in the order they stand.
    const std::vector<Range>& marks() const { return m_Marks; }

    static QString openMark() { return QStringLiteral("[demo]"); }
    static QString closeMark() { return QStringLiteral("[/demo]"); }

private:
    std::vector<Block> m_Blocks;
    std::vector<Range> m_Marks;
};
