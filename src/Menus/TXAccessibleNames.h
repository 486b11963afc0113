#pragma once

#include <QString>

class QWidget;

// Names every control of a window as the user sees it, so that a screen reader says, and voice
// control answers to, what is written on the screen: a control with a label gets the label's text
// (without its Alt letter and colon), a button or check box its own text. A different name the
// control had becomes its description, where it has none.
void TXNameControlsAfterLabels(QWidget *window);

// A label or button text as spoken: without the Alt-letter mark and a trailing colon.
QString TXSpokenText(const QString &text);
