#pragma once
#include "appearance/CMoveButtonDelegate.h"

#include <QPointer>
#include <QWidget>

class IMTWebView;
class MoveButtonJustX;
class TabDelegate;
namespace platform {
class Button;
}

// One tab of the browser: its title in the tab strip with a close mark,
// dragged sideways by its title to reorder, and the web view it owns in the
// browser's content area. The title follows the page's; the page's load
// progress goes to the browser.
class CWebTab : public QWidget, public CMoveButtonDelegate {
    Q_OBJECT
public:
    // Tab width: 150 on a pad, 100 on a phone.
    static int tabWidth();
    // The frame of the tab at index in the strip, and the strip's content
    // size for count tabs.
    static QRect tabFrame(int index);
    static QSize contentSize(int count);

    static CWebTab* createOneTab(const QRect& frame, const QRect& webViewFrame, QWidget* webViewParent,
                                 TabDelegate* tabDelegate, QWidget* gestView);
    CWebTab(const QRect& frame, const QRect& webViewFrame, QWidget* webViewParent, QWidget* gestView);
    ~CWebTab() override;

    void select();
    void deselect();
    QString getTitle() const;
    void setTitle(const QString& title);
    // Moves the tab one width to the left.
    void incrementOffset();
    void changeTextColor();

    // Button actions.
    void selectTab();
    // Stops following the web view and takes it off the screen, then asks
    // the browser to close the tab.
    void removeTab();

    void moveButtonMoved(MoveButton* button) override;
    void moveButtonMoveEnd(MoveButton* button) override;

    IMTWebView* webView() const { return m_WebView.data(); }
    MoveButtonJustX* tabButton() const { return m_TabButton; }
    platform::Button* closeButton() const { return m_CloseButton; }
    bool current() const { return m_Current; }
    TabDelegate* delegate() const { return m_Delegate; }
    void setDelegate(TabDelegate* delegate) { m_Delegate = delegate; }
    // The page is loading.
    bool isLoading() const { return m_Loading; }

private:
    void applyBackground();

    MoveButtonJustX* m_TabButton = nullptr;
    platform::Button* m_CloseButton = nullptr;
    QPointer<IMTWebView> m_WebView;
    bool m_Current = false;
    bool m_Loading = false;
    TabDelegate* m_Delegate = nullptr;
};
