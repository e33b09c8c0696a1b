#pragma once
#include "files/screens/GIAccordionViewController.h"
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"

#include <QPointer>
#include <QString>

class QLineEdit;

// The new-file dialog: the file manager over the folders only, with a name
// field as the title and a "create" button. The folder holding the start
// folder's storage root is shown, opened down to the start folder; the
// expand buttons open and close folders, the search finds folders, and
// tapping a row chooses it without opening it. Create closes the dialog
// and then hands the chosen folder joined with the name to the delegate,
// which writes the file; the dialog writes nothing.
class GIAccordionViewControllerForCreateFile : public GIAccordionViewController {
public:
    static GIAccordionViewControllerForCreateFile* createAccordionViewControllerForCreateFile(
        const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate);
    // placeHold: the field's placeholder; externText: the default extension
    // with its dot (".py").
    static GIAccordionViewControllerForCreateFile* createAccordionViewControllerForCreateFile(
        const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate, const QString& placeHold,
        const QString& externText);

    explicit GIAccordionViewControllerForCreateFile(const QString& nibName = QStringLiteral("GIAccordionViewController"),
                                                    QObject* parent = nullptr);

    // Chooses the start folder and shows the folders around it.
    void initIvars(const QString& startFolder) override;
    // The name field is the title.
    void showFileNums() override {}
    // The create button and the return key.
    void startOperation() override;
    bool textFieldShouldReturn(QLineEdit* field);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    GIAccordionViewCell makeCell(const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    // The chosen folder's row, wherever the reload put it, is the one selected.
    void didReloadTable() override;
    bool rowsOfferMenus() const override { return false; }
    // No path line under the rows: the shown folder only holds the storage
    // roots, and each row names its own place.
    qreal heightForFooterInSection(platform::TableView*, int) override { return 0; }
    QWidget* viewForFooterInSection(platform::TableView*, int) override { return nullptr; }

    const QString& m_ChoosePath() const { return m_ChoosePathData; }
    QLineEdit* m_TextField() const;
    const QString& m_PlaceHoldText() const { return m_PlaceHoldTextData; }
    const QString& m_FileExternText() const { return m_FileExternTextData; }
    GIAccordionViewControllerForCreateFileDelegate* m_CreateFileDelegate() const { return m_Delegate; }
    void setM_CreateFileDelegate(GIAccordionViewControllerForCreateFileDelegate* delegate);

protected:
    int searchNodeType() const override;

private:
    QString m_ChoosePathData;
    QPointer<QLineEdit> m_Field;
    QString m_PlaceHoldTextData;
    QString m_FileExternTextData;
    GIAccordionViewControllerForCreateFileDelegate* m_Delegate = nullptr;
    QPointer<QObject> m_DelegateObject; // set when the delegate is a QObject
    bool m_DelegateIsObject = false;
    bool m_Created = false;
};
