#pragma once
#include "editor/screens/CCodeEditorPage.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CFileTextLoad.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CLineNumTextViewBase.h"
#include "editor/text/CTxtToPdfJobs.h"
#include "foundation/shell/CBaseViewControllerForAdShow.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "foundation/ui/DoThingsResult.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CCodeDocument;
class GIAccordionViewControllerForCreateFileDelegate;
class CDocumentStoreAlerts;
class CPopupPanelRightView;
class CSelectTextBar;
class CTextSearchBar;
class FPPopoverController;
class QProgressBar;
class QTimer;
namespace platform {
class BarButtonItem;
class Button;
}

// One text file on a page of its own: the line-numbered code view, a title
// with the file name, the previous and next text file of the same folder,
// the outline, a run button and a menu. An editable page saves when asked,
// every 30 s while changed, and on leaving after asking; a read-only page
// only shows the file, with copy, save and run buttons by its code blocks.
// The search bar, the selection bar and the edit-menu actions work on the
// page's code view.
class CEditFileController : public CBaseViewControllerForAdShow,
                            public CCodeEditorPage,
                            public CLineNumTextViewBaseDelegate,
                            public CNotifyDelegate,
                            public CThreadForDoThingsDelegate,
                            public CSysScanControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kAutoSaveMs = 30000;

    // The page made or shown last, until it goes back.
    static CEditFileController* getEditFileController();
    static void setEditFileController(CEditFileController* page);
    static CEditFileController* createEditFileController(bool isEdit, const QString& andFilePath);

    explicit CEditFileController(const QString& nibName = QStringLiteral("CEditFileController"),
                                 QObject* parent = nullptr);
    ~CEditFileController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    void gotoBackDoSomething() override;
    void gotoBack() override;

    void changeIsEdit();
    QString getTitleName() const;
    QString getTitlePath() const;
    void setFileContent();

    // Autosave: a repeating 30 s timer on editable pages.
    void createTimer();
    void timerStop();
    bool doAutoSave();
    // Writes a changed text; false when nothing was written.
    bool doSave();
    void saveTextToFile() override;
    void doChangeText() override;

    // The text files of the file's folder, sorted by name.
    virtual QStringList theFileNames() const;
    void chooseOneFullPath(const QString& fullPath, bool flesh) override;
    void gotoLastest();
    void gotoNext();
    void clickTitle();
    // Run: a changed text is written on the writer thread, and the text shown
    // at the click runs once it has landed (not when it could not be written).
    void doShowTextTo();
    bool isRunWaitingForSaves() const { return m_RunWaitsForSaves; }

    QList<platform::KeyCommand> keyCommands() override;

    // Menu.
    // The menu's entries (text keys) in display order.
    static QStringList menuKeys(bool isEdit);
    void buttonClickIndex(int index, platform::Button* button) override;
    // A scanned text goes at the end of the text as an undoable edit; then
    // the scanner closes.
    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override;
    void sysScanControllerDidCancel(CBaseViewController*) override {}
    // Writes the text as a PDF on a worker job, then opens it.
    void txtToPdf();
    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;

    // Search and replace bar (replace only on an editable page).
    CTextSearchBar* createSearchNavigationItem();
    void startSearch();
    void gotoNextStr();
    void gotoPrivateStr();
    void replace();
    void replaceAll();
    void startToSet();
    void checkAndDoResearch();

    // Selection bar and the shared edit menu.
    void textViewDidChangeSelectionDo() override;
    void textViewTextDidChangeDo() override;
    void scrollEndDo() override;
    void scrollEndCheckContentHeighDo() override;
    bool canPerformAction(const QString& action, QObject* sender) override;
    void performAction(const QString& action, QObject* sender) override;
    void showTheTextToSomeWhere() override;

    // Saving a text (a selection or a code block) as a new file: editable
    // pages offer the file's folder, read-only ones the script folder.
    void doSaveTextToNewFile(const QString& text) override;
    virtual void doSaveTextToNewFile2();
    virtual void createFileWithFullPath(const QString& fullPath);

    // Learning buttons of a read-only page: copy (tag % 3 == 0), save as a
    // new file (1) and run (2) by each code block.
    void doCheckAndAddTheShowTextSaveButton();
    void showTextOrSaveButtonClick(int tag);

    // Outline.
    void showClassMethod();

    void changeIsChangeTextParserUnitListYes() { m_IsChangeTextParserUnitList = true; }
    void changeIsChangeLineTextColorOrFontYes() { m_IsChangeLineTextColorOrFont = true; }

    void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack);
    // A longer text goes into the view in steps (see CFileTextLoad): the
    // page stays read-only and unsaved until the last one.
    static constexpr qsizetype kTextAtOnceUnits = CFileTextLoad::kTextAtOnceUnits;
    static constexpr qsizetype kTextStepUnits = CFileTextLoad::kTextStepUnits;
    // Whether a loaded text is still going into the view.
    bool isInsertingText() const { return m_TextLoad->isRunning(); }
    // The sign under the page's bar while its file is read or goes in.
    QProgressBar* loadingBar() const;
    void documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error);
    void documentSaveFailed(CCodeDocument* document);
    void documentChangedElsewhere(CCodeDocument* document);
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    bool m_IsEdit() const { return m_IsEditFlag; }
    bool isChangeTextParserUnitList() const { return m_IsChangeTextParserUnitList; }
    bool isChangeLineTextColorOrFont() const { return m_IsChangeLineTextColorOrFont; }
    const QString& m_FullPath() const { return m_FullPathText; }
    int m_AlertType() const { return m_AlertTypeValue; }
    CLineNumTextView* m_EnterTextView() const { return m_TextView; }
    CCodeDocument* document() const { return m_Document; }
    // The document of the same file that this page's document stands in for
    // (a tab's, lent while the page shows it), if any.
    CCodeDocument* lender() const { return m_Lender; }
    CDocumentStore* documentStore() const { return m_Store; }
    QTimer* m_Timer() const;
    platform::Button* m_TitleButton() const { return m_Title; }
    platform::Button* m_LatestButton() const { return m_Latest; }
    platform::Button* m_NextButton() const { return m_Next; }
    platform::Button* m_ShowTextButton() const { return m_Run; }
    platform::Button* m_ClassMethodListButton() const { return m_Outline; }
    platform::BarButtonItem* m_SetButtonItem() const { return m_SetItem; }
    FPPopoverController* shownPopover() const;
    CTextSearchBar* searchBar() const { return m_SearchBar; }
    CSelectTextBar* selectTextBar() const { return m_SelectTextBar; }
    // The key-row broadcasts of the setting "Code key row".
    void refreshKOKeyBoardRow();
    void recreateKOKeyBoardRow();
    void refreshKOKeyBoardIsShow();
    const QString& m_CopySaveText() const { return m_CopySaveTextValue; }
    const QString& m_TheCopyPdfUrl() const { return m_TheCopyPdfUrlValue; }

signals:
    // The page went back (its text saved or given up).
    void wentBack();

protected:
    CLineNumTextView* codeView() const override { return m_TextView; }
    bool isCodeEditable() const override { return isTextEditable(); }
    CTextSearchBar* currentSearchBar() const override { return m_SearchBar; }
    QList<CTextSearchBar*> searchBars() const override { return {m_SearchBar}; }
    platform::NavigationBar* codeNavigationBar() const override { return m_NavigationBar(); }
    QWidget* codeMenuParent() override { return view(); }
    QStringList codeMenuKeys() const override { return menuKeys(m_IsEditFlag); }
    QString codeTitleName() const override { return getTitleName(); }
    platform::Button* codeTitleButton() const override { return m_Title; }
    CAnimationViewController* codeScreen() override { return this; }
    // A file of the app's own resources opens read-only, whoever asks.
    void setEditAndPath(bool isEdit, const QString& fullPath);
    // Starts reading the document's file (pages of other formats read their own).
    virtual void loadDocument(CCodeDocument* document);
    // The file is being read or its text still goes into the view.
    virtual bool isLoadingText() const;
    // Shows the loading sign while isLoadingText, else hides it.
    void showLoadingSign();
    // What the new-file dialog tells this page: createFileWithFullPath.
    GIAccordionViewControllerForCreateFileDelegate* createFileDelegate() const;

private:
    // The answers of the document store and the new-file dialog, and the
    // font page's code font: one small object that hands each answer to the
    // method of the same name above.
    struct Delegates;
    std::unique_ptr<Delegates> m_Delegates;
    void openDocument(const QString& fullPath);
    void textLoaded(CCodeDocument* document, bool writeBack);
    void stopTextLoad();
    void doGotoBack();
    void askIsSave(int alertType);
    void showFileList();
    bool isTextEditable() const;
    // Before a save or a run: while the file is still being read or going
    // in, says so and answers true.
    bool tellStillOpening();
    // A file an editable tab holds, loaded, is not read: the page takes the
    // tab's text (a long one by steps), changed state and file stamp, and
    // the tab's document is lent to the page's. True then.
    bool borrow(CCodeDocument* document);
    // Gives the text, its changed state and the file as last read or
    // written back to the tab's document, as one edit the tab can undo;
    // a question open about it becomes the tab's.
    void handBack();

    // The view may go with its parent widget before this screen.
    QPointer<CLineNumTextView> m_TextView;
    QWidget* m_FileBar = nullptr;
    QPointer<QProgressBar> m_LoadingBar;
    platform::Button* m_Title = nullptr;
    platform::Button* m_Latest = nullptr;
    platform::Button* m_Next = nullptr;
    platform::Button* m_Run = nullptr;
    platform::Button* m_Outline = nullptr;
    platform::BarButtonItem* m_SetItem = nullptr;
    CTextSearchBar* m_SearchBar = nullptr;
    CTxtToPdfJobs m_PdfJobs;
    QString m_CopySaveTextValue;
    QString m_TheCopyPdfUrlValue;
    CDocumentStore* m_Store = nullptr;
    CDocumentStoreAlerts* m_StoreAlerts = nullptr;
    CCodeDocument* m_Document = nullptr;
    QPointer<CCodeDocument> m_Lender;
    bool m_IsEditFlag = true;
    QString m_FullPathText;
    int m_AlertTypeValue = 0;
    // A Run waits for its save; it starts only while its number is the last.
    bool m_RunWaitsForSaves = false;
    quint64 m_RunSerial = 0;
    QPointer<FPPopoverController> m_Popover;
    bool m_IsChangeTextParserUnitList = false;
    bool m_IsChangeLineTextColorOrFont = false;
    CFileTextLoad* m_TextLoad = nullptr;
};
