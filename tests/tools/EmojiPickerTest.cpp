// The emoji picker (pages of emoji, the kinds, wrap-around paging) and the
// emoji keyboard docked under a text input (typing at the cursor, deleting
// whole characters, the pressed-key balloon).
#include "appearance/CMyPageControl.h"
#include "platform/widgets/Button.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/CEmojiController.h"
#include "tools/CEmojiScrollView.h"
#include "tools/Emoji.h"
#include "tools/FacialView.h"
#include "tools/WUDemoKeyboardBuilder.h"
#include "tools/WUEmoticonsKeyboard.h"
#include "tools/WUEmoticonsKeyboardKeyPopupView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps the chosen texts in the order of the taps. The delete key arrives here as a text too.
struct PickerChoices : CEmojiControllerDelegate {
    void selectedFacialView(const QString& text) override { chosen << text; }
    QStringList chosen;
};

// Puts the shared picker into a phone window of 375 by 667. The page offsets and cell positions in
// the tests follow from that width.
class EmojiPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone, nullptr, QSize(375, 667));
        picker = CEmojiController::getEmojiController(&choices);
        picker->view()->setParent(screen->view());
        // setParent() hides a widget, so the view has to be shown again.
        picker->view()->show();
    }
    void TearDown() override
    {
        // Closed while the window still exists, because the picker's view is a child of the
        // window's view.
        CEmojiController::closeEmojiController();
        screen.reset();
    }
    // Children come in the order they were added, which the tests rely on: the emoji in sequence,
    // then the delete key.
    QList<platform::Button*> buttonsOf(FacialView* page) const { return page->findChildren<platform::Button*>(); }
    // Looks in the kind that is current at the time of the call, so the same index gives another
    // page after changeEmojiType(). A missing kind or index gives null.
    FacialView* page(int i) const { return picker->m_EmojiTypeViews().value(picker->m_EmojiType()).value(i); }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    PickerChoices choices;
    CEmojiController* picker = nullptr;
};

TEST_F(EmojiPicker, KindsFillPagesWithADeleteKeyEach)
{
    EXPECT_EQ(CEmojiController::getEmojiController(&choices), picker);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the window's
    // height.
    EXPECT_EQ(picker->view()->geometry().bottom() + 1, 667);
    const struct {
        int type;
        // With 35 emoji to a full page, a kind has 35 * (pages - 1) + onLastPage emoji: kind 1 has
        // 2 * 35 + 6 = 76, kind 2 has 9 * 35 + 30 = 345.
        int pages;
        int onLastPage; // emoji on the last page
    } kinds[] = {{1, 3, 6}, {2, 10, 30}, {3, 7, 7}, {4, 2, 2}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        picker->changeEmojiType(k.type);
        ASSERT_EQ(picker->m_EmojiTypeViews().value(k.type).size(), k.pages);
        EXPECT_EQ(picker->m_PageController()->numberOfPages(), k.pages);
        EXPECT_EQ(picker->m_ScrollView()->contentSize().width(), k.pages * 375);
        // A full page: 35 emoji, the delete key in the last cell, and the
        // next page starts with the next emoji.
        const QList<platform::Button*> first = buttonsOf(page(0));
        // The grid is 9 columns by 4 rows of 40 pixel cells, 36 in all, with one of them taken by
        // the delete key.
        ASSERT_EQ(first.size(), 36);
        EXPECT_EQ(first.last()->property("tag").toInt(), FacialView::kDeleteTag);
        EXPECT_EQ(first.last()->geometry(), QRect(8 * 40, 3 * 40, 40, 40));
        EXPECT_EQ(buttonsOf(page(1)).first()->title(), Emoji::oneTypeEmojis(k.type)->at(35));
        // The last page: its emoji, then the delete key in the next cell.
        const QList<platform::Button*> last = buttonsOf(page(k.pages - 1));
        ASSERT_EQ(last.size(), k.onLastPage + 1);
        EXPECT_EQ(last.last()->property("tag").toInt(), FacialView::kDeleteTag);
        // The delete key follows the last emoji and wraps like one. After 30 emoji it is in column
        // 30 % 9 = 3 and row 30 / 9 = 3, at (120, 120); after 6 it is at (240, 0).
        EXPECT_EQ(last.last()->geometry().topLeft(), QPoint((k.onLastPage % 9) * 40, (k.onLastPage / 9) * 40));
        EXPECT_EQ(last.at(k.onLastPage - 1)->title(), Emoji::oneTypeEmojis(k.type)->last());
    }
}

TEST_F(EmojiPicker, TapsReachTheDelegateAndMenuSwitchesKinds)
{
    QTest::mouseClick(buttonsOf(page(0)).at(0), Qt::LeftButton);
    QTest::mouseClick(buttonsOf(page(0)).last(), Qt::LeftButton);
    EXPECT_EQ(choices.chosen, QStringList({Emoji::emojiWithCode(0x1F600), QStringLiteral("删除")}));

    // The same kind again changes nothing; going back reuses the pages.
    const QList<FacialView*> emoticons = picker->m_EmojiTypeViews().value(1);
    // Moves off the first page, so that a reset by the next call would show.
    picker->m_ScrollView()->setContentOffset(QPointF(375, 0));
    picker->changeEmojiType(1);
    EXPECT_EQ(picker->m_ScrollView()->contentOffset().x(), 375);
    // The menu buttons are found by object name, so renaming one makes findChild() return null
    // here.
    QTest::mouseClick(picker->m_MenuBarView()->findChild<platform::Button*>(QStringLiteral("emojiTransport")),
                      Qt::LeftButton);
    EXPECT_EQ(picker->m_EmojiType(), 4);
    // The pages of the kind left behind are hidden, not deleted.
    EXPECT_FALSE(emoticons.first()->isVisible());
    QTest::mouseClick(picker->m_MenuBarView()->findChild<platform::Button*>(QStringLiteral("emojiEmoticons")),
                      Qt::LeftButton);
    // The lists hold pointers, so being equal means these are the very same pages and not rebuilt
    // ones.
    EXPECT_EQ(picker->m_EmojiTypeViews().value(1), emoticons);
    EXPECT_TRUE(emoticons.first()->isVisible());
    // A real change of kind begins at its first page, unlike the repeated call above.
    EXPECT_EQ(picker->m_ScrollView()->contentOffset().x(), 0);
    // The delegate goes with the last caller.
    PickerChoices other;
    // Asking for the open picker again returns the same one but swaps its delegate, so the first
    // one stays at its two choices.
    CEmojiController::getEmojiController(&other);
    QTest::mouseClick(buttonsOf(page(0)).at(1), Qt::LeftButton);
    EXPECT_EQ(other.chosen, QStringList({Emoji::emojiWithCode(0x1F601)}));
    EXPECT_EQ(choices.chosen.size(), 2);
}

TEST_F(EmojiPicker, SwipesPageAndWrapAround)
{
    CEmojiScrollView* scroll = picker->m_ScrollView();
    CMyPageControl* dots = picker->m_PageController();
    // A swipe that starts on an emoji turns the page and chooses nothing.
    {
        // Starts in the middle of a 40 pixel cell, so the button gets the press first and the
        // scroll view has to take the gesture over.
        testsupport::Finger finger(buttonsOf(page(0)).at(10), QPoint(20, 20));
        finger.moveBy(-250, 0);
        finger.lift();
    }
    EXPECT_EQ(scroll->contentOffset().x(), 375);
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_TRUE(choices.chosen.isEmpty());
    // Left of the first page: the last page.
    dots->setCurrentPage(0);
    // Moving the dots is followed by changePage() to bring the picker back to page 0, where the
    // next swipe must start.
    picker->changePage();
    {
        testsupport::Finger finger(scroll, QPoint(100, 150));
        // 120 pixels is under half of the 375 wide page, yet it is enough to turn it. Kind 1 has
        // three pages, so going left from page 0 lands on page 2, at offset 750.
        finger.moveBy(120, 0);
        finger.lift();
    }
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(scroll->contentOffset().x(), 2 * 375);
    // Right of the last page: the first page.
    {
        testsupport::Finger finger(scroll, QPoint(300, 150));
        finger.moveBy(-120, 0);
        finger.lift();
    }
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(scroll->contentOffset().x(), 0);
    EXPECT_TRUE(choices.chosen.isEmpty());
}

// ---- keyboard ----------------------------------------------------------

class EmojiKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same phone size as for the picker; the docked keyboard's expected rectangle is
        // worked out from it.
        screen = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone, nullptr, QSize(375, 667));
        line = new QLineEdit(screen->view());
        line->setGeometry(10, 80, 300, 30);
        line->show();
        keyboard = WUDemoKeyboardBuilder::sharedEmoticonsKeyboard();
        // Attaching is what docks the keyboard in the input's window and makes it type there.
        keyboard->attachToTextInput(line);
    }
    // The window takes the docked keyboard with it; the next test builds
    // a new one.
    void TearDown() override { screen.reset(); }

    // Searches the cells on show, so the wanted key must be in the current group and page.
    // Otherwise the result is null, and the callers click it without a check.
    WUEmoticonsKeyboardKeyCell* cellOf(const QString& title) const
    {
        for (WUEmoticonsKeyboardKeyCell* cell : keyboard->visibleCells())
            if (cell->keyTitle() == title)
                return cell;
        return nullptr;
    }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    QLineEdit* line = nullptr;
    WUEmoticonsKeyboard* keyboard = nullptr;
};

TEST_F(EmojiKeyboard, DocksUnderTheInputAndTypesAtTheCursor)
{
    EXPECT_EQ(WUDemoKeyboardBuilder::sharedEmoticonsKeyboard(), keyboard);
    // The keyboard is a child of the window itself, not of the view that holds the input.
    EXPECT_EQ(keyboard->parentWidget(), screen->window.get());
    EXPECT_TRUE(keyboard->isVisible());
    // It fills the width and takes the lowest 216 pixels, from y = 451 to the window's edge.
    EXPECT_EQ(keyboard->geometry(), QRect(0, 667 - 216, 375, 216));
    EXPECT_EQ(keyboard->groupButtons().size(), 5);

    line->setText(QStringLiteral("ab"));
    line->setCursorPosition(1);
    const QString grinning = Emoji::emojiWithCode(0x1F600);
    QTest::mouseClick(cellOf(grinning), Qt::LeftButton);
    EXPECT_EQ(line->text(), QStringLiteral("a") + grinning + QStringLiteral("b"));
    // Qt counts UTF-16 units and this emoji takes two, so the cursor goes from 1 to 3.
    EXPECT_EQ(line->cursorPosition(), 3);
    // Over a selection the key replaces it.
    line->setSelection(0, 1);
    QTest::mouseClick(cellOf(grinning), Qt::LeftButton);
    EXPECT_EQ(line->text(), grinning + grinning + QStringLiteral("b"));
    // The text keys type their whole text.
    QTest::mouseClick(keyboard->groupButtons().at(1), Qt::LeftButton);
    line->setText(QString());
    QTest::mouseClick(cellOf(QStringLiteral("^_^")), Qt::LeftButton);
    EXPECT_EQ(line->text(), QStringLiteral("^_^"));
    // The switch key lets the input go: keys type nothing more.
    QTest::mouseClick(keyboard->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_EQ(keyboard->textInput(), nullptr);
    // With no input attached this call must do nothing, rather than reach the input that was let
    // go.
    keyboard->inputText(QStringLiteral("x"));
    EXPECT_EQ(line->text(), QStringLiteral("^_^"));
}

// One press must remove what the reader sees as one character, however many code points it has.
// Each case runs on a QLineEdit through the key and on a QPlainTextEdit through the static
// function.
TEST_F(EmojiKeyboard, DeleteTakesWholeCharactersInBothKindsOfInput)
{
    // Builds the text from code points; fromUcs4() makes a surrogate pair of each one above
    // 0xFFFF.
    const auto u = [](std::initializer_list<char32_t> cps) {
        QString s;
        for (char32_t c : cps)
            s += QString::fromUcs4(&c, 1);
        return s;
    };
    // Two cases show the limits. Four regional indicators are two flags, so just the last two may
    // go, not the whole run. The family is three emoji held together by two joiners, 3 * 2 + 2 = 8
    // UTF-16 units, and goes in one press.
    const struct {
        const char* what;
        QString before; // the cursor at the end
        QString after;
    } cases[] = {
        {"plain", QStringLiteral("ab"), QStringLiteral("a")},
        {"surrogate pair", QStringLiteral("a") + u({0x1F600}), QStringLiteral("a")},
        {"flag", QStringLiteral("x") + u({0x1F1EF, 0x1F1F5}), QStringLiteral("x")},
        {"two flags", u({0x1F1EB, 0x1F1F7, 0x1F1FA, 0x1F1F8}), u({0x1F1EB, 0x1F1F7})},
        {"skin tone", QStringLiteral("y") + u({0x1F44D, 0x1F3FD}), QStringLiteral("y")},
        {"variation selector", QStringLiteral("z") + u({0x2600, 0xFE0F}), QStringLiteral("z")},
        {"keycap", QStringLiteral("k") + u({0x31, 0xFE0F, 0x20E3}), QStringLiteral("k")},
        {"family", QStringLiteral("f") + u({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}), QStringLiteral("f")},
        {"Chinese", QStringLiteral("你好"), QStringLiteral("你")},
        {"empty", QString(), QString()},
    };
    auto* plain = new QPlainTextEdit(screen->view());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line->setText(c.before);
        line->end(false);
        QTest::mouseClick(keyboard->backspaceButton(), Qt::LeftButton);
        EXPECT_EQ(line->text(), c.after);

        // The extra first line gives the empty case something to delete: the line break before the
        // cursor.
        plain->setPlainText(QStringLiteral("line one\n") + c.before);
        plain->moveCursor(QTextCursor::End);
        // Takes the editor as an argument, so this one needs no attaching and the keyboard stays
        // with the line edit.
        WUEmoticonsKeyboard::deleteBackward(plain);
        // With nothing on the last line, delete joins it to the line above.
        EXPECT_EQ(plain->toPlainText(),
                  c.before.isEmpty() ? QStringLiteral("line one") : QStringLiteral("line one\n") + c.after);
    }
    // At the start of the input nothing goes; at the start of a line the
    // line joins the one above.
    line->setText(QStringLiteral("ab"));
    line->setCursorPosition(0);
    keyboard->backspace();
    EXPECT_EQ(line->text(), QStringLiteral("ab"));
    plain->setPlainText(QStringLiteral("a\nb"));
    QTextCursor at = plain->textCursor();
    // Position 2 is just after the "a" and the line break, at the start of the second line.
    at.setPosition(2);
    plain->setTextCursor(at);
    WUEmoticonsKeyboard::deleteBackward(plain);
    EXPECT_EQ(plain->toPlainText(), QStringLiteral("ab"));
    // A selection goes whole; a read-only input keeps its text.
    line->setText(QStringLiteral("abc"));
    // Selects "bc", from index 1 for two characters; one press removes both and no more.
    line->setSelection(1, 2);
    keyboard->backspace();
    EXPECT_EQ(line->text(), QStringLiteral("a"));
    // Changes from code are not stopped by QLineEdit's read-only flag, which limits the user's
    // editing, so the keyboard has to respect it itself, both when deleting and when typing.
    line->setReadOnly(true);
    keyboard->backspace();
    keyboard->inputText(QStringLiteral("x"));
    EXPECT_EQ(line->text(), QStringLiteral("a"));
}

TEST_F(EmojiKeyboard, PressedKeyShowsTheBalloonOverIt)
{
    WUEmoticonsKeyboardKeyCell* cell = keyboard->visibleCells().at(10);
    // Pressed without a release, as the balloon is visible just while the key is held.
    QTest::mousePress(cell, Qt::LeftButton);
    WUEmoticonsKeyboardKeyPopupView* popup = WUDemoKeyboardBuilder::pressedKeyPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // Being a sibling of the keyboard, the balloon can reach above the keyboard's top edge without
    // being clipped.
    EXPECT_EQ(popup->parentWidget(), keyboard->parentWidget());
    EXPECT_EQ(popup->keyTitle(), cell->keyTitle());
    EXPECT_EQ(popup->size(), QSize(83, 110));
    // Brings the cell into the coordinates of the balloon's parent, so that the two rectangles can
    // be compared.
    const QRect at(cell->mapTo(keyboard->parentWidget(), QPoint()), cell->size());
    // QRect::center() rounds down to a whole pixel: for the width of 83 it gives x + 41 where the
    // middle is x + 41.5, hence the added half.
    EXPECT_NEAR(popup->geometry().center().x() + 0.5, at.x() + at.width() / 2.0, 1.0);
    EXPECT_EQ(popup->geometry().bottom(), at.bottom());
    // The key types on release, not on press, and the balloon goes at the same time.
    QTest::mouseRelease(cell, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(line->text(), cell->textToInput());
}

TEST(EmojiKeyboardLayout, TextKeysFitTheScreenWidth)
{
    const struct {
        int width;
        bool pad;
        // Whole pixels, rounded down. The phone widths fit four keys to a row: 375 / 4 = 93.75
        // gives 93 and 390 / 4 = 97.5 gives 97. The pad width fits nine: 768 / 9 = 85.33 gives 85.
        qreal keyWidth;
        const char* grid;
    } cases[] = {
        {320, false, 80, "keyboard_grid_bg"},
        {375, false, 93, ""},
        {390, false, 97, ""},
        {768, true, 85, "keyboard_grid_bg_ipad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const WUEmoticonsKeyboardKeysPageFlowLayout layout = WUDemoKeyboardBuilder::textKeysLayout(c.width, c.pad);
        EXPECT_EQ(layout.itemSize.width(), c.keyWidth);
        // The height is not a whole number, so it is compared with a tolerance; it is the same for
        // each of these widths.
        EXPECT_NEAR(layout.itemSize.height(), 47.33, 0.01);
        EXPECT_EQ(WUDemoKeyboardBuilder::textKeysGridImageName(c.width, c.pad), QString::fromLatin1(c.grid));
    }
}

} // namespace

namespace {

// Pictures of the picker and of the keyboard docked under an input with a
// key held, on both devices (they show no texts).
TEST(EmojiPictures, PickerAndKeyboardOnEachDevice)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        const QString device = idiom == platform::Device::Idiom::Phone ? QStringLiteral("phone") : QStringLiteral("pad");
        {
            // This block ends the picker's window before the keyboard's window is made. The picker
            // is closed inside it, while its delegate and its parent view are still alive.
            testsupport::ScreenWindow screen(idiom);
            PickerChoices choices;
            CEmojiController* picker = CEmojiController::getEmojiController(&choices);
            picker->view()->setParent(screen.view());
            picker->view()->show();
            EXPECT_EQ(picker->view()->width(), screen.window->width());
            screen.shot(QStringLiteral("emoji-picker-") + device);
            CEmojiController::closeEmojiController();
        }
        testsupport::ScreenWindow screen(idiom);
        auto* line = new QLineEdit(screen.view());
        line->setGeometry(20, 100, 320, 34);
        line->show();
        WUEmoticonsKeyboard* keyboard = WUDemoKeyboardBuilder::sharedEmoticonsKeyboard();
        // Done anew for each device, since the keyboard is docked in one window and goes with it.
        keyboard->attachToTextInput(line);
        // Types into the attached input directly, so the picture has text in it without looking
        // for keys.
        keyboard->inputText(QStringLiteral("Hi ") + Emoji::emojiWithCode(0x1F600) + Emoji::emojiWithCode(0x1F680));
        WUEmoticonsKeyboardKeyCell* held = keyboard->visibleCells().at(12);
        // Held down over the shot, so the balloon is in the picture. The release afterwards types
        // the key and hides the balloon before the text keys are shown.
        QTest::mousePress(held, Qt::LeftButton);
        EXPECT_TRUE(WUDemoKeyboardBuilder::pressedKeyPopup()->isVisible());
        screen.shot(QStringLiteral("emoji-keyboard-") + device);
        QTest::mouseRelease(held, Qt::LeftButton);
        QTest::mouseClick(keyboard->groupButtons().at(1), Qt::LeftButton);
        screen.shot(QStringLiteral("emoji-keyboard-text-") + device);
    }
}

} // namespace
