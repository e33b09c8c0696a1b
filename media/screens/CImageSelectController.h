#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelViewDelegate.h"
#include "appearance/CTouchNoGesImageView.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "foundation/ui/DoThingsResult.h"
#include "media/screens/CRotateImageController.h"

#include <QImage>
#include <QPointer>
#include <QString>

class CRemoveSuperGestureScrollView;
class QSlider;
namespace platform {
class BarButtonItem;
class Button;
class ImageView;
class Label;
}

// The picture view of the image page: the whole page, with the picture
// fitted in and then moved, zoomed and turned. A drag moves it, the wheel or
// a pinch zooms, a two-finger turn rotates; a click toggles the bars and a
// double click or a long press puts it back to the whole page.
class CImageSelectPictureView : public CTouchNoGesImageView {
    Q_OBJECT
public:
    explicit CImageSelectPictureView(QWidget* parent = nullptr);

    // The picture; a large one is drawn from a copy of screen size (made
    // here, or handed over already made).
    void setPicture(const QImage& image);
    void setPicture(const QImage& image, const QImage& shown);
    QImage picture() const { return m_Picture; }

    QPointF offset() const { return m_Offset; }
    qreal scale() const { return m_Scale; }
    qreal rotation() const { return m_Rotation; }
    void moveBy(const QPointF& delta);
    void zoomBy(qreal factor);
    void rotateBy(qreal degrees);
    // Back to the whole page, unturned.
    void resetToPage();

    // Called once a gesture begins (the page hides its bars) and on a click.
    std::function<void()> onGesture;
    std::function<void()> onTap;

    // How the picture is drawn in the view: fitted, then moved, turned and
    // zoomed about the view's centre.
    QTransform pictureTransform() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QImage m_Picture;
    QImage m_Shown; // m_Picture or its copy of screen size
    QPointF m_Offset;
    qreal m_Scale = 1;
    qreal m_Rotation = 0;
    QPointF m_PressAt;
    QPointF m_LastAt;
    bool m_Pressed = false;
    bool m_Dragging = false;
    int m_LongPressTimer = 0;
};

// The image page: one picture (of a file, or handed over without one) to
// look at, edit through the editing pages, and save.
class CImageSelectController : public CBaseViewController,
                               public CPopupPanelViewDelegate,
                               public FPPopoverControllerDelegate,
                               public CNotifyDelegate,
                               public CThreadForDoThingsDelegate,
                               public CRotateImageControllerDelegate {
    Q_OBJECT
public:
    // A null image with a path: the file is read on a worker.
    static CImageSelectController* createImageSelectController(const QImage& image, const QString& fullPath);
    explicit CImageSelectController(const QString& nibName = QStringLiteral("CImageSelectController"),
                                    QObject* parent = nullptr);
    ~CImageSelectController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void gotoBackDoSomething() override;
    // With an edit of a file, asks first whether to write it over the file.
    void gotoBack() override;

    // Fields.
    platform::BarButtonItem* m_TopFinishButtonItem() const { return m_TopFinishItem; }
    CImageSelectPictureView* m_SeeImageView() const { return m_SeeView; }
    QSlider* m_AlertSlider() const { return m_Slider; }
    QWidget* m_TitleView() const { return m_TitleBox; }
    platform::Button* m_TitleButton() const { return m_Title; }
    platform::Button* m_LatestButton() const { return m_Latest; }
    platform::Button* m_NextButton() const { return m_Next; }
    QWidget* m_ShowAlphaView() const { return m_AlphaView; }
    CRemoveSuperGestureScrollView* m_MenuBarView() const { return m_MenuBar; }
    // Lays the tool row out for the page's width: every button on show
    // when the width allows, else a row to scroll.
    void layoutMenuRow(int width);
    // The notice in place of a file that is no picture (null until one).
    platform::Label* unreadableLabel() const;
    platform::ImageView* m_SaveTheBackImage() const { return m_BackImageView; }
    QImage m_ShowImage() const { return m_Image; }
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Panel; }
    QString m_FullPath() const { return m_Path; }
    bool m_IsEditImage = false;
    // What the answer to the save question goes on to do: 1 previous,
    // 2 the picture list, 3 next, kAlertClose the page closes.
    int m_AlertType = 0;
    static constexpr int kAlertClose = 4;
    int m_ImagePickerType = 2;
    platform::Button* theCutButton() const { return m_CutButton; }
    // Whether a file is being read (the picture shows once it is done).
    bool isLoading() const { return m_LoadSerial != m_ShownSerial; }

    // The result of an editing page; a null picture changes nothing.
    void changeTheImage(const QImage& image);
    void imageRotateProcessDone(const QImage& image) override;

    // The file names of the picture's folder that the page steps through.
    QStringList imageNames() const;
    void gotoLatest();
    void gotoNext();
    void clickTitle();
    // Reads the file on a worker and shows it.
    void loadPath(const QString& fullPath);

    // The tool row's actions.
    void openCropPage();
    void openRotatePage();
    void openFilterPage();
    void openDrawPage();
    void openBubblePage();
    void openBlurPage();
    void toggleFadeSlider();
    void resizeToPage();

    // Saving.
    QImage pageSnapshot();
    // Writes a new PNG into the user's Pictures folder; its path, or empty.
    static QString saveImageToAlbum(const QImage& image);
    // Writes a new PNG "save_<time>.png" into the picture's folder; its path,
    // or empty.
    QString saveImageToFolder(const QImage& image);
    // Over the picture's own file, atomically and in its format.
    bool saveImageOverFile();
    // The app's background picture; with the ratio check the picture must
    // have the screen's shape.
    bool setBackgroundImage(const QImage& image, bool checkRatio);
    static bool hasScreenShape(const QSize& picture, const QSizeF& screen);

    // The action panel's entries (keys), in order.
    QStringList panelKeys() const;
    void showActionPanel();
    void buttonClickIndex(int index, platform::Button* button) override;
    void closePopupPanelView() override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    void chooseOneFullPath(const QString& fullPath, bool flesh) override;
    std::optional<platform::IndexPath> countIndexPath(const QStringList& names) override;
    void popoverControllerDidDismissPopoverForFP(FPPopoverController* popoverController) override;
    void presentedNewPopoverController(FPPopoverController* newPopoverController,
                                       FPPopoverController* shouldDismissVisiblePopover) override;

    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;

    void hideBars();
    void showBars();
    bool barsHidden() const { return m_BarsHidden; }

private:
    void showPicture(const QImage& image);
    // Reads a picture file on the worker: the page's own (picker type 0)
    // or a picked photo (types 1 and 2).
    void readOnWorker(const QString& fullPath, int pickerType);
    void openEditPage(int which);
    void askOrNavigate(int alertType);
    void doNavigation(int alertType);
    void updateTitle();
    void makeMenuBar();

    QString m_Path;
    QString m_JobKey;
    QImage m_Image;
    platform::BarButtonItem* m_TopFinishItem = nullptr;
    CImageSelectPictureView* m_SeeView = nullptr;
    QSlider* m_Slider = nullptr;
    QWidget* m_TitleBox = nullptr;
    platform::Button* m_Title = nullptr;
    platform::Button* m_Latest = nullptr;
    platform::Button* m_Next = nullptr;
    QWidget* m_AlphaView = nullptr;
    CRemoveSuperGestureScrollView* m_MenuBar = nullptr;
    platform::ImageView* m_BackImageView = nullptr;
    QPointer<CPopupPanelRightView> m_Panel;
    QPointer<FPPopoverController> m_Popover;
    platform::Button* m_CutButton = nullptr;
    QPointer<platform::Label> m_Unreadable;
    // The notice and the tools follow whether a picture is shown.
    void showUnreadable(const QString& notice);
    bool m_BarsHidden = false;
    int m_LoadSerial = 0;
    int m_ShownSerial = 0;
};
