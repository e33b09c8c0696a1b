#pragma once
#include "platform/widgets/ViewController.h"
#include "tools/FacialView.h"

#include <QHash>
#include <QList>
#include <QPointer>

class CEmojiScrollView;
class CMyPageControl;
class QScrollArea;

// Hears what the emoji picker's user chose: an emoji, or the delete key's
// text (FacialView::deleteKeyText()).
class CEmojiControllerDelegate {
public:
    virtual ~CEmojiControllerDelegate() = default;
    virtual void selectedFacialView(const QString& text) = 0;
};

// The emoji picker: a panel at the bottom of the screen with pages of emoji
// that scroll sideways (wrapping around at both ends), page dots, and a
// menu bar of four kinds: 1 emoticons, 2 map symbols, 3 pictographs,
// 4 transport. Main thread only.
class CEmojiController : public platform::ViewController, public facialViewDelegate {
    Q_OBJECT
public:
    static constexpr int kPageHeight = 160;
    static constexpr int kDotsHeight = 20;
    static constexpr int kMenuHeight = 40;

    // The process-wide picker, made on the first call; sets the delegate.
    static CEmojiController* getEmojiController(CEmojiControllerDelegate* delegate);
    static void closeEmojiController();

    explicit CEmojiController(const QString& nibName = QStringLiteral("CEmojiController"), QObject* parent = nullptr);

    bool prefersStatusBarHidden() override;

    QList<FacialView*>& getOneTypeFacialViews(int type);
    void clearScrollViewSubView();
    void changeToOnePageDo(int /*page*/) {}
    void changeEmojiType(int type);
    void emojiEmoticons() { changeEmojiType(1); }
    void emojiMapSymbols() { changeEmojiType(2); }
    void emojiPictographs() { changeEmojiType(3); }
    void emojiTransport() { changeEmojiType(4); }
    void createMenuView();
    void loadView() override;
    void viewDidLoad() override;
    void changePage();
    void scrollViewDidScroll();
    void selectedFacialView(const QString& text) override;

    CEmojiScrollView* m_ScrollView() const { return m_Scroll; }
    CMyPageControl* m_PageController() const { return m_Dots; }
    QScrollArea* m_MenuBarView() const { return m_MenuBar; }
    CEmojiControllerDelegate* m_Delegate() const { return m_TheDelegate; }
    void setDelegate(CEmojiControllerDelegate* delegate) { m_TheDelegate = delegate; }
    int m_EmojiType() const { return m_Type; }
    const QHash<int, QList<FacialView*>>& m_EmojiTypeViews() const { return m_TypeViews; }

private:
    CEmojiScrollView* m_Scroll = nullptr;
    CMyPageControl* m_Dots = nullptr;
    QScrollArea* m_MenuBar = nullptr;
    CEmojiControllerDelegate* m_TheDelegate = nullptr;
    int m_Type = 0;
    bool m_Wrapping = false;
    QHash<int, QList<FacialView*>> m_TypeViews;
};
