/*
 * Keeps the state of a row's check box and turns it into a paint function. The setters change
 * picture, centre or alpha and then call updatePaint(), which builds the function anew or clears
 * it when there is nothing to draw. Code that changes m_CheckView directly must make that call
 * too.
 */
#include "appearance/CMutalChooseCell.h"

#include "appearance/CImageManager.h"
#include "platform/core/ImageRendering.h"

#include <QPainter>

namespace {
// Room the editing mode makes on the left for the check box.
constexpr qreal kEditingIndent = 38;
} // namespace

CMutalChooseCell::CMutalChooseCell(qreal height) : m_Height(height)
{
}

void CMutalChooseCell::setEditing(bool editing, bool animated)
{
    if (editing == m_Editing) {
        // Ending the editing mode a second time also drops the picture; setChecked() loads it
        // again when editing next starts.
        if (!editing && m_HasCheckView) {
            m_CheckView.image = QImage();
            updatePaint();
        }
        return;
    }
    m_Editing = editing;
    indentationLevel = editing ? 1 : 0;
    indentationWidth = kEditingIndent;
    if (editing) {
        selectable = false;
        if (!m_HasCheckView) {
            m_HasCheckView = true;
            m_CheckView.image =
                CImageManager::getOrCreatePubImage(QStringLiteral("choosebox/Unselected.png"), true);
        }
        // Loads the picture for a state that may have been set before editing began, when there
        // was no box to update. It must come before the width is read below.
        setChecked(m_Checked);
        const qreal half = platform::ImageRendering::pointSize(m_CheckView.image).width() / 2;
        setCheckImageViewCenter(QPointF(-half, m_Height / 2), 1, false);
        setCheckImageViewCenter(QPointF(26, m_Height / 2), 1, animated);
    } else {
        m_Checked = false;
        selectable = true;
        if (m_HasCheckView) {
            const qreal half = platform::ImageRendering::pointSize(m_CheckView.image).width() / 2;
            // Alpha 0 makes updatePaint() clear the paint function, so the box vanishes at once.
            setCheckImageViewCenter(QPointF(-half, m_Height / 2), 0, animated);
        }
    }
}

void CMutalChooseCell::setChecked(bool checked)
{
    m_Checked = checked;
    if (m_HasCheckView) {
        m_CheckView.image = CImageManager::getOrCreatePubImage(
            checked ? QStringLiteral("choosebox/Selected.png") : QStringLiteral("choosebox/Unselected.png"), true);
        updatePaint();
    }
}

void CMutalChooseCell::setCheckImageViewCenter(const QPointF& center, qreal alpha, bool)
{
    // Rows are painted from their values: the box is drawn where it ends.
    m_CheckView.center = center;
    m_CheckView.alpha = alpha;
    updatePaint();
}

void CMutalChooseCell::updatePaint()
{
    if (!m_HasCheckView || m_CheckView.image.isNull() || m_CheckView.alpha <= 0) {
        paint = nullptr;
        return;
    }
    // The function captures a copy, not the cell, so it stays valid if the row is copied or
    // outlives this object.
    const CheckImageView box = m_CheckView;
    paint = [box](QPainter& p, const QRect& r, bool) {
        const QSizeF s = platform::ImageRendering::pointSize(box.image);
        // The centre is relative to the row's top left corner. At (26, 22), a 24 x 24 picture
        // covers 14 to 38 across and 10 to 34 down.
        const QPointF c = QPointF(r.topLeft()) + box.center;
        platform::ImageRendering::draw(p, QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()),
                                       box.image, QColor(), box.alpha);
    };
}
