// Drives the real program in its process tests: a Qt generic plugin that the
// test loads into the program through QT_QPA_GENERIC_PLUGINS, so the program
// itself carries no automation. It listens on the local socket named by
// VELQUIN_AUTOMATION_SOCKET and answers one JSON object per line:
//   {"cmd":"widget","name":N}            what the widget of that object name shows
//   {"cmd":"type","name":N,"text":T}     keys typed into it
//   {"cmd":"key","name":N,"key":"Return"|"Tab"|"Escape"}
//   {"cmd":"click","name":N}             a left click in its middle
//   {"cmd":"focus"}                      the object name and class of the focused widget
//   {"cmd":"close"}                      the main window's close button
//   {"cmd":"grab","path":P}              the main window as a PNG
// The walk through the program reads and presses the accessibility tree:
//   {"cmd":"controls"}                   the enabled controls of the shown windows, each
//                                        {"id","role","name","object","editable"}, the
//                                        modal shown ("" for none) and how many texts the
//                                        page shows
//   {"cmd":"press","id":I}               presses it as assistive technology does (a click
//                                        in its middle where it offers no action); answers
//                                        "how": "action" or "click"
//   {"cmd":"typeInto","id":I,"text":T}   focuses it and types
//   {"cmd":"keyFocus","key":K}           a key to whatever has the focus
//   {"cmd":"stalls"}                     the longest freeze of the event loop since the last
//                                        ask, in ms (a watcher thread also reports every
//                                        stand-still over a second on stderr)
// and judges what it sees after every step:
//   {"cmd":"look","names":[N...]}        the rail entries marked, which of the named widgets
//                                        show, where the keyboard is, the failure views shown,
//                                        every text the windows show and the named fields' texts
//   {"cmd":"watchBlank","ms":M}          for M ms, times how long the page's area shows no text
//   {"cmd":"blank"}                      the longest such stretch since watchBlank, in ms
// Widgets are found by object name among the visible ones first. A system
// file chooser the program opens is cancelled a moment later, as a user
// who picks nothing does: its own loop would hold the press that opened it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The event loop's heartbeat: a timer on the GUI thread stamps the time, a
// thread of its own notices when the stamps stop. A stand-still counts as a
// freeze when the GUI thread spent it working or waiting; one spent waiting
// for a processor on a busy machine is only noted.
class StallWatch : public QObject {
public:
    StallWatch() {
        // What the loop delivers, so that a stand-still can name the event it is stuck in.
        qApp->installEventFilter(this);
        mainTid_ = static_cast<pid_t>(::syscall(SYS_gettid));
        pthread_getcpuclockid(pthread_self(), &mainClock_);
        beat();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        timer_.start();
        // Quitting (and the sanitizers' checks at exit) is not the walk's.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { stop_ = true; });
        watcher_ = std::thread([this] { watch(); });
        watcher_.detach();
    }
    // The longest freeze since the last call.
    qint64 takeLongest() { return longest_.exchange(0); }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Timer || receiver != &timer_) {
            std::lock_guard lock(mutex_);
            std::snprintf(current_, sizeof current_, "event %d to %s \"%s\"", static_cast<int>(event->type()),
                          receiver->metaObject()->className(), qPrintable(receiver->objectName().left(60)));
        }
        return false;
    }

private:
    static qint64 nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch())
            .count();
    }
    qint64 cpuMs() const {
        timespec t{};
        clock_gettime(mainClock_, &t);
        return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
    }
    // Whether the GUI thread is ready to run (rather than asleep in a wait).
    bool runnable() const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(mainTid_));
        FILE* f = std::fopen(path, "r");
        if (!f) {
            return false;
        }
        char buffer[512] = {};
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        const char* close = std::strrchr(buffer, ')');
        return n > 0 && close && close[1] == ' ' && close[2] == 'R';
    }
    // Where in the kernel the GUI thread waits (a poll of a blocking call, a lock, ...).
    void readWait(char* out, size_t size) const {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/wchan", static_cast<int>(mainTid_));
        FILE* f = std::fopen(path, "r");
        size_t n = f ? std::fread(out, 1, size - 1, f) : 0;
        if (f) {
            std::fclose(f);
        }
        out[n] = '\0';
    }
    void beat() {
        const qint64 now = nowMs();
        const qint64 gap = now - last_.exchange(now);
        lastCpu_ = cpuMs();
        if (stalled_.exchange(false)) {
            const qint64 used = lastCpu_ - stallCpu_;
            const bool starved = samples_ > 0 && runnableSamples_ * 10 >= samples_ * 8 && used * 2 < gap;
            if (starved) {
                std::fprintf(stderr, "Velquin walk: the event loop waited %lld ms for a processor\n",
                             static_cast<long long>(gap));
            } else {
                longest_ = std::max<qint64>(longest_, gap);
                std::fprintf(
                    stderr,
                    "Velquin walk: the event loop stood still for %lld ms (%lld ms of it working), in %s\n",
                    static_cast<long long>(gap), static_cast<long long>(used), stallEvent_);
            }
        }
    }
    void watch() {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (nowMs() - last_ <= 1000 || stop_) {
                continue;
            }
            if (!stalled_.exchange(true)) {
                stallCpu_ = lastCpu_.load();
                samples_ = 0;
                runnableSamples_ = 0;
                std::lock_guard lock(mutex_);
                std::snprintf(stallEvent_, sizeof stallEvent_, "%s", current_);
                readWait(stallWait_, sizeof stallWait_);
            }
            ++samples_;
            runnableSamples_ += runnable() ? 1 : 0;
            // Still standing after ten seconds: a freeze for good.
            if (nowMs() - last_ > 10000 && !reportedHang_.exchange(true)) {
                std::fprintf(stderr, "Velquin walk: the event loop stood still for over 10000 ms, in %s\n",
                             stallEvent_);
            }
        }
    }
    QTimer timer_;
    std::thread watcher_;
    pid_t mainTid_ = 0;
    clockid_t mainClock_{};
    std::atomic<qint64> last_{0};
    std::atomic<qint64> lastCpu_{0};
    std::atomic<qint64> longest_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> reportedHang_{false};
    std::atomic<bool> stop_{false};
    qint64 stallCpu_ = 0;
    std::atomic<int> samples_{0};
    std::atomic<int> runnableSamples_{0};
    std::mutex mutex_;
    char current_[200] = "";
    char stallEvent_[200] = "";
    char stallWait_[64] = "";
};

StallWatch* stallWatch = nullptr;

QWidget* widgetNamed(const QString& name) {
    QWidget* hidden = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == name) {
            if (w->isVisible()) {
                return w;
            }
            hidden = hidden ? hidden : w;
        }
    }
    return hidden;
}

QWidget* mainWindow() {
    QWidget* shell = widgetNamed(QStringLiteral("app.shell"));
    return shell ? shell->window() : nullptr;
}

QString shownText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    return QString();
}

Qt::Key keyNamed(const QString& name) {
    if (name == QLatin1String("Tab")) {
        return Qt::Key_Tab;
    }
    if (name == QLatin1String("Escape")) {
        return Qt::Key_Escape;
    }
    return Qt::Key_Return;
}

// The kit's sheet, its dialog form and its dialogs, by the names they give themselves.
bool isModal(const QWidget* w) {
    const QString name = w->objectName();
    return name == QLatin1String("appBottomSheet") || name == QLatin1String("appDialogSheet") ||
           name == QLatin1String("appDialog") || w->isModal();
}

// The sheet or dialog shown over the page, if any.
QWidget* modalShown() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->isVisible() && isModal(w)) {
            return w;
        }
    }
    return nullptr;
}

// The sheet or dialog shown over the page, named by its kind and title.
QString shownModal() {
    QWidget* w = modalShown();
    if (!w) {
        return QString();
    }
    QString title;
    if (auto* label = w->findChild<QWidget*>(QStringLiteral("appSheetTitle"))) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
        title = a ? a->text(QAccessible::Name) : QString();
    }
    if (title.isEmpty()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        title = a ? a->text(QAccessible::Name) : QString();
    }
    return w->objectName() + QLatin1Char(' ') + title;
}

bool pressable(QAccessibleInterface* a) {
    switch (a->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::ComboBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Cell:
        return true;
    default:
        break;
    }
    QAccessibleActionInterface* action = a->actionInterface();
    return action && (action->actionNames().contains(QAccessibleActionInterface::pressAction()) ||
                      action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
}

bool editable(QAccessibleInterface* a) {
    return a->role() == QAccessible::EditableText || a->state().editable;
}

// The sheet or dialog shown while the controls are collected.
QPointer<QWidget> shownModalWidget;
// The open menu (or other popup): while it stands, a click anywhere else
// only closes it, and keys go to it.
QPointer<QWidget> shownPopupWidget;

bool covered(const QWidget* widget) {
    if (!widget)
        return false;
    const auto outside = [widget](const QWidget* over) {
        return over && widget != over && !over->isAncestorOf(widget);
    };
    return outside(shownModalWidget.data()) || outside(shownPopupWidget.data());
}

// What the shown texts and values read, folded into one number, so that a
// press that changes only a text (a digit on the keypad) is seen.
size_t shownTexts = 0;

void collect(QAccessibleInterface* a, QJsonArray& out, int& texts, int depth) {
    if (!a || !a->isValid() || depth > 60) {
        return;
    }
    const QAccessible::State state = a->state();
    if (state.invisible) {
        return;
    }
    const QString name = a->text(QAccessible::Name).trimmed();
    texts += name.isEmpty() ? 0 : 1;
    shownTexts = qHashMulti(shownTexts, name, a->text(QAccessible::Value));
    if (!state.disabled && (pressable(a) || editable(a)) && !a->rect().isEmpty()) {
        QObject* object = a->object();
        // A menu's entry is an action: the widget it stands in is its menu's.
        QWidget* widget = nullptr;
        for (QAccessibleInterface* up = a; up && !widget; up = up->parent()) {
            widget = qobject_cast<QWidget*>(up->object());
        }
        out.append(QJsonObject{{QStringLiteral("id"), static_cast<qint64>(QAccessible::uniqueId(a))},
                               {QStringLiteral("role"), static_cast<int>(a->role())},
                               {QStringLiteral("name"), name.left(80)},
                               {QStringLiteral("object"), object ? object->objectName() : QString()},
                               {QStringLiteral("editable"), editable(a)},
                               {QStringLiteral("on"), state.checked || state.selected || state.pressed},
                               // A control under a sheet or dialog, or outside an open
                               // menu, is no user's to press.
                               {QStringLiteral("underModal"), covered(widget)}});
    }
    const int children = a->childCount();
    for (int i = 0; i < children && i < 400; ++i) {
        collect(a->child(i), out, texts, depth + 1);
    }
}

QJsonObject controls() {
    QJsonArray out;
    int all = 0;
    shownTexts = 0;
    shownModalWidget = modalShown();
    shownPopupWidget = QApplication::activePopupWidget();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            collect(QAccessible::queryAccessibleInterface(top), out, all, 0);
        }
    }
    const size_t textsRead = shownTexts;
    // The texts of the page itself, apart from the frame around it.
    int texts = all;
    QWidget* content = widgetNamed(QStringLiteral("scaffold.content"));
    if (content && content->isVisible()) {
        QJsonArray ignored;
        texts = 0;
        collect(QAccessible::queryAccessibleInterface(content), ignored, texts, 0);
    }
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("controls"), out},
            {QStringLiteral("modal"), shownModal()},
            {QStringLiteral("texts"), texts},
            {QStringLiteral("textsRead"), QString::number(textsRead)}};
}

// ---- what the walk judges ---------------------------------------------------

bool inside(const QWidget* w, const QString& ancestorName) {
    for (; w; w = w->parentWidget()) {
        if (w->objectName() == ancestorName) {
            return true;
        }
    }
    return false;
}

// Where the keyboard is: in the main window's content, its title bar, another
// window (a menu, the call window), nowhere, or not ours to tell (no window
// of the program is active).
QString focusPlace() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        return QApplication::activeWindow() ? QStringLiteral("none") : QStringLiteral("inactive");
    }
    if (inside(focus, QStringLiteral("titleBar"))) {
        return QStringLiteral("titleBar");
    }
    QWidget* window = focus->window();
    if (window == mainWindow()) {
        return QStringLiteral("content");
    }
    return QStringLiteral("window:") + (window->objectName().isEmpty()
                                            ? QString::fromLatin1(window->metaObject()->className())
                                            : window->objectName());
}

// Controls of the main window's content that Tab reaches, by name; a
// notification's own close is the notification's, not the page's.
QStringList reachableControls() {
    QWidget* window = mainWindow();
    QStringList out;
    if (!window) {
        return out;
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !inside(w, QStringLiteral("titleBar")) && !inside(w, QStringLiteral("appNotification"))) {
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                              : w->objectName());
        }
    }
    return out;
}

void collectTexts(QAccessibleInterface* a, QJsonArray& out, int depth) {
    if (!a || !a->isValid() || depth > 60 || out.size() > 4000 || a->state().invisible) {
        return;
    }
    const QString name = a->text(QAccessible::Name).trimmed();
    if (!name.isEmpty()) {
        out.append(name);
    }
    const int children = a->childCount();
    for (int i = 0; i < children && i < 400; ++i) {
        collectTexts(a->child(i), out, depth + 1);
    }
}

QString fieldText(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        return line->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        return plain->toPlainText();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        return rich->toPlainText();
    }
    return QString();
}

QJsonObject look(const QJsonObject& request) {
    QJsonArray marked;
    QJsonArray shown;
    QJsonArray failures;
    QJsonObject fields;
    QSet<QString> asked;
    for (const QJsonValue& v : request.value(QStringLiteral("names")).toArray()) {
        asked.insert(v.toString());
    }
    bool railShown = false;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible()) {
            continue;
        }
        const QString name = w->objectName();
        if (name == QLatin1String("rail.destinations")) {
            railShown = true;
        }
        if (name.startsWith(QLatin1String("nav."))) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (a && (a->state().selected || a->state().checked)) {
                marked.append(name);
            }
        }
        if (asked.contains(name)) {
            shown.append(name);
        }
        if (name == QLatin1String("recovery.error")) {
            QString title;
            for (QLabel* label : w->findChildren<QLabel*>()) {
                if (label->isVisible() && !label->text().isEmpty()) {
                    title = label->text();
                    break;
                }
            }
            bool retry = false;
            for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
                retry = retry || (button->isVisible() && button->isEnabled());
            }
            failures.append(QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("retry"), retry}});
        }
        if (!name.isEmpty() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                qobject_cast<QTextEdit*>(w))) {
            fields[name] = fieldText(w);
        }
    }
    QJsonArray texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && request.value(QStringLiteral("texts")).toBool(true)) {
            collectTexts(QAccessible::queryAccessibleInterface(top), texts, 0);
        }
    }
    QWidget* focus = QApplication::focusWidget();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("marked"), marked},
            {QStringLiteral("shown"), shown},
            {QStringLiteral("railShown"), railShown},
            {QStringLiteral("focusPlace"), focusPlace()},
            {QStringLiteral("focusName"),
             focus ? (focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                    : focus->objectName())
                   : QString()},
            {QStringLiteral("controls"), QJsonArray::fromStringList(reachableControls())},
            // The language the window speaks (its localisation scope's locale);
            // the program may format in another.
            {QStringLiteral("language"), widgetNamed(QStringLiteral("app.shell"))
                                             ? widgetNamed(QStringLiteral("app.shell"))->locale().name()
                                             : QString()},
            {QStringLiteral("modal"), shownModal()},
            {QStringLiteral("failures"), failures},
            {QStringLiteral("texts"), texts},
            {QStringLiteral("fields"), fields}};
}

// Whether a widget, or one inside it, shows a text (a label, a button's text, a
// named control, rows of a list).
bool showsText(QWidget* w) {
    if (!w->isVisible()) {
        return false;
    }
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w);
        view && view->model() && view->model()->rowCount() > 0) {
        return true;
    }
    if (!w->accessibleName().isEmpty()) {
        return true;
    }
    for (QObject* child : w->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow() && showsText(cw)) {
            return true;
        }
    }
    return false;
}

// Times the stretches in which the page's area shows no text at all, as the
// page changes under a press.
class BlankWatch : public QObject {
public:
    BlankWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { sample(); });
    }
    void start(int ms) {
        longest_ = 0;
        blankSince_.invalidate();
        until_.start();
        limitMs_ = ms;
        timer_.start();
    }
    qint64 longest() {
        sample();
        return longest_;
    }

private:
    void sample() {
        if (!timer_.isActive()) {
            return;
        }
        // The page itself, apart from the banner and the floating button beside it.
        QWidget* content = widgetNamed(QStringLiteral("scaffold.content"));
        auto* stack =
            content ? content->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        QWidget* page = stack ? stack->currentWidget() : content;
        const bool blank = page && page->isVisible() && !showsText(page);
        if (blank && !blankSince_.isValid()) {
            blankSince_.start();
        }
        if (blankSince_.isValid()) {
            longest_ = std::max(longest_, blankSince_.elapsed());
            if (!blank) {
                blankSince_.invalidate();
            }
        }
        if (until_.elapsed() > limitMs_) {
            timer_.stop();
        }
    }
    QTimer timer_;
    QElapsedTimer until_;
    QElapsedTimer blankSince_;
    qint64 limitMs_ = 0;
    qint64 longest_ = 0;
};

BlankWatch* blankWatch = nullptr;

QAccessibleInterface* byId(const QJsonObject& request) {
    const auto id = static_cast<QAccessible::Id>(request.value(QStringLiteral("id")).toInteger());
    QAccessibleInterface* a = QAccessible::accessibleInterface(id);
    return a && a->isValid() && !a->state().invisible && !a->state().disabled ? a : nullptr;
}

// The widget under a point of the screen, and the point in its own terms.
QWidget* widgetAt(const QPoint& global, QPoint* local) {
    QWidget* w = QApplication::widgetAt(global);
    if (w) {
        *local = w->mapFromGlobal(global);
    }
    return w;
}

// Typed as a keyboard would, one key a character; QTest's typing knows
// only ASCII, so anything else arrives as a key event carrying its text.
void typeText(QWidget* target, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString unit = text.mid(i, length);
        i += length - 1;
        const ushort c = unit.at(0).unicode();
        if (length == 1 && c >= 0x20 && c < 0x7f) {
            QTest::keyClick(target, static_cast<char>(c));
        } else {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, unit, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, unit, Qt::NoModifier);
        }
    }
}

// Presses as assistive technology does: its press or toggle, else the first
// action it offers (a drag handle's "Move up"), else a click in its middle.
// Answers how, or empty when nothing could be pressed.
QString press(QAccessibleInterface* a) {
    QAccessibleActionInterface* action = a->actionInterface();
    for (const QString& name :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (action && action->actionNames().contains(name)) {
            action->doAction(name);
            return QStringLiteral("action");
        }
    }
    if (action && !action->actionNames().isEmpty()) {
        action->doAction(action->actionNames().constFirst());
        return QStringLiteral("action");
    }
    QPoint local;
    QWidget* w = widgetAt(a->rect().center(), &local);
    if (!w) {
        return QString();
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, local);
    return QStringLiteral("click");
}

QJsonObject answer(const QJsonObject& request) {
    const QString cmd = request.value(QStringLiteral("cmd")).toString();
    const QString name = request.value(QStringLiteral("name")).toString();
    QJsonObject out{{QStringLiteral("ok"), true}};
    if (cmd == QLatin1String("focus")) {
        QWidget* focus = QApplication::focusWidget();
        out[QStringLiteral("name")] = focus ? focus->objectName() : QString();
        out[QStringLiteral("class")] =
            focus ? QString::fromLatin1(focus->metaObject()->className()) : QString();
        return out;
    }
    if (cmd == QLatin1String("controls")) {
        return controls();
    }
    if (cmd == QLatin1String("look")) {
        return look(request);
    }
    if (cmd == QLatin1String("watchBlank")) {
        if (!blankWatch) {
            blankWatch = new BlankWatch;
        }
        blankWatch->start(request.value(QStringLiteral("ms")).toInt(1500));
        return out;
    }
    if (cmd == QLatin1String("blank")) {
        out[QStringLiteral("longest")] = blankWatch ? blankWatch->longest() : 0;
        return out;
    }
    if (cmd == QLatin1String("stalls")) {
        out[QStringLiteral("longest")] = stallWatch ? stallWatch->takeLongest() : 0;
        return out;
    }
    if (cmd == QLatin1String("press") || cmd == QLatin1String("typeInto")) {
        QAccessibleInterface* a = byId(request);
        if (!a) {
            return {{QStringLiteral("ok"), false}};
        }
        if (cmd == QLatin1String("press")) {
            const QString how = press(a);
            out[QStringLiteral("ok")] = !how.isEmpty();
            out[QStringLiteral("how")] = how;
            return out;
        }
        QWidget* target = qobject_cast<QWidget*>(a->object());
        if (!target) {
            return {{QStringLiteral("ok"), false}};
        }
        target->setFocus(Qt::MouseFocusReason);
        typeText(target, request.value(QStringLiteral("text")).toString());
        return out;
    }
    if (cmd == QLatin1String("keyFocus")) {
        QWidget* target = QApplication::focusWidget();
        if (!target) {
            target = QApplication::activeWindow();
        }
        if (!target) {
            return {{QStringLiteral("ok"), false}};
        }
        QTest::keyClick(target, keyNamed(request.value(QStringLiteral("key")).toString()));
        return out;
    }
    if (cmd == QLatin1String("close")) {
        QWidget* window = mainWindow();
        if (!window) {
            return {{QStringLiteral("ok"), false}};
        }
        // After this answer went out: the close may end the process.
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard] {
            if (guard) {
                guard->close();
            }
        });
        return out;
    }
    if (cmd == QLatin1String("grab")) {
        QWidget* window = mainWindow();
        out[QStringLiteral("ok")] =
            window && window->grab().save(request.value(QStringLiteral("path")).toString(), "PNG");
        return out;
    }
    QWidget* w = widgetNamed(name);
    out[QStringLiteral("exists")] = w != nullptr;
    if (!w) {
        out[QStringLiteral("ok")] = cmd == QLatin1String("widget");
        return out;
    }
    if (cmd == QLatin1String("widget")) {
        out[QStringLiteral("visible")] = w->isVisible();
        out[QStringLiteral("enabled")] = w->isEnabled();
        out[QStringLiteral("text")] = shownText(w);
        out[QStringLiteral("accessibleName")] = w->accessibleName();
        return out;
    }
    if (!w->isVisible() || !w->isEnabled()) {
        return {{QStringLiteral("ok"), false}, {QStringLiteral("exists"), true}};
    }
    if (cmd == QLatin1String("type")) {
        w->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w, request.value(QStringLiteral("text")).toString());
    } else if (cmd == QLatin1String("key")) {
        QTest::keyClick(w, keyNamed(request.value(QStringLiteral("key")).toString()));
    } else if (cmd == QLatin1String("click")) {
        QTest::mouseClick(w, Qt::LeftButton);
    } else {
        out[QStringLiteral("ok")] = false;
    }
    return out;
}

class ChooserCancel : public QObject {
public:
    ChooserCancel() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* chooser = qobject_cast<QFileDialog*>(watched)) {
                std::fprintf(stderr, "automation: a file chooser opened; cancelled\n");
                QTimer::singleShot(250, chooser, &QDialog::reject);
            }
        }
        return false;
    }
};

class Driver : public QObject {
public:
    explicit Driver(const QString& socketName) {
        QLocalServer::removeServer(socketName);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socketName);
        connect(&server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* client = server_.nextPendingConnection()) {
                connect(client, &QLocalSocket::readyRead, client, [client] {
                    while (client->canReadLine()) {
                        const QJsonObject request = QJsonDocument::fromJson(client->readLine()).object();
                        client->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) + '\n');
                        client->flush();
                    }
                });
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

private:
    QLocalServer server_;
};

} // namespace

class VelquinAutomationPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "automation_plugin.json")
public:
    QObject* create(const QString& key, const QString&) override {
        const QString socket = qEnvironmentVariable("VELQUIN_AUTOMATION_SOCKET");
        if (key.compare(QLatin1String("velquinautomation"), Qt::CaseInsensitive) != 0 || socket.isEmpty()) {
            return nullptr;
        }
        if (!stallWatch) {
            stallWatch = new StallWatch;
            new ChooserCancel;
        }
        return new Driver(socket);
    }
};

#include "automation_plugin.moc"
