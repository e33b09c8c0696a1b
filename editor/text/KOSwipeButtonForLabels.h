#pragma once
#include "editor/text/KOSwipeButtonForHaveFiveItem.h"

#include <QPointer>
#include <memory>


// A character key: five labels. It keeps a reference to its key group, so
// an in-place change of the group shows after refreshKeys.
class KOSwipeButtonForLabels : public KOSwipeButtonForHaveFiveItem {
    Q_OBJECT
public:
    using Group = std::shared_ptr<QStringList>;

    static KOSwipeButtonForLabels* createKOSwipeButtonForLabels(const QRect& frame, const Group& keys,
                                                                KOSwipeButtonBaseDelegate* delegate,
                                                                bool IsHaveCopySwipeButton);
    explicit KOSwipeButtonForLabels(QWidget* parent = nullptr);

    void setKeys(const Group& keys);
    // Sets the label texts again from the group.
    void refreshKeys();
    static int countFontSize(const QSize& itemSize);
    // The highlighted item, or null.
    QWidget* selectedLabel() const { return m_SelectedLabel; }
    QString itemText(int index) const;
    int selectedIndex() const override;
    void createKoSwipeButtonForHaveFiveItem() override;
    void changeTextOrBackColor() override;

protected:
    void applySelectIndex(int index) override;
    QString textToSend() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* createAndAddOneLabel(int index);
    void applyLabelColor(QWidget* label, bool highlighted) const;

    Group m_Group;
    QPointer<QWidget> m_SelectedLabel;
};
