// A walk through the real program as an impatient user takes it: the built
// Velquin binary, signed in to the stand-in account on the API address it was
// built with (the test runs in a network namespace of its own, so that port
// is free), pressing the enabled controls its accessibility tree offers in an
// order drawn from a seed, opening each sheet and dialog twice, typing,
// going back, following links, changing theme, text scale and language,
// turning the account's answers into failures and delays now and then, and
// once answering a call the account offers, whose far end then goes away.
// It fails on a crash, a sanitizer report, an uncaught exception, a
// "Detached task failed" line, an event loop that stands still for more than
// a second, or a page that shows nothing.
//
//   VELQUIN_WALK_SEED=n VELQUIN_WALK_SECONDS=s   one walk of that seed and length
//   (the test command walks a fixed seed; scripts/fuzz.sh walk draws new ones
//   and keeps those that fail in tools/walk/walk_cases.json)
#include "core/config/build_settings.h"
#include "core/desktop/notification_server_test_support.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_far_end.h"
#include "tools/testing/test_support.h"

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
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < case_.seconds * 1000LL) {
            // A third of the way in, within the walk's own time.
            if (!called_ && clock.elapsed() > case_.seconds * 1000LL / 3) {
                if (std::string why = answerAndDrop(); !why.empty()) {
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
        }
        return finish();
    }

    std::string summary() const {
        std::string s = "seed " + std::to_string(case_.seed) + ", " + std::to_string(steps_) + " steps, " +
                        std::to_string(pressedControls_.size()) + " distinct controls pressed, " +
                        std::to_string(routes().size()) + " distinct screens, " +
                        std::to_string(modals_.size()) + " distinct sheets and dialogs, " +
                        std::to_string(notifications_.shown.size()) + " notifications, " +
                        std::to_string(callsAnswered_) + " calls answered";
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
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("allow_user_segv_handler=0:handle_abort=1"));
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
        ask({{"cmd", "type"}, {"name", "auth.login.email.edit"}, {"text", fake::StandInAccount::kEmail}});
        ask({{"cmd", "type"},
             {"name", "auth.login.password.edit"},
             {"text", fake::StandInAccount::kPassword}});
        click("auth.login.submit");
        signedInHere_ = true;
        if (!waitUntil([this] { return !routes().empty() && !shows("auth.login.email.edit"); }, 60000)) {
            return "the sample sign-in did not lead in";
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
            (c.value(QStringLiteral("editable")).toBool() ? fields : presses).push_back(c);
        }
        // The tree's own order: the same screen offers its controls in the same
        // order, so a seed draws the same one.
        const QString modal = seen.value(QStringLiteral("modal")).toString();
        if (!modal.isEmpty()) {
            modals_.insert(modal.toStdString());
        }
        if (shows("auth.login.email.edit")) {
            note("signed out: signing in again");
            return signIn();
        }

        const double r = draw();
        if (const auto focus = focused(presses); focus && r < 0.7) {
            press(*focus, true);
        } else if (r < 0.05) {
            trouble();
        } else if (r < 0.07) {
            const bool dark = draw() < 0.5;
            note(std::string("desktop theme ") + (dark ? "dark" : "light"));
            portal_.set(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                        dark ? 1u : 2u);
        } else if (r < 0.09) {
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
            press(*last_, false);
        } else if (r < 0.26) {
            const char* link = kLinks[pick(std::size(kLinks))];
            note(std::string("link ") + link);
            openLink(QString::fromLatin1(link));
        } else if (r < 0.36 && !fields.empty()) {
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
            }
        } else if (const QJsonObject chosen = choose(presses); !chosen.isEmpty()) {
            press(chosen, true);
        }
        pause(120);
        return {};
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
    void press(const QJsonObject& control, bool twice) {
        const std::string key = keyOf(control);
        note("press " + key);
        pressedControls_.insert(key);
        last_ = control;
        const QString before = ask({{"cmd", "controls"}}).value(QStringLiteral("modal")).toString();
        ask({{"cmd", "press"}, {"id", control.value(QStringLiteral("id"))}});
        pause(250);
        if (!twice || !health().empty()) {
            return;
        }
        const QJsonObject after = ask({{"cmd", "controls"}});
        const QString modal = after.value(QStringLiteral("modal")).toString();
        if (modal.isEmpty() || modal == before) {
            return;
        }
        modals_.insert(modal.toStdString());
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
    }

    // The account offers a call, the walk answers it, and the call's far end
    // goes away without a word: the program ends the call and lives on.
    std::string answerAndDrop() {
        called_ = true;
        if (!signedInHere_) {
            note("the session is an earlier walk's, under another install: no call");
            return {};
        }
        std::string callId;
        try {
            callId = account_.ring();
        } catch (const std::exception& e) {
            note(std::string("the stand-in could not ring: ") + e.what());
            return {};
        }
        note("the stand-in rings (" + callId + "): the call is answered");
        // A sheet or dialog the walk left open would keep the ring screen's keys.
        for (int i = 0; i < 2; ++i) {
            ask({{"cmd", "keyFocus"}, {"key", "Escape"}});
            pause(150);
        }
        const auto ended = [this] { return program_.state() == QProcess::NotRunning; };
        if (!waitUntil([&] { return shows("activeCall.accept") || ended(); }, 20000)) {
            return "an incoming call showed no ring screen";
        }
        click("activeCall.accept");
        ++callsAnswered_;
        pause(1500);
        note("the call's far end goes away");
        account_.dropFarEnd(callId);
        if (!waitUntil([&] { return !shows("activeCall") || ended(); }, 45000)) {
            return "a call whose far end went away stayed on screen";
        }
        pause(300);
        return health();
    }

    // The account fails or delays a few answers of one route.
    void trouble() {
        fake::ServiceControl& control = account_.control();
        const char* route = kTroubledRoutes[pick(std::size(kTroubledRoutes))];
        const double r = draw();
        if (r < 0.2) {
            note("the stand-in answers normally again");
            control.clear();
        } else if (r < 0.4) {
            // Something happens on the account: the service tells the client.
            const std::vector<std::string> types = fake::StandInAccount::eventTypes();
            const std::string& type = types[pick(types.size())];
            note("the stand-in pushes " + type);
            control.push(type, fake::StandInAccount::sampleEvent(type));
        } else if (r < 0.7) {
            const int status = std::array{500, 503, 502, 429, 401}[pick(5)];
            note("the next answers of " + std::string(route) + " fail with " + std::to_string(status));
            control.fail("*", route, status, 1 + static_cast<int>(pick(3)));
        } else {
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
                   " texts), last screens: " + lastRoute();
        }
        return {};
    }
    std::string lastRoute() const {
        const int at = log_.lastIndexOf(QLatin1String("Velquin route: "));
        return at < 0 ? std::string()
                      : log_.mid(at + 15, log_.indexOf(QLatin1Char('\n'), at) - at - 15).toStdString();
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
    // The walk's one call has been offered.
    bool called_ = false;
    // Signed in by this walk, not by a session an earlier walk left in the
    // keyring: only then is the install the account rings this program
    // (each walk has a home, and so an install id, of its own).
    bool signedInHere_ = false;
    int callsAnswered_ = 0;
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
        EXPECT_EQ(runCase(c), "");
    }
}

} // namespace
} // namespace velquin

#include "program_walk_test.moc"
