#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "media/screens/CDrawingCanvas.h"

#include <QImage>
#include <QList>
#include <QPointer>

class QScrollArea;
class QSlider;
namespace platform {
class BarButtonItem;
class Button;
}

class ACEViewController;

// Receives the drawing page's result; the page does not close itself.
class ACEViewControllerDelegate {
public:
    virtual ~ACEViewControllerDelegate() = default;
    virtual void imageDrawProcessDone(const QImage& image, const QList<CDrawingStroke>& path) = 0;
};

// The drawing page: a canvas over a picture, a tool row (pen, line,
// rectangle and ellipse, outlined or filled), line colour, width and
// opacity, undo, redo and clear; confirming hands the composed picture and
// the strokes to the delegate. Size mode 1 fits the picture into the page;
// mode 2 shows it at its own size in a scroll view with a pin button that
// switches between scrolling and drawing.
class ACEViewController : public CBaseViewController,
                          public CDrawingCanvasDelegate,
                          public CChooseColorControllerDelegate,
                          public CNotifyDelegate {
    Q_OBJECT
public:
    enum { FitMode = 1, ScrollMode = 2 };

    static ACEViewController* createACEViewController(ACEViewControllerDelegate* delegate, const QImage& andImage,
                                                      int sizeType);
    explicit ACEViewController(const QString& nibName = QStringLiteral("ACEViewController"),
                               QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutorotate() override { return false; }

    // Tool choice.
    void curveButtonClick();
    void lineButtonClick();
    void rectButtonClick();
    void rectFullButtonClick();
    void ellipseButtonClick();
    void ellipseFullButtonClick();
    // Panels.
    void toolChange();
    void toggleWidthSlider();
    void widthChange();
    void toggleAlphaSlider();
    void alphaChange();
    // The colour chooser on the line colour (also a tap on the swatch).
    void colorChange();
    void clickOnTheView() { colorChange(); }
    void undo();
    void redo();
    void clear();
    void scrollEnableButtonClick();
    void sure();
    // Leaving with strokes not handed over asks once whether to keep them.
    void gotoBack() override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    // Whether the canvas holds strokes that were not handed over.
    bool hasUnsavedDrawing() const;

    void drawingView(CDrawingCanvas* view, int didEndDrawUsingTool) override;
    void sureChooseColor(const QColor& color) override;

    // The canvas frame for fit mode: the picture fitted into the area and
    // centred in it.
    static QRect fitCanvasFrame(const QRect& area, const QSize& picture);

    ACEViewControllerDelegate* m_Delegate = nullptr;
    int m_Type = FitMode;
    QImage theImage;

    CDrawingCanvas* drawingView() const { return m_Canvas; }
    QScrollArea* drawingScrollView() const { return m_Scroll; }
    platform::Button* drawingScrollEnableButton() const { return m_Pin; }
    QSlider* lineWidthSlider() const { return m_WidthSlider; }
    QSlider* lineAlphaSlider() const { return m_AlphaSlider; }
    QWidget* m_MenuBarView() const { return m_ToolRow; }
    QWidget* toolBar() const { return m_ToolBar; }
    platform::BarButtonItem* sureButton() const { return m_Sure; }
    platform::BarButtonItem* colorButton() const { return m_ColorItem; }
    platform::BarButtonItem* toolButton() const { return m_ToolItem; }
    platform::BarButtonItem* widthButton() const { return m_WidthItem; }
    platform::BarButtonItem* alphaButton() const { return m_AlphaItem; }
    platform::BarButtonItem* clearButton() const { return m_ClearItem; }
    platform::Button* undoButton() const { return m_Undo; }
    platform::Button* redoButton() const { return m_Redo; }
    // Whether scrolling is on (scroll mode): a finger scrolls instead of
    // drawing while the picture is larger than the view.
    bool isScrollEnabled() const { return m_ScrollOn; }

    // The tool codes and their button images.
    static QString toolImageName(int tool);

private:
    void chooseTool(int tool);
    void updateUndoRedo();
    void makeToolRow();
    void placeCanvas();
    void applyScrolling();
    void updateSwatch();
    int toolBarHeight() const;

    CDrawingCanvas* m_Canvas = nullptr;
    QScrollArea* m_Scroll = nullptr;
    QWidget* m_ScrollContent = nullptr;
    platform::Button* m_Pin = nullptr;
    QSlider* m_WidthSlider = nullptr;
    QSlider* m_AlphaSlider = nullptr;
    QWidget* m_ToolRow = nullptr;
    QWidget* m_ToolBar = nullptr;
    platform::BarButtonItem* m_Sure = nullptr;
    platform::BarButtonItem* m_ColorItem = nullptr;
    platform::BarButtonItem* m_ToolItem = nullptr;
    platform::BarButtonItem* m_WidthItem = nullptr;
    platform::BarButtonItem* m_AlphaItem = nullptr;
    platform::BarButtonItem* m_ClearItem = nullptr;
    platform::Button* m_Swatch = nullptr;
    platform::Button* m_Undo = nullptr;
    platform::Button* m_Redo = nullptr;
    bool m_ScrollOn = true;
    bool m_Handed = false;
};
