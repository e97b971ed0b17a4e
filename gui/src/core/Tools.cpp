#include "core/Tools.h"

#include "core/PrivateTempFolder.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace core {
namespace tools {

namespace {

const QRegularExpression& delimiter()
{
    static const QRegularExpression expression(QStringLiteral("[;,\r\n(); ]"));
    return expression;
}

// Where the link that starts at `start` ends (the delimiter's position or
// the text's size).
int linkEnd(const QString& text, int start)
{
    const int end = text.indexOf(delimiter(), start + 1);
    return end < 0 ? text.size() : end;
}

QString escapedWithBreaks(const QString& text)
{
    QString out = richTextEscaped(text);
    out.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    return out;
}

// An address as the value of a single-quoted attribute. Qt's rich text
// reads such a value as it stands (no entities), so the characters that
// could end it or start markup are percent-encoded instead of escaped: an
// "&" between query items stays "&", and the link opens what it shows.
QString attributeAddress(const QString& address)
{
    QString out;
    for (const QChar c : address) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper();
        else
            out += c;
    }
    return out;
}

const qint64 kMaxProxyFileSize = 1 << 20;

// The proxy file's bytes when it is the user's alone to write; empty
// otherwise. Checked on the open descriptor, so the file checked is the one read.
QByteArray readProxyFile()
{
    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        return QByteArray();
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/trevantproxy.txt"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size <= kMaxProxyFileSize;
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + n > kMaxProxyFileSize)
            ok = false;
        else if (n == 0)
            break;
        else
            bytes.append(buffer, static_cast<int>(n));
    }
    ::close(fd);
    return ok ? bytes : QByteArray();
}

// The text of curlconfig/proxy/<name> (the first of each), or a null text.
QString proxyValue(const QLatin1String& name)
{
    const QByteArray bytes = readProxyFile();
    if (bytes.isEmpty())
        return QString();
    QXmlStreamReader reader(QString::fromLatin1(bytes));
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("curlconfig"))
        return QString();
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("proxy")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == name) {
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                return reader.hasError() ? QString() : text;
            }
            reader.skipCurrentElement();
        }
        return QString();
    }
    return QString();
}

} // namespace

QStringList findLinkListWith(const QString& text, const QString& prefix)
{
    QStringList links;
    int position = 0;
    while (position <= text.size()) {
        const int start = text.indexOf(prefix, position);
        if (start < 0)
            break;
        const int end = text.indexOf(delimiter(), start + 1);
        if (end < 0) {
            links.append(text.mid(start));
            break;
        }
        links.append(text.mid(start, end - start));
        position = end;
    }
    return links;
}

bool validateEmail(QString address)
{
    if (address.isEmpty())
        return false;
    // "[a-z0-9]+([a-z0-9._-]+)*" written without nested repetition, so a
    // long address that fails cannot make the matcher backtrack for ages.
    static const QRegularExpression expression(QStringLiteral(
        "\\A[a-z0-9][a-z0-9._-]*@([a-z0-9]([a-z0-9-]{0,60}[a-z0-9])?\\.)+[a-z]{2,6}\\z"));
    return expression.match(address.toLower()).hasMatch();
}

QString hyperLinkDecoration(const QString& text, const QString& colour)
{
    static const QLatin1String kHttp("http://");
    static const QLatin1String kHttps("https://");
    const QString style = richTextEscaped(colour);
    QString out;
    int position = 0;
    while (position < text.size()) {
        const int http = text.indexOf(kHttp, position);
        const int https = text.indexOf(kHttps, position);
        int start = http;
        if (start < 0 || (https >= 0 && https < start))
            start = https;
        if (start < 0)
            break;
        out += escapedWithBreaks(text.mid(position, start - position));
        const int end = linkEnd(text, start);
        const QString address = text.mid(start, end - start);
        out += QLatin1String("<a href='") + attributeAddress(address) + QLatin1String("' style='color:") +
               style + QLatin1String("'>") + richTextEscaped(address) + QLatin1String("</a>");
        position = end;
    }
    out += escapedWithBreaks(text.mid(position));
    return out;
}

QString richTextEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString getProxyIP()
{
    const QString host = proxyValue(QLatin1String("ip"));
    return host.isNull() ? QStringLiteral("") : host;
}

int getProxyPort()
{
    bool ok = false;
    const int port = proxyValue(QLatin1String("port")).trimmed().toInt(&ok, 10);
    return ok && port >= 0 && port <= 65535 ? port : 0;
}

} // namespace tools
} // namespace core
} // namespace qx
