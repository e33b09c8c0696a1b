#pragma once
#include "appearance/FPPopoverController.h"
#include "readers/screens/TabDelegate.h"
#include "readers/screens/ViewBookmarkDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CAnimationViewController;
class CWebTab;
class IMTWebView;
class QLineEdit;
class QListWidget;
class QMouseEvent;
class QProgressBar;
class QScrollArea;
class ViewBookmarkViewController;
namespace platform {
class Button;
}

// The body both browser screens share: the head bar (back, forward,
// bookmarks, reload or stop, the address field with its suggestions, save
// as PDF, share), the tab strip with "+", the load progress and the tabs'
// web views below.
class CWebBrowserView : public QWidget,
                        public TabDelegate,
                        public ViewBookmarkDelegate,
                        public FPPopoverControllerDelegate {
    Q_OBJECT
public:
    // The screen the browser sits on: alerts, pages and the execute panel
    // are shown over it.
    explicit CWebBrowserView(CAnimationViewController* screen, QWidget* parent = nullptr);
    ~CWebBrowserView() override;

    // The address an address field's text opens: a path or "file://" text
    // is a local file (percent-decoded, every "file://" taken out); other
    // text gets "http://" unless it starts with "http://" or "https://".
    // Invalid when it makes no address.
    static QUrl urlForAddress(const QString& text);
    static QUrl connectToFullPath(const QString& text);
    static QUrl connectToUrl(const QString& text);

    // The start page of the browser tab (the tutorial address of the
    // interface language, or the test's).
    static QString startAddress();
    static void setStartAddressForTesting(const std::optional<QString>& address);

    // Address.
    // Puts the text into the address field, its start in view.
    void showAddress(const QString& text);
    void loadURL(const QUrl& url);
    void checkAndDoConnectToWhat(const QString& text);
    // Shows the address now; the selected tab's page contents are made and
    // the address opened there in later turns of the event loop, each of its
    // own, before the web views show: the bars and the tab are drawn first.
    // An address opened in that tab meanwhile wins.
    void openSoon(const QString& address);
    // nullopt opens nothing; the empty string opens the product page.
    CWebTab* addTabWithAddress(const std::optional<QString>& address);
    static QUrl productPageUrl();

    // Button actions.
    void gotoPrivate();
    void gotoNext();
    void flush();
    void stop();
    void addOneTab();
    void bookMark();
    void doWebToPdf();
    void otherButtonDo();

    // TabDelegate.
    void selectTab(CWebTab* tab) override;
    void closeTab(CWebTab* tab) override;
    void changProgressView(double progress) override;
    void tabMoved(CWebTab* tab) override;
    void tabMovedEnd(CWebTab* tab) override;
    void switchTabFrom(CWebTab* from, CWebTab* to);

    // Bookmark list.
    void openThisURL(const QUrl& url) override;
    void dismissViewBookmMarkViewController(ViewBookmarkViewController* list) override;

    // Suggestions.
    void openSuggestions();
    void refreshSuggestions();
    void chooseSuggestion(int row);
    void closeSuggestions();
    void clickOnTheClickView();
    bool isSuggestionListOpen() const;
    const QStringList& searchValues() const { return m_SearchValues; }

    // Every tab stops loading, and no page calls back any more.
    void stopAllTabs();

    // Selected text: run in the execute panel, or saved as a new script.
    void setSelectionHandlers(std::function<void(const QString&)> run, std::function<void(const QString&)> save);
    void showTheTextToSomeWhere();
    void doSaveTheSelectStrs();

    // Called when a tab was switched to (the tab screen places its
    // floating button again).
    void setOnTabSwitched(std::function<void()> handler) { m_OnTabSwitched = std::move(handler); }

    void changeTextColor();
    void changeLanguage();

    const QList<CWebTab*>& tabs() const { return m_Tabs; }
    CWebTab* selectedTab() const;
    IMTWebView* selectedWebView() const;
    bool isLoadingState() const { return m_IsLoading; }
    QLineEdit* urlTextField() const { return m_UrlTextField; }
    QScrollArea* tabsView() const { return m_TabsView; }
    QProgressBar* chromeBar() const { return m_ChromeBar; }
    QWidget* tableBackView() const { return m_TableBackView; }
    QListWidget* tableView() const { return m_TableView; }
    platform::Button* backButton() const { return m_BackButton; }
    platform::Button* nextButton() const { return m_NextButton; }
    platform::Button* bookButton() const { return m_BookButton; }
    platform::Button* flushOrStopButton() const { return m_FlushOrStopButton; }
    platform::Button* addTabButton() const { return m_AddTab; }
    platform::Button* toPdfButton() const { return m_ToPdfButton; }
    platform::Button* otherButton() const { return m_OtherButton; }
    // The bookmark list's popover while it is up (pad).
    FPPopoverController* bookmarkPopover() const { return m_BookmarkPopoverController; }
    // The PDF a save is writing, and the last one written (tests).
    QString lastPdfPath() const { return m_LastPdfPath; }

    static constexpr int kHeadHeight = 44;
    static constexpr int kStripHeight = 38;
    // Below this width the address field gets a row of its own.
    static constexpr int kOneRowWidth = 560;
    static constexpr int kFieldRowHeight = 38;
    // The height of the head bar at the page's width.
    int headHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A PDF save ended: the file, or empty after a failure.
    void pdfSaved(const QString& fullPath);

private:
    bool dragSuggestionList(QMouseEvent* event);
    void layoutViews();
    void placeSuggestionList();
    QRect webViewFrame() const;
    void updateStripContent();
    void setLoadingState(bool loading);
    void loadInSelectedTab(const QUrl& url);
    void updateHistoryButtons();
    void updateShareAndPdf();
    void watchPage(CWebTab* tab);
    // The steps after the construction, each in a turn of its own: the
    // first page's contents made, the load of openSoon's address, then the
    // web views shown.
    void nextStartStep();

    QPointer<CAnimationViewController> m_Screen;
    QWidget* m_HeadView = nullptr;
    platform::Button* m_BackButton = nullptr;
    platform::Button* m_NextButton = nullptr;
    platform::Button* m_BookButton = nullptr;
    platform::Button* m_FlushOrStopButton = nullptr;
    QLineEdit* m_UrlTextField = nullptr;
    platform::Button* m_ToPdfButton = nullptr;
    platform::Button* m_OtherButton = nullptr;
    QScrollArea* m_TabsView = nullptr;
    platform::Button* m_AddTab = nullptr;
    QProgressBar* m_ChromeBar = nullptr;
    QWidget* m_BorderLine = nullptr;
    QWidget* m_WebArea = nullptr;
    QWidget* m_TableBackView = nullptr;
    QListWidget* m_TableView = nullptr;
    QStringList m_SearchValues;
    // A drag on the suggestion list: where it was pressed, the list's
    // offset then, and whether the press became a drag.
    QPointF m_ListPressAt;
    int m_ListPressOffset = 0;
    bool m_ListDragging = false;
    QList<CWebTab*> m_Tabs;
    QPointer<CWebTab> m_SelectedTab;
    QPointer<CWebTab> m_StartTab;
    QUrl m_StartUrl;
    bool m_StartContentsMade = false;
    QPointer<ViewBookmarkViewController> m_BookmarkList;
    QPointer<FPPopoverController> m_BookmarkPopoverController;
    bool m_IsLoading = false;
    std::function<void(const QString&)> m_RunSelection;
    std::function<void(const QString&)> m_SaveSelection;
    std::function<void()> m_OnTabSwitched;
    QString m_LastPdfPath;
};
