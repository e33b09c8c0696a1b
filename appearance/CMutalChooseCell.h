#pragma once
#include "appearance/CMyBaseUseCell.h"

#include <QImage>
#include <QPointF>

// A row that shows a check box while the list is in editing mode, for
// choosing several rows.
class CMutalChooseCell : public CMyBaseUseCell {
public:
    // The check box: its picture, centre in the row and alpha.
    struct CheckImageView {
        QImage image;
        QPointF center;
        qreal alpha = 1;
    };

    // The row's height (the check box is centred in it).
    explicit CMutalChooseCell(qreal height = 44);

    void setEditing(bool editing, bool animated);
    bool isEditing() const { return m_Editing; }
    void setChecked(bool checked);
    bool m_checked() const { return m_Checked; }
    void setCheckImageViewCenter(const QPointF& center, qreal alpha, bool animated);
    // Null until editing first starts.
    const CheckImageView* m_checkImageView() const { return m_HasCheckView ? &m_CheckView : nullptr; }

private:
    void updatePaint();

    qreal m_Height;
    bool m_Editing = false;
    bool m_Checked = false;
    bool m_HasCheckView = false;
    CheckImageView m_CheckView;
};
