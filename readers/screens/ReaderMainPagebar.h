#pragma once
#include "appearance/UIXToolbarShadow.h"
#include "appearance/UIXToolbarView.h"
#include "readers/screens/ReaderBarFade.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class ReaderDocument;
class ReaderMainPagebar;
namespace platform {
class Label;
}

class ReaderMainPagebarDelegate {
public:
    virtual ~ReaderMainPagebarDelegate() = default;
    virtual void pagebar_gotoPage(ReaderMainPagebar* pagebar, int gotoPage) = 0;
};

// The reader's bottom bar: small thumbnails spread over the pages, a larger
// one at the record's page, and the page number in a box above the bar.
// Pressing or dragging along the bar shows the page under the finger; the
// reader turns there once the finger rests kTrackMs on it, or is lifted.
// After a turn by lifting, the bar takes no touch for kEnableMs. The timers
// are delayed calls of the bar named "trackTimer" and "enableTimer".
class ReaderMainPagebar : public UIXToolbarView {
    Q_OBJECT
public:
    ReaderMainPagebar(const QRect& frame, std::shared_ptr<ReaderDocument> document,
                      ReaderMainPagebarDelegate* delegate, QWidget* parent = nullptr);
    ~ReaderMainPagebar() override;

    void changeBackGround();
    // Shows the record's page.
    void updatePagebar();
    void updatePagebarViews();
    void updatePageNumberText(int page);
    void updatePageThumbView(int page);
    void hidePagebar();
    void showPagebar();
    bool isBarShown() const { return m_Fade.isShown(); }
    QVariantAnimation* fadeAnimation() const { return m_Fade.animation(); }
    // Stops both timers (the reader is left).
    void cancelTimers();
    bool isTrackEnabled() const { return m_TrackEnabled; }
    // The page number's box floats this far above the bar (its top edge).
    static constexpr int kNumberBoxReach = 50;
    static constexpr int kTrackMs = 200;
    static constexpr int kEnableMs = 200;

    QString pageNumberText() const;
    // The page under an x of the bar.
    int pageAtX(int x) const;
    // The pages of the small thumbnails, left to right.
    QList<int> miniThumbPages() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRect trackRect() const;
    void placeNumberBox();
    QWidget* thumbView(int page, const QSize& size, bool high);
    void showTracked(int page);
    void restartTrackTimer();

    std::shared_ptr<ReaderDocument> m_Document;
    ReaderMainPagebarDelegate* m_Delegate = nullptr;
    QPointer<QWidget> m_NumberBox;
    platform::Label* m_PageNumberLabel = nullptr;
    int m_ShownPage = 0;
    int m_TrackedPage = 0;
    QWidget* m_PageThumbView = nullptr;
    int m_PageThumbPage = 0;
    QHash<int, QWidget*> m_MiniThumbViews;
    bool m_TrackEnabled = true;
    bool m_Tracking = false;
    ReaderBarFade m_Fade{QList<QWidget*>{}};
};
