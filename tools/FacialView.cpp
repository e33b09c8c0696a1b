/*
 * Lays out one page of emoji buttons and reports clicks to the delegate as text. loadFacialView
 * picks the list index for each cell, createButton stores it as the button's tag, and selected
 * turns the tag back into an emoji or the delete text.
 */
#include "tools/FacialView.h"

#include "appearance/CImageManager.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Button.h"

#include <QFont>

QString FacialView::deleteKeyText()
{
    return QStringLiteral("删除");
}

FacialView::FacialView(const QRect& frame, const QStringList& faces, QWidget* parent)
    : QWidget(parent), m_Faces(faces)
{
    setGeometry(frame);
}

void FacialView::createButton(const QRect& frame, int type, int index)
{
    auto* button = new platform::Button(this);
    button->setGeometry(frame);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    if (type == 1) {
        button->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("faceDelete.png"), true));
        button->setProperty("tag", kDeleteTag);
        button->setObjectName(QStringLiteral("faceDelete.png"));
    } else {
        QFont font(QStringLiteral("Noto Color Emoji"));
        font.setPixelSize(29);
        button->setFont(font);
        button->setTitle(m_Faces.at(index));
        button->setProperty("tag", index);
    }
    connect(button, &QAbstractButton::clicked, this, [this, button] { selected(button); });
    button->show();
}

void FacialView::loadFacialView(int page)
{
    const int width = CGlobals::getGlobals()->getScreenFrame().width();
    const int columns = columnsFor(width);
    // A 320-pixel screen gives 8 columns and 31 emoji per page, so page 1 starts at index 31.
    const int first = page * emojisPerPageFor(width);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = first + row * columns + column;
            const QRect cell(column * kCellSize, row * kCellSize, kCellSize, kCellSize);
            // When the list runs out, the delete key takes the first free cell and the page ends
            // there.
            if (index >= m_Faces.size()) {
                createButton(cell, 1, index);
                return;
            }
            // The last cell's index is the first one of the next page, so giving this cell to the
            // delete key skips no emoji.
            const bool lastCell = row == kRows - 1 && column == columns - 1;
            createButton(cell, lastCell ? 1 : 0, index);
        }
    }
}

void FacialView::selected(platform::Button* button)
{
    if (!m_Delegate)
        return;
    const int tag = button->property("tag").toInt();
    if (tag == kDeleteTag)
        m_Delegate->selectedFacialView(deleteKeyText());
    else if (tag >= 0 && tag < m_Faces.size())
        m_Delegate->selectedFacialView(m_Faces.at(tag));
}
