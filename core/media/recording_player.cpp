/*
 * Decides which recording URLs may be played and creates the player, from an installed factory if
 * there is one and otherwise from the media module.
 */
#include "core/media/recording_player.h"

#include "core/calling/media_module.h"

#include <QHostAddress>
#include <QUrl>

#include <stdexcept>

namespace velquin {

namespace {

RecordingPlayerFactory& factory() {
    static RecordingPlayerFactory f;
    return f;
}

} // namespace

bool isPlayableRecordingUrl(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QHostAddress host(u.host());
    // Plain http is limited to this machine; QHostAddress parses only numeric addresses, so the
    // name localhost needs its own comparison.
    return host.isLoopback() || u.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QCoro::Task<void> RecordingPlayer::loadLocalFile(QString) {
    throw std::runtime_error("this player plays no local files");
    // Makes this a coroutine, so the exception is stored in the task and surfaces when it is
    // awaited.
    co_return;
}

void setRecordingPlayerFactory(RecordingPlayerFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<RecordingPlayer> makeRecordingPlayer() {
    if (factory())
        return factory()();
    return makeModuleRecordingPlayer();
}

} // namespace velquin
