/*
 * Installs the program's look for the whole application: the named style sheet is read from the
 * resources, and only once it has opened does the application get a Fusion-based proxy style with
 * a shorter hint delay, a fixed light palette and the sheet. Reading first means a missing name
 * leaves the application as it was.
 */
#include "app/WindowStyle.h"

#include <QFile>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

// The style sheets live in this static library; naming their initialiser here keeps the
// linker from dropping them from the executable.
static void registerStyleResources()
{
    Q_INIT_RESOURCE(window_styles);
}

namespace planivo {

namespace {

class WindowStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it is built on.
    WindowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the delay before a hint appears changes; every other hint is Fusion's.
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The colours of a light desktop: grey button face, white fields, blue selection that
// stays blue when its view loses the focus.
QPalette lightPalette()
{
    const QColor face(240, 240, 240);
    const QColor text(0, 0, 0);
    const QColor grayText(131, 131, 131);
    const QColor selection(0, 120, 215);

    QPalette palette;
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
    palette.setColor(QPalette::Mid, QColor(160, 160, 160));
    palette.setColor(QPalette::Dark, QColor(160, 160, 160));
    palette.setColor(QPalette::Shadow, QColor(105, 105, 105));
    palette.setColor(QPalette::Highlight, selection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 102, 204));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, QColor(87, 87, 87));
    palette.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
    // Disabled text in all three roles turns grey, and a disabled field takes the button face, so
    // it reads as unavailable.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, grayText);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(204, 204, 204));
    return palette;
}

} // namespace

bool applyWindowStyle(QApplication& app, const QString& name)
{
    // Registers the resources before the path below is looked up in them.
    registerStyleResources();
    QFile file(QStringLiteral(":/styles/") + name);
    // An empty name, or one with no resource behind it, returns before anything is changed.
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());

    // The palette is set after the style because switching the application style sets the palette
    // back to its defaults; the application takes ownership of the style object.
    app.setStyle(new WindowStyle);
    app.setPalette(lightPalette());
    app.setStyleSheet(sheet);
    return true;
}

} // namespace planivo
