#pragma once
#include "appearance/UAModalPanelDelegate.h"
#include "console/CUseTextPopBase.h"
#include "console/UAExampleModalPanel.h"
#include "foundation/CAnimationViewController.h"

#include <QPointer>
#include <atomic>


// The execute panel's runner: runs a code text once in a modal panel laid
// over the current screen. While the panel is open it is the active runner
// of the interpreter bridge; closing the panel stops the run.
class CUseTextPopView : public CUseTextPopBase, public UAModalPanelDelegate {
    Q_OBJECT
public:
    // Class-method facade; each does nothing (or gives the default) before
    // the runner exists.
    static CUseTextPopView* getUsePopViewFunc();
    static void closeUsePopViewFunc();
    static bool isShowTheUseScriptPopView();
    static void initForEnterGlobal(bool showKeyboard);
    static void changeTheEnterSpace(const QString& line);
    static QByteArray getEnterSpace(bool dropNewline);
    static bool isEnterEndGlobal();
    static bool isEnterCharStartOrEnd();
    static void setEnterCharStartOrend(bool armed);
    static qint64 getEnterStartCopyTextLeng();
    static void changeStartCopyTextGlobal();
    static bool getStopExText();
    static void printChat(const QByteArray& utf8);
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
    void changeStartCopyText() override;
    void printStrOnDefInterface(const QString& text) override;
    void createAndShowPanel(CAnimationViewController* controller);
    void removeAndclearPanel();
    void checkAndCreateAndShowPanel(CAnimationViewController* controller);
    void changeFrame(const QRect& frame);

    void didCloseModalPanel(UAModalPanel* modalPanel) override;
    void shareTheText(UAModalPanel* modalPanel) override;

private:
    static QRect showViewFrameOf(CAnimationViewController* controller);

    QPointer<UAExampleModalPanel> m_Panel;
    QPointer<CAnimationViewController> m_Screen;
    int m_CheckAndCreateAndShowPanel = 0;
    std::atomic<bool> m_PanelOpen{false};
};
