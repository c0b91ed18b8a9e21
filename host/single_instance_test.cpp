#include "host/module_loader.h"
#include "host/single_instance.h"

#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace velquin::host {
namespace {

// Leaves a socket file that nobody listens on, as a crashed instance does.
void makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, because the copy below brings no terminating null; the encoded path has to be
    // shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    // bind() creates the file. Without a listen() a later connect is refused, and close() leaves
    // the file in place, since only an unlink removes it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

// A lock file whose holder has ended.
void makeStaleLock(const QString& path) {
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nVelquin\n\n");
}

TEST(SingleInstance, TheFirstStartListensAnewOverAStaleSocketAndLock) {
    QTemporaryDir folder;
    // Never claims; it only tells which paths an instance in this folder uses, so the leftovers
    // lie exactly where the next object will look.
    SingleInstance probe(folder.path());
    makeStaleSocket(probe.socketPath());
    makeStaleLock(probe.lockPath());

    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(QString(), 500), SingleInstance::Role::First);
    // The role alone would not show that the old socket file was replaced: a connection to a file
    // nobody listens on is refused.
    QLocalSocket client;
    client.connectToServer(first.socketPath());
    EXPECT_TRUE(client.waitForConnected(1000));
}

TEST(SingleInstance, OnlyTheUserCanReachTheSocket) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(QString(), 500), SingleInstance::Role::First);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 077 covers the group and other bits: a mode of 0600 leaves 0, while 0660 would leave 060 and
    // fail.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(SingleInstance, ALiveHolderThatDoesNotAnswerIsUnreachable) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(QString(), 500), SingleInstance::Role::First);
    // Same thread: the first never gets to accept, so the hand-over times out.
    SingleInstance second(folder.path());
    // Silence from a live holder must not end in First, or two instances would run side by side.
    EXPECT_EQ(second.claim(QStringLiteral("velquin://x"), 200), SingleInstance::Role::Unreachable);
}

// A link of the given UTF-8 length.
QString linkOfBytes(int bytes) {
    // The head is 17 ASCII characters, one byte each in UTF-8, so 204800 bytes means 204783 times
    // "x" behind it. The length asked for must be at least 17.
    const QString head = QStringLiteral("velquin://jobs?q=");
    return head + QString(bytes - head.size(), QLatin1Char('x'));
}

TEST(SingleInstance, ALinkOverTheLimitIsRefusedAndOnlyRaisesTheRunningInstance) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(QString(), 500), SingleInstance::Role::First);
    QStringList received;
    QObject::connect(&first, &SingleInstance::linkReceived, [&](const QString& link) { received << link; });
    struct Row {
        int bytes;
        SingleInstance::Role role;
        bool handedWhole;
    };
    // The limit itself still passes and one byte more does not; the last row lies far beyond it.
    // Where handedWhole is false, the running instance is expected to announce one empty link.
    for (const Row& row : {Row{SingleInstance::kMaxLinkBytes, SingleInstance::Role::HandedOver, true},
                           Row{SingleInstance::kMaxLinkBytes + 1, SingleInstance::Role::LinkTooLong, false},
                           Row{200 * 1024, SingleInstance::Role::LinkTooLong, false}}) {
        SCOPED_TRACE(row.bytes);
        received.clear();
        const QString link = linkOfBytes(row.bytes);
        // The second start blocks on its hand-over; the first answers from this thread's loop.
        std::atomic<int> role{-1};
        std::thread second([&] {
            // Created inside the thread, because a QObject belongs to the thread that makes it.
            SingleInstance start(folder.path());
            role = static_cast<int>(start.claim(link, 5000));
        });
        // EXPECT rather than ASSERT: returning here would destroy a thread not yet joined, which
        // ends the whole test program. The wait is longer than the claim's own 5000 ms.
        EXPECT_TRUE(testing::waitUntil([&] { return role != -1; }, 10000));
        second.join();
        EXPECT_EQ(role, static_cast<int>(row.role));
        ASSERT_TRUE(testing::waitUntil([&] { return !received.isEmpty(); }, 2000));
        // Compares the whole list, so a link delivered twice fails too. A list holding one empty
        // string is not the same as an empty list.
        EXPECT_EQ(received, QStringList{row.handedWhole ? link : QString()});
    }

    // A frame over the limit from any sender is answered, not dropped in silence.
    received.clear();
    QLocalSocket sender;
    sender.connectToServer(first.socketPath());
    ASSERT_TRUE(sender.waitForConnected(1000));
    QByteArray frame;
    // Only the four-byte length goes out and no link follows, so the answer has to come from the
    // announced size alone.
    QDataStream(&frame, QIODevice::WriteOnly) << static_cast<qint32>(SingleInstance::kMaxLinkBytes + 1);
    sender.write(frame);
    ASSERT_TRUE(testing::waitUntil([&] { return sender.bytesAvailable() > 0; }, 2000));
    EXPECT_EQ(sender.read(1), QByteArray("l"));
    // Unlike the refused starts above, this bare frame does not even announce an empty link.
    EXPECT_TRUE(received.isEmpty());
}

// Senders that stall half-way through their frame, or never send one, are
// closed at the deadline; a prompt sender is still answered.
TEST(SingleInstance, AConnectionThatStallsIsClosedAtItsDeadline) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    // Set before the claim, so no connection is taken under another deadline; 200 ms leaves ample
    // room within the 3000 ms wait below.
    first.setConnectionDeadlineMs(200);
    ASSERT_EQ(first.claim(QString(), 500), SingleInstance::Role::First);
    QStringList received;
    QObject::connect(&first, &SingleInstance::linkReceived, [&](const QString& link) { received << link; });

    // Keeps every socket open on this side, so that a disconnect can only come from the running
    // instance.
    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    for (int i = 0; i < 20; ++i) {
        auto sender = std::make_unique<QLocalSocket>();
        sender->connectToServer(first.socketPath());
        ASSERT_TRUE(sender->waitForConnected(1000));
        // The even ten announce 1000 bytes and send 14 of them; the odd ten connect and stay
        // silent.
        if (i % 2 == 0) {
            QByteArray frame;
            QDataStream(&frame, QIODevice::WriteOnly) << static_cast<qint32>(1000);
            frame.append("velquin://half");
            sender->write(frame);
            sender->flush();
        }
        stalled.push_back(std::move(sender));
    }
    EXPECT_TRUE(testing::waitUntil(
        [&] {
            return std::all_of(stalled.begin(), stalled.end(),
                               [](const auto& s) { return s->state() == QLocalSocket::UnconnectedState; });
        },
        3000))
        << "the running instance closed every stalled connection";
    // The half links must not be passed on as if they were complete.
    EXPECT_TRUE(received.isEmpty());

    std::atomic<int> role{-1};
    std::thread second([&] {
        SingleInstance start(folder.path());
        role = static_cast<int>(start.claim(QStringLiteral("velquin://app/settings"), 5000));
    });
    EXPECT_TRUE(testing::waitUntil([&] { return role != -1; }, 10000));
    second.join();
    EXPECT_EQ(role, static_cast<int>(SingleInstance::Role::HandedOver));
    EXPECT_EQ(received, QStringList{QStringLiteral("velquin://app/settings")});
}

TEST(ModuleLoader, LooksNextToTheProgramThenInTheInstalledFolderThenTheSystem) {
    // The second candidate swaps the program's folder for the lib folder beside it; the last is a
    // bare name with no folder, left to the system's search.
    EXPECT_EQ(moduleCandidates(QStringLiteral("/opt/velquin/bin")),
              (QStringList{QStringLiteral("/opt/velquin/bin/libapp.so"),
                           QStringLiteral("/opt/velquin/lib/libapp.so"), QStringLiteral("app")}));
}

// The real program, copied with the stand-in module as its libapp.so into a
// folder of its own, with its own runtime folder.
class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("runtime")));
        // The XDG runtime folder is required to be accessible to its owner only.
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy, so that the program's own folder is this bin folder, where installModule() puts
        // the module. QFile::copy carries the permissions over, which keeps it executable.
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/Velquin", program()));
    }

    QString bin() const { return root.filePath(QStringLiteral("bin")); }
    QString program() const { return root.filePath(QStringLiteral("bin/Velquin")); }
    QString runtimeDir() const { return root.filePath(QStringLiteral("runtime")); }
    QString logPath() const { return root.filePath(QStringLiteral("module.log")); }

    // Not part of SetUp(), because one test needs the program without its module.
    void installModule() {
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/libvelquin_fake_module.so",
                                bin() + "/libapp.so"));
    }

    // Every process started in one test shares the runtime folder and the log, which is how the
    // starts meet. The caller owns the process; destroying a QProcess kills it if it still runs.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QStringList& extraEnv = {},
                                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("VELQUIN_FAKE_MODULE_LOG"), logPath());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Full allocation stacks, so a leak inside a suppressed library (Qt's
        // D-Bus thread at exit) is matched by its suppression.
        if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
            // Appended, so options already set stay in force: "a=1" becomes
            // "a=1:fast_unwind_on_malloc=0".
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":fast_unwind_on_malloc=0"));
        }
        for (const QString& entry : extraEnv) {
            // Splits at the first equals sign only: "A=b=c" sets A to "b=c". Coming last, these
            // entries override the defaults above.
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(channels);
        process->start(program(), arguments);
        // An ASSERT cannot stand here, since it returns no value and this function has to return
        // one.
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    QStringList logLines() const {
        QFile log(logPath());
        // Before the module has written anything there is no file; that reads as no lines, so a
        // waiting caller simply asks again.
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool logged(const QString& line, int ms = 15000) {
        return testing::waitUntil([&] { return logLines().contains(line); }, ms);
    }

    static int finish(QProcess& process, int ms = 15000) {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first. The result is the exit code, -1 after a timeout and kill, or -2 after a
        // crash, so neither failure passes for an expected 0 or 1.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QTemporaryDir root;
};

TEST_F(HostProcessTest, ASecondStartHandsItsLinkToTheFirstAndEndsWithZero) {
    installModule();
    // The empty third argument must survive as well: it is what follows the last bar in the logged
    // line.
    auto first = start({QStringLiteral("--flag"), QStringLiteral("velquin://first"), QString()});
    ASSERT_TRUE(logged(QStringLiteral("shown")));
    EXPECT_TRUE(logLines().contains(QStringLiteral("args:--flag|velquin://first|")));

    auto second = start({QStringLiteral("--other"), QStringLiteral("velquin://jobs/42?tab=results")});
    EXPECT_EQ(finish(*second), 0);
    EXPECT_TRUE(logged(QStringLiteral("link:velquin://jobs/42?tab=results")));
    // The second start never reached the module.
    EXPECT_EQ(logLines().filter(QStringLiteral("args:")).size(), 1);

    // Handed over like any other link; the running program then ends by itself, so both processes
    // must return 0.
    auto third = start({QStringLiteral("velquin://quit")});
    EXPECT_EQ(finish(*third), 0);
    EXPECT_EQ(finish(*first), 0);
}

TEST_F(HostProcessTest, ASecondStartWithALinkOverTheLimitSaysItWasRefused) {
    installModule();
    auto first = start({});
    ASSERT_TRUE(logged(QStringLiteral("shown")));

    // Separate channels, because stderr forwarded to the test's own output could not be read back
    // here.
    auto second = start({linkOfBytes(SingleInstance::kMaxLinkBytes + 1)}, {}, QProcess::SeparateChannels);
    EXPECT_EQ(finish(*second), 1);
    const QString said = QString::fromUtf8(second->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("the link was refused: it is longer than 64 KiB")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("does not answer"))) << said.toStdString();
    // The running instance came to the front without the link.
    EXPECT_TRUE(logged(QStringLiteral("link:")));

    auto quit = start({QStringLiteral("velquin://quit")});
    EXPECT_EQ(finish(*quit), 0);
    EXPECT_EQ(finish(*first), 0);
}

TEST_F(HostProcessTest, TwoStartsAtTheSameMomentMakeOneInstance) {
    installModule();
    auto a = start({QStringLiteral("velquin://a")});
    auto b = start({QStringLiteral("velquin://b")});
    ASSERT_TRUE(logged(QStringLiteral("shown")));
    // One of them hands over and ends; the other runs on.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning; }, 15000));
    // Either start may win, so the roles are read from the outcome. Had both ended, the check for
    // a running one below would fail.
    QProcess& ended = a->state() == QProcess::NotRunning ? *a : *b;
    QProcess& running = &ended == a.get() ? *b : *a;
    EXPECT_EQ(finish(ended), 0);
    EXPECT_EQ(running.state(), QProcess::Running);
    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral("args:")).size(), 1);
    EXPECT_TRUE(
        logged(&ended == a.get() ? QStringLiteral("link:velquin://a") : QStringLiteral("link:velquin://b")));

    auto quit = start({QStringLiteral("velquin://quit")});
    EXPECT_EQ(finish(*quit), 0);
    EXPECT_EQ(finish(running), 0);
}

TEST_F(HostProcessTest, AStaleSocketIsRemovedAndListenedAnew) {
    installModule();
    // These names have to match the ones the program uses in its runtime folder; otherwise the
    // leftovers would lie unnoticed and the test would prove nothing.
    makeStaleSocket(runtimeDir() + "/velquin.sock");
    makeStaleLock(runtimeDir() + "/velquin.lock");
    auto first = start({});
    ASSERT_TRUE(logged(QStringLiteral("shown")));
    auto second = start({QStringLiteral("velquin://quit")});
    EXPECT_EQ(finish(*second), 0);
    EXPECT_TRUE(logged(QStringLiteral("link:velquin://quit")));
    EXPECT_EQ(finish(*first), 0);
}

TEST_F(HostProcessTest, AMissingModuleEndsTheProgramWithOne) {
    auto process = start({});
    EXPECT_EQ(finish(*process), 1);
    // The module writes the log, so an empty one shows that no module code ran.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(HostProcessTest, AModuleThatGivesNoViewEndsTheProgramWithOne) {
    installModule();
    auto process = start({QStringLiteral("velquin://x")}, {QStringLiteral("VELQUIN_FAKE_MODULE_NO_VIEW=1")});
    EXPECT_EQ(finish(*process), 1);
    // The module was loaded and got its arguments, but the log ends there: no "shown" follows.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("args:velquin://x")});
}

} // namespace
} // namespace velquin::host
