#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "foundation/shell/CChooseColorController.h"

#include <QImage>

namespace platform {
class BarButtonItem;
class Switch;
}

// The word-colour page: the five syntax colours, each opening the colour
// chooser; the keyword and object rows' detail buttons open their word
// lists; a switch turns syntax colouring on or off; "reSet" restores the
// default colours. Every change is saved and has the editors re-colour.
class CWordColorController : public CBaseViewControllerForTableView, public CChooseColorControllerDelegate {
    Q_OBJECT
public:
    static CWordColorController* createWordColorController();
    // The dot that shows a syntax colour in its row.
    static QImage colorDot(const QColor& color);
    explicit CWordColorController(const QString& nibName = QStringLiteral("CWordColorController"),
                                  QObject* parent = nullptr);

    void viewDidLoad() override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath) override;
    void sureChooseColor(const QColor& color) override;
    void switchChanged(bool on);
    void reSetColors();

    platform::Switch* m_Switch() const { return m_UseSwitch; }
    int m_IndexColor() const { return m_Index; }
    platform::BarButtonItem* m_ResetButtonItem() const { return m_ResetItem; }

private:
    platform::Switch* m_UseSwitch = nullptr;
    platform::BarButtonItem* m_ResetItem = nullptr;
    int m_Index = 0;
};
