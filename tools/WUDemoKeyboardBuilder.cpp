/*
 * Builds one process-wide emoji keyboard on demand and drives the balloon shown over its pressed
 * key. Both widgets sit in function-local static QPointers, which turn null when a parent widget
 * deletes them, so the next use makes a new one. sharedEmoticonsKeyboard fills five groups, of
 * which the text group alone brings its own grid and key kind, and registers
 * sharedEmotionsKeyboardKeyItemGroup as the press callback. The keyboard then calls that function
 * when its pressed cell changes.
 */
#include "tools/WUDemoKeyboardBuilder.h"

#include "appearance/CImageManager.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/core/PropertyList.h"
#include "tools/EmojiEmoticons.h"
#include "tools/EmojiMapSymbols.h"
#include "tools/EmojiPictographs.h"
#include "tools/EmojiTransport.h"
#include "tools/WUEmoticonsKeyboardKeyPopupView.h"

#include <QMutex>
#include <QPointer>

#include <algorithm>

namespace {

QPointer<WUEmoticonsKeyboard>& sharedKeyboardHolder()
{
    static QPointer<WUEmoticonsKeyboard> keyboard;
    return keyboard;
}

QPointer<WUEmoticonsKeyboardKeyPopupView>& pressedKeyPopupHolder()
{
    static QPointer<WUEmoticonsKeyboardKeyPopupView> popup;
    return popup;
}

QImage emojiKeyboardImage(const QString& name)
{
    return CImageManager::getOrCreatePubImage(name, true);
}

// A plist that can't be read gives an empty list, so the text tab still appears but has no keys.
QStringList emotionTextKeys()
{
    const QString path =
        platform::Bundle::resourcePath() + QStringLiteral("/ProjectResources/emoji/EmotionTextKeys.plist");
    return platform::PropertyList::readFile(path).value_or(QVariant()).toStringList();
}

} // namespace

// Passing nullopt leaves the choice to the keyboard, which then uses its defaultLayout and the
// Emoji kind. The title and backgroundPattern stay unset; a caller that wants a pattern sets it
// afterwards.
WUEmoticonsKeyboardKeyItemGroup WUDemoKeyboardBuilder::createEmoticonsKeyBoardKeyItemGroup(
    const QStringList& items, const std::optional<WUEmoticonsKeyboardKeysPageFlowLayout>& textLayout,
    const std::optional<WUEmoticonsKeyboardKeyCell::Kind>& keyItemCellClass, const QImage& image)
{
    WUEmoticonsKeyboardKeyItemGroup group;
    group.keyItems = items;
    group.textLayout = textLayout;
    group.keyItemCellClass = keyItemCellClass;
    group.image = image;
    return group;
}

WUEmoticonsKeyboardKeysPageFlowLayout WUDemoKeyboardBuilder::textKeysLayout(int fullScreenWidth, bool pad)
{
    // Integer division fits as many columns of at least 80 as the width allows, then shares the
    // width among them: 320 gives 4 columns of 80, 375 gives 4 of 93. The lower bound of 1
    // prevents a division by zero below 80.
    const int columns = std::max(1, fullScreenWidth / 80);
    return {QSizeF(pad ? 85 : fullScreenWidth / columns, 142.0 / 3.0), 0, 0};
}

QString WUDemoKeyboardBuilder::textKeysGridImageName(int fullScreenWidth, bool pad)
{
    if (!pad && fullScreenWidth > 320)
        return {};
    // A phone gets here only at 320 or less, so it takes the first name; a pad takes the second
    // from 321 up.
    return fullScreenWidth < 321 ? QStringLiteral("keyboard_grid_bg") : QStringLiteral("keyboard_grid_bg_ipad");
}

WUEmoticonsKeyboard* WUDemoKeyboardBuilder::sharedEmoticonsKeyboard()
{
    // The lock is held for the whole build, so a second caller waits and then finds the finished
    // keyboard in the holder.
    static QMutex lock;
    QMutexLocker locked(&lock);
    if (sharedKeyboardHolder())
        return sharedKeyboardHolder();
    const int width = CGlobals::getGlobals()->getFullScreen().width();
    const bool pad = platform::Device::isPad();
    auto* keyboard = new WUEmoticonsKeyboard;
    WUEmoticonsKeyboardKeyItemGroup text = createEmoticonsKeyBoardKeyItemGroup(
        emotionTextKeys(), textKeysLayout(width, pad), WUEmoticonsKeyboardKeyCell::Kind::Text,
        emojiKeyboardImage(QStringLiteral("keyboard_text.png")));
    const QString grid = textKeysGridImageName(width, pad);
    // Without a grid name the pattern stays a null image, and layoutKeys then creates no
    // background widget.
    if (!grid.isEmpty())
        text.backgroundPattern = emojiKeyboardImage(grid + QStringLiteral(".png"));
    keyboard->setKeyItemGroups({
        createEmoticonsKeyBoardKeyItemGroup(EmojiEmoticons::allEmoticons(), std::nullopt, std::nullopt,
                                            emojiKeyboardImage(QStringLiteral("keyboard_emotion.png"))),
        text,
        createEmoticonsKeyBoardKeyItemGroup(EmojiMapSymbols::allMapSymbols(), std::nullopt, std::nullopt,
                                            emojiKeyboardImage(QStringLiteral("keyboard_emotion_map.png"))),
        createEmoticonsKeyBoardKeyItemGroup(EmojiTransport::allTransport(), std::nullopt, std::nullopt,
                                            emojiKeyboardImage(QStringLiteral("keyboard_emotion_trans.png"))),
        createEmoticonsKeyBoardKeyItemGroup(EmojiPictographs::allPictographs(), std::nullopt, std::nullopt,
                                            emojiKeyboardImage(QStringLiteral("keyboard_emotion_pictographs.png"))),
    });
    keyboard->setKeyItemGroupPressedKeyCellChangedCallback(&WUDemoKeyboardBuilder::sharedEmotionsKeyboardKeyItemGroup);
    keyboard->setInputModeSwitchKeyItemImages(emojiKeyboardImage(QStringLiteral("keyboard_switch_pressed.png")),
                                              emojiKeyboardImage(QStringLiteral("keyboard_switch.png")));
    keyboard->setBackspaceKeyItemImages(emojiKeyboardImage(QStringLiteral("keyboard_del_pressed.png")),
                                        emojiKeyboardImage(QStringLiteral("keyboard_del.png")));
    keyboard->setBackgroundColor(pad ? QColor(191, 219, 230) : QColor(206, 219, 226));
    // Stored last, after the setup. The keyboard has no parent yet; attachToTextInput later makes
    // the input's window its owner.
    sharedKeyboardHolder() = keyboard;
    return keyboard;
}

void WUDemoKeyboardBuilder::sharedEmotionsKeyboardKeyItemGroup(const WUEmoticonsKeyboardKeyItemGroup*,
                                                               WUEmoticonsKeyboardKeyCell*,
                                                               WUEmoticonsKeyboardKeyCell* toCell)
{
    WUEmoticonsKeyboard* keyboard = sharedKeyboardHolder();
    if (!keyboard)
        return;
    // The keyboard's superview; a keyboard in no view holds the balloon itself.
    QWidget* host = keyboard->parentWidget() ? keyboard->parentWidget() : keyboard;
    // The balloon is a child of the host and dies with it, so it may have to be made again.
    if (!pressedKeyPopupHolder()) {
        pressedKeyPopupHolder() = new WUEmoticonsKeyboardKeyPopupView(host);
        pressedKeyPopupHolder()->hide();
    }
    WUEmoticonsKeyboardKeyPopupView* popup = pressedKeyPopupHolder();
    // The keyboard may have been docked in another window since the last press. The move below
    // uses host coordinates, so the balloon must be a child of that same host.
    if (popup->parentWidget() != host)
        popup->setParent(host);
    popup->raise();
    if (!toCell) {
        popup->hide();
        return;
    }
    popup->setKey(toCell->keyTitle(), toCell->kind() == WUEmoticonsKeyboardKeyCell::Kind::Text);
    // mapTo needs an ancestor of the cell, which the host is in both cases. The balloon is centred
    // on the cell and shares its bottom edge: a cell centred at x 110 with its bottom at y 400
    // puts the 83 by 110 balloon at 69, 290.
    const QRectF cell(toCell->mapTo(host, QPointF()), toCell->size());
    popup->move(qRound(cell.center().x() - popup->width() / 2.0), qRound(cell.bottom() - popup->height()));
    popup->show();
}

WUEmoticonsKeyboardKeyPopupView* WUDemoKeyboardBuilder::pressedKeyPopup()
{
    return pressedKeyPopupHolder();
}
