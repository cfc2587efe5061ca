// Compares two screenshots of the window, taken on different systems (the
// Windows build under wine against the Linux build): the same size, and the
// same picture but for what the systems draw differently (the text's
// rasterisation, the fonts where Windows has the originals). A pixel counts
// as different when one of its channels differs by more than TOLERANCE.
//
//   screenshot_compare REFERENCE.png OTHER.png [MAX_PERCENT] [TOLERANCE]
//
// Prints both sizes and the share of differing pixels; exit status 0 when
// the sizes agree and the share is at most MAX_PERCENT (default 10), 1 when
// not, 2 when a file cannot be read.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QImage>

namespace {

bool differs(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
           std::abs(qBlue(a) - qBlue(b)) > tolerance;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshot_compare REFERENCE.png OTHER.png [MAX_PERCENT] [TOLERANCE]\n");
        return 2;
    }
    // Image files only: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const double maxPercent = argc > 3 ? std::strtod(argv[3], nullptr) : 10.0;
    const int tolerance = argc > 4 ? std::atoi(argv[4]) : 48;
    const QImage reference(QString::fromLocal8Bit(argv[1]));
    const QImage other(QString::fromLocal8Bit(argv[2]));
    for (const auto& [image, name] : {std::pair{&reference, argv[1]}, std::pair{&other, argv[2]}}) {
        if (image->isNull()) {
            std::fprintf(stderr, "screenshot_compare: cannot read %s\n", name);
            return 2;
        }
    }
    std::printf("%s: %d x %d\n%s: %d x %d\n", argv[1], reference.width(), reference.height(), argv[2], other.width(),
                other.height());
    if (reference.size() != other.size()) {
        std::printf("the sizes differ\n");
        return 1;
    }
    long different = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            if (differs(reference.pixel(x, y), other.pixel(x, y), tolerance)) ++different;
        }
    }
    const long total = static_cast<long>(reference.width()) * reference.height();
    const double percent = 100.0 * static_cast<double>(different) / static_cast<double>(total);
    std::printf("%ld of %ld pixels differ by more than %d in a channel: %.2f %% (at most %.2f %% allowed)\n", different,
                total, tolerance, percent, maxPercent);
    return percent <= maxPercent ? 0 : 1;
}
