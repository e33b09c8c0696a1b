#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// The two requests to the theme server whose base address is a setting: a
// page of shared themes and the upload of a theme. Replies come back on the
// main thread to a callback that is skipped when its target is gone; a
// failed request (no server set, unreachable, time-out) answers null.
class CThemeServer {
public:
    using Reply = std::function<void(const QByteArray& body)>;

    // Nothing waits longer than this.
    static constexpr int kTimeoutMs = 60000;

    // The request addresses; empty when no usable server address is set.
    static QString listUrl(int page);
    static QString uploadUrl(const QString& email, const QString& themeString);

    static void requestPage(int page, QObject* target, Reply reply);
    static void upload(const QString& email, const QString& themeString, QObject* target, Reply reply);

    // The upload reply: its leading integer, 0 for an empty or failed one.
    static long long uploadResult(const QByteArray& body);

    // A shorter time-out (tests); 0 puts the normal one back.
    static void setTimeoutMsForTesting(int ms);

private:
    static void send(const QString& url, QObject* target, Reply reply);
};
