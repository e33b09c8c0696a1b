#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CFaceID.h"

#include <QList>
#include <QPointer>

#include <functional>

class DrawPatternLockView;
class QTimer;
namespace platform {
class Label;
}

// The pattern lock screen: a 3x3 grid of dots drawn over with the mouse.
// The touched dots give the key ("%02d" per dot, in touch order); the
// delegate, or the lock check, decides what it opens. A lock without a way
// back guards the screens below it: only the right pattern removes it.
class DrawPatternLockViewController : public CBaseViewController, public CFaceIDDelegate {
    Q_OBJECT
public:
    static DrawPatternLockViewController* createDrawPatternLockViewController(const QString& title,
                                                                              const QString& andNote,
                                                                              bool andIsCanGoBack,
                                                                              platform::ViewController* andDeleage);
    static DrawPatternLockViewController* createDrawPatternLockViewController(const QString& title,
                                                                              const QString& andNote,
                                                                              bool andIsCanGoBack,
                                                                              platform::ViewController* andDeleage,
                                                                              bool isUseFaceID);
    explicit DrawPatternLockViewController(const QString& nibName = QStringLiteral("CLockController"),
                                           QObject* parent = nullptr);
    ~DrawPatternLockViewController() override;

    // Forgets the touched dots, clears the lines and shows the text as the note.
    void passWordErrReasonAndClear(const QString& reason);
    void loadView() override;
    void viewWillLayoutSubviews() override;
    void getTheKeyDo(const QString& key);
    void faceIDAuthorizeSuccess() override {}
    void faceIDAuthorizeFailure() override {}
    void useTheFaceID();
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLoad() override;
    void touchesBegan(const QPointF& point);
    void touchesMoved(const QPointF& point);
    void touchesEnded(const QPointF& point);
    // The pattern key of the touched dots.
    QString getKey() const;
    // The key for a list of dot numbers.
    static QString keyForDots(const QList<int>& dots);

    // Shows the time left of a wait after wrong patterns, counting down;
    // the note comes back when the wait is over.
    void showWaitLeft();

    // Going back: only where the screen has a way back.
    void gotoBack() override;
    QList<platform::KeyCommand> keyCommands() override;
    // Escape leaves only a pattern page that may be left.
    bool goBackByKey() override;
    bool guardsScreensBelow() const override { return !m_IsCanGoBack && !m_IsUnlocked; }
    // The right key was entered: the screen may be dismissed from below.
    void setUnlocked() { m_IsUnlocked = true; }
    // A handler of the keys in place of the delegate's (the guarded areas).
    void setKeyHandler(std::function<void(const QString& key)> handler) { m_KeyHandler = std::move(handler); }

    DrawPatternLockView* m_DrawPatternLockView() const { return m_Area; }
    platform::Label* m_NoteLabel() const { return m_NoteLabelView; }
    QWidget* m_BackView() const { return m_Back; }
    QList<int> touchedDots() const { return m_Dots; }
    QString m_Title;
    QString m_Note;
    bool m_IsCanGoBack = false;
    bool m_IsUseFaceID = true;
    // The lock check owns this screen's keys (not the password page's).
    bool m_IsCheckLock = false;
    QPointer<platform::ViewController> m_Delegate;

private:
    DrawPatternLockView* m_Area = nullptr;
    platform::Label* m_NoteLabelView = nullptr;
    QWidget* m_Back = nullptr;
    QList<int> m_Dots;
    QTimer* m_WaitTimer = nullptr;
    bool m_IsUnlocked = false;
    bool m_ClearedLockData = false;
    std::function<void(const QString&)> m_KeyHandler;
};
