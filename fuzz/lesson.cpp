// Lesson texts: the input's first byte is the number of buttons a code
// block gets, the rest the lesson, shown in the code view that finds its
// "[demo]" blocks, puts their buttons beside them and paints them. Every
// block handed to a button is a piece of the lesson as shown.
#include "editor/text/CYRTextView.h"
#include "fuzz/FuzzGui.h"

#include <QImage>
#include <QMap>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startGui();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int buttons = data[0] % 6;
    const QString lesson = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    CYRTextView view;
    view.resize(400, 300);
    view.setText(lesson);
    QMap<int, QString> blocks;
    view.showShowTextAndSaveButtonOnLearn([](int) {}, &blocks, buttons);
    const QString shown = view.plainText();
    for (const QString& block : blocks)
        if (!shown.contains(block))
            fuzzsupport::fail("a code block is no piece of the lesson");
    QImage canvas(view.size(), QImage::Format_ARGB32);
    view.render(&canvas);
    view.clearShowTextViews();
    return 0;
}
