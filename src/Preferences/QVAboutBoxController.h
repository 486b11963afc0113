#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QTextBrowser>
#include <QWidget>

class _QVAboutBoxBackground;

// The about window: icon, name, version, copyright line and credits, filled from the program's
// information into a text template. One per process (QVShowAboutBox).
class QVAboutBoxController : public QObject
{
    Q_OBJECT

public:
    QVAboutBoxController();
    ~QVAboutBoxController() override;

    QWidget *window();
    void showWindow();
    void updateText();

    QLabel *iconView() const { return _iconView; }
    QTextBrowser *textView() const { return _textView; }

    // The parts of the text, from the program's information (exposed for tests).
    static QString versionText(const QString &shortVersion, const QString &bundleVersion);
    // The credits document with the font it names swapped for the desktop's; empty when missing.
    static QString creditsHTML(const QString &resourcePath = QStringLiteral(":/about/Credits.html"));

private:
    void windowDidLoad();

    _QVAboutBoxBackground *_window = nullptr;
    QLabel *_iconView = nullptr;
    QTextBrowser *_textView = nullptr;
    QString _templateText;
};

void QVSetAboutBoxBackgroundColor(const QColor &color);
QColor QVAboutBoxBackgroundColor();
QVAboutBoxController *QVShowAboutBox();

// The window's background: a soft gradient while it is the active window, following the
// desktop's light or dark palette. Dragging it moves the window.
// A dialog, so that screen readers announce it as one.
class _QVAboutBoxBackground : public QDialog
{
public:
    explicit _QVAboutBoxBackground(QWidget *parent = nullptr);
    bool isDark() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The icon moves the window too.
class _QVAboutBoxIconView : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The credits are our own file, but nothing in them is fetched: links open in the browser and
// only the program's own resources load.
class _QVAboutBoxTextView : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override;
};
