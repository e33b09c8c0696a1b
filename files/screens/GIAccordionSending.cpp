/*
 * Collects the files to hand on and opens the page, mail form or menu that takes them. The send
 * types all end in the static filesToSend(), which turns a type and a list of paths into unique
 * files with names for the receiver; the member overload feeds it from the screen's current
 * selection or search results. Mail takes the selection directly, and an empty list ends in a
 * notice instead of a page. The screen and its state are held by reference, so both must outlive
 * this object.
 */
#include "files/screens/GIAccordionSending.h"

#include "files/engine/CFileBrowserState.h"
#include "files/screens/GIAccordion.h"
#include "files/screens/GIAccordionViewCell.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/TableView.h"

#include "appearance/CMBProgressHUD.h"
#include "foundation/ui/CFunction.h"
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

GIAccordionSending::GIAccordionSending(GIAccordionViewController& screen, CFileBrowserState& state)
    : m_Screen(screen), m_State(state)
{
}

QString GIAccordionSending::sendingFolderName()
{
    return sendText("send") + CFunction::getDateTime(QDateTime::currentDateTime());
}

QList<GIAccordionSending::SendItem> GIAccordionSending::filesToSend(int sendType,
                                                                                  const QString& shownFolder,
                                                                                  const QStringList& paths,
                                                                                  const QString& sendingFolderName)
{
    // Type 1 ignores the given paths and gathers from the shown folder, type 2 takes the paths as
    // they are, and type 3 replaces folders by the files gathered from them. An unknown type gives
    // an empty list.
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
            // A search can hit both a folder and a file inside it, so a path already collected is
            // not added again. A hit that has gone from the disk is neither a folder nor existing
            // and is left out.
            const QFileInfo info(path);
            if (info.isDir())
                GIAccordion::addFolderFileToPaths(path, files);
            else if (info.exists() && !files.contains(path))
                files << path;
        }
        break;
    default:
        break;
    }
    const QDir base(shownFolder);
    QList<SendItem> items;
    // A file reached by two ways is handed over once, at its first place in the list.
    QSet<QString> seen;
    for (const QString& file : files) {
        if (seen.contains(file))
            continue;
        seen.insert(file);
        // With the shown folder /a/b and the sending folder S, the file /a/b/c/d.txt gets the name
        // S/c/d.txt, so the receiver can rebuild the subfolders.
        items.append({file, sendingFolderName + QLatin1Char('/') + base.relativeFilePath(file)});
    }
    return items;
}

QList<GIAccordionSending::SendItem> GIAccordionSending::filesToSend(int sendType,
                                                                                  const QString& sendingFolderName)
{
    // Type 1 needs no list of paths, because the static overload reads the shown folder itself.
    const QStringList paths = sendType == 2 ? m_Screen.m_Accordion()->allSelectPathsNoDir()
        : sendType == 3                     ? m_Screen.m_Accordion()->allSearchPaths()
                                            : QStringList();
    return filesToSend(sendType, m_State.folder(), paths, sendingFolderName);
}

void GIAccordionSending::showTheController()
{
    CUseOpForPubFuncs::startFtpHttpController(false, m_State.folder(), &m_Screen);
}

void GIAccordionSending::showNearFriend(int sendType)
{
    // The type is stored before the page is looked up, so it is kept even when no page is
    // registered and the method ends.
    m_State.setSendType(sendType);
    const auto& sendToNear = CScreenRegistry::pages().sendToNearFriends;
    if (!sendToNear)
        return;
    // Taken once and used for the items and the page alike; asking twice could give two different
    // times.
    const QString folderName = sendingFolderName();
    QStringList files;
    for (const SendItem& item : filesToSend(sendType, folderName))
        files << item.path;
    if (files.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(sendText("pleaseChooseFiles"));
        return;
    }
    sendToNear(files, m_State.folder(), folderName, &m_Screen);
}

void GIAccordionSending::phoneToPhoneSendAllFiles()
{
    showNearFriend(1);
}

void GIAccordionSending::phoneToPhoneSendFiles()
{
    showNearFriend(2);
}

void GIAccordionSending::phoneToPhoneSendSearchFiles()
{
    showNearFriend(3);
}

void GIAccordionSending::mailSelection(bool toAuthor)
{
    // Both mail actions share this check. A selection that yields no attachments stops here with a
    // notice, so no empty mail form opens.
    const QStringList attachments = m_Screen.m_Accordion()->allSelectPathsNoDir();
    if (attachments.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(sendText("pleaseChooseFiles"));
        return;
    }
    QStringList to;
    if (toAuthor)
        to << CUseOpForSendMail::authorMailAddress();
    CUseOpForSendMail::showMailCompose(sendText("share"), to, {}, {}, QString(), attachments, false, &m_Screen);
}

void GIAccordionSending::sendMail()
{
    mailSelection(false);
}

void GIAccordionSending::shareToAuthor()
{
    mailSelection(true);
}

void GIAccordionSending::handleTapPress(int row)
{
    const std::shared_ptr<GITreeNodeBase> node = m_Screen.getTheNode({0, row});
    if (!node)
        return;
    const QRect rowRect = m_Screen.m_TableView()->rectForRowAtIndexPath({0, row});
    const GIAccordionViewCell cell = m_Screen.makeCell({0, row});
    // The layout is in cell coordinates, the menu's anchor in viewport coordinates. In a 64 high
    // row at (0, 128), level 1 and outside multi-select, the icon (37, 10) becomes (37, 138).
    const QRect icon = cell.layoutSubviews(rowRect.size()).icon.toAlignedRect().translated(rowRect.topLeft());
    CUseOpForPubFuncs::shareFile(node->absolutePath(), m_Screen.menuAnchorAt(icon));
}
