// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// shows one 1280 x 720 label. Under the client's measuring variables it
// reports its first frame on screen as the client reports its milestones,
// and ends after it.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class FirstFrameLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (painted_ || !qEnvironmentVariableIsSet("VELQUIN_STARTUP_MILESTONES")) {
            return;
        }
        painted_ = true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::fprintf(stderr, "velquin-milestone first-frame %lld\n", static_cast<long long>(ns));
        std::fflush(stderr);
        if (qEnvironmentVariableIsSet("VELQUIN_QUIT_AT_MILESTONE")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstFrameLabel label(QStringLiteral("Velquin"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(1280, 720);
    label.show();
    return app.exec();
}
