// The yardstick of the start-up benchmark: a bare Qt Widgets program that
// shows one 1280 x 720 label and, like the client under the same variable,
// ends once its first frame is drawn.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

class FirstFrameLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!painted_ && qEnvironmentVariableIsSet("VELQUIN_QUIT_AFTER_FIRST_FRAME")) {
            painted_ = true;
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
