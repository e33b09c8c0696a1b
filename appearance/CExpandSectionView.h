/*
 * Pairs a section header widget with the interface through which a table hears that a section was
 * opened or closed. Both callbacks carry the header and a section number, so one delegate can
 * serve several headers.
 */
#pragma once
#include <QWidget>

namespace platform {
class Button;
class Label;
}
class CExpandSectionView;

class CExpandTableViewDelegate {
public:
    virtual ~CExpandTableViewDelegate() = default;
    // Both callbacks have empty bodies instead of being pure, so a delegate overrides just the
    // ones it needs.
    virtual void sectionHeaderView_sectionOpened(CExpandSectionView* header, long sectionOpened) {}
    virtual void sectionHeaderView_sectionClosed(CExpandSectionView* header, long sectionClosed) {}
};

// A collapsible table-section header; a tap anywhere toggles it.
class CExpandSectionView : public QWidget {
    Q_OBJECT
public:
    static CExpandSectionView* createExpandSectionView(const QRect& frame, const QString& title, long section,
                                                       bool opened, CExpandTableViewDelegate* delegate);
    CExpandSectionView(const QRect& frame, const QString& title, long section, bool opened,
                       CExpandTableViewDelegate* delegate, QWidget* parent = nullptr);

    void toggleAction();
    platform::Label* m_TitleLabel() const { return m_Title; }
    platform::Button* m_DisclosureButton() const { return m_Disclosure; }
    long m_Section() const { return m_SectionIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    platform::Label* m_Title = nullptr;
    platform::Button* m_Disclosure = nullptr;
    // Unlike the two child pointers, this and the delegate have no default value, so the
    // constructor has to set them.
    long m_SectionIndex;
    CExpandTableViewDelegate* m_Delegate;
};
