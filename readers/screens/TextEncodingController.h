#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include <QPointer>
#include <QVariantList>

class DocumentSettingController;

// The text encodings a CHM file's contents and pages can be read in, from
// the resource "textencoding.plist" (sections of {title, name}); the current
// file's choice is checked, the first entry when it has none.
class TextEncodingController : public CBaseViewControllerForGroupTableView {
    Q_OBJECT
public:
    static TextEncodingController* createTextEncodingController(DocumentSettingController* settings);
    explicit TextEncodingController(QObject* parent = nullptr);

    // The sections of the list file; empty when it cannot be read.
    static QVariantList loadEncodingNames();
    const QVariantList& encodingNames() const { return m_EncodingNames; }
    // The entry a row shows: its "title" and "name".
    QVariantMap entryAt(const platform::IndexPath& indexPath) const;
    platform::IndexPath checkedRow() const;

    void viewDidLoad() override;
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    QPointer<DocumentSettingController> m_SettingController;
    QVariantList m_EncodingNames;
};
