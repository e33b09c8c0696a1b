/*
 * Runs a script and shows its text and pictures in a modal panel over the given screen. showTextTo
 * stops the last run, stores the new code, removes the old panel, then opens a new one and starts
 * the thread, retrying for a while if an earlier run is still being shown. A panel ends by its
 * close callback, by being replaced, or by being destroyed with its screen; each way clears
 * m_PanelOpen, which isThreadEnd reads to end the run. Without a panel the output methods do
 * nothing.
 */
#include "console/screens/CUseTextPopView.h"

#include "appearance/CSkinManager.h"
#include "console/screens/CLineNumTextViewForRunner.h"
#include "console/screens/CLineNumTextViewForShowText.h"
#include "console/screens/CUseTextPopViewDelegate.h"
#include "console/engine/PythonBridge.h"
#include "console/screens/UAExampleModalPanel.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/core/MainThread.h"

#include <QMouseEvent>
#include <QPainter>

using platform::MainThread;

namespace {
CUseTextPopView* s_panelRunner = nullptr;
// Names the delayed retry, so that one still waiting can be cancelled.
const QString kCheckPanel = QStringLiteral("checkAndCreateAndShowPanel");
} // namespace

CUseTextPopView::CUseTextPopView()
{
    // Answers with this runner only while its panel is open. The query captures this, so the
    // destructor has to take it back before the object goes.
    setPanelRunnerQuery([this]() -> CUseTextPopBase* { return m_PanelOpen.load() ? this : nullptr; });
}

CUseTextPopView::~CUseTextPopView()
{
    setPanelRunnerQuery(nullptr);
    m_Screen = nullptr;
    removeAndclearPanel();
}

// ---- class-method facade ----

CUseTextPopView* CUseTextPopView::getUsePopViewFunc()
{
    if (!s_panelRunner)
        s_panelRunner = new CUseTextPopView;
    return s_panelRunner;
}

CUseTextPopView* CUseTextPopView::existing()
{
    return s_panelRunner;
}

void CUseTextPopView::closeUsePopViewFunc()
{
    if (s_panelRunner && s_panelRunner->m_Panel)
        s_panelRunner->m_Panel->closePressed();
}

bool CUseTextPopView::isShowTheUseScriptPopView()
{
    return s_panelRunner && s_panelRunner->m_PanelOpen.load();
}

bool CUseTextPopView::isThreadEnd()
{
    // A closed panel counts as an ended run, whatever the runner's own stop state says.
    return !s_panelRunner || !s_panelRunner->m_PanelOpen.load() || s_panelRunner->isThreadEndFor(platform::NamedThread::current());
}

void CUseTextPopView::showTextTo(const QString& code, const QString& path, CAnimationViewController* andController,
                                 bool)
{
    CUseTextPopView* runner = getUsePopViewFunc();
    // The order matters: the old run stops before its code and path are replaced, and the old
    // panel must be let go before a new one is asked for, since createAndShowPanel returns at once
    // while m_Panel is set.
    runner->stopThreadAndClearData();
    runner->setNeedShowStr(code);
    runner->setFullPath(path);
    runner->removeAndclearPanel();
    runner->checkAndCreateAndShowPanel(andController);
}

namespace {
// The content area of a screen without its own answer, in its view.
QRect contentAreaOf(CAnimationViewController* controller)
{
    QWidget* area = controller->m_ContentViewForAllInterface() ? controller->m_ContentViewForAllInterface()
                                                                 : controller->view();
    QRect r = area->geometry();
    // geometry() is relative to the direct parent, which need not be the controller's view. An
    // area at (0, 50) inside a container at (0, 44) gets the top left (0, 94).
    if (area != controller->view())
        r.moveTopLeft(area->mapTo(controller->view(), QPoint(0, 0)));
    return r;
}

// A plain ground in the skin's background colour that takes the touches.
class PanelShade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Made opaque, since a translucent skin colour would let the page's text show through.
        QColor back = CSkinManager::getSkinManager()->backColor();
        back.setAlpha(255);
        QPainter(this).fillRect(rect(), back);
    }
    // Accepting the press keeps it from travelling on to the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};
} // namespace

QRect CUseTextPopView::showViewFrameOf(CAnimationViewController* controller)
{
    // A screen that implements the delegate names its own frame. For others the margin turns a 400
    // by 600 content area into a 376 by 576 panel.
    if (auto* d = dynamic_cast<CUseTextPopViewDelegate*>(controller))
        return d->getShowViewFrame();
    // A screen without its own answer: its content area with a margin.
    return contentAreaOf(controller).adjusted(12, 12, -12, -12);
}

void CUseTextPopView::changeFrameforUseText(CAnimationViewController* controller)
{
    if (!s_panelRunner || !s_panelRunner->m_Panel || !controller)
        return;
    // The shade covers the whole content area while the panel gets the frame inside it, so both
    // must follow a change of layout.
    if (s_panelRunner->m_Shade)
        s_panelRunner->m_Shade->setGeometry(contentAreaOf(controller));
    s_panelRunner->changeFrame(showViewFrameOf(controller));
    s_panelRunner->m_Panel->layoutSubviews();
}

void CUseTextPopView::animationBeginDo(int heightChange)
{
    if (!s_panelRunner || !s_panelRunner->m_Panel)
        return;
    // Pairs with animationEndDo, which must get the same value: a panel 300 high with a change of
    // 100 grows to 400 here and returns to 300 there.
    QRect f = s_panelRunner->m_Panel->frame();
    f.setHeight(f.height() + heightChange);
    s_panelRunner->changeFrame(f);
}

void CUseTextPopView::animationEndDo(int heightChange)
{
    if (!s_panelRunner || !s_panelRunner->m_Panel)
        return;
    QRect f = s_panelRunner->m_Panel->frame();
    f.setHeight(f.height() - heightChange);
    s_panelRunner->changeFrame(f);
    s_panelRunner->m_Panel->layoutSubviews();
}

// ---- panel ----

void CUseTextPopView::checkAndCreateAndShowPanel(CAnimationViewController* controller)
{
    // Drops a retry still waiting, so two requests cannot both go on to open a panel; the latest
    // controller wins.
    MainThread::cancelDelayed(this, kCheckPanel);
    // After kRetries waits of kRetryMs each it goes on regardless, so a run that does not end
    // cannot hold the panel back forever.
    if (isInShowText() && m_CheckAndCreateAndShowPanel < kRetries) {
        ++m_CheckAndCreateAndShowPanel;
        // Becomes null if the screen is destroyed during the wait, and the retry then does
        // nothing.
        QPointer<CAnimationViewController> screen(controller);
        MainThread::after(
            this, kRetryMs,
            [this, screen] {
                if (screen)
                    checkAndCreateAndShowPanel(screen);
            },
            kCheckPanel);
        return;
    }
    m_CheckAndCreateAndShowPanel = 0;
    // The panel comes before the thread: until createAndShowPanel sets m_PanelOpen, isThreadEnd is
    // true, and a run started earlier could take itself for ended.
    createAndShowPanel(controller);
    checkAndStartThread();
}

void CUseTextPopView::createAndShowPanel(CAnimationViewController* controller)
{
    if (m_Panel || !controller)
        return;
    m_Panel = UAExampleModalPanel::createExampleModalPanel(
        showViewFrameOf(controller), CLanguageManager::getGlobalValueByKey(QStringLiteral("execute")), this,
        controller->view());
    // The page's text would show in the margin beside the panel as if it
    // stuck out of it.
    if (!dynamic_cast<CUseTextPopViewDelegate*>(controller)) {
        m_Shade = new PanelShade(controller->view());
        m_Shade->setObjectName(QStringLiteral("panelShade"));
        m_Shade->setGeometry(contentAreaOf(controller));
        m_Shade->show();
        // Raised before the panel is, so that the panel ends up on top.
        m_Shade->raise();
        // The shade is a child of the screen's view, not of the panel, and would otherwise stay
        // behind when the panel goes.
        connect(m_Panel, &QObject::destroyed, m_Shade, &QObject::deleteLater);
    }
    m_Panel->show();
    m_Panel->raise();
    m_PanelOpen.store(true);
    // A panel that goes with the screen under it stops its run, as closing
    // it does.
    // A panel let go of is disconnected first, so this is the current one.
    // (It tells of its end from ~QWidget: m_Panel must not be read as a panel here.)
    connect(m_Panel, &QObject::destroyed, this, [this] {
        if (m_PanelOpen.load()) {
            // Cleared ahead of the stop, so the run already sees its end and the output methods
            // find no panel if the stop reaches them.
            m_PanelOpen.store(false);
            m_Panel = nullptr;
            m_Screen = nullptr;
            MainThread::cancelDelayed(this);
            stopThreadAndClearData();
        }
    });
    // Undone by addTheBackViewAllGestures in didCloseModalPanel, for which the screen is
    // remembered below.
    controller->removeTheBackViewAllGestures();
    m_Screen = controller;
}

void CUseTextPopView::removeAndclearPanel()
{
    m_PanelOpen.store(false);
    if (!m_Panel)
        return;
    // Kept in a local so that m_Panel can be null during the removal, and whatever the calls below
    // set off finds no current panel.
    UAExampleModalPanel* panel = m_Panel;
    m_Panel = nullptr;
    if (m_Shade)
        m_Shade->hide();
    // deleteLater destroys the panel when a new one may already be open; still connected, the
    // handler would then clear the new panel and stop its run.
    QObject::disconnect(panel, &QObject::destroyed, this, nullptr);
    panel->setDelegate(nullptr);
    panel->QWidget::hide();
    // Leaves the screen's view at once, but the object lives until control is back in the event
    // loop, so code of the panel still on the call stack can finish.
    panel->setParent(nullptr);
    panel->deleteLater();
}

void CUseTextPopView::changeFrame(const QRect& frame)
{
    if (m_Panel)
        m_Panel->setFrame(frame);
}

void CUseTextPopView::didCloseModalPanel(UAModalPanel*)
{
    if (m_Screen)
        m_Screen->addTheBackViewAllGestures();
    m_Screen = nullptr;
    MainThread::cancelDelayed(this);
    stopThreadAndClearData();
    m_PanelOpen.store(false);
    // As in removeAndclearPanel, the later end of this panel must not reach one opened since. The
    // pointer is only let go of here, not deleted.
    if (m_Panel)
        QObject::disconnect(m_Panel.data(), &QObject::destroyed, this, nullptr);
    m_Panel = nullptr;
}

void CUseTextPopView::shareTheText(UAModalPanel*)
{
    if (!m_Panel || !m_Screen)
        return;
    const QString text = m_Panel->m_View()->text();
    if (!text.isEmpty())
        CUseOpForPubFuncs::shareImage(QImage(), text, m_Screen, m_Panel->closeButton());
}

// ---- runner overrides ----

void CUseTextPopView::doInitForEnter(bool showKeyboard)
{
    CUseTextPopBase::doInitForEnter(showKeyboard);
    if (showKeyboard && m_Panel) {
        CUITextView* tv = m_Panel->m_View()->getTextView();
        tv->setFocus(Qt::OtherFocusReason);
        // An empty selection at the very end puts the caret after the prompt, since the output
        // before it cannot be edited.
        tv->setSelectedRange(m_Panel->m_View()->textLength(), 0);
    }
}

void CUseTextPopView::dropInputKeyboard()
{
    if (m_Panel)
        m_Panel->m_View()->resignFirstResponder();
}

qint64 CUseTextPopView::shownTextLength() const
{
    return m_Panel ? m_Panel->m_View()->textLength() : 0;
}

void CUseTextPopView::showOutput(const QString& text)
{
    if (m_Panel)
        m_Panel->m_View()->appendOutput(text);
}

CUseTextPopBase::OutputBound CUseTextPopView::outputBound() const
{
    using View = CLineNumTextViewForRunner;
    // The view's own limits, so the runner reckons with the numbers the view trims by: 16777216
    // units, with 14680064 kept after a cut.
    return {View::kMaxLines, View::kMaxUnits, View::kKeptLines, View::kKeptUnits};
}

void CUseTextPopView::dropShownOutput(qint64 passedOverLines)
{
    if (m_Panel)
        m_Panel->m_View()->dropAllOutput(passedOverLines);
}

void CUseTextPopView::outputWaiting(bool waiting)
{
    if (m_Panel)
        m_Panel->m_View()->setOutputWaiting(waiting);
}

bool CUseTextPopView::showPicture(const QImage& image, QSize size)
{
    if (!m_Panel || image.isNull())
        return false;
    // Text printed before the picture is still pending and has to be shown first, or it would land
    // below it. It stays shown even if the picture is then refused.
    showPendingOutput(true);
    if (!m_Panel->m_View()->appendPicture(image, size))
        return false;
    // Like output, the picture is never part of what the user types.
    setEnterStartCopyTextLeng(shownTextLength());
    return true;
}

void CUseTextPopView::showRunPicture(const QImage& image, QSize size)
{
    // Past the budget the picture is named by its size, as in the console.
    if (!showPicture(image, size)) {
        // Also taken when there is no panel or the image is null, since showPicture returns false
        // for those too.
        CUseTextPopBase::showRunPicture(image, size);
        return;
    }
    // What the run prints next starts below the picture.
    printStrOnMainThread(QStringLiteral("\n"));
}
