// Lesson texts: the code blocks a lesson's "[demo]" marks make. Every block
// is the piece of the lesson after its mark, every button hands on that
// piece without its leading line ends, and every mark found is a mark of
// the text, in order and apart.
#include "editor/engine/CLessonDemoBlocks.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString lesson = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CLessonDemoBlocks found = CLessonDemoBlocks::find(lesson);
    if (found.marks().empty() != !lesson.contains(CLessonDemoBlocks::openMark()))
        fuzzsupport::fail("the marks found do not follow the text's \"[demo]\"");
    qint64 after = 0;
    for (const CLessonDemoBlocks::Range& mark : found.marks()) {
        const QString shown = lesson.mid(mark.first, mark.second);
        if (mark.first < after
            || (shown != CLessonDemoBlocks::openMark() && shown != CLessonDemoBlocks::closeMark()))
            fuzzsupport::fail("a mark is no mark of the text, or out of order");
        after = mark.first + mark.second;
    }
    for (const CLessonDemoBlocks::Block& block : found.blocks()) {
        if (block.text.isEmpty() || lesson.mid(block.position, block.text.size()) != block.text
            || lesson.mid(block.position - CLessonDemoBlocks::openMark().size(), CLessonDemoBlocks::openMark().size())
                   != CLessonDemoBlocks::openMark())
            fuzzsupport::fail("a code block is no piece of the lesson after its mark");
        if (!block.text.endsWith(block.code) || block.code.startsWith(QLatin1Char('\n'))
            || block.code.startsWith(QLatin1Char('\r')))
            fuzzsupport::fail("a button hands on more or less than the block's code");
    }
    return 0;
}
