#include "core/calling/call_signalling.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace velquin {

std::vector<IceServer> iceServersFrom(const Json& list) {
    std::vector<IceServer> servers;
    if (!list.is_array()) {
        return servers;
    }
    for (const Json& entry : list) {
        if (!entry.is_object()) {
            continue;
        }
        IceServer server;
        const Json* urls = wire::find(entry, "urls");
        if (urls && urls->is_string()) {
            server.urls << qstr(urls->get<std::string>());
        } else if (urls && urls->is_array()) {
            for (const Json& u : *urls) {
                if (u.is_string()) {
                    server.urls << qstr(u.get<std::string>());
                }
            }
        }
        server.username = wire::textAt(entry, "username").value_or(QString());
        server.credential = wire::textAt(entry, "credential").value_or(QString());
        if (!server.urls.isEmpty()) {
            servers.push_back(std::move(server));
        }
    }
    return servers;
}

std::optional<SessionDescription> remoteAnswerFrom(const Json& answer) {
    const QString type = wire::textAt(answer, "sdp_type").value_or(QStringLiteral("answer"));
    const QString sdp = wire::textAt(answer, "sdp").value_or(QString());
    if (type != QLatin1String("answer") || sdp.isEmpty()) {
        return std::nullopt;
    }
    return SessionDescription{type, sdp};
}

IceCandidate serverIceCandidateFrom(const Json& event) {
    IceCandidate candidate;
    candidate.candidate = wire::textAt(event, "candidate").value_or(QString());
    candidate.sdpMid = wire::textAt(event, "sdp_mid");
    if (const auto index = wire::integerAt(event, "sdp_mline_index", 0, 1024)) {
        candidate.sdpMLineIndex = int(*index);
    }
    return candidate;
}

namespace {

// "host", "host:port" or "[v6]:port", with an optional transport query;
// the service writes "stun:host:port", sometimes with "//".
std::optional<QString> hostPart(const QString& url, const QString& scheme, bool allowTransport) {
    if (!url.startsWith(scheme + QLatin1Char(':'))) {
        return std::nullopt;
    }
    QString rest = url.mid(scheme.size() + 1);
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
    }
    // Host names as dot-separated labels, or a bracketed IPv6 address.
    static const QRegularExpression plain(
        QStringLiteral("\\A((?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{"
                       "0,61}[A-Za-z0-9])?)*"
                       "|\\[[0-9A-Fa-f:.]{2,45}\\])(?::[0-9]{1,5})?)(\\?transport=(?:udp|tcp))?\\z"));
    const QRegularExpressionMatch match = plain.match(rest);
    if (!match.hasMatch() || (!allowTransport && match.capturedLength(2) > 0)) {
        return std::nullopt;
    }
    // The host must also be one a URL parser reads as written: an IPv6
    // address in full, and no number that it would read as an IPv4 address
    // in short form ("9" as 0.0.0.9).
    const QUrl check(QStringLiteral("x://") + match.captured(1), QUrl::StrictMode);
    const QString host = match.captured(1).section(QLatin1Char(':'), 0, 0);
    if (!check.isValid() || check.host().isEmpty() ||
        (!host.startsWith(QLatin1Char('[')) && check.host(QUrl::FullyEncoded) != host.toLower())) {
        return std::nullopt;
    }
    return rest;
}

} // namespace

std::optional<QString> stunServerUri(const QString& url) {
    const std::optional<QString> host = hostPart(url, QStringLiteral("stun"), false);
    if (!host) {
        return std::nullopt;
    }
    return QStringLiteral("stun://") + *host;
}

std::optional<QString> turnServerUri(const QString& url, const QString& username, const QString& credential) {
    for (const QLatin1String scheme : {QLatin1String("turn"), QLatin1String("turns")}) {
        if (const std::optional<QString> host = hostPart(url, scheme, true)) {
            return scheme + QStringLiteral("://") + QString::fromUtf8(QUrl::toPercentEncoding(username)) +
                   QLatin1Char(':') + QString::fromUtf8(QUrl::toPercentEncoding(credential)) +
                   QLatin1Char('@') + *host;
        }
    }
    return std::nullopt;
}

QString maskIcePassword(QString sdp) {
    static const QRegularExpression pwd(QStringLiteral("(a=ice-pwd:)[^\\r\\n]*"));
    return sdp.replace(pwd, QStringLiteral("\\1***"));
}

namespace {

struct SdpSection {
    QString kind;
    bool inUse = false;
    QStringList formats;
    QList<int> opusPayloads;
    QHash<int, QString> fmtp;
};

std::optional<int> payloadNumber(QStringView text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 0 && value <= 127 ? std::optional(value) : std::nullopt;
}

std::vector<std::pair<QString, QString>> fmtpParameters(const QString& text) {
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_.-]{0,63}\\z"));
    static const QRegularExpression value(QStringLiteral("\\A[!-:<-~]{0,256}\\z"));
    std::vector<std::pair<QString, QString>> out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? item : item.left(eq).trimmed();
        const QString val = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (name.match(key).hasMatch() && value.match(val).hasMatch()) {
            out.emplace_back(key, val);
        }
    }
    return out;
}

} // namespace

std::optional<OpusFormat> opusFormatIn(const QString& sdp) {
    std::vector<SdpSection> sections;
    for (const QString& raw : sdp.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            // "m=<kind> <port> <proto> <formats...>"; port 0 turns a section down.
            const QStringList parts = line.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            SdpSection section;
            section.kind = parts.value(0);
            section.inUse = parts.size() > 3 && parts.value(1) != QLatin1String("0");
            section.formats = parts.mid(3);
            sections.push_back(std::move(section));
            continue;
        }
        if (sections.empty()) {
            continue;
        }
        SdpSection& section = sections.back();
        if (line.startsWith(QLatin1String("a=rtpmap:"))) {
            // "a=rtpmap:<payload> <name>/<rate>[/<channels>]"
            const QString rest = line.mid(9);
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            const auto payload = payloadNumber(QStringView(rest).left(space));
            const QStringList encoding = rest.mid(space + 1).trimmed().split(QLatin1Char('/'));
            if (space > 0 && payload &&
                encoding.value(0).compare(QLatin1String("opus"), Qt::CaseInsensitive) == 0 &&
                encoding.value(1) == QLatin1String("48000")) {
                section.opusPayloads << *payload;
            }
        } else if (line.startsWith(QLatin1String("a=fmtp:"))) {
            const QString rest = line.mid(7);
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            if (const auto payload = space > 0 ? payloadNumber(QStringView(rest).left(space)) : std::nullopt;
                payload && !section.fmtp.contains(*payload)) {
                section.fmtp.insert(*payload, rest.mid(space + 1));
            }
        }
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const SdpSection& section = sections[i];
        if (section.kind != QLatin1String("audio") || !section.inUse) {
            continue;
        }
        for (const QString& format : section.formats) {
            const auto payload = payloadNumber(format);
            if (payload && section.opusPayloads.contains(*payload)) {
                return OpusFormat{int(i), *payload, fmtpParameters(section.fmtp.value(*payload))};
            }
        }
    }
    return std::nullopt;
}

} // namespace velquin
