/*
 * Turns an in-memory description of a help project into a compiled file on disk. sample() fills a
 * Project, using entry() and sitemap() for the contents and index markup; build() writes its files
 * and a generated project file into a source folder and runs the compiler there. A test can change
 * the Project between the two steps to get a variant.
 */
#pragma once
// Small CHM files built in the test from HTML trees with chmcmd.
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace chmfixture {

struct File {
    // Used both as the place under the source folder and as the line under [FILES], so it is
    // relative.
    QString path; // inside the CHM
    QByteArray bytes;
};

struct Project {
    QList<File> files;
    QByteArray toc;   // .hhc text, empty: none
    QByteArray index; // .hhk text, empty: none
    QString home;
    QString language = QStringLiteral("0x409");
};

// One <li> of a sitemap.
inline QByteArray entry(const QByteArray& name, const QByteArray& local = {})
{
    // Both values go in as raw bytes, neither escaped nor converted, so a test can pass a name in
    // GB18030; a double quote would end the attribute early.
    QByteArray e = "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + "\">";
    if (!local.isEmpty())
        e += "<param name=\"Local\" value=\"" + local + "\">";
    return e + "</OBJECT>\n";
}

// A charset declaration goes in `head`; without one the bytes say nothing about their encoding.
inline QByteArray sitemap(const QByteArray& body, const QByteArray& head = {})
{
    return "<HTML><HEAD>" + head + "</HEAD><BODY>\n" + body + "</BODY></HTML>\n";
}

// Compiles the project into DIR/NAME; returns the file's path (empty on a
// failure, which the test reports).
inline QString build(const QString& dir, const QString& name, const Project& project)
{
    // Named after the output, so first.chm and second.chm built in one directory keep separate
    // sources.
    const QString src = dir + QStringLiteral("/src-") + name;
    QDir().mkpath(src);
    // Absolute, because the compiler runs inside the source folder and would resolve a relative
    // path there.
    QByteArray hhp = "[OPTIONS]\nCompiled file=" + QFile::encodeName(QFileInfo(dir + '/' + name).absoluteFilePath())
                     + "\nDefault topic=" + project.home.toUtf8() + "\nTitle=Fixture\nLanguage="
                     + project.language.toUtf8() + "\n";
    if (!project.toc.isEmpty()) {
        hhp += "Contents file=toc.hhc\n";
        testsupport::writeFile(src + QStringLiteral("/toc.hhc"), project.toc);
    }
    if (!project.index.isEmpty()) {
        hhp += "Index file=idx.hhk\n";
        testsupport::writeFile(src + QStringLiteral("/idx.hhk"), project.index);
    }
    hhp += "\n[FILES]\n";
    for (const File& f : project.files) {
        const QString target = src + '/' + f.path;
        QDir().mkpath(QFileInfo(target).absolutePath());
        testsupport::writeFile(target, f.bytes);
        hhp += f.path.toUtf8() + "\n";
    }
    testsupport::writeFile(src + QStringLiteral("/project.hhp"), hhp);
    // The folder is passed as $0 and quoted in the script, so the shell doesn't split or interpret
    // its characters; && keeps the compiler from running elsewhere if cd fails.
    const testsupport::ProcessResult r =
        testsupport::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && chmcmd --no-html-scan project.hhp"), src});
    const QString out = dir + '/' + name;
    if (r.exitCode != 0 || !QFileInfo::exists(out)) {
        // Records the failure without ending the test, so the caller goes on with an empty path.
        ADD_FAILURE() << "chmcmd failed: " << (r.out + r.err).toStdString();
        return {};
    }
    return out;
}

// A PNG picture of one colour.
inline QByteArray png(const QColor& color, int side = 40)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to tell it.
    image.save(&buffer, "PNG");
    return bytes;
}

// The reader's sample: a home page with a style sheet and a picture, a page
// whose name has a space, a chapter heading without a page, an index.
inline Project sample()
{
    Project p;
    p.home = QStringLiteral("html/index.htm");
    // The home page stays first: a test replaces files[0] to tell two builds apart.
    p.files = {
        {QStringLiteral("html/index.htm"),
         "<html><head><title>Home</title><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
         "<h1 id=\"head\">Home page</h1><p><a id=\"next\" href=\"two.htm\">two</a></p>"
         "<img id=\"pic\" src=\"../img/pic.png\" width=\"40\" height=\"40\"></body></html>"},
        {QStringLiteral("html/a b.htm"), "<html><head><title>Space</title></head><body>space page</body></html>"},
        {QStringLiteral("html/two.htm"),
         "<html><head><title>Two</title></head><body><p id=\"t\">page two</p><a name=\"part\">part</a></body></html>"},
        {QStringLiteral("html/three.htm"), "<html><head><title>Three</title></head><body>three</body></html>"},
        {QStringLiteral("html/style.css"), "h1 { color: rgb(255, 0, 0); }\n"},
        {QStringLiteral("img/pic.png"), png(QColor(0, 0, 255))},
    };
    // The inner list follows Chapter and becomes its children, giving the page order Start, Space
    // page, Two, Three.
    p.toc = sitemap("<UL>\n" + entry("Start", "html/index.htm") + entry("Chapter") + "<UL>\n"
                    + entry("Space page", "html/a b.htm") + entry("Two", "html/two.htm") + "</UL>\n"
                    + entry("Three", "html/three.htm") + "</UL>\n");
    // Unsorted and in mixed case on purpose: the reader must group 1st under "#", then alpha and
    // ABC under A, beta with sub under B, and Tab under T.
    p.index = sitemap("<UL>\n" + entry("alpha", "html/index.htm") + entry("Tab", "html/two.htm")
                      + entry("ABC", "html/three.htm") + entry("1st", "html/a b.htm") + entry("beta", "html/two.htm")
                      + "<UL>\n" + entry("sub", "html/three.htm") + "</UL>\n" + "</UL>\n");
    return p;
}

} // namespace chmfixture
