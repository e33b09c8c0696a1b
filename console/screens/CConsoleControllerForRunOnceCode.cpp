/*
 * Runs the editor's code either once as a script (console type 2) or as commands for the
 * interactive interpreter (the other types), and switches between the two from a menu on the
 * title. The last code and path are kept, so that a reset in type 2 goes through askMeToShowText
 * again. There clearConsoleScriptRun comes before startConsoleScriptRun, which does nothing while
 * the screen counts as started.
 */
#include "console/screens/CConsoleControllerForRunOnceCode.h"

#include "appearance/CImageManager.h"
#include "appearance/FPPopoverController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/screens/CUseTextPopView.h"

#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"

CConsoleControllerForRunOnceCode::CConsoleControllerForRunOnceCode(QObject* parent) : CConsoleController(parent)
{
    // Type 2 has nothing to run until code arrives. For the other types the flag lets
    // askMeToShowText start the interpreter even before the view has appeared.
    m_ViewWillAppearShowText = CGlobals::getGlobals()->getConsoleType() != 2;
}

CConsoleControllerForRunOnceCode::~CConsoleControllerForRunOnceCode()
{
    // The delegate goes first, so that the dismissal cannot call back into an object being
    // destroyed.
    if (m_TypeMenu) {
        m_TypeMenu->setDelegate(nullptr);
        m_TypeMenu->dismissPopoverAnimated(false);
    }
}

void CConsoleControllerForRunOnceCode::viewDidLoad()
{
    CConsoleController::viewDidLoad();
    m_TitleButton()->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
    m_ResetButton()->setEnabled(false);
}

void CConsoleControllerForRunOnceCode::changeTitleName()
{
    if (!m_TitleButton())
        return;
    const int type = CGlobals::getGlobals()->getConsoleType();
    m_TitleButton()->setTitle(type == 1   ? CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLine"))
                              : type == 3 ? CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLinedExec"))
                                          : CLanguageManager::getGlobalValueByKey(QStringLiteral("console")));
}

void CConsoleControllerForRunOnceCode::askMeToShowText(const QString& code, const QString& fullPath)
{
    // Kept for the interactive types too: after a switch to type 2, a reset runs this code once.
    m_ReRunCode = code;
    m_ReRunPath = fullPath;
    if (CGlobals::getGlobals()->getConsoleType() == 2) {
        clearConsoleScriptRun();
        startConsoleScriptRun(code, fullPath);
        return;
    }
    // A stopped interpreter is started first (a start forgets queued
    // commands); it takes the commands at its next prompt.
    if (m_IsViewDidAppear || m_ViewWillAppearShowText)
        CConsoleController::startConsoleScriptRun();
    CUseScriptForConsole::addCommandsWithStr(code);
}

void CConsoleControllerForRunOnceCode::startConsoleScriptRun(const QString& code, const QString& path)
{
    if (m_IsStartConsole())
        return;
    if (m_ResetButton())
        m_ResetButton()->setEnabled(true);
    setStarted(true);
    CUseScriptForConsole::startConsole(code, path);
}

void CConsoleControllerForRunOnceCode::clearConsoleScriptRun()
{
    if (m_ResetButton())
        m_ResetButton()->setEnabled(false);
    CUseTextPopView::closeUsePopViewFunc();
    stopConsoleScriptRun();
    emptyText();
}

void CConsoleControllerForRunOnceCode::reset()
{
    if (CGlobals::getGlobals()->getConsoleType() != 2) {
        CConsoleController::reset();
        return;
    }
    if (m_ResetButton())
        m_ResetButton()->setEnabled(false);
    playTipSound();
    // With neither code nor path kept, no run starts. Copies are passed because askMeToShowText
    // assigns its reference parameters to these same members.
    if (!m_ReRunCode.isEmpty() || !m_ReRunPath.isEmpty())
        askMeToShowText(QString(m_ReRunCode), QString(m_ReRunPath));
    if (m_ResetButton())
        m_ResetButton()->setEnabled(true);
}

void CConsoleControllerForRunOnceCode::clickTitle()
{
    // A second click on the title only closes the open menu.
    if (m_TypeMenu) {
        m_TypeMenu->dismissPopoverAnimated(true);
        return;
    }
    // The type menu: console (run once) or command line (interactive).
    const QStringList names{CLanguageManager::getGlobalValueByKey(QStringLiteral("console")),
                            CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLine"))};
    if (m_EnterTextView())
        m_EnterTextView()->resignFirstResponder();
    m_TypeMenu = FPPopoverController::createPopoverControlerAndShowForMenuBig(names, m_TitleButton(), this);
    if (m_TypeMenu)
        m_TitleButton()->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/up.png"), true));
}

void CConsoleControllerForRunOnceCode::popoverControllerDidDismissPopoverForFP(FPPopoverController* popoverController)
{
    // Another popover's dismissal is ignored while the type menu is open. A null m_TypeMenu
    // passes, since the QPointer may already have been cleared, and the arrow must still turn
    // down.
    if (popoverController != m_TypeMenu && m_TypeMenu)
        return;
    m_TypeMenu = nullptr;
    if (m_TitleButton())
        m_TitleButton()->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
}

void CConsoleControllerForRunOnceCode::chooseOneMenuName(const QString& name)
{
    // The choice is matched by its text in the current language; 0 means no match and changes
    // nothing. Type 3 cannot be chosen here.
    int type = 0;
    if (name == CLanguageManager::getGlobalValueByKey(QStringLiteral("console")))
        type = 2;
    else if (name == CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLine")))
        type = 1;
    if (type == 0)
        return;
    // Stored first, because changeTitleName reads the type back from the globals.
    CGlobals::getGlobals()->setConsoleType(type);
    changeTitleName();
    changeResetButton();
    clearConsoleScriptRun();
    if (type == 2) {
        m_ViewWillAppearShowText = false;
        return;
    }
    m_ViewWillAppearShowText = true;
    // The class name is needed: the two-argument startConsoleScriptRun of this class hides the
    // base's overload without arguments.
    CConsoleController::startConsoleScriptRun();
    // The user chose to type here: the first line goes to the prompt.
    letConsoleShowKeyBoard();
}
