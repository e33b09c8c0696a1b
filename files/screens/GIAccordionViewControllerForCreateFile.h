#pragma once
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QList>
#include <QPointer>
#include <QString>

class QLineEdit;

// The new-file dialog: a name field as the title, a "create" button, and
// the folders around the chosen one (the storage roots, opened down to the
// chosen folder, and its sub-folders); tapping a folder chooses it. Create
// closes the dialog and then hands the chosen folder joined with the name to
// the delegate, which writes the file; the dialog writes nothing.
class GIAccordionViewControllerForCreateFile : public CBaseViewControllerForTableView {
public:
    static GIAccordionViewControllerForCreateFile* createAccordionViewControllerForCreateFile(
        const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate);
    // placeHold: the field's placeholder; externText: the default extension
    // with its dot (".py").
    static GIAccordionViewControllerForCreateFile* createAccordionViewControllerForCreateFile(
        const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate, const QString& placeHold,
        const QString& externText);

    explicit GIAccordionViewControllerForCreateFile(const QString& nibName = {}, QObject* parent = nullptr);

    // Chooses the start folder and lists the folders around it.
    void initIvars(const QString& startFolder);
    // The create button and the return key.
    void startOperation();
    bool textFieldShouldReturn(QLineEdit* field);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    const QString& m_ChoosePath() const { return m_ChoosePathData; }
    QLineEdit* m_TextField() const;
    const QString& m_PlaceHoldText() const { return m_PlaceHoldTextData; }
    const QString& m_FileExternText() const { return m_FileExternTextData; }
    GIAccordionViewControllerForCreateFileDelegate* m_CreateFileDelegate() const { return m_Delegate; }
    void setM_CreateFileDelegate(GIAccordionViewControllerForCreateFileDelegate* delegate);

    // The listed folders, in row order.
    struct Row {
        QString path;
        int depth = 0;
    };
    const QList<Row>& rows() const { return m_Rows; }

private:
    void reloadRows();

    QString m_ChoosePathData;
    QString m_ShownPath; // the folder whose sub-folders are the top rows
    QPointer<QLineEdit> m_Field;
    QString m_PlaceHoldTextData;
    QString m_FileExternTextData;
    GIAccordionViewControllerForCreateFileDelegate* m_Delegate = nullptr;
    QPointer<QObject> m_DelegateObject; // set when the delegate is a QObject
    bool m_DelegateIsObject = false;
    QList<Row> m_Rows;
    bool m_Created = false;
};
