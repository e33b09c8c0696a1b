#pragma once
#include "appearance/FPPopoverControllerDelegate.h"
#include "editor/CDocumentStoreDelegate.h"
#include "editor/CLineNumTextView.h"
#include "editor/CLineNumTextViewBase.h"
#include "foundation/CBaseViewControllerForAdShow.h"
#include "foundation/CNotifyDelegate.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class CCodeDocument;
class CDocumentStore;
class FPPopoverController;
class QTimer;
namespace platform {
class Button;
}

// One text file on a page of its own: the line-numbered code view, a title
// with the file name, the previous and next text file of the same folder and
// a run button. An editable page saves when asked, every 30 s while changed,
// and on leaving after asking; a read-only page only shows the file.
class CEditFileController : public CBaseViewControllerForAdShow,
                            public CDocumentStoreDelegate,
                            public CLineNumTextViewBaseDelegate,
                            public CNotifyDelegate,
                            public FPPopoverControllerDelegate {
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
    void viewDidAppear(bool animated) override;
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
    void saveTextToFile();
    void doChangeText();

    // The text files of the file's folder, sorted by name.
    virtual QStringList theFileNames() const;
    void chooseOneFullPath(const QString& fullPath, bool flesh) override;
    std::optional<platform::IndexPath> countIndexPath(const QStringList& names) override;
    void presentedNewPopoverController(FPPopoverController*, FPPopoverController*) override;
    void popoverControllerDidDismissPopoverForFP(FPPopoverController*) override;
    void gotoLastest();
    void gotoNext();
    void clickTitle();
    void doShowTextTo();

    void changeIsChangeTextParserUnitListYes() { m_IsChangeTextParserUnitList = true; }
    void changeIsChangeLineTextColorOrFontYes() { m_IsChangeLineTextColorOrFont = true; }

    void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack) override;
    void documentLoadFailed(CCodeDocument* document) override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    bool m_IsEdit() const { return m_IsEditFlag; }
    bool isChangeTextParserUnitList() const { return m_IsChangeTextParserUnitList; }
    bool isChangeLineTextColorOrFont() const { return m_IsChangeLineTextColorOrFont; }
    const QString& m_FullPath() const { return m_FullPathText; }
    int m_AlertType() const { return m_AlertTypeValue; }
    CLineNumTextView* m_EnterTextView() const { return m_TextView; }
    CCodeDocument* document() const { return m_Document; }
    QTimer* m_Timer() const;
    platform::Button* m_TitleButton() const { return m_Title; }
    platform::Button* m_LatestButton() const { return m_Latest; }
    platform::Button* m_NextButton() const { return m_Next; }
    platform::Button* m_ShowTextButton() const { return m_Run; }

signals:
    // The page went back (its text saved or given up).
    void wentBack();

protected:
    void setEditAndPath(bool isEdit, const QString& fullPath) { m_IsEditFlag = isEdit; m_FullPathText = fullPath; }
    // Starts reading the document's file (pages of other formats read their own).
    virtual void loadDocument(CCodeDocument* document);

private:
    void openDocument(const QString& fullPath);
    void doGotoBack();
    void askIsSave(int alertType);
    void showFileList();

    // The view may go with its parent widget before this screen.
    QPointer<CLineNumTextView> m_TextView;
    QWidget* m_FileBar = nullptr;
    platform::Button* m_Title = nullptr;
    platform::Button* m_Latest = nullptr;
    platform::Button* m_Next = nullptr;
    platform::Button* m_Run = nullptr;
    CDocumentStore* m_Store = nullptr;
    CCodeDocument* m_Document = nullptr;
    bool m_IsEditFlag = true;
    QString m_FullPathText;
    int m_AlertTypeValue = 0;
    QPointer<FPPopoverController> m_Popover;
    bool m_IsChangeTextParserUnitList = false;
    bool m_IsChangeLineTextColorOrFont = false;
};
