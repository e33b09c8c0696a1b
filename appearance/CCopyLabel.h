#pragma once
#include "appearance/CMyLabelBase.h"

#include <QPointer>

#include <QMenu>

// A label whose text can be copied: a long press shows an edit menu with
// Copy pointing at the label.
class CCopyLabel : public CMyLabelBase {
    Q_OBJECT
public:
    explicit CCopyLabel(QWidget* parent = nullptr);

    bool canBecomeFirstResponder() const { return true; }
    // The edit actions the label offers ("copy:", "paste:").
    virtual bool canPerformAction(const QString& action) const;
    void copy();
    void handleLongPress() override;
    // The edit menu on show (for tests), or null.
    QMenu* editMenu() const { return m_Menu; }

protected:
    // Puts text on the general clipboard as plain UTF-8 text.
    static void putOnClipboard(const QString& text);
    virtual void addMenuItems(QMenu* menu);

private:
    QPointer<QMenu> m_Menu;
};
