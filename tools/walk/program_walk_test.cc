// A walk through the real program as an impatient user takes it: the built
// Velquin binary, signed in to the stand-in account on the API address it was
// built with (the test runs in a network namespace of its own, so that port
// is free), pressing the enabled controls its accessibility tree offers in an
// order drawn from a seed, opening each sheet and dialog twice, typing,
// going back, following links, changing theme, text scale and language,
// turning the account's answers into failures and delays now and then, and
// placing, answering, declining and failing calls spread over its time.
// It fails on a crash, a sanitizer report, an uncaught exception, a
// "Detached task failed" line, an event loop that stands still for more than
// a second, or a page that shows nothing; and after every step it judges what
// it sees by the rules of walk_rules.h (the rail and the page agree, the
// keyboard is in the content, failures only where one was made, no text left
// in a former language, typed text kept, a page seen before comes back with
// its content, every press leads somewhere, every call gives back what it
// took), failing with the step, the route and the rule.
//
//   VELQUIN_WALK_SEED=n VELQUIN_WALK_SECONDS=s   one walk of that seed and length
//   VELQUIN_WALK_CALLS=n                          calls over the walk (the long form
//                                                 places 50 and more; memory is
//                                                 judged for a trend from 8 on)
//   (the test command walks a fixed seed; scripts/fuzz.sh walk draws new ones
//   and keeps those that fail in tools/walk/walk_cases.json)
#include "core/config/build_settings.h"
#include "core/desktop/notification_server_test_support.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_far_end.h"
#include "tools/testing/test_support.h"
#include "tools/walk/walk_rules.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <QDirIterator>

#include <fstream>
#include <random>
#include <set>

namespace velquin {
namespace {

using testing::waitUntil;
using Json = nlohmann::json;

int builtApiPort() {
    return QUrl(QStringLiteral(VELQUIN_API_URL)).port(80);
}

std::string sourceDir() {
    const QString given = qEnvironmentVariable("VELQUIN_SOURCE_DIR");
    return (given.isEmpty() ? QCoreApplication::applicationDirPath() + "/../../.." : given).toStdString();
}

// The desktop's appearance portal, as the program reads theme and text
// scale from it: values on request, and a signal when they change.
class AppearancePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }
    void set(const QString& nameSpace, const QString& key, const QVariant& value) {
        values_[nameSpace + QLatin1Char('/') + key] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        return QDBusVariant(values_.value(nameSpace + QLatin1Char('/') + key, QVariant(0u)));
    }

Q_SIGNALS:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QHash<QString, QVariant> values_;
};

struct WalkCase {
    std::uint32_t seed = 1;
    int seconds = 90;
    // Where the walk starts, as a link followed once signed in.
    std::string start;
    // A control (by object name) the walk presses whenever it shows: a kept
    // case that replays its fault at once.
    std::string focus;
    // Calls spread over the walk, of every kind in turn.
    int calls = 5;
};

// Routes the walk turns into failures and delays now and then.
const char* const kTroubledRoutes[] = {"/me/profile",          "/me/jobs",         "/me/conversations/*",
                                       "/me/subscriptions",    "/me/credit-rates", "/me/credit-packs",
                                       "/me/contacts",         "/me/call-history", "/me/sms",
                                       "/me/inbound-agents/*", "/me/actions/*",    "/me/events/*",
                                       "/me/calendars",        "/me/devices",      "/me/job-templates/*",
                                       "/me/mcp-servers",      "/me/bundles",      "/me/numbers",
                                       "/me/history",          "/auth/api-keys",   "/me/workflows/readiness"};

// Links a user follows from outside (a browser, a notification).
const char* const kLinks[] = {"velquin://app/dashboard",
                              "velquin://app/actions",
                              "velquin://app/phone",
                              "velquin://app/profile?tab=1",
                              "velquin://app/settings/security",
                              "velquin://app/settings/devices",
                              "velquin://app/job/job-multi",
                              "velquin://app/settings/integrations",
                              "velquin://app/settings/developer",
                              "velquin://app/profile"};

const char* const kLanguages[] = {"de", "ar", "ja", "en", "fr", "es"};

// A long walk judges resident memory for a trend over its calls.
constexpr int kCallsForMemory = 8;
constexpr long kMemorySlackKb = 24 * 1024;
// What the program logs as its event stream connects.
const QString kStreamConnected = QStringLiteral("SSE connected successfully");

class ProgramWalk {
public:
    explicit ProgramWalk(WalkCase c) : case_(std::move(c)), rng_(case_.seed) {
        for (const char* dir : {"config", "data", "cache", "run"}) {
            QDir(home_.path()).mkpath(QString::fromLatin1(dir));
        }
        QFile::setPermissions(home_.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~ProgramWalk() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
    }

    // Runs the walk; the failure, or empty.
    std::string run() {
        if (!portal_.start()) {
            std::cerr << "walk: no session bus for the appearance portal; theme and text scale stay\n";
        }
        if (std::string why = start(); !why.empty()) {
            return why;
        }
        if (std::string why = signIn(); !why.empty()) {
            return why;
        }
        // What the service pushes rises on the desktop
        // (once the program listens: it opens the stream a while after signing in).
        if (!notifications_.start()) {
            std::cerr << "walk: no session bus for the notification server; notifications go unseen\n";
        } else if (waitUntil([this] { return account_.control().events().connections() > 0; }, 60000)) {
            const size_t before = notifications_.shown.size();
            account_.control().push("sms_received", fake::StandInAccount::sampleEvent("sms_received"));
            if (!waitUntil([&] { return notifications_.shown.size() > before; }, 20000)) {
                return "a text the stand-in pushed rose as no notification";
            }
        }
        // Signed out, a link waits for the sign-in; the walk follows its
        // start link once signed in, as from a browser.
        if (!case_.start.empty()) {
            openLink(QString::fromStdString(case_.start));
            pause(1500);
        }
        ask({{"cmd", "stalls"}}); // the start is not the walk's
        walking_ = true;
        sampleTexts_ = account_.sampleTexts();
        walkClock_.start();
        const long long length = case_.seconds * 1000LL;
        while (walkClock_.elapsed() < length) {
            // The calls stand at even points of the walk's own time.
            if (callsMade_ < case_.calls &&
                walkClock_.elapsed() > length * (callsMade_ + 1) / (case_.calls + 1)) {
                if (std::string why = call(); !why.empty()) {
                    return why;
                }
                continue;
            }
            if (std::string why = step(); !why.empty()) {
                return why;
            }
            if (std::string why = health(); !why.empty()) {
                return why;
            }
            if (std::string why = judge(); !why.empty()) {
                return why;
            }
        }
        while (callsMade_ < case_.calls) {
            if (std::string why = call(); !why.empty()) {
                return why;
            }
        }
        if (const auto finding = walk::memoryTrendRule(resident_, kMemorySlackKb)) {
            return failed(*finding);
        }
        return finish();
    }

    std::string summary() const {
        std::string s = "seed " + std::to_string(case_.seed) + ", " + std::to_string(steps_) + " steps, " +
                        std::to_string(pressedControls_.size()) + " distinct controls pressed, " +
                        std::to_string(routes().size()) + " distinct screens, " +
                        std::to_string(modals_.size()) + " distinct sheets and dialogs, " +
                        std::to_string(notifications_.shown.size()) + " notifications, " +
                        std::to_string(callsMade_) + " calls (" + std::to_string(callsAnswered_) +
                        " answered), " + std::to_string(judged_) + " looks judged";
        if (!resident_.empty()) {
            s += ", resident " + std::to_string(resident_.front().kb / 1024) + " -> " +
                 std::to_string(resident_.back().kb / 1024) + " MB over the calls";
        }
        return s;
    }
    std::string trail() const {
        std::string out;
        const size_t from = trail_.size() > 25 ? trail_.size() - 25 : 0;
        for (size_t i = from; i < trail_.size(); ++i) {
            out += "  " + trail_[i] + "\n";
        }
        return out;
    }
    std::string logTail() const { return log_.right(6000).toStdString(); }

private:
    // ---- the program --------------------------------------------------------
    std::string start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"),
                   QCoreApplication::applicationDirPath() + "/../test-plugins");
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("velquinautomation"));
        env.insert(QStringLiteral("VELQUIN_AUTOMATION_SOCKET"), socketName());
        env.insert(QStringLiteral("VELQUIN_TRACE_ROUTES"), QStringLiteral("1"));
        // The program's own log on stderr, where the walk reads failed tasks.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velquin.devlog.debug=true"));
        // Links to the web open nothing.
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        // A fault is the sanitizer's to report with its stack, before the
        // program's own crash handler writes its report and ends it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // A long walk judges memory for a trend: the sanitizer's quarantine of
        // freed blocks is kept small, or its filling would read as one.
        env.insert(
            QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                QStringLiteral("allow_user_segv_handler=0:handle_abort=1") +
                (case_.calls >= kCallsForMemory ? QStringLiteral(":quarantine_size_mb=16") : QString()));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&program_, &QProcess::readyReadStandardError, &program_, [this] {
            const QString more = QString::fromUtf8(program_.readAllStandardError());
            log_ += more;
            unread_ += more;
            // Keep the log's tail; the walk scans what arrives as it arrives.
            if (log_.size() > 4'000'000) {
                log_ = log_.right(2'000'000);
            }
        });
        program_.start(QCoreApplication::applicationDirPath() + "/Velquin", QStringList());
        if (!program_.waitForStarted(10000)) {
            return "the program did not start";
        }
        const bool connected = waitUntil(
            [this] {
                if (driver_.state() != QLocalSocket::ConnectedState) {
                    driver_.connectToServer(socketName());
                    driver_.waitForConnected(200);
                }
                return driver_.state() == QLocalSocket::ConnectedState ||
                       program_.state() == QProcess::NotRunning;
            },
            60000);
        return connected && driver_.state() == QLocalSocket::ConnectedState
                   ? ""
                   : "the program's driver never answered";
    }

    QString socketName() const { return home_.filePath(QStringLiteral("run/automation")); }

    QJsonObject ask(QJsonObject request, int ms = 15000) {
        if (driver_.state() != QLocalSocket::ConnectedState) {
            return {};
        }
        driver_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        driver_.flush();
        if (!waitUntil([this] { return driver_.canReadLine() || program_.state() == QProcess::NotRunning; },
                       ms)) {
            noAnswer_ = true;
            return {};
        }
        return QJsonDocument::fromJson(driver_.readLine()).object();
    }
    QJsonObject ask(std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
        QJsonObject o;
        for (const auto& [k, v] : fields) {
            o[QString::fromLatin1(k)] = v;
        }
        return ask(o);
    }
    bool shows(const char* name) {
        return ask({{"cmd", "widget"}, {"name", QString::fromLatin1(name)}})
            .value(QStringLiteral("visible"))
            .toBool();
    }
    void click(const char* name) { ask({{"cmd", "click"}, {"name", QString::fromLatin1(name)}}); }
    void pause(int ms) {
        waitUntil([] { return false; }, ms);
    }

    // A screen past the start, which a session kept in the keyring by an
    // earlier walk leads to without a sign-in.
    bool signedIn() const {
        for (const std::string& route : routes()) {
            if (route != "/splash" && route != "/login") {
                return true;
            }
        }
        return false;
    }

    std::string signIn() {
        if (!waitUntil(
                [this] {
                    return shows("auth.login.email.edit") || signedIn() ||
                           program_.state() == QProcess::NotRunning;
                },
                60000)) {
            return "the sign-in never showed";
        }
        if (!shows("auth.login.email.edit") && program_.state() != QProcess::NotRunning) {
            return health();
        }
        const qsizetype streams = log_.count(kStreamConnected);
        ask({{"cmd", "type"}, {"name", "auth.login.email.edit"}, {"text", fake::StandInAccount::kEmail}});
        ask({{"cmd", "type"},
             {"name", "auth.login.password.edit"},
             {"text", fake::StandInAccount::kPassword}});
        click("auth.login.submit");
        signedInHere_ = true;
        if (!waitUntil([this] { return !routes().empty() && !shows("auth.login.email.edit"); }, 60000)) {
            return "the sample sign-in did not lead in";
        }
        // The new session's event stream starts fresh: an offer sent before
        // it connects reaches no stream, so the walk goes on once it has.
        if (!waitUntil([&] { return log_.count(kStreamConnected) > streams; }, 30000)) {
            return "the new session's event stream never connected";
        }
        return health();
    }

    // The screens shown so far, by their routes.
    std::set<std::string> routes() const {
        std::set<std::string> out;
        for (const QString& line : log_.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Velquin route: "))) {
                out.insert(line.mid(15).trimmed().section(QLatin1Char('?'), 0, 0).toStdString());
            }
        }
        return out;
    }

    // A failure the program's output or state shows.
    std::string health() {
        QCoreApplication::processEvents();
        static const char* const kFatal[] = {
            "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "terminate called",
            "Detached task failed",    "stood still for",      "QFATAL"};
        QString fresh = std::exchange(unread_, QString());
        if (program_.state() != QProcess::NotRunning) {
            // A line still being written is read once it ends: a report's
            // first line split over two reads is still seen.
            const qsizetype end = fresh.lastIndexOf(QLatin1Char('\n')) + 1;
            unread_ = fresh.mid(end);
            fresh.truncate(end);
        }
        for (const QString& line : fresh.split(QLatin1Char('\n'))) {
            // Before the walk, a start or sign-in slowed by a loaded machine
            // stands still a while; only one that never ends counts.
            const bool startStall = !walking_ && line.contains(QLatin1String("stood still for")) &&
                                    !line.contains(QLatin1String("stood still for over"));
            for (const char* pattern : kFatal) {
                if (!startStall && line.contains(QLatin1String(pattern))) {
                    return "the program said: " + line.trimmed().left(400).toStdString() + report(line);
                }
            }
        }
        if (program_.state() == QProcess::NotRunning) {
            // What it wrote last may hold the report of its end.
            const QString rest = QString::fromUtf8(program_.readAllStandardError());
            if (!rest.isEmpty()) {
                log_ += rest;
                unread_ += rest;
                if (std::string why = health(); !why.empty() && why.rfind("the program ended", 0) != 0) {
                    return why;
                }
            }
            std::string ended =
                "the program ended (" + crashReport() +
                std::string(program_.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code ") +
                (program_.exitStatus() == QProcess::CrashExit ? "" : std::to_string(program_.exitCode())) +
                ")";
            // A sanitizer's report from its first line, where the cause stands.
            for (const char* pattern :
                 {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
                if (const qsizetype at = log_.indexOf(QLatin1String(pattern)); at >= 0) {
                    return ended + "\n" + log_.mid(at, 12000).toStdString();
                }
            }
            return ended;
        }
        if (noAnswer_) {
            return "the program's event loop stopped answering";
        }
        return {};
    }

    // A sanitizer's whole report (the program ends once it is written), or
    // how long the event loop stood still.
    std::string report(const QString& line) {
        if (line.contains(QLatin1String("stood still for over"))) {
            return "\nwhere its GUI thread stood:\n" + mainThreadStack();
        }
        if (!line.contains(QLatin1String("Sanitizer")) && !line.contains(QLatin1String("runtime error")) &&
            !line.contains(QLatin1String("terminate called"))) {
            return {};
        }
        waitUntil([this] { return program_.state() == QProcess::NotRunning; }, 60000);
        QCoreApplication::processEvents();
        log_ += QString::fromUtf8(program_.readAllStandardError());
        const int at = log_.lastIndexOf(line.trimmed());
        return "\n" + log_.mid(at < 0 ? 0 : at, 12000).toStdString();
    }

    // What the program's crash handler wrote: the signal, or an uncaught exception's type.
    std::string crashReport() const {
        QDir crashes(home_.filePath(QStringLiteral("data/Velquin/crashes")));
        std::string out;
        for (const QString& name : crashes.entryList(QDir::Files)) {
            QFile f(crashes.filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = f.readAll().split('\n');
                for (const QByteArray& line : lines) {
                    if (line.startsWith("signal=") || line.startsWith("terminate=")) {
                        out += (line.startsWith("terminate=") ? "uncaught exception " : "") +
                               line.toStdString() + ", ";
                    }
                }
            }
        }
        return out;
    }

    // Where the program's GUI thread is, read with a debugger when there is one.
    std::string mainThreadStack() {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(QStringLiteral("gdb"),
                  {QStringLiteral("-p"), QString::number(program_.processId()), QStringLiteral("-batch"),
                   QStringLiteral("-ex"), QStringLiteral("thread apply 1 bt 40")});
        if (!gdb.waitForFinished(60000)) {
            gdb.kill();
            return "(no debugger answer)";
        }
        QString out = QString::fromUtf8(gdb.readAllStandardOutput());
        const int at = out.indexOf(QLatin1String("Thread 1"));
        return (at < 0 ? out.right(4000) : out.mid(at, 8000)).toStdString();
    }

    std::string finish() {
        ask({{"cmd", "close"}});
        if (!waitUntil([this] { return program_.state() == QProcess::NotRunning; }, 60000)) {
            return "the program did not end after its window closed";
        }
        QCoreApplication::processEvents();
        unread_ += QString::fromUtf8(program_.readAllStandardError());
        if (std::string why = health(); !why.empty() && why.rfind("the program ended", 0) != 0) {
            return why;
        }
        if (program_.exitStatus() != QProcess::NormalExit || program_.exitCode() != 0) {
            return "the program ended badly after its window closed (exit code " +
                   std::to_string(program_.exitCode()) + ")";
        }
        return {};
    }

    // ---- what the walk judges ---------------------------------------------------
    // A rule's finding, naming the step, what it did and the route.
    // The window is kept as a picture beside the walk's other output.
    std::string failed(const walk::Finding& f) {
        const QString picture =
            QDir::temp().filePath(QStringLiteral("velquin-walk-%1-step%2.png").arg(case_.seed).arg(steps_));
        const bool kept = ask({{"cmd", "grab"}, {"path", picture}}).value(QStringLiteral("ok")).toBool();
        return "step " + std::to_string(steps_) + " (" + (trail_.empty() ? std::string() : trail_.back()) +
               ") at " + currentRoute() + ": " + f.rule + ": " + f.what +
               (kept ? "\nthe window as it stood: " + picture.toStdString() : std::string());
    }

    // The router's location, as the program last reported it.
    std::string currentRoute() const {
        const int at = log_.lastIndexOf(QLatin1String("Velquin route: "));
        return at < 0
                   ? std::string()
                   : log_.mid(at + 15, log_.indexOf(QLatin1Char('\n'), at) - at - 15).trimmed().toStdString();
    }

    static QJsonArray askedPages() {
        QJsonArray names;
        for (const std::string& page : walk::railPages()) {
            names.append(QString::fromStdString(page));
        }
        return names;
    }

    // A page, as the route and the rail's marks tell it apart.
    static std::string pageKey(const std::string& route, const QJsonObject& look) {
        std::string key = route;
        for (const QJsonValue& v : look.value(QStringLiteral("marked")).toArray()) {
            key += "|" + v.toString().toStdString();
        }
        return key;
    }

    walk::Look lookAt(const QJsonObject& seen) const {
        walk::Look look;
        look.route = currentRoute();
        for (const QJsonValue& v : seen.value(QStringLiteral("marked")).toArray()) {
            look.marked.push_back(v.toString().toStdString());
        }
        for (const QJsonValue& v : seen.value(QStringLiteral("shown")).toArray()) {
            look.shown.insert(v.toString().toStdString());
        }
        look.railShown = seen.value(QStringLiteral("railShown")).toBool();
        look.focusPlace = seen.value(QStringLiteral("focusPlace")).toString().toStdString();
        look.focusName = seen.value(QStringLiteral("focusName")).toString().toStdString();
        for (const QJsonValue& v : seen.value(QStringLiteral("controls")).toArray()) {
            look.controls.push_back(v.toString().toStdString());
        }
        look.modal = seen.value(QStringLiteral("modal")).toString().toStdString();
        for (const QJsonValue& v : seen.value(QStringLiteral("failures")).toArray()) {
            const QJsonObject f = v.toObject();
            look.failures.push_back({f.value(QStringLiteral("title")).toString().toStdString(),
                                     f.value(QStringLiteral("retry")).toBool()});
        }
        for (const QJsonValue& v : seen.value(QStringLiteral("texts")).toArray()) {
            std::string text = v.toString().toStdString();
            // The account's own texts (names, titles) are no catalogue's.
            if (!sampleTexts_.count(text)) {
                look.texts.push_back(std::move(text));
            }
        }
        const QJsonObject fields = seen.value(QStringLiteral("fields")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            look.fields[it.key().toStdString()] = it.value().toString().toStdString();
        }
        return look;
    }

    // The catalogue a language shows: its own texts over the English ones it
    // falls back to. Empty for a language without a catalogue of its own.
    const walk::Catalogue& catalogue(const std::string& language) {
        auto found = catalogues_.find(language);
        if (found != catalogues_.end()) {
            return found->second;
        }
        walk::Catalogue merged = walk::readCatalogue(sourceDir() + "/l10n/app_en.json");
        const walk::Catalogue own = walk::readCatalogue(sourceDir() + "/l10n/app_" + language + ".json");
        for (const auto& [key, text] : own) {
            merged[key] = text;
        }
        return catalogues_[language] = own.empty() && language != "en" ? walk::Catalogue() : merged;
    }

    // The catalogue's name of the language the program's window speaks
    // ("de_DE" -> "de"), or empty where the locale's name does not tell
    // (Qt names Portuguese and Brazilian Portuguese alike "pt_BR", both
    // Chinese catalogues "zh_CN").
    std::string languageOf(const QString& locale) {
        if (locale == QLatin1String("pt_BR") || locale.startsWith(QLatin1String("zh"))) {
            return {};
        }
        for (const QString& tag : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
            if (!catalogue(tag.toStdString()).empty()) {
                return tag.toStdString();
            }
        }
        return {};
    }

    // The rules of walk_rules.h on what the program shows after a step. A
    // finding is looked at again a moment later: only one that stands fails.
    std::string judge() {
        std::optional<walk::Finding> finding;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QJsonObject seen = ask({{"cmd", "look"}, {"names", askedPages()}});
            if (seen.isEmpty()) {
                return health();
            }
            ++judged_;
            const walk::Look look = lookAt(seen);
            if (look.route != lastRoute_) {
                lastRoute_ = look.route;
                routeEnteredAt_ = walkClock_.elapsed();
            }
            if (const std::string now = languageOf(seen.value(QStringLiteral("language")).toString());
                now != language_) {
                if (!language_.empty()) {
                    formerLanguages_.insert(language_);
                }
                formerLanguages_.erase(now);
                // A language the walk cannot tell is not judged.
                language_ = now;
                firstSights_ += languagesSeen_.insert(now).second;
                // Texts follow the language at once; a rebuild may take a moment.
                pause(1000);
                continue;
            }
            const walk::Troubles troubles{troublesMade_, routeEnteredAt_ > cleanAt_ &&
                                                             walkClock_.elapsed() - routeEnteredAt_ > 3000};
            finding = walk::railRule(look);
            if (!finding) {
                finding = walk::keyboardRule(look);
            }
            if (!finding) {
                finding = walk::failureRule(look, troubles);
            }
            for (const std::string& former : formerLanguages_) {
                if (!finding && !language_.empty()) {
                    finding = walk::languageRule(look, catalogue(former), catalogue(language_));
                }
            }
            if (!finding && keepsTyped_) {
                finding = walk::typedTextRule(typed_, look);
            }
            if (!keepsTyped_) {
                typed_.clear();
            }
            if (!finding) {
                firstSights_ += seenPages_.insert(pageKey(look.route, seen)).second;
                return {};
            }
            pause(700);
        }
        return finding ? failed(*finding) : std::string();
    }

    // What a press could change, read at once.
    walk::PressTrace trace() {
        walk::PressTrace t;
        t.route = currentRoute();
        const QJsonObject seen = ask({{"cmd", "controls"}});
        t.modal = seen.value(QStringLiteral("modal")).toString().toStdString();
        for (const QJsonValue& v : seen.value(QStringLiteral("controls")).toArray()) {
            t.screen +=
                keyOf(v.toObject()) + (v.toObject().value(QStringLiteral("on")).toBool() ? "+" : "") + ";";
        }
        t.screen += std::to_string(seen.value(QStringLiteral("texts")).toInt()) + ";" +
                    seen.value(QStringLiteral("textsRead")).toString().toStdString();
        t.requests = static_cast<int>(service_.requestsSeen());
        t.focusName = ask({{"cmd", "focus"}}).value(QStringLiteral("name")).toString().toStdString();
        return t;
    }

    // A press the rule judges: one of a control whose press is a way
    // somewhere (a rail entry, a tab, a link, a menu's entry), not under a
    // sheet or dialog (which holds the pointer), not on the current entry of a
    // rail or tabs (which stays where it is). A button may refuse with its
    // reason in view, or do again what it did: that is no way lost.
    static bool judgesPress(const QJsonObject& control) {
        const int role = control.value(QStringLiteral("role")).toInt();
        const bool way =
            control.value(QStringLiteral("object")).toString().startsWith(QLatin1String("nav.")) ||
            role == QAccessible::PageTab || role == QAccessible::Link || role == QAccessible::MenuItem;
        return way && !control.value(QStringLiteral("underModal")).toBool() &&
               !control.value(QStringLiteral("on")).toBool();
    }

    void clearTroubles() {
        account_.control().clear();
        troublesMade_ = false;
        cleanAt_ = walkClock_.isValid() ? walkClock_.elapsed() : 0;
    }

    // ---- one step -----------------------------------------------------------
    double draw() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    void note(std::string what) { trail_.push_back(std::to_string(steps_) + ": " + std::move(what)); }

    // What a control is, whatever its id on this screen and whatever time or
    // count its name shows (the sample's dates move with the clock).
    static std::string keyOf(const QJsonObject& c) {
        const QString object = c.value(QStringLiteral("object")).toString();
        QString name = c.value(QStringLiteral("name")).toString();
        name.remove(QRegularExpression(QStringLiteral("[0-9]")));
        return ((object.isEmpty() ? QString() : object + QLatin1Char('|')) + name + QLatin1Char('|') +
                QString::number(c.value(QStringLiteral("role")).toInt()))
            .toStdString();
    }

    std::string step() {
        ++steps_;
        const QJsonObject seen = ask({{"cmd", "controls"}});
        if (seen.isEmpty()) {
            return health();
        }
        if (std::string why = checkPage(seen); !why.empty()) {
            return why;
        }
        QJsonArray controls = seen.value(QStringLiteral("controls")).toArray();
        std::vector<QJsonObject> presses;
        std::vector<QJsonObject> fields;
        for (const QJsonValue& v : controls) {
            const QJsonObject c = v.toObject();
            // What a sheet or dialog covers is no user's to press.
            if (c.value(QStringLiteral("underModal")).toBool()) {
                continue;
            }
            (c.value(QStringLiteral("editable")).toBool() ? fields : presses).push_back(c);
        }
        // The tree's own order: the same screen offers its controls in the same
        // order, so a seed draws the same one.
        const QString modal = seen.value(QStringLiteral("modal")).toString();
        if (!modal.isEmpty()) {
            firstSights_ += modals_.insert(modal.toStdString()).second;
        }
        if (shows("auth.login.email.edit")) {
            note("signed out: signing in again");
            // The new session builds its pages anew: none is a return.
            seenPages_.clear();
            return signIn();
        }

        const double r = draw();
        // Whether a text typed before is judged after this step: only a step
        // that neither sends nor discards it keeps it.
        keepsTyped_ = false;
        if (const auto focus = focused(presses); focus && r < 0.7) {
            return press(*focus, true);
        } else if (r < 0.05) {
            keepsTyped_ = true;
            trouble();
        } else if (r < 0.07) {
            keepsTyped_ = true;
            const bool dark = draw() < 0.5;
            note(std::string("desktop theme ") + (dark ? "dark" : "light"));
            portal_.set(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                        dark ? 1u : 2u);
        } else if (r < 0.09) {
            keepsTyped_ = true;
            const double scale = std::array{1.0, 1.25, 1.5, 0.9}[pick(4)];
            note("desktop text scale " + std::to_string(scale));
            portal_.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"),
                        scale);
        } else if (r < 0.11) {
            changeLanguage();
        } else if (r < 0.13) {
            changeTheme();
        } else if (r < 0.17) {
            note("Escape");
            ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
        } else if (r < 0.21) {
            note("back");
            if (shows("header.back")) {
                click("header.back");
            } else {
                ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
            }
        } else if (r < 0.23 && last_) {
            // Forward again: the control that led here, if it is still there.
            note("forward: " + keyOf(*last_));
            return press(*last_, false);
        } else if (const std::vector<QJsonObject> rail = railEntries(presses); r < 0.31 && !rail.empty()) {
            // Back to a destination or one of its sub-pages, in any order.
            return press(rail[pick(rail.size())], false);
        } else if (r < 0.34) {
            const char* link = kLinks[pick(std::size(kLinks))];
            note(std::string("link ") + link);
            openLink(QString::fromLatin1(link));
        } else if (r < 0.44 && !fields.empty()) {
            const QJsonObject& field = fields[pick(fields.size())];
            static const char* const kTexts[] = {"Ada",
                                                 "+14155550123",
                                                 "x",
                                                 "Lovelace Family Clinic",
                                                 "😀 ünïcödé",
                                                 "12",
                                                 "ada@example.com",
                                                 "a very long text that goes on and on"};
            const char* text = kTexts[pick(std::size(kTexts))];
            note("type \"" + std::string(text) + "\" into " + keyOf(field));
            ask({{"cmd", "typeInto"},
                 {"id", field.value(QStringLiteral("id"))},
                 {"text", QString::fromUtf8(text)}});
            if (draw() < 0.3) {
                ask({{"cmd", "keyFocus"}, {"key", "Return"}});
            } else if (const QString name = field.value(QStringLiteral("object")).toString();
                       !name.isEmpty()) {
                // What the field holds now, typed text and all, is what it keeps.
                const QJsonObject fields =
                    ask({{"cmd", "look"}, {"texts", false}}).value(QStringLiteral("fields")).toObject();
                if (fields.contains(name)) {
                    typed_[name.toStdString()] = fields.value(name).toString().toStdString();
                }
                keepsTyped_ = true;
            }
        } else if (const QJsonObject chosen = choose(presses); !chosen.isEmpty()) {
            return press(chosen, true);
        }
        pause(120);
        return {};
    }

    // The rail's destinations and sub-entries shown.
    static std::vector<QJsonObject> railEntries(const std::vector<QJsonObject>& presses) {
        std::vector<QJsonObject> out;
        for (const QJsonObject& c : presses) {
            if (c.value(QStringLiteral("object")).toString().startsWith(QLatin1String("nav."))) {
                out.push_back(c);
            }
        }
        return out;
    }

    // The control the case is about, when it shows.
    std::optional<QJsonObject> focused(const std::vector<QJsonObject>& presses) const {
        if (case_.focus.empty()) {
            return std::nullopt;
        }
        for (const QJsonObject& c : presses) {
            if (c.value(QStringLiteral("object")).toString().toStdString() == case_.focus) {
                return c;
            }
        }
        return std::nullopt;
    }

    // Controls not yet pressed come first more often than not. Closing the
    // window would end the walk.
    QJsonObject choose(std::vector<QJsonObject> presses) {
        std::erase_if(presses, [](const QJsonObject& c) {
            return c.value(QStringLiteral("object")).toString() == QLatin1String("titleBar.close");
        });
        if (presses.empty()) {
            return {};
        }
        std::vector<size_t> fresh;
        for (size_t i = 0; i < presses.size(); ++i) {
            if (!pressedControls_.count(keyOf(presses[i]))) {
                fresh.push_back(i);
            }
        }
        if (!fresh.empty() && draw() < 0.75) {
            return presses[fresh[pick(fresh.size())]];
        }
        return presses[pick(presses.size())];
    }

    // Presses a control; a sheet or dialog it opens is closed and opened again.
    // A press that leads nowhere, or a page seen before that comes back empty,
    // is a finding.
    std::string press(const QJsonObject& control, bool twice) {
        const std::string key = keyOf(control);
        note("press " + key);
        pressedControls_.insert(key);
        last_ = control;
        const walk::PressTrace traceBefore = trace();
        const QString before = QString::fromStdString(traceBefore.modal);
        QElapsedTimer since;
        since.start();
        ask({{"cmd", "watchBlank"}, {"ms", 1500}});
        const QString how = ask({{"cmd", "press"}, {"id", control.value(QStringLiteral("id"))}})
                                .value(QStringLiteral("how"))
                                .toString();
        pause(250);
        if (!health().empty()) {
            return {};
        }
        // A click stands in for a control that offers assistive technology
        // no action: what it does is not a control's promise.
        // The same control again on the screen its last press made does what
        // it did (a prompt put in the composer once more).
        // The control as it stood just before the press: the page may have
        // moved on since the walk chose it (its entry become the current one).
        const bool again = (key == lastPress_ && traceBefore.screen == lastPressScreen_) ||
                           traceBefore.screen.find(key + "+;") != std::string::npos;
        lastPress_ = key;
        if (how == QLatin1String("action") && judgesPress(control) && !again) {
            walk::PressTrace traceAfter = trace();
            if (walk::pressRule(key, traceBefore, traceAfter)) {
                // Some presses answer after a read: give them a moment more.
                pause(900);
                traceAfter = trace();
                if (const auto finding = walk::pressRule(key, traceBefore, traceAfter)) {
                    return failed(*finding);
                }
            }
            lastPressScreen_ = traceAfter.screen;
        } else {
            lastPressScreen_ = trace().screen;
        }
        // A page the walk has seen before, come back by this press.
        const QJsonObject now = ask({{"cmd", "look"}, {"names", askedPages()}, {"texts", false}});
        const std::string page = pageKey(currentRoute(), now);
        const bool returned =
            currentRoute() != traceBefore.route ||
            control.value(QStringLiteral("object")).toString().startsWith(QLatin1String("nav."));
        if (returned && seenPages_.count(page)) {
            pause(static_cast<int>(std::max<qint64>(0, 1200 - since.elapsed())));
            const int blank = ask({{"cmd", "blank"}}).value(QStringLiteral("longest")).toInt();
            if (const auto finding = walk::blankRule(currentRoute(), true, blank)) {
                return failed(*finding);
            }
        }
        if (!twice) {
            return {};
        }
        const QJsonObject after = ask({{"cmd", "controls"}});
        const QString modal = after.value(QStringLiteral("modal")).toString();
        if (modal.isEmpty() || modal == before) {
            return {};
        }
        firstSights_ += modals_.insert(modal.toStdString()).second;
        note("opened " + modal.toStdString() + ": closing it and opening it again");
        pause(300);
        ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
        // An impatient user comes back at once, or a moment later.
        pause(std::array{0, 50, 150, 400}[pick(4)]);
        // The same control again, found by what it is: its id may have changed.
        for (const QJsonValue& v : ask({{"cmd", "controls"}}).value(QStringLiteral("controls")).toArray()) {
            if (keyOf(v.toObject()) == key) {
                ask({{"cmd", "press"}, {"id", v.toObject().value(QStringLiteral("id"))}});
                pause(400);
                break;
            }
        }
        return {};
    }

    // ---- calls ----------------------------------------------------------------
    enum class Incoming { farEndGoes, hungUp, refused, declined };

    // One call of the walk's series, each of the next kind. Once a call's
    // clean-up is done the program stands within a few descriptors and threads
    // of where it stood as the call began; the first call, which sets up what
    // every call shares, is not judged.
    std::string call() {
        const int number = ++callsMade_;
        if (!signedInHere_) {
            note("the session is an earlier walk's, under another install: no call");
            return {};
        }
        // A sheet or dialog the walk left open would keep the ring screen's keys,
        // and the account answers the call's requests well.
        for (int i = 0; i < 2; ++i) {
            ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
            pause(150);
        }
        clearTroubles();
        // Signed out by the step before: a call rings only in a session.
        if (shows("auth.login.email.edit")) {
            note("signed out: signing in again before the call");
            seenPages_.clear();
            if (std::string why = signIn(); !why.empty()) {
                return why;
            }
        }
        // What other steps started meanwhile (a recording's player) is no call's.
        const walk::Resources before = resources();
        beforeThreads_ = threadNames();
        std::string what;
        std::string why;
        switch ((number - 1) % 5) {
        case 0:
            what = "an answered call whose far end went away";
            why = incoming(Incoming::farEndGoes);
            break;
        case 1:
            what = "an answered call the user hung up";
            why = incoming(Incoming::hungUp);
            break;
        case 2:
            what = "a call whose answer the account refused";
            why = incoming(Incoming::refused);
            break;
        case 3:
            what = "a declined call";
            why = incoming(Incoming::declined);
            break;
        default:
            what = "a call placed from the keypad";
            why = outbound();
            break;
        }
        clearTroubles();
        if (!why.empty()) {
            return why;
        }
        if (std::string health = this->health(); !health.empty()) {
            return health;
        }
        what += " (call " + std::to_string(number) + ")";
        // The connection's threads and sockets end a moment after the call.
        walk::Resources now;
        const bool first = !firstCallDone_;
        firstCallDone_ = true;
        if (first) {
            pause(3000);
            now = resources();
        } else {
            waitUntil(
                [&] {
                    now = resources();
                    return !walk::callResourcesRule(what, before, now);
                },
                20000);
        }
        // A first sight since the last sample keeps what it built.
        resident_.push_back({resident(), firstSights_ != firstSightsAtLastSample_});
        firstSightsAtLastSample_ = firstSights_;
        note(what + ": descriptors " + std::to_string(before.descriptors) + " -> " +
             std::to_string(now.descriptors) + ", threads " + std::to_string(before.threads) + " -> " +
             std::to_string(now.threads));
        if (auto finding = first ? std::nullopt : walk::callResourcesRule(what, before, now)) {
            finding->what += "; threads since the call began: " + newThreads();
            return failed(*finding);
        }
        return {};
    }

    // The names of the program's threads.
    std::multiset<std::string> threadNames() const {
        const QString tasks = QStringLiteral("/proc/") + QString::number(program_.processId()) + "/task";
        std::multiset<std::string> out;
        for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + "/" + id + "/comm");
            if (comm.open(QIODevice::ReadOnly)) {
                out.insert(comm.readAll().trimmed().toStdString());
            }
        }
        return out;
    }
    // Threads standing now that did not as the call began, by name.
    std::string newThreads() const {
        std::multiset<std::string> now = threadNames();
        for (const std::string& name : beforeThreads_) {
            if (const auto found = now.find(name); found != now.end()) {
                now.erase(found);
            }
        }
        std::string out;
        for (const std::string& name : now) {
            out += (out.empty() ? "" : ", ") + name;
        }
        return out.empty() ? "none by name" : out;
    }

    std::string incoming(Incoming how) {
        std::string callId;
        try {
            callId = account_.ring();
        } catch (const std::exception& e) {
            note(std::string("the stand-in could not ring: ") + e.what());
            return {};
        }
        note("the stand-in rings (" + callId + ")");
        const auto ended = [this] { return program_.state() == QProcess::NotRunning; };
        if (!waitUntil([&] { return shows("activeCall.accept") || ended(); }, 20000)) {
            return "an incoming call showed no ring screen";
        }
        if (how == Incoming::declined) {
            note("the call is declined");
            click("activeCall.decline");
        } else {
            if (how == Incoming::refused) {
                note("the account refuses the call's answer");
                account_.control().fail("POST", "/me/webrtc/calls/:id/answer", 500, 1);
                troublesMade_ = true;
            }
            note("the call is answered");
            click("activeCall.accept");
            ++callsAnswered_;
            pause(1500);
            if (how == Incoming::farEndGoes) {
                note("the call's far end goes away");
                account_.dropFarEnd(callId);
            } else if (how == Incoming::hungUp && shows("activeCall.end")) {
                note("the call is hung up");
                click("activeCall.end");
            }
        }
        if (!waitUntil([&] { return !shows("activeCall") || ended(); }, 45000)) {
            return "a call stayed on screen after it ended (" + callId + ")";
        }
        pause(300);
        return {};
    }

    // A number dialled on the keypad and the call hung up once it stands.
    std::string outbound() {
        click("nav.phone");
        if (!waitUntil([this] { return shows("keypad.call"); }, 8000)) {
            note("no keypad to place a call from");
            return {};
        }
        for (const char digit : std::string("4155550123")) {
            click(("keypad.key." + std::string(1, digit)).c_str());
        }
        note("a call is placed to 4155550123");
        click("keypad.call");
        const auto ended = [this] { return program_.state() == QProcess::NotRunning; };
        if (!waitUntil([&] { return shows("activeCall.end") || ended(); }, 20000)) {
            note("the keypad placed no call");
            ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
            return {};
        }
        pause(2000);
        note("the call is hung up");
        click("activeCall.end");
        if (!waitUntil([&] { return !shows("activeCall") || ended(); }, 30000)) {
            return "a call placed from the keypad stayed on screen after it was hung up";
        }
        pause(300);
        return {};
    }

    walk::Resources resources() const {
        const QString proc = QStringLiteral("/proc/") + QString::number(program_.processId());
        walk::Resources r;
        r.descriptors = static_cast<int>(
            QDir(proc + "/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
        r.threads =
            static_cast<int>(QDir(proc + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        r.pooled = static_cast<int>(threadNames().count("Thread (pooled)"));
        return r;
    }
    long resident() const {
        QFile status(QStringLiteral("/proc/") + QString::number(program_.processId()) + "/status");
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLong();
            }
        }
        return 0;
    }

    // The account fails or delays a few answers of one route.
    void trouble() {
        fake::ServiceControl& control = account_.control();
        const char* route = kTroubledRoutes[pick(std::size(kTroubledRoutes))];
        const double r = draw();
        if (r < 0.2) {
            note("the stand-in answers normally again");
            clearTroubles();
        } else if (r < 0.4) {
            // Something happens on the account: the service tells the client.
            const std::vector<std::string> types = fake::StandInAccount::eventTypes();
            const std::string& type = types[pick(types.size())];
            note("the stand-in pushes " + type);
            control.push(type, fake::StandInAccount::sampleEvent(type));
        } else if (r < 0.7) {
            troublesMade_ = true;
            const int status = std::array{500, 503, 502, 429, 401}[pick(5)];
            note("the next answers of " + std::string(route) + " fail with " + std::to_string(status));
            control.fail("*", route, status, 1 + static_cast<int>(pick(3)));
        } else {
            troublesMade_ = true;
            const int ms = std::array{800, 1500, 3000}[pick(3)];
            note("the next answers of " + std::string(route) + " take " + std::to_string(ms) + " ms");
            control.delay("*", route, ms, 1 + static_cast<int>(pick(3)));
        }
    }

    void changeLanguage() {
        const char* tag = kLanguages[pick(std::size(kLanguages))];
        note(std::string("language ") + tag + " through the settings");
        if (!shows("rail.settings")) {
            return;
        }
        click("rail.settings");
        if (!waitUntil([this] { return shows("settings.language"); }, 5000)) {
            return;
        }
        click("settings.language");
        const std::string row = std::string("language.") + tag;
        if (waitUntil([&] { return shows(row.c_str()); }, 5000)) {
            click(row.c_str());
        }
        pause(400);
    }

    void changeTheme() {
        const char* choice =
            std::array{"settings.themeDark", "settings.themeLight", "settings.themeSystem"}[pick(3)];
        note(std::string("app theme ") + choice);
        if (!shows("rail.settings")) {
            return;
        }
        click("rail.settings");
        if (waitUntil([&] { return shows(choice); }, 5000)) {
            click(choice);
        }
        pause(300);
    }

    // A link handed over as a second start of the program hands it over.
    void openLink(const QString& link) {
        QLocalSocket socket;
        socket.connectToServer(home_.filePath(QStringLiteral("run/velquin.sock")));
        if (!socket.waitForConnected(2000)) {
            return;
        }
        const QByteArray bytes = link.toUtf8();
        QByteArray message;
        QDataStream(&message, QIODevice::WriteOnly) << static_cast<qint32>(bytes.size());
        socket.write(message + bytes);
        socket.waitForBytesWritten(2000);
        pause(300);
    }

    // A page that shows nothing: no text in the page's area for longer than
    // the slowest answer the walk asks of the stand-in.
    std::string checkPage(const QJsonObject& seen) {
        if (seen.value(QStringLiteral("texts")).toInt() > 0) {
            blankSince_.invalidate();
            return {};
        }
        if (!blankSince_.isValid()) {
            blankSince_.start();
        } else if (blankSince_.elapsed() > 5000) {
            return "a page shows nothing (" + std::to_string(seen.value(QStringLiteral("texts")).toInt()) +
                   " texts), last screens: " + currentRoute();
        }
        return {};
    }

    // The sample account, whose calls have a far end of their own.
    static fake::StandInAccount::Options accountOptions() {
        fake::StandInAccount::Options options;
        options.farEnd = fake::gstCallFarEnds();
        return options;
    }

    WalkCase case_;
    std::mt19937 rng_;
    QTemporaryDir home_;
    fake::FakeService service_{builtApiPort()};
    fake::StandInAccount account_{service_, accountOptions()};
    AppearancePortal portal_;
    testing::TestNotificationServer notifications_{QStringLiteral("walk-notifications")};
    QProcess program_;
    QLocalSocket driver_;
    QString log_;
    QString unread_;
    bool noAnswer_ = false;
    // The walk's own steps have begun.
    bool walking_ = false;
    QElapsedTimer walkClock_;
    // Signed in by this walk, not by a session an earlier walk left in the
    // keyring: only then is the install the account rings this program
    // (each walk has a home, and so an install id, of its own).
    bool signedInHere_ = false;
    int callsAnswered_ = 0;
    int callsMade_ = 0;
    int judged_ = 0;
    // The first call is made; the threads standing as the current call
    // began; resident memory after every call.
    bool firstCallDone_ = false;
    std::multiset<std::string> beforeThreads_;
    std::vector<walk::MemorySample> resident_;
    // Pages, sheets and languages seen for the first time, so far and by the last sample.
    size_t firstSights_ = 0;
    size_t firstSightsAtLastSample_ = 0;
    std::set<std::string> languagesSeen_;
    // What the walk did to the account's answers since it last cleared them.
    bool troublesMade_ = false;
    qint64 cleanAt_ = 0;
    std::string lastRoute_;
    qint64 routeEnteredAt_ = 0;
    // The language shown and those shown before it.
    std::string language_;
    std::set<std::string> formerLanguages_;
    std::map<std::string, walk::Catalogue> catalogues_;
    std::set<std::string> sampleTexts_;
    // Pages judged, by route and rail marks.
    std::set<std::string> seenPages_;
    // Texts typed into fields, by the field's name, kept by the steps that
    // neither send nor discard them.
    std::map<std::string, std::string> typed_;
    bool keepsTyped_ = false;
    // The last control pressed and the screen its press left.
    std::string lastPress_;
    std::string lastPressScreen_;
    int steps_ = 0;
    std::optional<QJsonObject> last_;
    std::set<std::string> pressedControls_;
    std::set<std::string> modals_;
    std::vector<std::string> trail_;
    QElapsedTimer blankSince_;
};

std::string runCase(const WalkCase& c) {
    ProgramWalk walk(c);
    const std::string failure = walk.run();
    std::cout << "walk: " << walk.summary() << std::endl;
    if (failure.empty()) {
        return {};
    }
    return failure + "\n" + walk.summary() + "\nthe last steps:\n" + walk.trail() +
           "the program's last output:\n" + walk.logTail();
}

// A walk of the seed and length given, or the test command's fixed one.
TEST(ProgramWalkTest, AnImpatientUserFindsNoFault) {
    WalkCase c;
    c.seed = static_cast<std::uint32_t>(qEnvironmentVariableIntValue("VELQUIN_WALK_SEED"));
    if (c.seed == 0) {
        c.seed = 20261230;
    }
    if (const int seconds = qEnvironmentVariableIntValue("VELQUIN_WALK_SECONDS"); seconds > 0) {
        c.seconds = seconds;
    }
    if (qEnvironmentVariableIsSet("VELQUIN_WALK_CALLS")) {
        c.calls = qEnvironmentVariableIntValue("VELQUIN_WALK_CALLS");
    }
    c.start = qEnvironmentVariable("VELQUIN_WALK_START").toStdString();
    const std::string failure = runCase(c);
    EXPECT_EQ(failure, "");
}

// The walks that once failed, kept as cases of their own.
TEST(ProgramWalkTest, TheKeptCasesPass) {
    if (qEnvironmentVariableIsSet("VELQUIN_WALK_SEED")) {
        GTEST_SKIP() << "one walk of a given seed";
    }
    std::ifstream in(sourceDir() + "/tools/walk/walk_cases.json");
    const Json cases = Json::parse(in, nullptr, false);
    ASSERT_TRUE(cases.is_array()) << "tools/walk/walk_cases.json";
    for (const Json& entry : cases) {
        const std::string name = entry.value("name", std::to_string(entry.value("seed", 0u)));
        if (entry.contains("waits_for")) {
            std::cout << "walk case " << name << " waits for: " << entry.value("waits_for", "") << std::endl;
            continue;
        }
        SCOPED_TRACE(name);
        WalkCase c;
        c.seed = entry.value("seed", 1u);
        c.seconds = entry.value("seconds", 60);
        c.start = entry.value("start", "");
        c.focus = entry.value("focus", "");
        c.calls = entry.value("calls", 2);
        EXPECT_EQ(runCase(c), "");
    }
}

} // namespace
} // namespace velquin

#include "program_walk_test.moc"
