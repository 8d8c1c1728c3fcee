// Draws the toolbar pictures (24 x 24 pixels, shown on 35- and 38-pixel-wide toolbar buttons 30 pixels
// high) and the About box's donation picture (190 x 105) into the folder named on the command line.
// The drawing uses only Qt and the DejaVu fonts, so the same pictures come out on every run.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x1E, 0x1E, 0x1E);
const QColor kArrow(0x0D, 0x47, 0xA1);
constexpr int kSize = 24;

QFont font(const char *family, int pixels, bool bold, bool italic)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Fills text's outline with its left edge at x and its baseline at y.
void drawText(QPainter &p, const QString &text, const QFont &f, double x, double baseline, const QColor &color = kInk)
{
    QPainterPath path;
    path.addText(QPointF(x, baseline), f, text);
    p.fillPath(path, color);
}

// Draws text centred horizontally on centreX, its capitals centred vertically on centreY.
void drawCentred(QPainter &p, const QString &text, const QFont &f, double centreX, double centreY)
{
    QPainterPath path;
    path.addText(QPointF(0, 0), f, text);
    const QRectF box = path.boundingRect();
    path.translate(centreX - box.center().x(), centreY - box.center().y());
    p.fillPath(path, kInk);
}

// A horizontal bar from x with the given width, 2 pixels high, its top at y.
void bar(QPainter &p, double x, double y, double width, const QColor &color = kInk)
{
    p.fillRect(QRectF(x, y, width, 2), color);
}

// Five text lines, 2 pixels high and 2 apart, aligned as align says (Qt::AlignLeft, AlignHCenter,
// AlignRight or AlignJustify).
void textLines(QPainter &p, Qt::Alignment align)
{
    const double left = 3, full = 18;
    const double widths[] = {18, 12, 18, 12, 18};
    for (int i = 0; i < 5; ++i) {
        const double w = align == Qt::AlignJustify ? (i == 4 ? 11 : full) : widths[i];
        double x = left;
        if (align == Qt::AlignHCenter)
            x = left + (full - w) / 2;
        else if (align == Qt::AlignRight)
            x = left + full - w;
        bar(p, x, 3 + i * 4, w);
    }
}

// Lines with an arrow at the left: pointing right to indent, left to outdent.
void indentLines(QPainter &p, bool indent)
{
    bar(p, 3, 3, 18);
    bar(p, 11, 8, 10);
    bar(p, 11, 12, 10);
    bar(p, 11, 16, 10);
    bar(p, 3, 20, 18);
    QPainterPath arrow;
    if (indent) {
        arrow.moveTo(3, 8.5);
        arrow.lineTo(8.5, 13);
        arrow.lineTo(3, 17.5);
    } else {
        arrow.moveTo(8.5, 8.5);
        arrow.lineTo(3, 13);
        arrow.lineTo(8.5, 17.5);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, kArrow);
}

void scriptPicture(QPainter &p, bool superscript)
{
    drawText(p, QStringLiteral("x"), font("DejaVu Sans", 17, true, false), 2, 18);
    drawText(p, QStringLiteral("2"), font("DejaVu Sans", 11, true, false), 14, superscript ? 10 : 22, kArrow);
}

struct Picture {
    const char *fileName;
    QSize size;
    std::function<void(QPainter &)> draw;
};

void donatePicture(QPainter &p)
{
    const QRectF face(3, 3, 184, 99);
    QPainterPath shape;
    shape.addRoundedRect(face, 18, 18);
    QLinearGradient shade(face.topLeft(), face.bottomLeft());
    shade.setColorAt(0, QColor(0xFF, 0xD8, 0x6B));
    shade.setColorAt(1, QColor(0xF5, 0xB0, 0x1C));
    p.fillPath(shape, shade);
    p.setPen(QPen(QColor(0xC7, 0x8A, 0x00), 2));
    p.drawPath(shape);

    // A heart beside the word.
    QPainterPath heart;
    heart.moveTo(36, 62);
    heart.cubicTo(14, 48, 20, 26, 36, 36);
    heart.cubicTo(52, 26, 58, 48, 36, 62);
    p.fillPath(heart, QColor(0xD3, 0x2F, 0x2F));

    QPainterPath word;
    word.addText(QPointF(0, 0), font("DejaVu Sans", 30, true, false), QStringLiteral("Donate"));
    word.translate(62 - word.boundingRect().left(), 58);
    p.fillPath(word, QColor(0x0B, 0x2A, 0x5B));

    QPainterPath sub;
    sub.addText(QPointF(0, 0), font("DejaVu Sans", 15, false, false), QStringLiteral("with PayPal"));
    sub.translate(95 - sub.boundingRect().center().x(), 85);
    p.fillPath(sub, QColor(0x0B, 0x2A, 0x5B));
}

const QList<Picture> &pictures()
{
    const QSize s(kSize, kSize);
    static const QList<Picture> list = {
        {"bold30.png", s,
         [](QPainter &p) { drawCentred(p, QStringLiteral("B"), font("DejaVu Sans", 20, true, false), 12, 12); }},
        {"italic30.png", s,
         [](QPainter &p) { drawCentred(p, QStringLiteral("I"), font("DejaVu Serif", 21, true, true), 12, 12); }},
        {"underline30.png", s,
         [](QPainter &p) {
             drawCentred(p, QStringLiteral("U"), font("DejaVu Sans", 17, true, false), 12, 10.5);
             bar(p, 5, 20, 14);
         }},
        {"strike_trough30.png", s,
         [](QPainter &p) {
             drawCentred(p, QStringLiteral("S"), font("DejaVu Sans", 19, true, false), 12, 12);
             bar(p, 3, 11, 18, QColor(0xC6, 0x28, 0x28));
         }},
        {"superscript30.png", s, [](QPainter &p) { scriptPicture(p, true); }},
        {"subscript30.png", s, [](QPainter &p) { scriptPicture(p, false); }},
        {"indent30.png", s, [](QPainter &p) { indentLines(p, true); }},
        {"outdent30.png", s, [](QPainter &p) { indentLines(p, false); }},
        {"align_left30.png", s, [](QPainter &p) { textLines(p, Qt::AlignLeft); }},
        {"align_center30.png", s, [](QPainter &p) { textLines(p, Qt::AlignHCenter); }},
        {"align_right30.png", s, [](QPainter &p) { textLines(p, Qt::AlignRight); }},
        {"align_justify30.png", s, [](QPainter &p) { textLines(p, Qt::AlignJustify); }},
        {"DonatePayPal.png", QSize(190, 105), donatePicture},
    };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const Picture &picture : pictures()) {
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            picture.draw(p);
        }
        const QString path = folder.filePath(QString::fromLatin1(picture.fileName));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
