#pragma once
#include "foundation/shell/CSetKeyWordBaseController.h"

#include <functional>

// A word list of the syntax colouring, edited on the list page: saved to
// its file in the document folder and given to the word-list manager on
// every change; an added or deleted word has the editors re-parse.
class CSetColorWordListController : public CSetKeyWordBaseController {
    Q_OBJECT
public:
    struct WordList {
        std::function<QStringList()> get;
        std::function<void(const QStringList&)> change;
        std::function<void()> clear;
        QString fileName;
    };
    CSetColorWordListController(const WordList& list, const QString& nibName, QObject* parent = nullptr);

    void doSave(bool withBroadcast) override;
    void reloadDataAndTable() override;
    void reSetToDefault() override;
    const QString& fileName() const { return m_List.fileName; }

private:
    WordList m_List;
};

// The coloured keywords ("editKeyWordColorFile.plist").
class CSetKeyWordColorController : public CSetColorWordListController {
    Q_OBJECT
public:
    static CSetKeyWordColorController* createSetKeyWordColorController();
    explicit CSetKeyWordColorController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                        QObject* parent = nullptr);
};

// The object and module words ("editKeyWordObjectFile.plist").
class CSetObjectColorController : public CSetColorWordListController {
    Q_OBJECT
public:
    static CSetObjectColorController* createSetObjectColorController();
    explicit CSetObjectColorController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                       QObject* parent = nullptr);
};
