// Writes the program's icon, as Pictures.cpp paints it, into a Windows icon file:
//   planivo_make_icon windows/Planivo.ico
// The Windows build takes that file for Planivo.exe, its shortcuts and the installer; it
// cannot run this Linux program itself, so the file is kept in the repository.
#include "app/Pictures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

namespace {

template <typename T>
void append(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The small sizes as 32-bit bitmaps, which every tool reads; from 64 up as PNG (Windows reads
// both), which keeps the file small.
QByteArray entryData(const QImage& picture)
{
    QByteArray data;
    if (picture.width() >= 64) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return data;
    }
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int side = image.width();
    const int maskStride = (side + 31) / 32 * 4;
    append<quint32>(data, 40); // BITMAPINFOHEADER
    append<qint32>(data, side);
    append<qint32>(data, 2 * side); // colour rows and mask rows
    append<quint16>(data, 1);
    append<quint16>(data, 32);
    append<quint32>(data, 0); // BI_RGB
    append<quint32>(data, quint32(side * side * 4 + maskStride * side));
    for (int i = 0; i < 4; ++i)
        append<quint32>(data, 0);
    // Rows from the bottom up, BGRA: what Format_ARGB32 holds in little-endian memory.
    for (int y = side - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            append<quint32>(data, row[x]);
    }
    // The mask, for programs that ignore the alpha channel: a set bit is transparent.
    for (int y = side - 1; y >= 0; --y) {
        QByteArray maskRow(maskStride, '\0');
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            if (qAlpha(row[x]) == 0)
                maskRow[x / 8] = char(maskRow[x / 8] | (0x80 >> (x % 8)));
        data.append(maskRow);
    }
    return data;
}

QByteArray iconFile(const QList<QImage>& pictures)
{
    QByteArray header;
    append<quint16>(header, 0);
    append<quint16>(header, 1); // an icon, not a cursor
    append<quint16>(header, quint16(pictures.size()));
    QByteArray images;
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (const QImage& picture : pictures) {
        const QByteArray data = entryData(picture);
        const int side = picture.width();
        header.append(char(side >= 256 ? 0 : side)); // 0 stands for 256
        header.append(char(side >= 256 ? 0 : side));
        header.append(char(0)); // no palette
        header.append(char(0));
        append<quint16>(header, 1);
        append<quint16>(header, 32);
        append<quint32>(header, quint32(data.size()));
        append<quint32>(header, offset);
        offset += quint32(data.size());
        images.append(data);
    }
    return header + images;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.ico\n", argv[0]);
        return 2;
    }
    // Painting needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon = planivo::pictures::applicationIcon();
    QList<QImage> pictures;
    for (const QSize& size : icon.availableSizes())
        pictures << icon.pixmap(size).toImage();
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(iconFile(pictures)) < 0 || !file.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
