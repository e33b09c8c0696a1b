#include "readers/engine/CHMDocument.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WorkQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <QVariantMap>

#include <chm_lib.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// The open file, shared with the parsing worker; CHMLib is used by one
// thread at a time.
struct CHMDocument::Handle {
    QMutex mutex;
    chmFile* file = nullptr;
    // Whether the compressed section's parameters are sound enough for
    // CHMLib to unpack it (it divides by some of them unchecked).
    bool compressedReadable = false;
    ~Handle()
    {
        if (file)
            chm_close(file);
    }
};

namespace {

std::shared_ptr<CHMDocument>& chmCurrentSlot()
{
    static std::shared_ptr<CHMDocument> current;
    return current;
}

// "/" + the path, as CHMLib names objects.
QByteArray chmObjectName(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QByteArray("/") + p.toUtf8();
}

bool chmResolve(chmFile* file, const QByteArray& name, chmUnitInfo* info)
{
    // CHMLib's names are bounded; a longer one is not inside the file.
    if (!file || name.size() > CHM_MAX_PATHLEN || name.contains('\0'))
        return false;
    return chm_resolve_object(file, name.constData(), info) == CHM_RESOLVE_SUCCESS;
}

QByteArray chmRead(chmFile* file, const QByteArray& name, bool compressedReadable)
{
    chmUnitInfo info{};
    if (!chmResolve(file, name, &info))
        return {};
    if (info.space == CHM_COMPRESSED && !compressedReadable)
        return {};
    if (info.length == 0 || info.length > quint64(CHMDocument::kMaxObjectSize))
        return {};
    QByteArray bytes(qsizetype(info.length), Qt::Uninitialized);
    const LONGINT64 got =
        chm_retrieve_object(file, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0, LONGINT64(info.length));
    if (got <= 0)
        return {};
    bytes.truncate(qsizetype(got));
    return bytes;
}

quint64 chmLittleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The LZX parameters of the compressed section, from its control data and
// reset table: CHMLib divides by some of them unchecked (the window, the
// blocks between resets, the block length), so they must not be zero; and it
// allocates the block length for every block it reads, so that must not pass
// the window (at most 2 MiB in LZX; real files use 32 KiB blocks).
bool chmLzxParametersSound(const QByteArray& control, const QByteArray& reset)
{
    if (control.size() < 24 || control.mid(4, 4) != "LZXC")
        return false;
    const quint32 version = quint32(chmLittleEndian(control, 8, 4));
    quint32 resetInterval = quint32(chmLittleEndian(control, 12, 4));
    quint32 windowSize = quint32(chmLittleEndian(control, 16, 4));
    const quint32 windowsPerReset = quint32(chmLittleEndian(control, 20, 4));
    if (version == 2) {
        resetInterval *= 0x8000;
        windowSize *= 0x8000;
    }
    if (windowSize / 2 == 0 || resetInterval == 0 || resetInterval % (windowSize / 2) != 0)
        return false;
    if ((resetInterval / (windowSize / 2)) * windowsPerReset == 0)
        return false;
    if (reset.size() < 40)
        return false;
    const quint64 blockLength = chmLittleEndian(reset, 32, 8);
    return blockLength != 0 && blockLength <= qMin<quint64>(windowSize, quint64(1) << 21);
}

// CHMLib walks the directory's chunks by the links stored in them: a damaged
// file whose links run in a circle keeps it walking for ever; and it divides
// by parameters of the compressed section unchecked, while opening too. The
// walks it makes are made here first on the raw bytes (the chain of listing
// chunks from the first one, the index chunks down from the root) and the
// parameters read: false when CHMLib must not open the file. Whether the
// compressed section can be unpacked goes to `compressedSound`.
bool chmDirectorySound(const QString& path, bool* compressedSound)
{
    *compressedSound = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray itsf = file.read(0x60);
    if (itsf.size() < 0x58 || !itsf.startsWith("ITSF"))
        return true; // CHMLib refuses it by itself
    const qint64 dirOffset = qint64(chmLittleEndian(itsf, 72, 8));
    if (dirOffset < 0 || !file.seek(dirOffset))
        return false;
    const QByteArray itsp = file.read(0x54);
    if (itsp.size() < 0x54 || !itsp.startsWith("ITSP"))
        return true;
    const qint64 headerLength = qint64(quint32(chmLittleEndian(itsp, 8, 4)));
    const qint64 blockLength = qint64(quint32(chmLittleEndian(itsp, 16, 4)));
    qint32 root = qint32(chmLittleEndian(itsp, 28, 4));
    const qint32 head = qint32(chmLittleEndian(itsp, 32, 4));
    if (root <= -1)
        root = head;
    if (blockLength < 0x14 || blockLength > (1 << 20))
        return false;
    // Where CHMLib reads a chunk, inside the directory or not.
    auto chunk = [&](qint32 block) -> QByteArray {
        if (block < 0 || !file.seek(dirOffset + headerLength + qint64(block) * blockLength))
            return {};
        return file.read(blockLength);
    };
    // A number as CHMLib reads one: 7-bit groups, high bit: more follow, of
    // any length, kept to the low 64 bits.
    auto cword = [](const QByteArray& bytes, qsizetype& at, quint64& value) {
        value = 0;
        while (at < bytes.size()) {
            const quint8 b = quint8(bytes.at(at++));
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    // The listing chunks in their chain, and the two objects that hold the
    // compressed section's parameters (stored uncompressed).
    const QByteArray controlName("::DataSpace/Storage/MSCompressed/ControlData");
    const QByteArray resetName(
        "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable");
    const qint64 dataOffset = itsf.size() >= 0x60 ? qint64(chmLittleEndian(itsf, 88, 8))
                                                  : dirOffset + qint64(chmLittleEndian(itsf, 80, 8));
    QByteArray control;
    QByteArray reset;
    bool haveControl = false;
    QSet<qint32> seen;
    for (qint32 block = head; block != -1;) {
        if (seen.contains(block))
            return false;
        seen.insert(block);
        const QByteArray bytes = chunk(block);
        if (bytes.size() < 0x14 || !bytes.startsWith("PMGL"))
            break; // CHMLib stops there
        const qsizetype end = bytes.size() - qsizetype(quint32(chmLittleEndian(bytes, 4, 4)));
        // Entries as CHMLib reads them: names of up to CHM_MAX_PATHLEN bytes
        // matched ignoring case, the space kept to an int.
        for (qsizetype at = 0x14; at < end;) {
            quint64 nameLength = 0;
            quint64 space64 = 0;
            quint64 start = 0;
            quint64 length = 0;
            if (!cword(bytes, at, nameLength) || nameLength > CHM_MAX_PATHLEN || nameLength > quint64(end - at))
                break;
            const QByteArray name = bytes.mid(at, qsizetype(nameLength));
            at += qsizetype(nameLength);
            if (!cword(bytes, at, space64) || !cword(bytes, at, start) || !cword(bytes, at, length))
                break;
            const qint32 space = qint32(quint32(space64));
            const bool isControl = name.compare(controlName, Qt::CaseInsensitive) == 0;
            const bool isReset = name.compare(resetName, Qt::CaseInsensitive) == 0;
            // CHMLib reads the control data while opening, as compressed
            // when its space is neither of the two it knows, before it has
            // the parameters to unpack anything.
            if (isControl && space != 0 && space != 1)
                return false;
            if ((isControl || isReset) && space == 0 && length <= 4096
                && start <= quint64(std::numeric_limits<qint64>::max() / 2)) {
                QByteArray value;
                if (file.seek(dataOffset + qint64(start)))
                    value = file.read(qint64(length));
                if (isControl && !haveControl) {
                    haveControl = true;
                    control = value;
                } else if (isReset && reset.isEmpty()) {
                    reset = value;
                }
            }
        }
        block = qint32(chmLittleEndian(bytes, 16, 4));
    }
    // Without control data CHMLib leaves the compressed section alone.
    *compressedSound = haveControl && chmLzxParametersSound(control, reset);
    if (haveControl && !*compressedSound)
        return false;
    // The index chunks from the root: no chunk may lead back to one above it.
    // Their entries are read as CHMLib reads them: numbers of any length, kept
    // to their low 64 bits and chunk numbers to their low 32, names of up to
    // CHM_MAX_PATHLEN bytes, and the last entry may run past the free space at
    // the end; an entry that runs past the chunk itself is refused.
    QSet<qint32> onPath;
    QSet<qint32> done;
    std::function<bool(qint32, int)> descend = [&](qint32 block, int depth) {
        if (onPath.contains(block) || depth > 64)
            return false;
        if (done.contains(block))
            return true;
        const QByteArray bytes = chunk(block);
        if (bytes.size() < blockLength || !bytes.startsWith("PMGI")) {
            done.insert(block);
            return true; // a listing chunk, or one CHMLib refuses
        }
        const qsizetype end = bytes.size() - qsizetype(quint32(chmLittleEndian(bytes, 4, 4)));
        onPath.insert(block);
        for (qsizetype at = 8; at < end;) {
            quint64 nameLength = 0;
            quint64 child = 0;
            if (!cword(bytes, at, nameLength))
                return false;
            if (nameLength > CHM_MAX_PATHLEN)
                break; // CHMLib gives up on the chunk
            if (nameLength > quint64(bytes.size() - at))
                return false;
            at += qsizetype(nameLength);
            if (!cword(bytes, at, child))
                return false;
            const qint32 next = qint32(quint32(child));
            if (next != -1 && !descend(next, depth + 1))
                return false;
        }
        onPath.remove(block);
        done.insert(block);
        return true;
    };
    return root == -1 || descend(root, 0);
}

// The first object whose name ends in the suffix, ignoring case.
QString chmFindBySuffix(chmFile* file, const char* suffix)
{
    struct Search {
        QByteArray suffix;
        QString found;
    } search{QByteArray(suffix), {}};
    chm_enumerate(
        file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
        [](chmFile*, chmUnitInfo* ui, void* context) -> int {
            auto* s = static_cast<Search*>(context);
            const QByteArray name = QByteArray(ui->path).toLower();
            if (name.endsWith(s->suffix)) {
                s->found = QString::fromUtf8(ui->path);
                return CHM_ENUMERATOR_SUCCESS;
            }
            return CHM_ENUMERATOR_CONTINUE;
        },
        &search);
    return search.found;
}

QString chmXmlText(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

QString chmXmlAttr(xmlNode* node, const char* name)
{
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (a->name && QByteArray(reinterpret_cast<const char*>(a->name)).compare(name, Qt::CaseInsensitive) == 0) {
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
            const QString text = chmXmlText(v);
            xmlFree(v);
            return text;
        }
    }
    return {};
}

bool chmXmlIs(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name
           && QByteArray(reinterpret_cast<const char*>(node->name)).compare(name, Qt::CaseInsensitive) == 0;
}

// A sitemap entry from its <object type="text/sitemap"> with <param>s.
std::shared_ptr<CHMLinkItem> sitemapEntry(xmlNode* object)
{
    if (chmXmlAttr(object, "type").compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) != 0)
        return nullptr;
    QString name;
    QString local;
    bool haveName = false;
    bool haveLocal = false;
    for (xmlNode* p = object->children; p; p = p->next) {
        if (!chmXmlIs(p, "param"))
            continue;
        const QString key = chmXmlAttr(p, "name").trimmed().toLower();
        if (key == QLatin1String("name") && !haveName) {
            name = chmXmlAttr(p, "value").trimmed();
            haveName = true;
        } else if (key == QLatin1String("local") && !haveLocal) {
            local = chmXmlAttr(p, "value").trimmed();
            haveLocal = true;
        }
    }
    if (!haveName && !haveLocal)
        return nullptr;
    return std::make_shared<CHMLinkItem>(name, local);
}

// Lists (<ul>) nest either inside an entry's <li> or right after it; both
// make the list the children of the entry before it.
void sitemapWalk(xmlNode* node, CHMLinkItem* parent, CHMLinkItem*& last, int depth)
{
    if (depth > 200)
        return;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (chmXmlIs(c, "object")) {
            if (std::shared_ptr<CHMLinkItem> entry = sitemapEntry(c))
                last = parent->appendChild(std::move(entry));
        } else if (chmXmlIs(c, "ul") || chmXmlIs(c, "ol")) {
            CHMLinkItem* innerLast = nullptr;
            sitemapWalk(c, last ? last : parent, innerLast, depth + 1);
        } else {
            sitemapWalk(c, parent, last, depth + 1);
        }
    }
}

htmlDocPtr sitemapRead(const QByteArray& bytes, const QByteArray& encoding)
{
    return htmlReadMemory(bytes.constData(), int(bytes.size()), "sitemap.hhc",
                          encoding.isEmpty() ? nullptr : encoding.constData(),
                          HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

// Whether the text names its encoding in a <meta> element.
bool chmDeclaresCharset(xmlNode* node, int depth = 0)
{
    for (xmlNode* c = node; c && depth < 50; c = c->next) {
        if (chmXmlIs(c, "meta")
            && (!chmXmlAttr(c, "charset").isEmpty()
                || chmXmlAttr(c, "content").contains(QLatin1String("charset="), Qt::CaseInsensitive)))
            return true;
        if (chmXmlIs(c, "body"))
            return false;
        if (c->children && chmDeclaresCharset(c->children, depth + 1))
            return true;
    }
    return false;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

QString indexGroupName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("#");
    const QChar first = name.at(0);
    if (first.toLower() < QLatin1Char('a'))
        return QStringLiteral("#");
    return QString(first).toUpper();
}

} // namespace

CHMDocument* CHMDocument::CurrentDocument()
{
    return chmCurrentSlot().get();
}

std::shared_ptr<CHMDocument> CHMDocument::sharedCurrentDocument()
{
    return chmCurrentSlot();
}

void CHMDocument::setCurrentDocument(std::shared_ptr<CHMDocument> document)
{
    chmCurrentSlot() = std::move(document);
}

CHMDocument* CHMDocument::OpenDocument(const QString& fileName, const QString& fullPath)
{
    std::shared_ptr<CHMDocument>& current = chmCurrentSlot();
    // The name keys the preferences; the path tells two files apart.
    if (current && current->m_FileName == fileName && current->m_FilePath == fullPath && current->isReadable())
        return current.get();
    current.reset(new CHMDocument(fileName, fullPath));
    current->reloadTocIdx();
    return current.get();
}

void CHMDocument::CloseDocument()
{
    chmCurrentSlot().reset();
}

CHMDocument::CHMDocument(const QString& fileName, const QString& fullPath)
    : m_FileName(fileName), m_FilePath(fullPath), m_Handle(std::make_shared<Handle>())
{
    bool compressedSound = false;
    if (chmDirectorySound(fullPath, &compressedSound))
        m_Handle->file = chm_open(QFile::encodeName(fullPath).constData());
    m_Handle->compressedReadable = compressedSound;
    readSystemInfo();
}

CHMDocument::~CHMDocument() = default;

bool CHMDocument::isReadable() const
{
    return m_Handle->file != nullptr;
}

void CHMDocument::readSystemInfo()
{
    QMutexLocker lock(&m_Handle->mutex);
    chmFile* file = m_Handle->file;
    if (!file)
        return;
    // #SYSTEM: a version, then records of (code, length, data).
    const QByteArray system = chmRead(file, "/#SYSTEM", m_Handle->compressedReadable);
    auto text = [](const QByteArray& data) { return QString::fromUtf8(data.left(data.indexOf('\0'))); };
    for (qsizetype pos = 4; pos + 4 <= system.size();) {
        const auto* p = reinterpret_cast<const uchar*>(system.constData() + pos);
        const int code = p[0] | (p[1] << 8);
        const int length = p[2] | (p[3] << 8);
        if (pos + 4 + length > system.size())
            break;
        const QByteArray data = system.mid(pos + 4, length);
        switch (code) {
        case 0: m_TocPath = text(data); break;
        case 1: m_IndexPath = text(data); break;
        case 2: m_HomePath = text(data); break;
        case 3: m_Title = text(data); break;
        case 4:
            if (data.size() >= 4) {
                const auto* d = reinterpret_cast<const uchar*>(data.constData());
                m_LanguageEncoding = encodingForLcid(d[0] | (d[1] << 8) | (d[2] << 16) | (quint32(d[3]) << 24));
            }
            break;
        default: break;
        }
        pos += 4 + length;
    }
    auto exists = [file](const QString& path) {
        chmUnitInfo info{};
        return !path.isEmpty() && chmResolve(file, chmObjectName(path), &info);
    };
    if (!exists(m_TocPath))
        m_TocPath = chmFindBySuffix(file, ".hhc");
    if (!exists(m_IndexPath))
        m_IndexPath = chmFindBySuffix(file, ".hhk");
    if (m_LanguageEncoding.isEmpty())
        m_LanguageEncoding = encodingForLcid(0x0409);
    if (!exists(m_HomePath)) {
        m_HomePath.clear();
        for (const char* name : {"index.htm", "index.html", "default.htm", "default.html"}) {
            if (exists(QString::fromLatin1(name))) {
                m_HomePath = QString::fromLatin1(name);
                break;
            }
        }
    }
    while (m_HomePath.startsWith(QLatin1Char('/')))
        m_HomePath.remove(0, 1);
}

bool CHMDocument::exist(const QString& path) const
{
    QMutexLocker lock(&m_Handle->mutex);
    chmUnitInfo info{};
    return chmResolve(m_Handle->file, chmObjectName(path), &info);
}

QByteArray CHMDocument::content(const QString& path) const
{
    QMutexLocker lock(&m_Handle->mutex);
    return chmRead(m_Handle->file, chmObjectName(path), m_Handle->compressedReadable);
}

void CHMDocument::reloadTocIdx()
{
    const quint64 generation = ++m_Generation;
    m_Toc.reset();
    m_Index.reset();
    m_PageOrder.clear();
    m_PageIndex.clear();
    m_ItemPlace.clear();
    m_TocReady = false;
    m_IdxReady = false;

    std::shared_ptr<Handle> handle = m_Handle;
    const QString tocPath = m_TocPath;
    const QString indexPath = m_IndexPath;
    const QString encoding = currentEncodingName();
    const QString fallback = m_LanguageEncoding;
    platform::WorkQueue::shared().run(this, [=] {
        QByteArray tocBytes;
        QByteArray indexBytes;
        {
            QMutexLocker lock(&handle->mutex);
            if (handle->file) {
                if (!tocPath.isEmpty())
                    tocBytes = chmRead(handle->file, chmObjectName(tocPath), handle->compressedReadable);
                if (!indexPath.isEmpty())
                    indexBytes = chmRead(handle->file, chmObjectName(indexPath), handle->compressedReadable);
            }
        }
        std::shared_ptr<CHMLinkItem> toc = parseSitemap(tocBytes, encoding, fallback);
        std::shared_ptr<CHMLinkItem> index = groupIndex(*parseSitemap(indexBytes, encoding, fallback));
        return std::make_pair(toc, index);
    }, [this, generation](const std::pair<std::shared_ptr<CHMLinkItem>, std::shared_ptr<CHMLinkItem>>& parsed) {
        installParsed(generation, parsed.first, parsed.second);
    });
}

void CHMDocument::installParsed(quint64 generation, std::shared_ptr<CHMLinkItem> toc,
                                std::shared_ptr<CHMLinkItem> index)
{
    if (generation != m_Generation)
        return;
    m_Toc = std::move(toc);
    m_Index = std::move(index);
    QList<CHMLinkItem*> all;
    m_Toc->collectDescendants(all);
    for (CHMLinkItem* item : all) {
        if (item->path().isEmpty())
            continue;
        const QString key = comparablePath(item->path());
        m_ItemPlace.insert(item, int(m_PageOrder.size()));
        if (!m_PageIndex.contains(key))
            m_PageIndex.insert(key, int(m_PageOrder.size()));
        m_PageOrder.append(item);
    }
    m_TocReady = true;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTocReady));
    m_IdxReady = true;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kIdxReady));
    Q_EMIT tocIdxParsed();
}

CHMLinkItem* CHMDocument::itemForPath(const QString& path, QList<CHMLinkItem*>* ancestors) const
{
    if (ancestors)
        ancestors->clear();
    const auto it = m_PageIndex.constFind(comparablePath(path));
    if (it == m_PageIndex.constEnd())
        return nullptr;
    CHMLinkItem* item = m_PageOrder.at(*it);
    if (ancestors) {
        for (CHMLinkItem* p = item->parent(); p && p != m_Toc.get(); p = p->parent())
            ancestors->prepend(p);
    }
    return item;
}

CHMLinkItem* CHMDocument::prevPage(CHMLinkItem* item) const
{
    const auto it = m_ItemPlace.constFind(item);
    if (!item || it == m_ItemPlace.constEnd())
        return nullptr;
    const QString here = comparablePath(item->path());
    for (int i = *it - 1; i >= 0; --i) {
        if (comparablePath(m_PageOrder.at(i)->path()) != here)
            return m_PageOrder.at(i);
    }
    return nullptr;
}

CHMLinkItem* CHMDocument::nextPage(CHMLinkItem* item) const
{
    const auto it = m_ItemPlace.constFind(item);
    if (!item || it == m_ItemPlace.constEnd())
        return nullptr;
    const QString here = comparablePath(item->path());
    for (int i = *it + 1; i < m_PageOrder.size(); ++i) {
        if (comparablePath(m_PageOrder.at(i)->path()) != here)
            return m_PageOrder.at(i);
    }
    return nullptr;
}

QVariant CHMDocument::getPreferenceForKey(const QString& key) const
{
    const QVariantMap all = platform::UserDefaults::standard().value(QString::fromLatin1(kFilePreferences)).toMap();
    return all.value(m_FileName).toMap().value(key);
}

void CHMDocument::setPreference(const QVariant& value, const QString& key)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QVariantMap all = defaults.value(QString::fromLatin1(kFilePreferences)).toMap();
    QVariantMap mine = all.value(m_FileName).toMap();
    if (value.isValid())
        mine.insert(key, value);
    else
        mine.remove(key);
    all.insert(m_FileName, mine);
    defaults.setValue(QString::fromLatin1(kFilePreferences), all);
}

float CHMDocument::zoomFactor() const
{
    bool ok = false;
    const float f = getPreferenceForKey(QString::fromLatin1(kZoomFactor)).toFloat(&ok);
    return ok && std::isfinite(f) && f > 0 ? f : 1.0f;
}

void CHMDocument::zoomIn()
{
    // The web view shows factors from 0.25 to 5.
    setPreference(std::min(zoomFactor() * 1.2f, 5.0f), QString::fromLatin1(kZoomFactor));
}

void CHMDocument::zoomOut()
{
    setPreference(std::max(zoomFactor() / 1.2f, 0.25f), QString::fromLatin1(kZoomFactor));
}

std::shared_ptr<CHMLinkItem> CHMDocument::parseSitemap(const QByteArray& bytes, const QString& encoding,
                                                       const QString& fallbackEncoding)
{
    auto root = std::make_shared<CHMLinkItem>(QString(), QString());
    if (bytes.isEmpty())
        return root;
    htmlDocPtr doc = nullptr;
    if (!encoding.isEmpty()) {
        doc = sitemapRead(bytes, encoding.toLatin1());
    } else {
        doc = sitemapRead(bytes, {});
        // No declared encoding and not UTF-8: the file's language decides.
        if (doc && !chmDeclaresCharset(xmlDocGetRootElement(doc)) && !isValidUtf8(bytes)
            && !fallbackEncoding.isEmpty()) {
            xmlFreeDoc(doc);
            doc = sitemapRead(bytes, fallbackEncoding.toLatin1());
        }
    }
    if (!doc)
        return root;
    if (xmlNode* top = xmlDocGetRootElement(doc)) {
        CHMLinkItem* last = nullptr;
        xmlNode holder{};
        holder.children = top;
        sitemapWalk(&holder, root.get(), last, 0);
    }
    xmlFreeDoc(doc);
    return root;
}

std::shared_ptr<CHMLinkItem> CHMDocument::groupIndex(const CHMLinkItem& flatRoot)
{
    auto root = std::make_shared<CHMLinkItem>(QStringLiteral("root"), QStringLiteral("/"));
    QMap<QString, std::shared_ptr<CHMLinkItem>> groups;
    for (const std::shared_ptr<CHMLinkItem>& top : flatRoot.children()) {
        std::shared_ptr<CHMLinkItem>& group = groups[indexGroupName(top->name())];
        if (!group)
            group = std::make_shared<CHMLinkItem>(indexGroupName(top->name()), QString());
        QList<CHMLinkItem*> entries{top.get()};
        top->collectDescendants(entries);
        for (CHMLinkItem* e : entries)
            group->appendChild(std::make_shared<CHMLinkItem>(e->name(), e->path()));
    }
    // "#" sorts before the letters.
    for (auto it = groups.begin(); it != groups.end(); ++it)
        root->appendChild(it.value());
    return root;
}

QString CHMDocument::comparablePath(const QString& path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int sep = p.indexOf(QLatin1String("::"));
    if (sep >= 0 && p.startsWith(QLatin1String("ms-its:"), Qt::CaseInsensitive))
        p = p.mid(sep + 2);
    p = QUrl::fromPercentEncoding(p.toUtf8());
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p.toLower();
}

QString CHMDocument::encodingForLcid(quint32 lcid)
{
    const quint32 language = lcid & 0x3ff;
    switch (language) {
    case 0x04: // Chinese: the People's Republic and Singapore use simplified
        return (lcid == 0x0804 || lcid == 0x1004) ? QStringLiteral("GB18030") : QStringLiteral("BIG5");
    case 0x11: return QStringLiteral("SHIFT_JIS");
    case 0x12: return QStringLiteral("EUC-KR");
    case 0x02: case 0x19: case 0x22: case 0x23: return QStringLiteral("WINDOWS-1251");
    case 0x05: case 0x0e: case 0x15: case 0x18: case 0x1a: case 0x1b: case 0x24: return QStringLiteral("WINDOWS-1250");
    case 0x08: return QStringLiteral("WINDOWS-1253");
    case 0x1f: return QStringLiteral("WINDOWS-1254");
    case 0x0d: return QStringLiteral("WINDOWS-1255");
    case 0x01: return QStringLiteral("WINDOWS-1256");
    case 0x25: case 0x26: case 0x27: return QStringLiteral("WINDOWS-1257");
    case 0x2a: return QStringLiteral("WINDOWS-1258");
    case 0x1e: return QStringLiteral("CP874");
    default: return QStringLiteral("WINDOWS-1252");
    }
}
