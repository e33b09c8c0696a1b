#pragma once
#include "appearance/CustomSegmentedControl.h"
#include "console/screens/CUseTextPopViewDelegate.h"
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "foundation/shell/CBaseViewController.h"

#include <QPointer>
#include <QUrl>

#include <memory>

class CHMDocument;
class CHMLinkItem;
class IMTWebView;
class QProgressBar;
namespace platform {
class BarButtonItem;
class Button;
class Label;
}

// The CHM reader: the pages of its own CHM document in a web view,
// served through the "itss" scheme; back, forward and home; the previous
// and next page in the contents' order; the contents and the index; the
// document settings; zoom; the reading position kept per file. Selected
// text runs in the execute panel or becomes a new script; while the screen
// shows, that panel keeps clear of the keyboard. A rotation reloads the page.
class CHMBrowserController : public CBaseViewController,
                             public CustomSegmentedControlDelegate,
                             public CUseTextPopViewDelegate,
                             public GIAccordionViewControllerForCreateFileDelegate {
    Q_OBJECT
public:
    // Opens the file as the reader's document (and the current one).
    static CHMBrowserController* createHMBrowserController(const QString& fullPath);
    explicit CHMBrowserController(QObject* parent = nullptr);
    ~CHMBrowserController() override;

    void loadPath(const QString& path);
    QUrl composeURL(const QString& path) const;
    void loadURL(const QUrl& url);
    // The settings page changed the text encoding.
    void settingSaved();
    void createFileWithFullPath(const QString& fullPath) override;

    // The execute panel's frame: the screen below the top inset, less what
    // the keyboard covers.
    QRect getShowViewFrame() override;
    int m_KeyBoradHeight() const { return m_KeyBoardHeight; }

    void touchUpInsideSegmentIndex(long index, long andTag) override;
    void touchDownAtSegmentIndex(long index, long andTag) override {}

    void goBack();
    void goPrev(); // forward
    void goHome();
    void goPrevPage();
    void goNextPage();
    void openSettings();
    void toggleScaleToFit();
    void navToTOC();
    void navToIDX();
    void zoomIn();
    void zoomOut();

    void showTheTextToSomeWhere();
    void doSaveTheSelectStrs();
    void doSearchSelectText() {}

    CHMDocument* document() const;
    IMTWebView* webView() const { return m_WebView; }
    QWidget* webBackView() const { return m_WebBackView; }
    QWidget* toolBar() const { return m_ToolBar; }
    platform::Button* backButton() const { return m_Back; }
    platform::Button* forwardButton() const { return m_Forward; }
    platform::Button* homeButton() const { return m_Home; }
    platform::Button* pageupButton() const { return m_PageUp; }
    platform::Button* pagedownButton() const { return m_PageDown; }
    platform::Button* setButton() const { return m_Set; }
    platform::Button* scaleToFitButton() const { return m_Fit; }
    CustomSegmentedControl* rightBarControl() const { return m_RightBarControl; }
    CustomSegmentedControl* zoomControl() const { return m_ZoomControl; }
    // The notice shown in place of the pages of a file that cannot be read.
    platform::Label* unreadableLabel() const { return m_Unreadable; }
    CHMLinkItem* currentItem() const { return m_CurrentItem; }
    bool needResetCurrentItem() const { return m_NeedResetCurrentItem; }
    const QString& m_CopySaveText() const { return m_SaveText; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    void gotoBackDoSomething() override;

Q_SIGNALS:
    // A page finished loading (ok or not) and the buttons were updated.
    void pageFinished(bool ok);

private:
    void skinToolBar();
    void setupTOCSegmentedControl();
    void updateTOCSegmentedControl();
    void updateToolbarButtons();
    void lookupCurrentItem(const QString& path);
    void onLoadFinished(bool ok);
    void applyZoom();
    void placeViews();

    QPointer<QWidget> m_WebBackView;
    IMTWebView* m_WebView = nullptr;
    QProgressBar* m_LoadIndicatorView = nullptr;
    QPointer<QWidget> m_ToolBar;
    platform::Button* m_Back = nullptr;
    platform::Button* m_Home = nullptr;
    platform::Button* m_Forward = nullptr;
    platform::Button* m_PageUp = nullptr;
    platform::Button* m_PageDown = nullptr;
    platform::Button* m_Set = nullptr;
    platform::Button* m_Fit = nullptr;
    platform::Label* m_Unreadable = nullptr;
    QPointer<CustomSegmentedControl> m_RightBarControl;
    QPointer<CustomSegmentedControl> m_ZoomControl;
    QPointer<platform::BarButtonItem> m_RightItem;
    bool m_NeedResetCurrentItem = false;
    std::shared_ptr<CHMDocument> m_Document;
    CHMLinkItem* m_CurrentItem = nullptr;
    std::shared_ptr<CHMLinkItem> m_CurrentTree; // keeps m_CurrentItem alive
    QString m_SaveText;
    QString m_LastLoadedPath;
    int m_KeyBoardHeight = 0;
};
