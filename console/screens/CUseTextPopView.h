#pragma once
#include "appearance/UAModalPanelDelegate.h"
#include "console/engine/CUseTextPopFacade.h"
#include "console/screens/UAExampleModalPanel.h"
#include "foundation/shell/CAnimationViewController.h"

#include <QImage>
#include <QPointer>
#include <atomic>


// The execute panel's runner: runs a code text once in a modal panel laid
// over the current screen. While the panel is open it is the active runner
// of the interpreter bridge; closing the panel stops the run.
class CUseTextPopView : public CUseTextPopFacade<CUseTextPopView>, public UAModalPanelDelegate {
    Q_OBJECT
public:
    // Class methods beside those of the facade; each does nothing (or gives
    // the default) before the runner exists.
    static CUseTextPopView* getUsePopViewFunc();
    // The runner when it exists, without making it.
    static CUseTextPopView* existing();
    static void closeUsePopViewFunc();
    static bool isShowTheUseScriptPopView();
    static bool isThreadEnd();
    static void showTextTo(const QString& code, const QString& path, CAnimationViewController* andController,
                           bool isInDebuger);
    static void changeFrameforUseText(CAnimationViewController* controller);
    static void animationBeginDo(int heightChange);
    static void animationEndDo(int heightChange);

    CUseTextPopView();
    ~CUseTextPopView() override;

    UAExampleModalPanel* m_ExampleModalPanel() const { return m_Panel; }
    CAnimationViewController* m_PopViewController() const { return m_Screen; }

    void doInitForEnter(bool showKeyboard) override;
    void createAndShowPanel(CAnimationViewController* controller);
    void removeAndclearPanel();
    void checkAndCreateAndShowPanel(CAnimationViewController* controller);
    void changeFrame(const QRect& frame);

    // Shows a picture in the output, after the output printed before it; laid
    // out at size when given (the image may be a smaller copy). False when
    // there is no panel or the panel's pictures are at their budget.
    bool showPicture(const QImage& image, QSize size = QSize());

    void didCloseModalPanel(UAModalPanel* modalPanel) override;
    void shareTheText(UAModalPanel* modalPanel) override;

protected:
    void showOutput(const QString& text) override;
    qint64 shownTextLength() const override;
    OutputBound outputBound() const override;
    void dropShownOutput(qint64 passedOverLines) override;
    void outputWaiting(bool waiting) override;
    void showRunPicture(const QImage& image, QSize size) override;
    void dropInputKeyboard() override;

private:
    static QRect showViewFrameOf(CAnimationViewController* controller);

    QPointer<UAExampleModalPanel> m_Panel;
    // Under a panel with a margin: the page around it shows as a plain ground.
    QPointer<QWidget> m_Shade;
    QPointer<CAnimationViewController> m_Screen;
    int m_CheckAndCreateAndShowPanel = 0;
    std::atomic<bool> m_PanelOpen{false};
};
