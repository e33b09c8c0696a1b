#pragma once
#include <QImage>
#include <QString>
#include <functional>

class QWidget;
namespace platform {
class BarButtonItem;
class NavigationItem;
}

// Builders of skinned bar-button items, back buttons, navigation titles and
// section headers. An action is what a tap on the item runs.
class CReInterface {
public:
    using Action = std::function<void()>;

    // Text items. Background images are shared image names made stretchable.
    static void changeBarButtonItem(platform::BarButtonItem* item, const QString& andText, Action action,
                                    int sizeOrType, const QString& andBkImage, int borderType);
    static void changeInterfaceBarBorderButtonItemNormal(platform::BarButtonItem* item, const QString& andText,
                                                         Action action);
    static void changeNormalBackBorderButtonItem(platform::BarButtonItem* item, Action action);
    static platform::BarButtonItem* createBarButtonItem(const QString& text, Action action, int sizeOrType,
                                                        const QString& andImageSubPath, int borderType);
    static platform::BarButtonItem* createBarBorderButtonItemNormalSize(const QString& text, Action action);
    // The back item with the text of "goBack" (or the given text).
    static platform::BarButtonItem* createNormalBackBorderButtonItem(Action action);
    static platform::BarButtonItem* createNormalBackBorderButtonItem(Action action, const QString& text);

    // Image items.
    static void changeBarButtonItemWithImage(platform::BarButtonItem* item, const QImage& andImage, Action action,
                                             const QString& andBkImage, int borderType);
    // A bordered icon item, the image drawn as a template in the click colour.
    static void changeBarBorderButtonItemWithImage(platform::BarButtonItem* item, const QImage& andTempImage,
                                                   Action action);

    // Titles and headers.
    static void changeNavigationBarTitle(const QString& text, platform::NavigationItem* andNavigativeItem,
                                         int sizeOrType);
    static void changeNavigationBarTitleNormal(const QString& text, platform::NavigationItem* andNavigativeItem);
    static QWidget* getSectionView(const QString& title);

    // The button geometry of the builders: text width plus 20 (phone) or 30
    // (pad); 30 points plus the skin's extra height (phone) or 40 (pad).
    static int buttonHeight();
    static int textButtonWidth(const QString& text, int sizeOrType);
};
