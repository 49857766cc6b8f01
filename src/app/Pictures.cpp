#include "app/Pictures.h"

#include "app/Fonts.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace planivo::pictures {

namespace {

// Paints on a transparent square of `size` logical pixels; the painter works in logical
// pixels whatever the device pixel ratio.
QPixmap paint(int size, qreal devicePixelRatio, const std::function<void(QPainter&)>& draw)
{
    const int side = qRound(size * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(side / qreal(size), side / qreal(size));
        draw(painter);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// A glossy disc of 16 x 16: the base colour with light falling from the upper left.
void drawLight(QPainter& p, const QColor& base)
{
    const QRectF disc(1.5, 1.5, 13, 13);
    QRadialGradient body(QPointF(6.5, 5.5), 9.5);
    body.setColorAt(0.0, base.lighter(150));
    body.setColorAt(0.55, base);
    body.setColorAt(1.0, base.darker(150));
    p.setPen(QPen(base.darker(190), 1.0));
    p.setBrush(body);
    p.drawEllipse(disc);

    QLinearGradient shine(QPointF(0, 2.5), QPointF(0, 8.5));
    shine.setColorAt(0.0, QColor(255, 255, 255, 230));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QRectF(4.0, 2.6, 8.0, 5.6));
}

// A magnifier in a 32 x 32 box: lens centred at (13, 13), handle towards the lower right.
void drawMagnifier(QPainter& p, const QColor& rim, const QColor& lens, const QColor& handle, bool glare)
{
    p.setPen(QPen(handle, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21.5, 21.5), QPointF(28.0, 28.0));

    p.setPen(QPen(rim, 3.2));
    p.setBrush(lens);
    p.drawEllipse(QPointF(13, 13), 9.2, 9.2);

    if (glare) {
        p.setPen(QPen(QColor(160, 200, 245), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7.5, 7.5, 11, 11), 100 * 16, 70 * 16);
    }
}

} // namespace

QPixmap onlineLight(qreal devicePixelRatio)
{
    return paint(16, devicePixelRatio, [](QPainter& p) { drawLight(p, QColor(34, 177, 76)); });
}

QPixmap offlineLight(qreal devicePixelRatio)
{
    return paint(16, devicePixelRatio, [](QPainter& p) { drawLight(p, QColor(222, 48, 40)); });
}

QPixmap magnifier(qreal devicePixelRatio)
{
    return paint(32, devicePixelRatio, [](QPainter& p) {
        drawMagnifier(p, QColor(30, 110, 210), Qt::white, QColor(55, 55, 60), true);
    });
}

QPixmap spreadsheet(qreal devicePixelRatio)
{
    return paint(32, devicePixelRatio, [](QPainter& p) {
        // The sheet, with its upper right corner folded down.
        QPainterPath sheet;
        sheet.moveTo(4.5, 2.5);
        sheet.lineTo(21.5, 2.5);
        sheet.lineTo(27.5, 8.5);
        sheet.lineTo(27.5, 29.5);
        sheet.lineTo(4.5, 29.5);
        sheet.closeSubpath();
        QLinearGradient green(QPointF(0, 2), QPointF(0, 30));
        green.setColorAt(0.0, QColor(46, 160, 90));
        green.setColorAt(1.0, QColor(24, 120, 62));
        p.setPen(QPen(QColor(16, 90, 45), 1.0));
        p.setBrush(green);
        p.drawPath(sheet);

        QPainterPath fold;
        fold.moveTo(21.5, 2.5);
        fold.lineTo(21.5, 8.5);
        fold.lineTo(27.5, 8.5);
        fold.closeSubpath();
        p.setBrush(QColor(150, 215, 170));
        p.drawPath(fold);

        // The grid: three columns by five rows, the top row a heading band.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.0));
        const QRectF grid(7.5, 11.5, 17, 15);
        p.drawRect(grid);
        for (qreal x : {13.5, 19.5})
            p.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
        for (qreal y : {14.5, 17.5, 20.5, 23.5})
            p.drawLine(QPointF(grid.left(), y), QPointF(grid.right(), y));
        p.fillRect(QRectF(7.5, 11.5, 17, 3), QColor(255, 255, 255, 150));
    });
}

QPixmap openFolder(qreal devicePixelRatio)
{
    return paint(32, devicePixelRatio, [](QPainter& p) {
        const QColor edge(170, 115, 0);

        // The back of the folder with its tab.
        QPainterPath back;
        back.moveTo(2.5, 26.5);
        back.lineTo(2.5, 6.5);
        back.quadTo(2.5, 5.0, 4.0, 5.0);
        back.lineTo(11.0, 5.0);
        back.lineTo(13.5, 8.0);
        back.lineTo(25.0, 8.0);
        back.quadTo(26.5, 8.0, 26.5, 9.5);
        back.lineTo(26.5, 13.0);
        back.lineTo(6.0, 13.0);
        back.closeSubpath();
        QLinearGradient backFill(QPointF(0, 5), QPointF(0, 27));
        backFill.setColorAt(0.0, QColor(240, 185, 40));
        backFill.setColorAt(1.0, QColor(215, 150, 20));
        p.setPen(QPen(edge, 1.0));
        p.setBrush(backFill);
        p.drawPath(back);

        // A sheet of paper inside.
        p.setPen(QPen(QColor(170, 170, 170), 0.8));
        p.setBrush(QColor(252, 252, 252));
        p.drawRect(QRectF(6.5, 10.5, 17, 10));

        // The front flap, swung open towards the viewer.
        QPainterPath front;
        front.moveTo(2.5, 27.5);
        front.lineTo(7.0, 14.5);
        front.lineTo(30.0, 14.5);
        front.lineTo(25.5, 27.5);
        front.closeSubpath();
        QLinearGradient frontFill(QPointF(0, 14), QPointF(0, 28));
        frontFill.setColorAt(0.0, QColor(255, 225, 110));
        frontFill.setColorAt(1.0, QColor(250, 195, 45));
        p.setPen(QPen(edge, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(frontFill);
        p.drawPath(front);
    });
}

QPixmap sqlWaitPointer(qreal devicePixelRatio)
{
    return paint(32, devicePixelRatio, [](QPainter& p) {
        const QColor ink(20, 20, 20);

        // The glass: two bulbs meeting at the waist, with a white rim so that the
        // pointer stands out on dark backgrounds too.
        QPainterPath glass;
        glass.moveTo(10.5, 3.0);
        glass.lineTo(21.5, 3.0);
        glass.cubicTo(21.5, 8.0, 17.2, 9.5, 17.2, 11.0);
        glass.cubicTo(17.2, 12.5, 21.5, 14.0, 21.5, 19.0);
        glass.lineTo(10.5, 19.0);
        glass.cubicTo(10.5, 14.0, 14.8, 12.5, 14.8, 11.0);
        glass.cubicTo(14.8, 9.5, 10.5, 8.0, 10.5, 3.0);
        glass.closeSubpath();
        p.setPen(QPen(Qt::white, 3.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(glass);
        p.setPen(QPen(ink, 1.3));
        p.setBrush(QColor(230, 242, 255));
        p.drawPath(glass);

        // The sand, mostly run down.
        const QColor sand(230, 150, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(sand);
        QPainterPath top;
        top.moveTo(13.0, 7.2);
        top.lineTo(19.0, 7.2);
        top.quadTo(17.0, 9.3, 16.0, 10.6);
        top.quadTo(15.0, 9.3, 13.0, 7.2);
        p.drawPath(top);
        p.drawRect(QRectF(15.5, 10.0, 1.0, 5.0));
        QPainterPath heap;
        heap.moveTo(11.4, 18.4);
        heap.quadTo(12.5, 14.6, 16.0, 14.2);
        heap.quadTo(19.5, 14.6, 20.6, 18.4);
        heap.closeSubpath();
        p.drawPath(heap);

        // The frame: a bar above and below, on whole pixels so that they stay sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int y : {1, 18}) {
            p.fillRect(QRect(8, y - 1, 16, 4), Qt::white);
            p.fillRect(QRect(9, y, 14, 2), ink);
        }

        // "SQL" under it: dark letters ringed in white.
        p.setFont(tahoma(11, true));
        const QRect line(0, 20, 32, 11);
        p.setPen(Qt::white);
        for (int dx : {-1, 0, 1})
            for (int dy : {-1, 0, 1})
                p.drawText(line.translated(dx, dy), Qt::AlignCenter, QStringLiteral("SQL"));
        p.setPen(ink);
        p.drawText(line, Qt::AlignCenter, QStringLiteral("SQL"));
    });
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QPixmap pixmap = paint(size, 1.0, [size](QPainter& p) {
            p.scale(size / 32.0, size / 32.0);
            QRadialGradient blue(QPointF(12, 10), 20);
            blue.setColorAt(0.0, QColor(70, 150, 235));
            blue.setColorAt(1.0, QColor(20, 85, 180));
            p.setPen(QPen(QColor(15, 65, 145), 1.0));
            p.setBrush(blue);
            p.drawEllipse(QRectF(0.5, 0.5, 31, 31));

            // The white magnifier, a little smaller so that it stays inside the disc.
            p.translate(16, 16);
            p.scale(0.72, 0.72);
            p.translate(-15.5, -15.5);
            drawMagnifier(p, Qt::white, Qt::transparent, Qt::white, false);
        });
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace planivo::pictures
