/*
 * Builds tool-row buttons in two steps: makeButton creates the widget, places it and connects its
 * action, then a CSkinManager call gives it its border, title or picture. The template-picture
 * variants also set the tint, while the five-argument overload does not. The autoresizing variants
 * call the plain ones and add a resizing mask.
 */
#include "appearance/CCreateButton.h"

#include "appearance/CSkinManager.h"
#include "platform/widgets/AutoResizing.h"
#include "platform/widgets/Button.h"

namespace {
// The button gets `parent` at construction, so a non-null parent deletes it; with null the caller
// has to.
platform::Button* makeButton(const QRect& frame, CCreateButton::Action action, QWidget* parent)
{
    auto* b = new platform::Button(parent);
    b->setGeometry(frame);
    b->setShowsTouchWhenHighlighted(true);
    // An empty std::function would throw when called, so such a button stays unconnected.
    // Otherwise the action is moved into the handler, which lives as long as the button's
    // connection.
    if (action)
        QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

// Height and top margin are left out of the mask, so only the width and the other three margins
// count as flexible.
constexpr int kRowMask = platform::AutoResizing::FlexibleWidth | platform::AutoResizing::FlexibleLeftMargin
                         | platform::AutoResizing::FlexibleRightMargin | platform::AutoResizing::FlexibleBottomMargin;
} // namespace

platform::Button* CCreateButton::createOneMenuButton(const QRect& frame, const QString& andText, Action andSelect,
                                                     QWidget* parent)
{
    platform::Button* b = makeButton(frame, std::move(andSelect), parent);
    CSkinManager::changeButtonToNormalBorderAndText(b, andText);
    return b;
}

platform::Button* CCreateButton::createOneMenuButton(const QRect& frame, const QImage& andTempImage,
                                                     Action andSelect, QWidget* parent)
{
    platform::Button* b = makeButton(frame, std::move(andSelect), parent);
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(b, andTempImage);
    b->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    return b;
}

platform::Button* CCreateButton::createOneMenuButton(const QRect& frame, const QImage& andImage, Action andSelect,
                                                     QWidget* parent, bool isBorder)
{
    platform::Button* b = makeButton(frame, std::move(andSelect), parent);
    // Neither branch is followed by a tint, so passing `isBorder` as true is not the same as
    // calling the four-argument overload.
    if (isBorder)
        CSkinManager::ChangeButtonToNormalBorderAndImage_andImage(b, andImage);
    else
        CSkinManager::changeButtonToNoBorderAndImage_andImage(b, andImage);
    return b;
}

platform::Button* CCreateButton::createOneMenuButtonNoBorder(const QRect& frame, const QImage& andTempImage,
                                                             Action andSelect, QWidget* parent)
{
    platform::Button* b = makeButton(frame, std::move(andSelect), parent);
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(b, andTempImage);
    b->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    return b;
}

platform::Button* CCreateButton::createOneMenuButtonAutoresizing(const QRect& frame, const QString& andText,
                                                                 Action andSelect, QWidget* parent)
{
    platform::Button* b = createOneMenuButton(frame, andText, std::move(andSelect), parent);
    platform::AutoResizing::setMask(b, kRowMask);
    return b;
}

platform::Button* CCreateButton::createOneMenuButtonAutoresizing(const QRect& frame, const QImage& andTempImage,
                                                                 Action andSelect, QWidget* parent)
{
    platform::Button* b = createOneMenuButton(frame, andTempImage, std::move(andSelect), parent);
    platform::AutoResizing::setMask(b, kRowMask);
    return b;
}
