// A lesson's code as one program: the blocks stay on their own lines and
// everything else becomes empty lines.
#include "editor/engine/CLessonDemoBlocks.h"

#include <gtest/gtest.h>

TEST(CLessonDemoBlocks, ProgramKeepsTheBlocksOnTheLessonsLines)
{
    struct Case {
        const char* lesson;
        const char* program;
    };
    const Case cases[] = {
        {"No code here.\nprint(1)\n", ""},
        {"Prose (not code):\n[demo]\nprint(1)\n[/demo]\nMore prose.\n", "\n\nprint(1)\n\n\n"},
        {"a [demo]x = 1[/demo] b\nc\n[demo]\nprint(x)", "x = 1\n\n\nprint(x)"},
        {"Two:\n[demo]\nfor i in range(2):\n    print(i)\n[/demo]\n\n[demo]\nprint('end')\n[/demo]",
         "\n\nfor i in range(2):\n    print(i)\n\n\n\nprint('end')\n"},
        {"Only marks [demo][/demo]\n", "\n"},
    };
    for (const Case& c : cases) {
        const QString lesson = QString::fromUtf8(c.lesson);
        const QString program = CLessonDemoBlocks::find(lesson).program(lesson);
        EXPECT_EQ(program, QString::fromUtf8(c.program)) << c.lesson;
        // A lesson without a block gives an empty program, not bare line ends, so it is left out
        // of the count.
        EXPECT_EQ(program.count(QLatin1Char('\n')), program.isEmpty() ? 0 : lesson.count(QLatin1Char('\n')))
            << c.lesson;
    }
}
