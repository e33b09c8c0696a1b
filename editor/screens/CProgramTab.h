#pragma once
#include "appearance/CMoveButtonDelegate.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CLineNumTextViewBase.h"

#include <QPointer>
#include <QWidget>

class CCodeDocument;
class CFileTextLoad;
class CProgramTabDelegate;
class MoveButtonJustX;
namespace platform {
class Button;
}

// One tab of the code editor: a title in the tab strip with a close mark,
// dragged sideways by its title to reorder, and the code view it owns, placed in the
// editor's content area, showing the tab's document (editable only while
// the tab is, the text has arrived and may be written back).
class CProgramTab : public QWidget, public CLineNumTextViewBaseDelegate, public CMoveButtonDelegate {
    Q_OBJECT
public:
    // Tab width: 150 on a pad, 100 on a phone.
    static int tabWidth();

    static CProgramTab* createOneProgramTab(const QRect& frame, const QRect& webViewFrame, QWidget* superView,
                                            QWidget* gestView, CProgramTabDelegate* delegate,
                                            const QString& fullPath, const QString& baseFullPath, bool isEdit);
    CProgramTab(const QRect& frame, const QRect& webViewFrame, QWidget* superView, QWidget* gestView);
    ~CProgramTab() override;

    void changeTextColor();
    void selectTab();
    void removeTab();
    void closeThisTab();
    void setTitle(const QString& title);
    QString title() const;
    void incrementOffset();
    void select();
    void deselect();

    void scrollEndDo() override;
    void scrollEndCheckContentHeighDo() override;
    void textViewDidChangeSelectionDo() override;
    void textViewTextDidChangeDo() override;
    void moveButtonMoved(MoveButton* button) override;
    void moveButtonMoveEnd(MoveButton* button) override;

    MoveButtonJustX* tabButton() const { return m_TabButton; }
    platform::Button* closeButton() const { return m_CloseButton; }
    CLineNumTextView* lineNumTextView() const { return m_LineNumTextView.data(); }
    const QString& fullPath() const { return m_FullPath; }
    void setFullPath(const QString& p) { m_FullPath = p; }
    const QString& baseFullPath() const { return m_BaseFullPath; }
    void setBaseFullPath(const QString& p) { m_BaseFullPath = p; }
    bool isEdit() const { return m_IsEdit; }
    // Never on for a file of the app's own resources.
    void setIsEdit(bool on);
    bool current() const { return m_Current; }
    CProgramTabDelegate* delegate() const { return m_Delegate; }
    void setDelegate(CProgramTabDelegate* d) { m_Delegate = d; }

    // The open file the tab shows.
    CCodeDocument* document() const { return m_Document; }
    // The file's text has arrived; until then the tab stays read-only and is
    // never saved.
    bool isLoaded() const;
    // Puts the file's text into the tab's view (a long one by steps).
    CFileTextLoad* textLoad() const { return m_TextLoad; }
    // The text would not survive a save (zero bytes, UTF-16): read-only.
    bool isWriteBackSafe() const;
    bool isEditable() const;
    // Follows the document: editable or not, the code-key row with it.
    void applyEditable();

private:
    MoveButtonJustX* m_TabButton = nullptr;
    QPointer<CLineNumTextView> m_LineNumTextView;
    platform::Button* m_CloseButton = nullptr;
    QString m_FullPath;
    QString m_BaseFullPath;
    bool m_IsEdit = true;
    bool m_Current = false;
    CProgramTabDelegate* m_Delegate = nullptr;
    CCodeDocument* m_Document = nullptr;
    CFileTextLoad* m_TextLoad = nullptr;
};
