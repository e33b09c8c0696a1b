#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QFileInfo>

class QLineEdit;
namespace platform {
class BarButtonItem;
}

class CFileInfoControllerDelegate {
public:
    virtual ~CFileInfoControllerDelegate() = default;
    // After a rename on disk: the entry's new path, its new name and its
    // old path.
    virtual void afterChangeFileNameDo(const QString& newFullPath, const QString& title,
                                       const QString& oldFullPath) = 0;
};

// The properties of one entry (name, size, dates, full path) with its name
// editable: confirming renames the entry on disk, never over another entry.
class CFileInfoController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    struct RenameResult {
        enum Outcome { Unchanged, Renamed, Refused };
        Outcome outcome = Unchanged;
        QString newFullPath;
        QString noticeKey; // the notice of a refusal
    };
    // The name a typed text gives the entry: a file's extension is kept when
    // the text has none ("b" for "a.py" is "b.py").
    static QString nameForTypedText(const QFileInfo& entry, const QString& typed);
    // Renames the entry to the typed name in its own folder. Refused: an
    // empty name, "." or "..", a "/" or NUL, an existing entry of that name,
    // a vanished entry, a folder that does not allow it.
    static RenameResult changeFileName(const QString& fullPath, const QString& typed);
    // The length of the name's part without its extension (the whole name
    // for a folder or a name without one).
    static int nameLengthWithoutExtension(const QFileInfo& entry, const QString& name);

    static CFileInfoController* createFileInfoController(const QString& fullPath, CFileInfoControllerDelegate* delegate,
                                                         bool canChangeName);
    explicit CFileInfoController(const QString& nibName = QStringLiteral("CFileInfoController"),
                                 QObject* parent = nullptr);
    ~CFileInfoController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    int numberOfRowsInSection(platform::TableView*, int) override { return 5; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }

    void textFieldDidBeginEditing(QLineEdit* field);
    // Selects the name without its extension.
    void changeTextFieldSelectedTextRange(QLineEdit* field);
    // The rename; answers true.
    bool textFieldShouldReturn(QLineEdit* field);
    void sureChangeLanguage();
    void scrollViewDidScroll();

    platform::BarButtonItem* m_SurButtonItem() const { return m_SureItem; }
    QString fullPath() const { return m_Path; }
    CFileInfoControllerDelegate* m_Delegate() const { return m_DelegatePtr; }
    void setM_Delegate(CFileInfoControllerDelegate* delegate) { m_DelegatePtr = delegate; }
    QLineEdit* m_NameTextField() const { return m_NameField; }
    bool m_CanChangeName() const { return m_CanChange; }
    void setM_CanChangeName(bool can) { m_CanChange = can; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeNameField();

    QString m_Path;
    QFileInfo m_Info;
    platform::BarButtonItem* m_SureItem = nullptr;
    CFileInfoControllerDelegate* m_DelegatePtr = nullptr;
    QLineEdit* m_NameField = nullptr;
    bool m_CanChange = true;
    bool m_Closing = false;
};
