// The start-up baseline: a bare Qt program that shows one frameless 1000 x 740 picture window,
// read from a BMP file, and does nothing else. startmeasure starts it and the utility in turn.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class PictureWindow : public QWidget {
public:
    explicit PictureWindow(const QString& file)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        picture_.load(file);
        resize(picture_.isNull() ? QSize(1000, 740) : picture_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PictureWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    window.show();
    return app.exec();
}
