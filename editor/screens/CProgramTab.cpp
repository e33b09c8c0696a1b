/*
 * Ties together a button in the tab strip, a code view placed in another parent widget, and the
 * document shown in that view. createOneProgramTab builds the widgets first and then the document,
 * which works on the view's own text document and reads and replaces the file text through
 * callbacks. Whether the user may type is worked out by applyEditable from the tab's edit flag and
 * the document's state, on each load state change and each setIsEdit. Taps, drags, scrolling and
 * text changes go on to the delegate, which may be null.
 */
#include "editor/screens/CProgramTab.h"

#include "appearance/CSkinManager.h"
#include "appearance/MoveButtonJustX.h"
#include "editor/screens/CCodeEditorPage.h"
#include "editor/screens/CFileTextLoad.h"
#include "editor/text/CCodeDocument.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTabDelegate.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"

namespace {
constexpr int kCloseWidth = 18;

QFont skinFont(int pointSize)
{
    QFont f = CSkinManager::getSkinManager()->font();
    f.setPointSizeF(pointSize);
    return f;
}
} // namespace

int CProgramTab::tabWidth()
{
    return platform::Device::isPad() ? 150 : 100;
}

CProgramTab* CProgramTab::createOneProgramTab(const QRect& frame, const QRect& webViewFrame, QWidget* superView,
                                              QWidget* gestView, CProgramTabDelegate* delegate,
                                              const QString& fullPath, const QString& baseFullPath, bool isEdit)
{
    auto* tab = new CProgramTab(frame, webViewFrame, superView, gestView);
    tab->m_FullPath = fullPath;
    tab->m_LineNumTextView->setTextFullPath(fullPath);
    tab->m_BaseFullPath = baseFullPath;
    tab->m_Delegate = delegate;
    // Held weakly, because the view can be gone while the document still has its callbacks.
    // Reading then gives an empty string and replacing does nothing.
    QPointer<CLineNumTextView> view = tab->m_LineNumTextView;
    tab->m_Document = new CCodeDocument(fullPath, view->getTextView()->document(),
                                        [view] { return view ? view->fileText() : QString(); }, tab);
    // Asks the document whether the file is one of the app's resources, so it can be set only
    // after the document is made.
    tab->m_IsEdit = isEdit && !tab->m_Document->isAppResource();
    tab->m_Document->setTextReplacer([view](const QString& text) {
        if (view)
            view->replaceFileText(text);
    });
    tab->m_Document->setLendable(tab->m_IsEdit);
    connect(tab->m_Document, &CCodeDocument::loadStateChanged, tab, &CProgramTab::applyEditable);
    // Called once directly, since a load state reached before the connection was made would not be
    // signalled again.
    tab->applyEditable();
    return tab;
}

CProgramTab::CProgramTab(const QRect& frame, const QRect& webViewFrame, QWidget* superView, QWidget* gestView)
    : m_TextLoad(new CFileTextLoad(this))
{
    setGeometry(frame);
    CSkinManager* skin = CSkinManager::getSkinManager();
    m_TabButton = new MoveButtonJustX(this);
    m_TabButton->setObjectName(QStringLiteral("tabButton"));
    // The button fills the whole tab, so the strip positions the tab and not the button.
    m_TabButton->setGeometry(rect());
    m_TabButton->setBorder(1, skin->clickTextColor(), 5);
    m_TabButton->setBackgroundColor(skin->clickDownTextColor());
    m_TabButton->setFont(skinFont(12));
    // The colour is chosen to be readable on both the selected and the unselected background, so
    // select and deselect need to change only the background.
    m_TabButton->setTitleColor(skin->readableOnBands(skin->textColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    // The wide right inset keeps the title away from the close mark, which lies over this button's
    // right end.
    m_TabButton->setContentInsets(QMargins(4, 0, 15, 0));
    m_TabButton->setTitleElideMode(Qt::ElideMiddle);
    m_TabButton->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("newtab")));
    // Dragged sideways it moves the tab, with the gestures of the screen off;
    // a tap selects the tab.
    m_TabButton->setGestView(gestView, this, this);
    connect(m_TabButton, &QAbstractButton::clicked, this, [this] { selectTab(); });

    // Made after the tab button and so stacked above it: a press on the mark closes the tab and
    // does not select it. In a tab 100 wide it starts at 82.
    m_CloseButton = new platform::Button(this);
    m_CloseButton->setObjectName(QStringLiteral("closeButton"));
    m_CloseButton->setGeometry(frame.width() - kCloseWidth, 0, kCloseWidth, frame.height());
    m_CloseButton->setTitle(QStringLiteral("×"));
    m_CloseButton->setFont(skinFont(16));
    m_CloseButton->setTitleColor(
        skin->readableOnBands(skin->clickTextColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    m_CloseButton->setContentInsets(QMargins(5, 0, 0, 3));
    m_CloseButton->setShowsTouchWhenHighlighted(true);
    m_CloseButton->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("close")));
    connect(m_CloseButton, &QAbstractButton::clicked, this, [this] { removeTab(); });

    // A child of superView and not of the tab, which is why the destructor has to delete it
    // explicitly.
    m_LineNumTextView = new CLineNumTextView(superView);
    m_LineNumTextView->setGeometry(webViewFrame);
    m_LineNumTextView->setUseDelegate(this);
    m_LineNumTextView->hide();
}

CProgramTab::~CProgramTab()
{
    // Loading stops before the view it fills is deleted.
    m_TextLoad->stop();
    if (m_LineNumTextView) {
        // The view is cut off from the tab first, so nothing it reports while being deleted
        // reaches a half-destroyed tab. If superView has already deleted the view, the QPointer is
        // null and this is skipped.
        m_LineNumTextView->setUseDelegate(nullptr);
        delete m_LineNumTextView.data();
    }
}

bool CProgramTab::isLoaded() const
{
    return m_Document && m_Document->isLoaded();
}

bool CProgramTab::isWriteBackSafe() const
{
    return m_Document && m_Document->isWriteBackSafe();
}

bool CProgramTab::isEditable() const
{
    // All three must hold: the tab allows editing, the text has arrived, and saving would not
    // damage it. Without a document the result is false.
    return m_IsEdit && isLoaded() && isWriteBackSafe();
}

void CProgramTab::setIsEdit(bool on)
{
    // A file of the app's own resources is read-only wherever it was opened from.
    m_IsEdit = on && !(m_Document && m_Document->isAppResource());
    applyEditable();
}

void CProgramTab::applyEditable()
{
    if (!m_LineNumTextView)
        return;
    // While an editable tab loads, the view gets false and true; once loaded it gets true and
    // false. A loaded text that cannot be written back gets false for both.
    const bool editable = isEditable();
    // Keys typed while the text goes in wait for it.
    m_LineNumTextView->setEditable(editable, m_IsEdit && m_Document && !m_Document->isLoaded());
    CCodeEditorPage::showCodeKeys(m_LineNumTextView, editable);
}

void CProgramTab::changeTextColor()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    m_TabButton->setBorder(1, skin->clickTextColor(), 5);
    // Follows m_Current, so a change of skin keeps the selected tab distinguishable.
    m_TabButton->setBackgroundColor(m_Current ? skin->clickDownTextColor() : skin->borderColor());
    m_TabButton->setTitleColor(
        skin->readableOnBands(skin->textColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    m_TabButton->setFont(skinFont(12));
    m_CloseButton->setTitleColor(
        skin->readableOnBands(skin->clickTextColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    m_CloseButton->setFont(skinFont(12));
}

void CProgramTab::selectTab()
{
    if (m_Delegate)
        m_Delegate->selectProgramTab(this);
}

void CProgramTab::removeTab()
{
    // Without a delegate nobody would take the tab out of its list, so the view is left as it is.
    if (!m_Delegate)
        return;
    m_LineNumTextView->hide();
    // Detached from superView, the view now belongs to the tab alone and goes with it in the
    // destructor.
    m_LineNumTextView->setParent(nullptr);
    m_Delegate->closeProgramTab(this);
}

void CProgramTab::closeThisTab()
{
    removeTab();
}

void CProgramTab::setTitle(const QString& title)
{
    m_TabButton->setTitle(title);
    m_TabButton->setToolTip(m_FullPath);
    m_CloseButton->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("close")));
}

QString CProgramTab::title() const
{
    return m_TabButton->title();
}

void CProgramTab::incrementOffset()
{
    // Moves one slot to the left, to close the gap when a tab before this one is removed.
    move(x() - tabWidth(), y());
}

void CProgramTab::select()
{
    m_Current = true;
    m_LineNumTextView->show();
    // The views of several tabs can share one parent, so the selected one has to come to the
    // front.
    m_LineNumTextView->raise();
    m_TabButton->setBackgroundColor(CSkinManager::getSkinManager()->clickDownTextColor());
}

void CProgramTab::deselect()
{
    m_Current = false;
    // Focus is given up before hiding, so that typing does not go on into a view out of sight.
    m_LineNumTextView->resignFirstResponder();
    m_LineNumTextView->hide();
    m_TabButton->setBackgroundColor(CSkinManager::getSkinManager()->borderColor());
}

void CProgramTab::scrollEndDo()
{
    if (m_Delegate)
        m_Delegate->scrollEndDo();
}

void CProgramTab::scrollEndCheckContentHeighDo()
{
    if (m_Delegate)
        m_Delegate->scrollEndCheckContentHeighDo();
}

void CProgramTab::textViewDidChangeSelectionDo()
{
    if (m_Delegate)
        m_Delegate->textViewDidChangeSelectionDo();
}

void CProgramTab::textViewTextDidChangeDo()
{
    if (m_Delegate)
        m_Delegate->textViewTextDidChangeDo();
}

void CProgramTab::moveButtonMoved(MoveButton*)
{
    // The dragged tab has to pass over its neighbours and not beneath them.
    raise();
    if (m_Delegate)
        m_Delegate->tabMoved(this);
}

void CProgramTab::moveButtonMoveEnd(MoveButton*)
{
    if (m_Delegate)
        m_Delegate->tabMovedEnd(this);
}
