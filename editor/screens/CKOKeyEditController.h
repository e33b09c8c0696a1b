#pragma once
#include "foundation/shell/CSetKeyWordBaseController.h"

#include <QList>
#include <QPointer>

class QLineEdit;

// The key-group page: one row per character key of the code-key row, with
// its five characters in fields side by side (top-left, top-right, tap,
// bottom-left, bottom-right). Edits go straight into the shared key groups;
// on closing they are written to "ko_keyboard_keys.plist" and the rows of
// the editor and the console re-read their labels. Always nine groups of
// five: rows cannot be deleted, added or moved.
class CKOKeyEditController : public CSetKeyWordBaseController {
    Q_OBJECT
public:
    static CKOKeyEditController* createKOKeyEditController();
    explicit CKOKeyEditController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                  QObject* parent = nullptr);

    // Tag of a field: 100 × (group + 1) + item.
    static int tagFor(int group, int item) { return 100 * (group + 1) + item; }

    QStringList menuKeys() const override { return {QStringLiteral("reSet")}; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While shown, a keyboard (or a docked key row) takes its height off
    // the table's bottom.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void keyboardWillShow(const QVariantMap& info);
    void keyboardWillHide();
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }
    void commitEditingStyle(platform::TableView*, int, const platform::IndexPath&) override {}
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    void doSave(bool withBroadcast) override;
    void reloadDataAndTable() override;
    void reSetToDefault() override;
    void gotoBackDoSomething() override;

    // A field's text after a change: longer than one character keeps the
    // first; one character is stored in the shared groups.
    void textFieldTextChange(QLineEdit* field);
    // Stores a one-character field into the group and place of its tag.
    void saveTheKeyToMemery(QLineEdit* field);
    void textFieldShouldReturn(QLineEdit* field);

    // The field of a group and item (null before the view is made).
    QLineEdit* fieldFor(int group, int item) const;
    bool m_IsChangeTheKey() const { return m_Changed; }
    double m_KeyboardHeight() const { return m_KeyboardOverlap; }

private:
    void buildRows();
    void showGroups();

    QList<QWidget*> m_Rows;
    QList<QLineEdit*> m_Fields;
    double m_KeyboardOverlap = 0;
    bool m_Changed = false;
    bool m_InChange = false;
};
