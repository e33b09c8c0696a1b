// The file manager's ways of handing files on: the Wi-Fi page for the shown
// folder, nearby devices, mail and the open-in menu of a row's icon.
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CMBProgressHUD.h"
#include "foundation/core/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUseOpForSendMail.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString sendText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

// The name holds the current time, so two calls can differ. showNearFriend therefore calls it once
// and uses that name throughout.
QString GIAccordionViewController::sendingFolderName()
{
    return sendText("send") + CFunction::getDateTime(QDateTime::currentDateTime());
}

// Works only on its arguments. Type 1 collects the files of the shown folder and ignores paths,
// type 2 takes paths as given, and type 3 opens up the folders among the search hits. Any other
// type gives an empty list.
QList<GIAccordionViewController::SendItem> GIAccordionViewController::filesToSend(int sendType,
                                                                                  const QString& shownFolder,
                                                                                  const QStringList& paths,
                                                                                  const QString& sendingFolderName)
{
    QStringList files;
    switch (sendType) {
    case 1:
        GIAccordion::addFolderFileToPaths(shownFolder, files);
        break;
    case 2:
        files = paths;
        break;
    case 3:
        for (const QString& path : paths) {
            const QFileInfo info(path);
            // A hit that is a folder stands for the files in it. A hit that no longer exists is
            // skipped.
            if (info.isDir())
                GIAccordion::addFolderFileToPaths(path, files);
            else if (info.exists() && !files.contains(path))
                files << path;
        }
        break;
    default:
        break;
    }
    // The target name keeps the subfolders below the shown folder: with /docs shown and the
    // sending name S, /docs/a/b.txt becomes S/a/b.txt.
    const QDir base(shownFolder);
    QList<SendItem> items;
    // A file can be a hit itself and also lie in a folder that is a hit. The set lets it through
    // once, at its first place in the list.
    QSet<QString> seen;
    for (const QString& file : files) {
        if (seen.contains(file))
            continue;
        seen.insert(file);
        items.append({file, sendingFolderName + QLatin1Char('/') + base.relativeFilePath(file)});
    }
    return items;
}

QList<GIAccordionViewController::SendItem> GIAccordionViewController::filesToSend(int sendType,
                                                                                  const QString& sendingFolderName)
{
    // Type 1 needs no paths, as the folder itself is read.
    const QStringList paths = sendType == 2 ? m_AccordionTree->allSelectPathsNoDir()
        : sendType == 3                     ? m_AccordionTree->allSearchPaths()
                                            : QStringList();
    return filesToSend(sendType, m_State.folder(), paths, sendingFolderName);
}

void GIAccordionViewController::showTheController()
{
    CUseOpForPubFuncs::startFtpHttpController(false, m_State.folder(), this);
}

void GIAccordionViewController::showNearFriend(int sendType)
{
    // Stored first, so the type is kept even when no page is registered or there is nothing to
    // send.
    m_State.setSendType(sendType);
    const auto& sendToNear = CScreenRegistry::pages().sendToNearFriends;
    if (!sendToNear)
        return;
    const QString folderName = sendingFolderName();
    // Only the paths are handed on; the page gets the shown folder and the sending name beside
    // them.
    QStringList files;
    for (const SendItem& item : filesToSend(sendType, folderName))
        files << item.path;
    if (files.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(sendText("pleaseChooseFiles"));
        return;
    }
    sendToNear(files, m_State.folder(), folderName, this);
}

void GIAccordionViewController::phoneToPhoneSendAllFiles()
{
    showNearFriend(1);
}

void GIAccordionViewController::phoneToPhoneSendFiles()
{
    showNearFriend(2);
}

void GIAccordionViewController::phoneToPhoneSendSearchFiles()
{
    showNearFriend(3);
}

// Both mail buttons end here and differ only in the recipient: without toAuthor the list stays
// empty and the user fills it in.
void GIAccordionViewController::mailSelection(bool toAuthor)
{
    const QStringList attachments = m_AccordionTree->allSelectPathsNoDir();
    if (attachments.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(sendText("pleaseChooseFiles"));
        return;
    }
    QStringList to;
    if (toAuthor)
        to << CUseOpForSendMail::authorMailAddress();
    CUseOpForSendMail::showMailCompose(sendText("share"), to, {}, {}, QString(), attachments, false, this);
}

void GIAccordionViewController::sendMail()
{
    mailSelection(false);
}

void GIAccordionViewController::shareToAuthor()
{
    mailSelection(true);
}

// Opens the share menu at the row's icon. The icon is painted as part of a cell and is no widget,
// so its place is computed from the cell's layout and covered with an invisible anchor widget.
void GIAccordionViewController::handleTapPress(int row)
{
    const std::shared_ptr<GITreeNodeBase> node = getTheNode({0, row});
    if (!node)
        return;
    platform::TableView* table = m_TableView();
    const QRect rowRect = table->rectForRowAtIndexPath({0, row});
    const GIAccordionViewCell cell = makeCell({0, row});
    // The layout is relative to the cell, so the row's corner is added: an icon at (10, 8) in a
    // row at (0, 120) lies at (10, 128). toAlignedRect rounds outwards to whole pixels.
    const QRect icon = cell.layoutSubviews(rowRect.size()).icon.toAlignedRect().translated(rowRect.topLeft());
    // One anchor serves every row. It is a child of the viewport, which shares the rows'
    // coordinates and deletes it.
    if (!m_MenuAnchor) {
        m_MenuAnchor = new QWidget(table->viewport());
        // Otherwise the anchor would catch the mouse events meant for the icon below it.
        m_MenuAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_MenuAnchor->setGeometry(icon);
    m_MenuAnchor->show();
    CUseOpForPubFuncs::shareFile(node->absolutePath(), m_MenuAnchor);
}
