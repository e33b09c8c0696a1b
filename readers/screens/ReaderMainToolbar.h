#pragma once
#include "appearance/UIXToolbarShadow.h"
#include "appearance/UIXToolbarView.h"
#include "readers/screens/ReaderBarFade.h"

#include <QImage>
#include <QPointer>

class QLineEdit;
class ReaderMainToolbar;
namespace platform {
class Button;
}

class ReaderMainToolbarDelegate {
public:
    virtual ~ReaderMainToolbarDelegate() = default;
    virtual void tappedInToolbar_doneButton(ReaderMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void tappedInToolbar_thumbsButton(ReaderMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void tappedInToolbar_emailButton(ReaderMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void tappedInToolbar_markButton(ReaderMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void tappedInToolbar_editButton(ReaderMainToolbar* toolbar, platform::Button* button) = 0;
    virtual void searchKey(const QString& key) = 0;
};

// The reader's top bar: back, thumbnails and the keyword field on the left;
// share, draw and bookmark on the right, in the lowest 44 points.
class ReaderMainToolbar : public UIXToolbarView {
    Q_OBJECT
public:
    // The share button is made only for files under 15 MiB.
    ReaderMainToolbar(const QRect& frame, qint64 fileSize, ReaderMainToolbarDelegate* delegate,
                      QWidget* parent = nullptr);

    // The icons of the reader's buttons ("thumbs", "mark", "marked", "draw",
    // "share"), drawn in the colour at a size.
    static QImage readerIcon(const QString& name, const QSize& size, const QColor& colour);

    void setBookmarkState(bool state);
    void updateBookmarkImage();
    // Fade out and hide, or show and fade in.
    void hideToolbar();
    void showToolbar();
    bool isBarShown() const { return m_Fade.isShown(); }
    QVariantAnimation* fadeAnimation() const { return m_Fade.animation(); }
    bool bookmarkState() const { return m_MarkState == 1; }

    platform::Button* backButton() const { return m_Back; }
    platform::Button* thumbsButton() const { return m_Thumbs; }
    platform::Button* markButton() const { return m_Mark; }
    platform::Button* editButton() const { return m_Edit; }
    platform::Button* shareButton() const { return m_Share; }
    QLineEdit* textField() const { return m_TextField; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    ReaderMainToolbarDelegate* m_Delegate = nullptr;
    ReaderBarFade m_Fade{QList<QWidget*>{this}};
    platform::Button* m_Back = nullptr;
    platform::Button* m_Thumbs = nullptr;
    platform::Button* m_Mark = nullptr;
    platform::Button* m_Edit = nullptr;
    platform::Button* m_Share = nullptr;
    QLineEdit* m_TextField = nullptr;
    // 0 not bookmarked, 1 bookmarked, -1 not yet set.
    int m_MarkState = -1;
};
