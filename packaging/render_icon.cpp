// Build-time tool: renders one of the project's SVG icons to a square PNG, so that the icon
// theme gets its fixed sizes from the same drawing as the scalable icon.
//   render_icon <in.svg> <size> <out.png>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon <in.svg> <size> <out.png>\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const int size = std::atoi(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "render_icon: size %s out of 1..1024\n", argv[2]);
        return 2;
    }
    QSvgRenderer svg(in);
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    // No text chunks: the PNG's bytes depend on the drawing only.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
