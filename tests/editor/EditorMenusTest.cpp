// The editor's menu, its PDF export, its bar buttons on each device, and the
// file-list and outline popovers.
#include "tests/editor/EditorScreenFixture.h"

#include "appearance/CImageManager.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/DemoTableController.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "media/screens/CQrCodeTestViewController.h"
#include "media/screens/CSysScanController.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShareSheet.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>

namespace {

// Drives the editor through its real widgets: a test launches the app, taps a button or menu
// entry, waits for the result and then reads tabs, files, the clipboard or the output of the PDF
// tools. The helpers ask the editor for its menu, popover or page again after each step, because
// these objects close and are made anew. Language is state shared through CGlobals, so a test that
// switches it to 1 sets it back to 2 and flushes again before it ends.
class EditorMenusTest : public EditorScreenFixture {
protected:
    // A closed menu gives an empty list rather than a failure, so comparing the result with the
    // expected titles also proves that the menu is open.
    QStringList menuTitles(CTextEditController* editor)
    {
        QStringList out;
        if (CPopupPanelRightView* menu = editor->m_PopupPanelRightView())
            for (platform::Button* b : menu->buttons())
                out << b->title();
        return out;
    }
    // Every entry of the open menu shows its whole text at the menu's font.
    static void expectWholeTitles(CTextEditController* editor)
    {
        CPopupPanelRightView* menu = editor->m_PopupPanelRightView();
        ASSERT_NE(menu, nullptr);
        for (platform::Button* b : menu->buttons())
            EXPECT_LE(QFontMetricsF(b->font()).horizontalAdvance(b->title()), b->width()) << b->title().toStdString();
    }
    // Taps the menu entry of the key through "▼".
    void tapMenu(CTextEditController* editor, const QString& key)
    {
        // Expects the menu to be closed at this point; a test that has it open calls
        // closePopMenuRightView first. A failed ASSERT below leaves only this helper, and the
        // calling test goes on.
        editor->m_SetButton()->click();
        CPopupPanelRightView* menu = editor->m_PopupPanelRightView();
        ASSERT_NE(menu, nullptr);
        // A key's place in menuKeys is also its button's place in the menu, so entries are found
        // the same way in either language. An unknown key gives -1, which the ASSERT stops before
        // it reaches at().
        const qsizetype i = CTextEditController::menuKeys().indexOf(key);
        ASSERT_GE(i, 0);
        menu->buttons().at(i)->click();
        // The menu has to be gone by the time click() returns, with no waiting, whichever entry
        // was tapped.
        EXPECT_EQ(editor->m_PopupPanelRightView(), nullptr);
    }
    // The page of type Page shown over the editor's window now, if any.
    template <class Page> static Page* pageOnScreen(CTextEditController* editor)
    {
        // Walks the chain of presented controllers and takes the first of the wanted type that is
        // on screen. The isOnScreen check matters for pages that are still in the chain but not
        // shown, as callers also use a null result to tell that a page has left.
        for (platform::ViewController* c :
             platform::ViewController::presentationChain(dynamic_cast<platform::Window*>(editor->view()->window())))
            if (Page* page = qobject_cast<Page*>(c); page && page->isOnScreen())
                return page;
        return nullptr;
    }
    // The page of type Page shown over the editor's window, once it shows.
    template <class Page> static Page* shownPage(CTextEditController* editor)
    {
        // The last poll leaves its find in page, which the lambda holds by reference. A page that
        // never shows gives null, so callers can ASSERT on the result.
        Page* page = nullptr;
        return testsupport::waitFor([&] { return (page = pageOnScreen<Page>(editor)) != nullptr; }) ? page : nullptr;
    }
    CProgramTab* open(CTextEditController* editor, const QString& path, const QByteArray& bytes)
    {
        // EXPECT is used here because ASSERT needs a function that returns void. The wait for
        // loaded() makes sure that the text is in the tab before a caller edits or reads it.
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        editor->chooseOneFullPath(path, true);
        EXPECT_TRUE(loaded(editor->selectedTab()));
        return editor->selectedTab();
    }
    static bool gone(const QPointer<FPPopoverController>& popover)
    {
        // The QPointer turns null only when the popover is really destroyed. Deletions asked for
        // with deleteLater are sent by hand in each poll, since an ordinary pass over the events
        // can leave them waiting.
        return testsupport::waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !popover;
        });
    }
    static QString notice()
    {
        // The label keeps its last text, so an old notice can still be read here. To prove that
        // nothing was announced, a test first puts in a marker of its own.
        return CNotifyController::getNotifyController()->m_NotifyLabel()->text();
    }
    // Exports the selected tab and waits for its PDF path.
    QString exportPdf(CTextEditController* editor)
    {
        tapMenu(editor, "txttopdf");
        // First the path has to be set, then the progress HUD has to leave the editor's view. The
        // path is read only after both waits, so that a caller can inspect the file or start the
        // next export with the earlier progress display gone.
        EXPECT_TRUE(testsupport::waitFor([&] { return !editor->m_TheCopyPdfUrl().isEmpty(); }));
        EXPECT_TRUE(testsupport::waitFor([&] { return !editor->view()->findChild<CMBProgressHUD*>(); }));
        return editor->m_TheCopyPdfUrl();
    }
};
using EditorMenusOnEachDevice = OnEachDevice<EditorMenusTest>;

// Turns the tool's "key: value" lines into a map, so "Pages:   2" becomes "Pages" with "2". No
// output gives an empty map, in which value("Pages") is an empty string and its toInt() is 0, so
// the callers' checks fail rather than crash.
QMap<QString, QString> pdfInfo(const QString& path)
{
    QMap<QString, QString> out;
    const auto r = testsupport::run("pdfinfo", {path});
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        // Only the first colon splits the line, so a value that holds colons itself, such as a
        // time, stays whole. Lines with no colon (-1) or with one at the very start (0) have no
        // key and are skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            out.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return out;
}

TEST_F(EditorMenusTest, MenuEntriesInOrderFollowTheLanguage)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->m_SetButton()->click();
    EXPECT_EQ(menuTitles(editor),
              QStringList({"New file", "Save code", "QR code", "Share", "Share file", "Copy all", "Save as PDF", "Font",
                           "Colours", "Line spacing", "Scan code"}));
    expectWholeTitles(editor);
    shoot("editor-menu");
    // A change of the function switches closes it too.
    editor->showSomeFuncs();
    EXPECT_EQ(editor->m_PopupPanelRightView(), nullptr);
    // Opened once more so that the language change below has an open menu to close.
    editor->m_SetButton()->click();

    // A language change closes the open menu; it comes back in the new texts.
    CGlobals::getGlobals()->setLanguageType(1, true);
    // Setting the type changes the setting; the flush carries it to the screens that are already
    // up. The two go together wherever a test switches language.
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(editor->m_PopupPanelRightView(), nullptr);
    editor->m_SetButton()->click();
    QStringList chinese;
    for (const QString& key : CTextEditController::menuKeys())
        chinese << CLanguageManager::getGlobalValueByKey(key);
    // The expected titles are built from menuKeys in order, which ties each button's place to its
    // key. That is the rule tapMenu relies on.
    EXPECT_EQ(menuTitles(editor), chinese);
    // Were a text empty both in the table and on its button, the comparison above would still
    // pass; this check rules that out.
    EXPECT_FALSE(chinese.contains(QString()));
    expectWholeTitles(editor);
    EXPECT_EQ(editor->m_TitleButton()->title(), "草稿");
    EXPECT_EQ(editor->selectedTab()->title(), "草稿");
    shoot("editor-menu-zh");
    // Every entry acts on the new titles: copy puts the text on the board.
    editor->closePopMenuRightView();
    editor->selectedTab()->lineNumTextView()->setText("print(1)\n");
    tapMenu(editor, "copyContents");
    EXPECT_EQ(QApplication::clipboard()->text(), "print(1)\n");
    // The copy is also on the clipboard under this second type, as UTF-8 bytes, for readers that
    // ask for it by name instead of as plain text.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data("public.utf8-plain-text"), QByteArray("print(1)\n"));
    CGlobals::getGlobals()->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();
}

// Every button of the IDE that shows only a picture or a sign (no word)
// names itself in a tooltip.
void expectIconButtonsNamed(QWidget* window)
{
    // Searches the whole window at any depth, so it also reaches buttons that the tests do not
    // list by name. Hidden buttons are passed over, so a pane has to be open for its buttons to
    // count.
    for (platform::Button* b : window->findChildren<platform::Button*>()) {
        if (!b->isVisible())
            continue;
        const QString t = b->title().trimmed();
        // Up to two characters that do not begin with a letter count as a sign: "▼" needs a
        // tooltip, while "搜索" does not, because Chinese characters are letters to QChar. The
        // isEmpty test comes first and keeps at(0) off an empty title.
        const bool wordless = t.isEmpty() || (t.size() <= 2 && !t.at(0).isLetter());
        if (wordless) {
            EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString() << " " << t.toStdString();
        }
    }
}

TEST_P(EditorMenusOnEachDevice, IconButtonsNameThemselvesInTheLanguage)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    // The console pane shows on both devices.
    if (!isPad())
        editor->m_RightViewButton()->click();
    // Off a pad the console pane was opened with its button just before. It must be visible here,
    // or the sweep over the window's buttons would pass by its buttons unseen.
    QWidget* console = CControllerManager::getConsoleController()->view();
    ASSERT_TRUE(console->isVisible());
    // Reads the tooltips afresh at each call, in the order of the expected lists below. The last
    // three buttons are found by object name, so renaming one makes findChild return null and the
    // call on it crash.
    auto tips = [&] {
        return QStringList{editor->m_SearchButton()->toolTip(),
                           editor->m_OutLineButton()->toolTip(),
                           editor->m_SetButton()->toolTip(),
                           editor->m_LeftViewButton()->toolTip(),
                           editor->m_RightViewButton()->toolTip(),
                           editor->addTab()->toolTip(),
                           editor->closeAllButton()->toolTip(),
                           editor->selectedTab()->findChild<platform::Button*>("closeButton")->toolTip(),
                           console->findChild<platform::Button*>("m_ResetButton")->toolTip(),
                           console->findChild<platform::Button*>("m_ShowAllButton")->toolTip()};
    };
    EXPECT_EQ(tips(), QStringList({"Search", "Outline", "Menu", "Learn", "Console", "New tab", "Close all tabs", "Close",
                                   "Run again", "Share"}));
    // Checked apart from the shared list, which has to be the same for both devices.
    if (isPad()) {
        EXPECT_EQ(editor->m_AllInScreenButton()->toolTip(), "Side-by-side panes");
    }
    expectIconButtonsNamed(m_App->m_Window());

    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(tips(), QStringList({"搜索", "大纲", "菜单", "学习", "控制台", "新标签", "关闭全部标签", "关闭",
                                   "再次运行", "分享"}));
    expectIconButtonsNamed(m_App->m_Window());
    CGlobals::getGlobals()->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();
}

TEST_F(EditorMenusTest, NewSaveAndPlaceholderEntries)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    const QString a = scriptFolder() + "/a.py";
    CProgramTab* tab = open(editor, a, "x = 1\n");
    // The arguments are the start, the number of characters replaced and the new text: 0, 0
    // inserts before "x = 1", while 0 with the full length, as used on the scratch tab below,
    // replaces everything.
    tab->lineNumTextView()->getTextView()->userChange(0, 0, "# top\n");
    tapMenu(editor, "saveCode");
    EXPECT_EQ(testsupport::readFile(a), QByteArray("# top\nx = 1\n"));
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());

    // A new file, from the menu or from "+": the dialog starts in the tab's
    // folder; the file starts as a copy of the scratch tab's text, saved or
    // not.
    CProgramTab* scratch = editor->tabs().first();
    ASSERT_EQ(scratch->fullPath(), CTextEditController::getAutoSaveScriptFullPath());
    CUITextViewHighlighting* scratchText = scratch->lineNumTextView()->getTextView();
    // The scratch tab is changed while another tab is selected, and it is not saved. The new files
    // can therefore get "# scratch" only from the tab's live text, not from the scratch file or
    // the selected tab.
    ASSERT_TRUE(scratchText->userChange(0, scratchText->toPlainText().size(), "# scratch\n"));
    ASSERT_EQ(editor->selectedTab(), tab);
    // Two tabs are open here, the scratch and a.py. "second" makes three, "third" makes four and
    // is closed again, and the refused name adds none, so both later counts are before + 1.
    const qsizetype before = editor->tabs().size();
    tapMenu(editor, "newFile");
    GIAccordionViewControllerForCreateFile* dialog = newFileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), scriptFolder());
    confirmNewFile("second");
    EXPECT_EQ(editor->tabs().size(), before + 1);
    EXPECT_EQ(editor->selectedTab()->fullPath(), scriptFolder() + "/second.py");
    // A new file starts as a copy of the scratch file.
    EXPECT_EQ(testsupport::readFile(scriptFolder() + "/second.py"), "# scratch\n");
    ASSERT_TRUE(loaded(editor->selectedTab()));
    EXPECT_EQ(editor->selectedTab()->lineNumTextView()->text(), "# scratch\n");
    editor->addTab()->click();
    confirmNewFile("third");
    EXPECT_EQ(editor->selectedTab()->fullPath(), scriptFolder() + "/third.py");
    EXPECT_EQ(testsupport::readFile(scriptFolder() + "/third.py"), "# scratch\n");
    editor->closeProgramTab(editor->selectedTab());
    // A taken name is refused and the file stays as it was.
    tapMenu(editor, "newFile");
    // Typed with its suffix, the name must meet the existing a.py. If ".py" were added regardless,
    // as it is for "second", a.py.py would be free and nothing would be refused.
    confirmNewFile("a.py");
    EXPECT_EQ(notice(), "A file with this name exists");
    EXPECT_EQ(editor->tabs().size(), before + 1);
    EXPECT_EQ(testsupport::readFile(a), QByteArray("# top\nx = 1\n"));

    // The scanner: a read code goes after a line break at the end of the
    // tab as one edit, which undo takes back.
    platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    ASSERT_TRUE(loaded(editor->selectedTab()));
    CUITextViewHighlighting* scanned = editor->selectedTab()->lineNumTextView()->getTextView();
    const QString beforeScan = scanned->toPlainText();
    tapMenu(editor, "scanBarCode");
    CSysScanController* scanner = shownPage<CSysScanController>(editor);
    ASSERT_TRUE(scanner);
    const QString code = QDir(testsupport::home()).filePath("scanned.png");
    // The code is drawn into a picture and handed over as a photo, so the reading runs for real
    // without a camera.
    ASSERT_TRUE(QRCodeGenerator::qrImageForString("print('scanned')", 400).save(code));
    ASSERT_TRUE(scanner->scanPhotoFile(code));
    // The line break is added even though the tab's text already ends in one, which leaves an
    // empty line before the scanned code.
    EXPECT_EQ(scanned->toPlainText(), beforeScan + "\nprint('scanned')");
    ASSERT_TRUE(testsupport::waitFor([&] { return !pageOnScreen<CSysScanController>(editor); }));
    // A single undo has to remove both the break and the code. Were they two edits, the break
    // would stay behind and the next comparison would fail.
    scanned->undo();
    EXPECT_EQ(scanned->toPlainText(), beforeScan);
    platform::CodeCamera::install(nullptr);
    // The pressed index decides, whatever the button shows.
    ASSERT_TRUE(loaded(editor->selectedTab()));
    editor->selectedTab()->lineNumTextView()->setText("z = 2\n");
    // Emptied first, so the text found afterwards can only come from this press. The null button
    // passed below shows that the index alone picks the action.
    QApplication::clipboard()->clear();
    editor->m_SetButton()->click();
    editor->buttonClickIndex(int(CTextEditController::menuKeys().indexOf("copyContents")), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "z = 2\n");
    EXPECT_EQ(editor->m_PopupPanelRightView(), nullptr);
}

// The sharing entries open the desktop's sheet next to the console-pane
// button (shot in both languages); the page entries open their pages.
TEST_P(EditorMenusOnEachDevice, ShareAndPageEntriesGoThroughTheOpeners)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    const QString a = scriptFolder() + "/shared.py";
    CProgramTab* tab = open(editor, a, "print('shared')\n");
    // Waits for a sheet and returns it, or null if none came, which the callers ASSERT on. The
    // sheet is found through a static call because sharing starts from a menu tap that returns
    // nothing.
    auto sheet = [] {
        EXPECT_TRUE(testsupport::waitFor([] { return platform::ShareSheet::visibleSheet() != nullptr; }));
        return platform::ShareSheet::visibleSheet();
    };
    // Waits until no sheet is visible. Without this, the next call of sheet() could return the one
    // that is just closing.
    auto close = [](platform::ShareSheet* s) {
        s->cancel();
        EXPECT_TRUE(testsupport::waitFor([] { return !platform::ShareSheet::visibleSheet(); }));
    };

    tapMenu(editor, "shareCode");
    platform::ShareSheet* text = sheet();
    ASSERT_TRUE(text);
    // The script's own line break is followed by two more, which puts two empty lines between the
    // code and the promotion line.
    EXPECT_EQ(text->content().text, "print('shared')\n\n\n" + CUseOpForPubFuncs::promotionLine());
    EXPECT_EQ(text->sourceView(), editor->m_RightViewButton());
    if (isPad() && editor->m_RightViewButton()->isVisible()) {
        // The button and the sheet have only the window in common, so the button's corner is
        // mapped up to the window and then down into the sheet's view. QRect::bottom() is top +
        // height - 1: a button at 20 with height 44 ends at 63, and the card may start at 64.
        QWidget* w = text->view()->window();
        const QRect button(text->view()->mapFrom(w, editor->m_RightViewButton()->mapTo(w, QPoint(0, 0))),
                           editor->m_RightViewButton()->size());
        EXPECT_GT(text->cardGeometry().top(), button.bottom());
    }
    shoot("share-text");
    close(text);

    // The file as the tab shows it, in the other language.
    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    tab->lineNumTextView()->getTextView()->userChange(0, 0, "# new\n");
    tapMenu(editor, "sharefile");
    platform::ShareSheet* file = sheet();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->content().filePath, a);
    EXPECT_EQ(file->texts().saveTo, CLanguageManager::getGlobalValueByKey("shareSaveTo"));
    // The edit above was never saved by hand. Sharing hands over the path of the file itself, so
    // it has to write the tab's text first, or the receiver would get the old content.
    EXPECT_EQ(testsupport::readFile(a), "# new\nprint('shared')\n");
    shoot("share-file-zh");
    close(file);

    // The QR maker on the tab's text, and the scanner, open over the editor.
    platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    tapMenu(editor, "generalBarCode");
    CQrCodeTestViewController* qr = shownPage<CQrCodeTestViewController>(editor);
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->m_TextView()->text(), tab->lineNumTextView()->text());
    shoot("qr-maker-zh");
    qr->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return !pageOnScreen<CQrCodeTestViewController>(editor); }));
    tapMenu(editor, "scanBarCode");
    CSysScanController* scanner = shownPage<CSysScanController>(editor);
    ASSERT_TRUE(scanner);
    // The cast picks the editor's delegate base, so that both sides of the comparison are pointers
    // of the same type.
    EXPECT_EQ(scanner->delegate(), static_cast<CSysScanControllerDelegate*>(editor));
    scanner->cancel();
    // The page has to be gone before the camera it was opened with is taken out.
    ASSERT_TRUE(testsupport::waitFor([&] { return !pageOnScreen<CSysScanController>(editor); }));
    platform::CodeCamera::install(nullptr);
    CGlobals::getGlobals()->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();
}

TEST_F(EditorMenusTest, SaveCodeOnTheScratchTabKeepsItAsANewScript)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* scratch = editor->selectedTab();
    ASSERT_EQ(scratch->fullPath(), CTextEditController::getAutoSaveScriptFullPath());
    CUITextViewHighlighting* tv = scratch->lineNumTextView()->getTextView();
    // QTextDocument counts a closing paragraph separator that is not part of the text, so the
    // length to replace is one less: an empty document counts 1 and gives 0.
    tv->userChange(0, tv->document()->characterCount() - 1, "print('kept')\n");
    // Nothing changed since the last save: still a new script.
    QStringList saved;
    // The first round saves changed text. In the second the scratch is unchanged, and saving must
    // still ask for a name and make another file instead of doing nothing.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The round before left the newly saved script selected, and saving acts on the selected
        // tab.
        editor->selectProgramTab(scratch);
        tapMenu(editor, "saveCode");
        confirmNewFile(QString()); // the default name
        ASSERT_NE(editor->selectedTab(), scratch);
        const QString path = editor->selectedTab()->fullPath();
        EXPECT_EQ(QFileInfo(path).path(), scriptFolder());
        // A number is required: "Untitled3.py" passes and "Untitled.py" does not. Together with
        // the list of saved paths this shows that each round takes a fresh name.
        EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^Untitled\\d+\\.py$"))) << path.toStdString();
        EXPECT_FALSE(saved.contains(path));
        saved << path;
        EXPECT_EQ(testsupport::readFile(path), QByteArray("print('kept')\n"));
        ASSERT_TRUE(loaded(editor->selectedTab()));
        EXPECT_EQ(editor->selectedTab()->lineNumTextView()->text(), "print('kept')\n");
        EXPECT_EQ(notice(), "Saved");
        // The scratch keeps its text, written to its own file too.
        EXPECT_EQ(scratch->lineNumTextView()->text(), "print('kept')\n");
        EXPECT_FALSE(scratch->lineNumTextView()->getIsChangeText());
        EXPECT_EQ(testsupport::readFile(scratch->fullPath()), QByteArray("print('kept')\n"));
    }
    // Going back from the dialog saves nothing and says nothing.
    editor->selectProgramTab(scratch);
    // The label still reads "Saved" from the rounds above, so a marker is put in its place.
    // Finding it again after going back proves that no notice came.
    CNotifyController::notify("-");
    tapMenu(editor, "saveCode");
    QPointer<GIAccordionViewControllerForCreateFile> dialog = newFileDialog();
    ASSERT_TRUE(dialog);
    dialog->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog;
    }));
    EXPECT_EQ(editor->selectedTab(), scratch);
    EXPECT_EQ(notice(), "-");
    EXPECT_TRUE(editor->tabs().contains(scratch));
    // The scratch and the two scripts saved in the loop; the cancelled dialog added none.
    EXPECT_EQ(editor->tabs().size(), 3);
}

TEST_P(EditorMenusOnEachDevice, BarButtonImages)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    // Images are compared by content with QImage's ==, for which two null images are equal. The
    // loop below therefore first proves that the names load, or a missing picture could pass as a
    // match.
    auto image = [](const char* name) { return CImageManager::getOrCreatePubColorImage(name, true); };
    for (const char* name : {"code/classmethodlist.png", "code/search_button_icon.png", "node/down.png",
                             "button/fullscreen_alt.png", "button/fullscreen_exit_alt.png", "code/class.png",
                             "code/classmethod.png"})
        EXPECT_FALSE(image(name).isNull()) << name;
    EXPECT_EQ(editor->m_SetButton()->title(), "▼");
    EXPECT_FALSE(editor->m_OutLineButton()->image().isNull());
    EXPECT_EQ(editor->m_SearchButton()->image(), image("code/search_button_icon.png"));
    if (!isPad())
        return;
    // The three-pane button shows what a tap does.
    EXPECT_EQ(editor->m_AllInScreenButton()->image(), image("button/fullscreen_alt.png"));
    // The tap turns the three-pane view off, and the picture changes with it to the one for the
    // opposite action.
    editor->m_AllInScreenButton()->click();
    EXPECT_FALSE(CIDEViewController::isIDEShowAllView());
    EXPECT_EQ(editor->m_AllInScreenButton()->image(), image("button/fullscreen_exit_alt.png"));
}

// In a window 760 points wide the title keeps a readable start of the file
// name, cut with "…", between the bar's other buttons.
TEST_P(EditorMenusOnEachDevice, TitleKeepsAPartOfTheNameInANarrowWindow)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    platform::Window* window = m_App->m_Window();
    window->resize(760, window->height());
    platform::Button* title = editor->m_TitleButton();
    QWidget* bar = title->parentWidget();
    // On a pad the bar has to become narrower than the window before anything is measured.
    // Elsewhere the condition holds at once, and only the pass over the events follows.
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->width() < 760 || !isPad(); }));
    QApplication::processEvents();
    const QString name = title->title();
    // With at least four letters, a start of three leaves something to cut, so "…" has a purpose.
    ASSERT_GE(name.size(), 4);
    // Room for the arrow and three letters with "…".
    const qreal arrow = platform::ImageRendering::pointSize(title->image()).width() + 4;
    // The least width is the arrow picture with 4 points beside it, plus the shortened text. With
    // an arrow of 12 points and a text of 30, the title would need 12 + 4 + 30 = 46.
    const qreal needed = arrow + QFontMetricsF(title->font()).horizontalAdvance(name.left(3) + QStringLiteral("\u2026"));
    EXPECT_GE(title->width(), needed) << "title " << title->width() << " of a bar " << bar->width();
    const QRect titleArea = title->geometry();
    for (platform::Button* b : {editor->m_LeftViewButton(), editor->m_AllInScreenButton(), editor->m_SearchButton(),
                                editor->m_OutLineButton(), editor->m_SetButton(), editor->m_ShowTextButton(),
                                editor->m_RightViewButton()}) {
        if (!b->isVisible())
            continue;
        EXPECT_FALSE(b->geometry().intersects(titleArea)) << b->objectName().toStdString();
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << b->objectName().toStdString();
    }
    shoot(QStringLiteral("editor-title-760"));
}

TEST_F(EditorMenusTest, PdfPathRules)
{
    CLanguageManager::setGlobalLanguageType(2);
    const QString other = CFunction::getSaveOtherFilesPath();
    struct Case {
        QString fullPath, title;
        bool isEdit;
        QString expected;
    };
    // Only the last suffix is replaced, so pkg.tar.py gives pkg.tar.pdf; a name without one, or
    // with only a leading dot, gets ".pdf" added. Files that are not editable go to the other
    // folder, and so does the scratch file, although it is editable, under its title. No free
    // number is looked for here; that shows only in a real export.
    const Case cases[] = {
        {"/w/a.py", "a.py", true, "/w/a.pdf"},
        {"/w/pkg.tar.py", "pkg.tar.py", true, "/w/pkg.tar.pdf"},
        {"/w/Makefile", "Makefile", true, "/w/Makefile.pdf"},
        {"/w/.pythonrc", ".pythonrc", true, "/w/.pythonrc.pdf"},
        {"/res/tutorial/lesson.py", "lesson.py", false, other + "/lesson.pdf"},
        {CTextEditController::getAutoSaveScriptFullPath(), "Scratch", true, other + "/Scratch.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextEditController::getPdfFullPath(c.fullPath, c.title, c.isEdit), c.expected)
            << c.fullPath.toStdString();
}

TEST_F(EditorMenusTest, ExportsTheTabAsAColouredA4Pdf)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QByteArray code = "def area(r):\n    return 3.14 * r * r\n";
    // Numbers are padded to three digits, giving lines such as "value_007 = 7". The pattern used
    // on the PDF's text can then match each line exactly once.
    for (int i = 0; i < 120; ++i)
        code += QByteArray("value_") + QByteArray::number(i).rightJustified(3, '0') + " = " + QByteArray::number(i)
            + "\n";
    const QString a = scriptFolder() + "/a.py";
    // The user's own a.pdf beside the script is kept: the export takes the
    // next free name.
    ASSERT_TRUE(testsupport::writeFile(scriptFolder() + "/a.pdf", "mine"));
    open(editor, a, code);
    const QString pdf = exportPdf(editor);
    EXPECT_EQ(pdf, scriptFolder() + "/a 2.pdf");
    // The reader shows it, titled with its name.
    auto top = [this] { return platform::ViewController::presentationChain(m_App->m_Window()).last(); };
    // The reader is known by its class name, so its type is not needed here. Its title is the file
    // name without the last suffix, "a 2" for "a 2.pdf".
    EXPECT_TRUE(testsupport::waitFor([&] {
        return top()->metaObject()->className() == QByteArray("ReaderViewController")
               && top()->title() == QFileInfo(pdf).completeBaseName() && top()->isOnScreen();
    }));

    const auto info = pdfInfo(pdf);
    // A4 is 210 by 297 mm, which at 72 points to the inch is about 595 by 842. Only the start is
    // compared, because the tool may add the paper's name after it.
    EXPECT_TRUE(info.value("Page size").startsWith("595 x 842 pts")) << info.value("Page size").toStdString();
    // The code has 122 lines. With 20 points off at top and bottom, 802 remain, which would allow
    // only about 6.6 points a line on a single page.
    EXPECT_GE(info.value("Pages").toInt(), 2);
    // Every line once, in order, across the pages.
    const QString plain = QString::fromUtf8(testsupport::run("pdftotext", {"-layout", pdf, "-"}).out);
    // With KEEP_PDF set to a path, the PDF is copied there to be looked at by hand. QFile::copy
    // does not replace a file that is already there.
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF"));
    QStringList seen;
    static const QRegularExpression valueRe("value_(\\d{3})");
    for (auto it = valueRe.globalMatch(plain); it.hasNext();)
        seen << it.next().captured(1);
    // The exact count has to hold before the loop indexes the list. Together they show that no
    // line was lost, doubled or moved at a page break.
    ASSERT_EQ(seen.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(seen.at(i).toInt(), i);
    // The first line starts at the 20-point margins.
    const QString bbox = QString::fromUtf8(testsupport::run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}).out);
    static const QRegularExpression wordRe("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"");
    const auto first = wordRe.match(bbox);
    ASSERT_TRUE(first.hasMatch());
    // The first word is the "def" of the first line. Its left edge may lie between 18.5 and 21.5
    // points and its top between 15 and 25.
    EXPECT_NEAR(first.captured(1).toDouble(), 20, 1.5);
    EXPECT_NEAR(first.captured(2).toDouble(), 20, 5);
    // The code colours are on the page: a rendering has saturated pixels.
    const QString png = testsupport::home() + "/tmp/page";
    // At 72 dots to the inch one pixel is one point. With -singlefile the tool adds just ".png" to
    // the given name and no page number, which is why the picture is loaded from that path.
    testsupport::run("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, png});
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    // Saturation runs from 0 to 255 and is 0 for black, white and grey, so plain text adds nothing
    // here; only coloured code can bring the count above 20.
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
    EXPECT_GT(coloured, 20);

    // A second export replaces neither file.
    const QString second = exportPdf(editor);
    // Both a.pdf and "a 2.pdf" are taken by now, so the search for a free name goes on to 3.
    EXPECT_EQ(second, scriptFolder() + "/a 3.pdf");
    EXPECT_EQ(QDir(scriptFolder()).entryList({"*.pdf"}, QDir::Files), QStringList({"a 2.pdf", "a 3.pdf", "a.pdf"}));
    EXPECT_EQ(testsupport::readFile(scriptFolder() + "/a.pdf"), "mine");
    EXPECT_EQ(testsupport::readFile(pdf).left(5), "%PDF-");
}

TEST_F(EditorMenusTest, ScratchAndEmptyTabs)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    const QString other = CFunction::getSaveOtherFilesPath();
    // An empty tab exports nothing.
    open(editor, scriptFolder() + "/empty.py", "");
    tapMenu(editor, "txttopdf");
    EXPECT_EQ(editor->view()->findChild<CMBProgressHUD*>(), nullptr);
    // Work that the tap might have queued gets its chance to run before the job and the two
    // folders are checked; otherwise a late export would go unnoticed.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_FALSE(CThreadForDoThingsManager::getThreadForDoThingsManager()->jobForKey(
        QString::fromLatin1(CThreadForDoThingsManager::kTxtToPdf)));
    EXPECT_TRUE(QDir(other).entryList({"*.pdf"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(scriptFolder()).entryList({"*.pdf"}, QDir::Files).isEmpty());
    EXPECT_TRUE(editor->m_TheCopyPdfUrl().isEmpty());

    editor->selectProgramTab(editor->tabs().first());
    editor->selectedTab()->lineNumTextView()->setText("print('scratch')\n");
    // The text was only set in the tab, so the export works from what the tab holds. The PDF takes
    // the scratch tab's title and goes to the other folder, not to the scripts.
    EXPECT_EQ(exportPdf(editor), other + "/Scratch.pdf");
    EXPECT_EQ(pdfInfo(other + "/Scratch.pdf").value("Pages"), "1");
}

TEST_F(EditorMenusTest, ConsoleSavesItsTextAsPdfInTheScriptFolder)
{
    ASSERT_NE(launch(), nullptr);
    CConsoleController* console = CControllerManager::getConsoleController();
    console->view();
    // Nothing to write while the console is empty.
    console->m_EnterTextView()->clearText();
    console->txtToPdf();
    // A started export would show its HUD here. As none started, the path waited for below can
    // only come from the second call.
    EXPECT_EQ(console->view()->findChild<CMBProgressHUD*>(), nullptr);
    console->addTheShowString(">>> print('from the console')\nfrom the console\n");
    console->txtToPdf();
    ASSERT_TRUE(testsupport::waitFor([&] { return !console->m_TheCopyPdfUrl().isEmpty(); }));
    const QFileInfo pdf(console->m_TheCopyPdfUrl());
    EXPECT_EQ(pdf.absolutePath(), scriptFolder());
    // Just the start and the end of the name are checked, so whatever stands between them may
    // differ from one export to the next.
    EXPECT_TRUE(pdf.fileName().startsWith("Console")) << pdf.fileName().toStdString();
    EXPECT_TRUE(pdf.fileName().endsWith(".pdf"));
    EXPECT_EQ(pdfInfo(pdf.filePath()).value("Pages"), "1");
    const QString plain = QString::fromUtf8(testsupport::run("pdftotext", {pdf.filePath(), "-"}).out);
    EXPECT_TRUE(plain.contains("from the console")) << plain.toStdString();
    // Lets the progress display finish before the fixture takes the app down.
    EXPECT_TRUE(testsupport::waitFor([&] { return !console->view()->findChild<CMBProgressHUD*>(); }));
}

TEST_F(EditorMenusTest, FileListPopoverSelectsTheTabsFile)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    const QString folder = testsupport::home() + "/Documents/work";
    ASSERT_TRUE(testsupport::writeFile(folder + "/b.txt", "b\n"));
    ASSERT_TRUE(testsupport::writeFile(folder + "/data.bin", "\x01"));
    open(editor, folder + "/a.py", "a = 1\n");

    const QImage down = CImageManager::getOrCreatePubColorImage("node/down.png", true);
    const QImage up = CImageManager::getOrCreatePubColorImage("node/up.png", true);
    EXPECT_EQ(editor->m_TitleButton()->image(), down);
    editor->m_TitleButton()->click();
    QPointer<FPPopoverController> popover = editor->shownPopover();
    ASSERT_TRUE(popover);
    auto* list = qobject_cast<DemoTableController*>(popover->viewController());
    ASSERT_NE(list, nullptr);
    // The scratch comes first, then the folder's text files by name. data.bin lies in the same
    // folder but is left out for its suffix, which puts a.py in row 1 and b.txt in row 2.
    EXPECT_EQ(list->m_ArrayDatas, QVariantList({"Scratch", "a.py", "b.txt"}));
    EXPECT_EQ(list->m_FullPath, folder);
    // The row is selected some time after the popover opens, so this has to wait. Row 1 is a.py,
    // the file of the selected tab.
    EXPECT_TRUE(testsupport::waitFor([&] { return list->tableView()->indexPathForSelectedRow().row == 1; }));
    EXPECT_EQ(editor->m_TitleButton()->image(), up);
    shoot("editor-files");
    // A chosen name opens in a tab; the popover goes and the arrow turns down.
    list->didSelectRowAtIndexPath(list->tableView(), {0, 2});
    ASSERT_TRUE(loaded(editor->selectedTab()));
    EXPECT_EQ(editor->selectedTab()->fullPath(), folder + "/b.txt");
    EXPECT_TRUE(gone(popover));
    EXPECT_EQ(editor->m_TitleButton()->image(), down);

    // A file that is not a text file by suffix: no row is pre-selected.
    open(editor, folder + "/data.bin", "\x01");
    editor->m_TitleButton()->click();
    popover = editor->shownPopover();
    ASSERT_TRUE(popover);
    list = qobject_cast<DemoTableController*>(popover->viewController());
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (const QVariant& v : list->m_ArrayDatas)
        shown << v.toString();
    EXPECT_FALSE(shown.contains("data.bin"));
    // The optional stays empty when the selected tab's file is not among the names, so no row
    // stands in for it.
    EXPECT_FALSE(editor->countIndexPath(shown).has_value());
    // The list has appeared (its appearance comes a moment after the popover's).
    testsupport::runDelayedNow(popover);
    ASSERT_TRUE(popover);
    // A negative row means that nothing is selected. The delayed work was run first, because
    // before the list has appeared this would hold for any file.
    EXPECT_LT(list->tableView()->indexPathForSelectedRow().row, 0);
    popover->dismissPopoverAnimated(false);
}

TEST_F(EditorMenusTest, OutlineListsClassesAndFunctionsAndSelectsOne)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    const QByteArray code = "import os\n\nclass Shape:\n    def area(self):\n        return 0\n\ndef main():\n    pass\n";
    CProgramTab* tab = open(editor, scriptFolder() + "/shapes.py", code);
    editor->m_OutLineButton()->click();
    QPointer<FPPopoverController> popover = editor->shownPopover();
    ASSERT_TRUE(popover);
    auto* list = qobject_cast<DemoTableControllerForOutLine*>(popover->viewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(outlineNames(list), QStringList({"Shape", "area", "main"}));
    platform::TableViewCell cell;
    // Row 1 is the method. Its indentation level of 4 equals the number of spaces before "def
    // area" in the source, which sets it apart from the class and from main.
    list->cellForRowAtIndexPath(list->tableView(), {0, 1}, cell);
    EXPECT_EQ(cell.text, "area");
    EXPECT_EQ(cell.indentationLevel, 4);
    EXPECT_FALSE(cell.image.isNull());
    shoot("editor-outline");

    list->didSelectRowAtIndexPath(list->tableView(), {0, 1});
    EXPECT_TRUE(gone(popover));
    const QTextCursor c = tab->lineNumTextView()->getTextView()->textCursor();
    EXPECT_EQ(c.selectedText(), "area");
    EXPECT_EQ(c.selectionStart(), code.indexOf("area"));
}

// Tests written with TEST_P run only once their suite is instantiated, which happens here; those
// written with TEST_F do not depend on this line.
TARNVEL_ON_EACH_DEVICE(EditorMenusOnEachDevice);

} // namespace
