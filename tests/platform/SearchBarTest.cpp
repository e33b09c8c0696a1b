// The search bar keeps the colours it is given, also through the style
// sheet's first polish when it is shown.
#include "platform/widgets/SearchBar.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The lightest pixel of the field: on a dark page, its text.
int lightest(QLineEdit* field)
{
    // grab() renders the field into a pixmap together with its style sheet, and RGB32 drops the
    // alpha, so qGray compares plain opaque colours.
    const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int best = 0;
    // The margins keep the frame out of the scan: four rows at top and bottom and twelve columns
    // on the left. Only the left half is read, where short left-aligned text stands.
    for (int y = 4; y < shot.height() - 4; ++y)
        for (int x = 12; x < shot.width() / 2; ++x)
            best = qMax(best, qGray(shot.pixel(x, y)));
    return best;
}

TEST(SearchBar, KeepsItsTextColoursWhenShownAfterTheyWereSet)
{
    const QColor text(235, 235, 235), placeholder(170, 170, 170);
    // With false the colours are set before the first show, so the polish comes after them; with
    // true the bar is already polished when they arrive.
    for (bool shownFirst : {false, true}) {
        QWidget page;
        page.resize(320, 60);
        page.setStyleSheet(QStringLiteral("background: #141414;"));
        auto* bar = new platform::SearchBar(&page);
        bar->setGeometry(0, 0, 320, platform::SearchBar::kHeight);
        bar->setPlaceholder(QStringLiteral("Search"));
        if (shownFirst) {
            page.show();
            QApplication::processEvents();
        }
        bar->setFieldBorderColor(QColor(120, 120, 120));
        bar->setTextColor(text);
        bar->setPlaceholderColor(placeholder);
        page.show();
        QApplication::processEvents();
        QLineEdit* field = bar->textField();
        EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), placeholder) << shownFirst;
        // The limits separate the greys: 140 lies above the border's 120 and below the
        // placeholder's 170.
        EXPECT_GT(lightest(field), 140) << "placeholder drawn too dark, shown first: " << shownFirst;
        bar->setText(QStringLiteral("typed"));
        EXPECT_EQ(field->palette().color(QPalette::Text), text) << shownFirst;
        // 200 lies above 170 and below the text's 235, so typed text drawn in the placeholder's
        // colour fails here.
        EXPECT_GT(lightest(field), 200) << "text drawn too dark, shown first: " << shownFirst;
    }
}

} // namespace
