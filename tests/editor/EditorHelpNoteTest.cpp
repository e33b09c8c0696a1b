// The editor's one-time help: shortly after the editor first shows, while
// help is on, a note frames the Run button (and on a pad the three-pane
// button); it follows the language and goes with a tap.
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CHelpNoteOneRect.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Window.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

class EditorHelpNote : public EditorScreenFixture {
protected:
    void TearDown() override
    {
        CGlobals::getGlobals()->setLanguageType(2, true);
        EditorScreenFixture::TearDown();
    }
    // Starts the app with the help and three-pane settings.
    CTextEditController* launchWith(bool help, bool allInScreen)
    {
        CGlobals::getGlobals()->setIpadAllInScreen(allInScreen);
        CGlobals::getGlobals()->setIsNeedHelp(help, true);
        return launch();
    }
    static CHelpNoteOneRect* shownNote(CTextEditController* editor)
    {
        CHelpNoteOneRect* note = nullptr;
        testsupport::waitFor([&] {
            note = qobject_cast<CHelpNoteOneRect*>(editor->m_CHelpNoteOneRect());
            return note && note->isVisible();
        });
        return note;
    }
    // A button's place in the editor's view.
    static QRect areaOf(CTextEditController* editor, QWidget* button)
    {
        return QRect(editor->view()->mapFromGlobal(button->mapToGlobal(QPoint(0, 0))), button->size());
    }
    static QStringList noteTexts(CHelpNoteOneRect* note)
    {
        QStringList out;
        for (platform::Label* l : note->notes())
            out << l->text();
        return out;
    }
};

using EditorHelpNoteOnEachDevice = OnEachDevice<EditorHelpNote>;

TEST_P(EditorHelpNoteOnEachDevice, FramesTheRunButtonFollowsTheLanguageAndGoesWithATap)
{
    CTextEditController* editor = launchWith(true, false);
    ASSERT_TRUE(editor);
    CHelpNoteOneRect* note = shownNote(editor);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parentWidget(), editor->view());
    EXPECT_EQ(note->geometry(), editor->view()->rect());
    ASSERT_EQ(note->frames().size(), isPad() ? 2 : 1);
    EXPECT_EQ(note->frames().at(0)->geometry(), areaOf(editor, editor->m_ShowTextButton()));
    if (isPad()) {
        EXPECT_EQ(note->frames().at(1)->geometry(), areaOf(editor, editor->m_AllInScreenButton()));
    }
    const QStringList english = isPad() ? QStringList{text("noteUseRun"), text("noteUseModel")}
                                        : QStringList{text("noteUseRun")};
    EXPECT_EQ(noteTexts(note), english);
    ASSERT_TRUE(note->m_ViewLable());
    EXPECT_EQ(note->m_ViewLable()->text(), text("noteUseDraw"));
    // Every note stays on the screen, reads in at most two lines, and covers
    // neither a button nor another note.
    QList<QRect> buttons;
    for (platform::Button* b : editor->view()->findChildren<platform::Button*>()) {
        if (b->isVisibleTo(editor->view()) && !note->isAncestorOf(b))
            buttons << areaOf(editor, b);
    }
    ASSERT_FALSE(buttons.isEmpty());
    for (platform::Label* l : note->notes()) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_TRUE(note->rect().contains(l->geometry()));
        EXPECT_LE(l->geometry().height(), 2 * l->fontMetrics().lineSpacing() + 2);
        for (const QRect& b : buttons)
            EXPECT_FALSE(l->geometry().intersects(b)) << b.x() << "," << b.y() << " " << b.width() << "x" << b.height();
        for (platform::Label* other : note->notes())
            EXPECT_TRUE(other == l || !other->geometry().intersects(l->geometry()));
    }
    shoot("editor-help-en");

    // Another language: the note is made again in its texts.
    QPointer<CHelpNoteOneRect> before = note;
    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    note = shownNote(editor);
    ASSERT_TRUE(note);
    EXPECT_NE(note, before.data());
    EXPECT_NE(noteTexts(note), english);
    EXPECT_EQ(note->notes().at(0)->text(), text("noteUseRun"));
    EXPECT_EQ(note->m_ViewLable()->text(), text("noteUseDraw"));
    shoot("editor-help-zh");

    // A tap takes it away for good; help stays on for other screens.
    QPointer<CHelpNoteOneRect> tapped = note;
    QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !tapped;
    }));
    EXPECT_FALSE(editor->m_CHelpNoteOneRect());
    CUserOpToFlush::flushLanguage();
    EXPECT_FALSE(editor->m_CHelpNoteOneRect());
    EXPECT_TRUE(CGlobals::getGlobals()->getIsHelp());
}

// The note covers the editor: Escape takes it away even while the code
// under it has the focus, and the editor stays; the next Escape is the
// code's again.
TEST_P(EditorHelpNoteOnEachDevice, EscapeTakesItAwayOverTheCode)
{
    CTextEditController* editor = launchWith(true, false);
    ASSERT_TRUE(editor);
    QPointer<CHelpNoteOneRect> note = shownNote(editor);
    ASSERT_TRUE(note);
    QWidget* code = editor->selectedTab()->lineNumTextView()->getTextView();
    code->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return code->hasFocus(); }));
    QTest::keyClick(code, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !note;
    }));
    EXPECT_FALSE(editor->m_CHelpNoteOneRect());
    EXPECT_TRUE(editor->view()->isVisible());
    QTest::keyClick(code, Qt::Key_Escape);
    EXPECT_TRUE(editor->view()->isVisible());
    EXPECT_TRUE(code->hasFocus());
}

// The notes lie over the dimmed page, the code among it: the window shows
// each exactly as it draws alone, nothing of the page through its letters.
TEST_P(EditorHelpNoteOnEachDevice, NotesReadOnTheirOwnGroundOverTheCode)
{
    CTextEditController* editor = launchWith(true, false);
    ASSERT_TRUE(editor);
    CHelpNoteOneRect* note = shownNote(editor);
    ASSERT_TRUE(note);
    QWidget* window = m_App->m_Window();
    QWidget* code = editor->selectedTab()->lineNumTextView()->getTextView();
    const QRect codeArea(code->mapTo(window, QPoint(0, 0)), code->size());
    bool overCode = false;
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (platform::Label* l : note->findChildren<platform::Label*>()) {
        SCOPED_TRACE(l->text().toStdString());
        const QRect at(l->mapTo(window, QPoint(0, 0)), l->size());
        overCode = overCode || at.intersects(codeArea);
        const QImage alone = l->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(alone.size(), at.size());
        int differ = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                differ += alone.pixel(x, y) != shot.pixel(at.topLeft() + QPoint(x, y));
        EXPECT_EQ(differ, 0);
    }
    EXPECT_TRUE(overCode);
}

TARNVEL_ON_EACH_DEVICE(EditorHelpNoteOnEachDevice);

class EditorHelpNoteOnPad : public EditorHelpNote {
protected:
    platform::Device::Idiom idiom() const override { return platform::Device::Idiom::Pad; }
};

// On a pad with the three panes side by side there is nothing to drag to;
// with help off there is no note at all.
TEST_F(EditorHelpNoteOnPad, ThreePanesLeaveOutTheDragTextAndHelpOffShowsNothing)
{
    CTextEditController* editor = launchWith(true, true);
    ASSERT_TRUE(editor);
    CHelpNoteOneRect* note = shownNote(editor);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->frames().size(), 2);
    EXPECT_FALSE(note->m_ViewLable());

    CGlobals::getGlobals()->setIsNeedHelp(false, true);
    editor->createCHelpNoteOneRect();
    EXPECT_FALSE(editor->m_CHelpNoteOneRect());
    for (CHelpNoteOneRect* left : editor->view()->findChildren<CHelpNoteOneRect*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(left->isVisible());
}

// A pad window too narrow for three panes slides its panes and greys the
// three-pane button: the help tells of the sliding and frames no greyed
// button; made wide again, it frames that button again. Every note and
// line stays whole on the screen.
TEST_F(EditorHelpNoteOnPad, ANarrowWindowGetsTheHelpOfItsSlidingLayout)
{
    CTextEditController* editor = launchWith(true, true);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(shownNote(editor));
    platform::Window* window = m_App->m_Window();
    const QSize wide = window->size();
    struct Case {
        const char* name;
        QSize size;
        int language;
        bool threePanes;
    };
    // Lying sizes all: a turn takes the help away.
    for (const Case& c : {Case{"narrow", {700, 500}, 2, false}, Case{"narrow, Chinese", {700, 500}, 1, false},
                          Case{"wide again", wide, 2, true}}) {
        SCOPED_TRACE(c.name);
        if (CGlobals::getGlobals()->languageType() != c.language) {
            CGlobals::getGlobals()->setLanguageType(c.language, true);
            CUserOpToFlush::flushLanguage();
        }
        window->resize(c.size);
        ASSERT_TRUE(testsupport::drainPosted());
        ASSERT_EQ(editor->m_AllInScreenButton()->isEnabled(), c.threePanes);
        CHelpNoteOneRect* note = shownNote(editor);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->geometry(), editor->view()->rect());
        const QStringList texts = c.threePanes ? QStringList{text("noteUseRun"), text("noteUseModel")}
                                               : QStringList{text("noteUseRun")};
        EXPECT_EQ(noteTexts(note), texts);
        ASSERT_FALSE(note->frames().isEmpty());
        EXPECT_EQ(note->frames().at(0)->geometry(), areaOf(editor, editor->m_ShowTextButton()));
        for (QWidget* frame : note->frames()) {
            for (platform::Button* b : editor->view()->findChildren<platform::Button*>()) {
                if (!note->isAncestorOf(b) && areaOf(editor, b) == frame->geometry()) {
                    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
                }
            }
        }
        // Three panes side by side leave nothing to drag to.
        if (c.threePanes) {
            EXPECT_FALSE(note->m_ViewLable());
        } else {
            ASSERT_TRUE(note->m_ViewLable());
            EXPECT_EQ(note->m_ViewLable()->text(), text("noteUseDraw"));
        }
        QList<platform::Label*> labels = note->notes();
        if (note->m_ViewLable())
            labels << note->m_ViewLable();
        for (platform::Label* l : labels) {
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_TRUE(note->rect().contains(l->geometry()));
            // Its text fits its place in the notes' size: not cut, not shrunk.
            EXPECT_EQ(l->effectiveFont().pointSizeF(), l->font().pointSizeF());
            const QRect needed =
                l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap, l->text());
            EXPECT_LE(needed.width(), l->width());
            EXPECT_LE(needed.height(), l->height());
        }
    }
}

} // namespace
