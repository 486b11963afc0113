#include "Preferences/QVAboutBoxController.h"

#include "Foundation/QVAssert.h"
#include "Foundation/QVBundleInfo.h"
#include "Foundation/QVLocalization.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace {

// Empty until a colour is set or first asked for; the getter then stores its default here.
std::optional<QColor> g_backgroundColor;

// A file that cannot be opened gives an empty string, just as an empty file does, so callers
// cannot tell the two apart.
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    // Our own files are UTF-8; a byte-order mark may say otherwise.
    QStringDecoder decoder(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    return decoder(data);
}

// The body becomes a <div> with the body's own attributes (its style names the font), so that the
// template stays one document and the credits keep their look.
QString bodyOf(const QString &html)
{
    // For <body style="x">Hi</body>, open is 0 and start is 15, so the attributes are the 10
    // characters from position 5, leading space included, and the result is <div
    // style="x">Hi</div>. Text without a body tag comes back unchanged, and without a closing tag
    // everything to the end is taken. The content is appended after arg() has run, so a percent
    // sign in it is not taken for a placeholder.
    const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return html;
    const qsizetype start = html.indexOf(QLatin1Char('>'), open);
    if (start < 0)
        return html;
    const qsizetype end = html.indexOf(QLatin1String("</body>"), start, Qt::CaseInsensitive);
    const QString attributes = html.mid(open + 5, start - open - 5);
    return QStringLiteral("<div%1>").arg(attributes) + html.mid(start + 1, end < 0 ? -1 : end - start - 1) +
           QStringLiteral("</div>");
}

// Moves each channel, alpha included, in a straight line: fraction 0 gives from, 1 gives to. The
// default grey of 0.9 blended halfway to transparent black becomes grey 0.45 at alpha 0.5.
QColor blend(const QColor &from, const QColor &to, double fraction)
{
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

void startMove(QWidget *widget, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The handle belongs to the top-level window and is null until that has a native window, hence
    // the check.
    if (QWindow *handle = widget->window()->windowHandle())
        handle->startSystemMove();
    event->accept();
}

} // namespace

void QVSetAboutBoxBackgroundColor(const QColor &color)
{
    // Nothing is repainted here; a window already on screen takes the colour at its next paint.
    g_backgroundColor = color;
}

QColor QVAboutBoxBackgroundColor()
{
    if (!g_backgroundColor)
        g_backgroundColor = QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f);
    return *g_backgroundColor;
}

QVAboutBoxController *QVShowAboutBox()
{
    // Kept for the whole run, like its window.
    static QVAboutBoxController *controller = new QVAboutBoxController;
    controller->showWindow();
    return controller;
}

QVAboutBoxController::QVAboutBoxController() = default;

QVAboutBoxController::~QVAboutBoxController()
{
    // The icon, text view and layout are children of the window and go with it.
    delete _window;
}

QWidget *QVAboutBoxController::window()
{
    if (!_window)
        windowDidLoad();
    return _window;
}

void QVAboutBoxController::windowDidLoad()
{
    _window = new _QVAboutBoxBackground;
    _window->setWindowTitle(
        QVLocalizedString("About %@").replace(QLatin1String("%@"), QVBundleInfo::string(QVBundleInfo::NameKey)));
    _window->setObjectName(QStringLiteral("QVAboutBox"));
    _window->resize(380, 440);

    _iconView = new _QVAboutBoxIconView(_window);
    // The application's own icon comes first, then the theme's, then the built-in image.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("org.tenebrix.Tenebrix.Pro"),
                                QIcon(QStringLiteral(":/images/org.tenebrix.Tenebrix.Pro.svg")));
    _iconView->setPixmap(icon.pixmap(96, 96));
    _iconView->setAlignment(Qt::AlignCenter);
    _iconView->setAccessibleName(QVLocalizedString("%@ icon").replace(QLatin1String("%@"), QVBundleInfo::string(QVBundleInfo::NameKey)));

    _textView = new _QVAboutBoxTextView(_window);
    _textView->setObjectName(QStringLiteral("QVAboutBoxText"));
    _textView->setAccessibleName(QVLocalizedString("Version and credits"));
    _textView->setOpenLinks(true);
    _textView->setOpenExternalLinks(true);
    _textView->setFrameShape(QFrame::NoFrame);
    // The gradient is painted by the window behind, so neither the viewport nor the text view may
    // fill its own background over it.
    _textView->viewport()->setAutoFillBackground(false);
    _textView->setAttribute(Qt::WA_TranslucentBackground);
    _textView->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));

    auto *layout = new QVBoxLayout(_window);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->addWidget(_iconView);
    layout->addWidget(_textView, 1);

    updateText();
    _textView->verticalScrollBar()->setValue(0);
}

// "2.1" with "345" gives "2.1 (345)"; an equal or empty bundle version gives just "2.1".
QString QVAboutBoxController::versionText(const QString &shortVersion, const QString &bundleVersion)
{
    const QString version = bundleVersion == shortVersion || bundleVersion.isEmpty()
                                ? shortVersion
                                : QStringLiteral("%1 (%2)").arg(shortVersion, bundleVersion);
    return QVLocalizedString("Version %1").arg(version);
}

QString QVAboutBoxController::creditsHTML(const QString &resourcePath)
{
    QString credits = readResource(resourcePath);
    const qsizetype font = credits.indexOf(QLatin1String("Lucida Grande"));
    // Swaps the first mention only; 13 is the length of the font name searched for.
    if (font >= 0)
        credits.replace(font, 13, QApplication::font().family());
    return bodyOf(credits);
}

// Needs the text view, so window() must have run before. It can be called again: the cached
// template is never altered, and each call fills a fresh copy.
void QVAboutBoxController::updateText()
{
    if (_templateText.isEmpty())
        _templateText = readResource(QStringLiteral(":/about/QVAboutBox.html"));
    QString text = _templateText;
    const qsizetype app = text.indexOf(QLatin1String("App"));
    const qsizetype version = text.indexOf(QLatin1String("Version"));
    const qsizetype copyright = text.indexOf(QLatin1String("Copyright"));
    const qsizetype credits = text.indexOf(QLatin1String("Credits"));
    // The replacements below rely on this strict order, and on each word's first occurrence being
    // its placeholder.
    QV_ASSERT_TEXT(app >= 0 && version > app && copyright > version && credits > copyright,
                   "App, Version, Copyright and Credits in the template", "Preferences/QVAboutBoxController");

    const QVPlistDictionary &info = QVBundleInfo::mainBundle();
    QString name = info.value(QVBundleInfo::NameKey).toString();
    if (name.isEmpty())
        name = QApplication::applicationName();
    const QVPlistValue shortVersion = info.value(QVBundleInfo::ShortVersionKey);
    // A value that is not a string is still shown, by its debug text.
    const QString shortText = shortVersion.isString() ? shortVersion.toString() : shortVersion.debugDescription();
    const QString bundleVersion = info.value(QVBundleInfo::VersionKey).toString();

    // From the last to the first, so that the earlier positions stay right.
    // The credits in the language of the other texts, where there is a translation of them.
    const QString translatedCredits = QStringLiteral(":/about/Credits_%1.html").arg(QVStringTableLanguage());
    // The counts 7, 9, 7 and 3 are the lengths of the placeholder words. Were App replaced first
    // by an eight-letter name, the other positions would be 5 too small. The credits go in as
    // markup; the other values are plain text and are escaped so that & and < show as written.
    text.replace(credits, 7, QFile::exists(translatedCredits) ? creditsHTML(translatedCredits) : creditsHTML());
    text.replace(copyright, 9, info.value(QVBundleInfo::CopyrightKey).toString().toHtmlEscaped());
    text.replace(version, 7, versionText(shortText, bundleVersion).toHtmlEscaped());
    text.replace(app, 3, name.toHtmlEscaped());
    _textView->setHtml(text);
}

void QVAboutBoxController::showWindow()
{
    QWidget *w = window();
    // A window already on screen keeps its place and scroll position and is just brought to the
    // front below.
    if (!w->isVisible()) {
        _textView->verticalScrollBar()->setValue(0);
        _textView->horizontalScrollBar()->setValue(0);
        // The frame is what the user sees centred; its margins are known once it was shown.
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = w->frameGeometry();
            // On a free area of 1920 by 1080 at the origin, a 380 by 440 frame lands with its top
            // left at 770, 320.
            frame.moveCenter(screen->availableGeometry().center());
            w->move(frame.topLeft());
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

_QVAboutBoxBackground::_QVAboutBoxBackground(QWidget *parent)
    : QDialog(parent)
{
}

bool _QVAboutBoxBackground::isDark() const
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette().color(QPalette::Window).lightness() < 128;
}

void _QVAboutBoxBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor base = QVAboutBoxBackgroundColor();
    const bool main = isActiveWindow();
    const QColor clear(0, 0, 0, 0);
    // Without a compositor "clear" is the window's own background, which the palette paints.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (main) {
        // The gradient spans the whole window, not the exposed part, so a partial repaint matches
        // what is already there.
        QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
        if (isDark()) {
            gradient.setColorAt(0, blend(base, clear, 0.5));
            gradient.setColorAt(1, clear);
        } else {
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, base);
        }
        painter.fillRect(rect(), gradient);
    } else if (!isDark()) {
        // The default grey of 0.9 becomes 0.93 here. An inactive dark window keeps the plain
        // palette colour.
        painter.fillRect(event->rect(), blend(base, Qt::white, 0.3));
    }
}

void _QVAboutBoxBackground::changeEvent(QEvent *event)
{
    // Both decide which shading paintEvent picks, so a change of either needs a repaint.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange)
        update();
    QDialog::changeEvent(event);
}

void _QVAboutBoxBackground::mousePressEvent(QMouseEvent *event)
{
    startMove(this, event);
}

// No title bar to close it by where no window manager runs, and a panel like this one is expected
// to go on Escape anyway.
void _QVAboutBoxBackground::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // Closing hides the window without deleting it, so the controller's pointer stays good for
        // the next show.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void _QVAboutBoxIconView::mousePressEvent(QMouseEvent *event)
{
    startMove(this, event);
}

QVariant _QVAboutBoxTextView::loadResource(int type, const QUrl &name)
{
    // Any other scheme, or a name that arrives with none, such as logo.png, gets an invalid value,
    // and nothing is loaded for it.
    if (name.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    return {};
}
